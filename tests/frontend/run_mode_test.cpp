// Tests of the choice between the window and the console mode, from arguments and environment.
#include "run_mode.h"

#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "frontend_tests.h"

// Checks how chooseRunMode decides between window and console from four inputs: the requested
// mode, the kind of standard input, the arguments and the environment. The rows follow its
// precedence: an explicit request decides first, then data on standard input means the console,
// and otherwise the question is whether the platform in use has a display to start on. The
// environment is written as text in the table, parsed into a map and passed as a lookup function,
// so the machine's own display has no influence. The enums are registered as metatypes to serve as
// table columns.
Q_DECLARE_METATYPE(calculator::RunMode)
Q_DECLARE_METATYPE(calculator::ModeRequest)
Q_DECLARE_METATYPE(calculator::StandardInput)

namespace {

// "NAME=value NAME=value": the variables that are set; values hold no blank.
std::map<std::string, std::string> parseEnvironment(const QString& text) {
    std::map<std::string, std::string> variables;
    // Skipping empty parts makes an empty text give an empty environment rather than one nameless
    // variable.
    for (const QString& entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Splits at the first equals sign, so each entry needs one. "DISPLAY=" yields a variable
        // that is set but empty, which the "empty display" row relies on.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        variables[entry.left(equals).toStdString()] = entry.mid(equals + 1).toStdString();
    }
    return variables;
}

}  // namespace

class RunModeTest : public QObject {
    Q_OBJECT

  private slots:
    void choice_data() {
        using calculator::ModeRequest;
        using calculator::RunMode;
        using calculator::StandardInput;
        QTest::addColumn<ModeRequest>("request");
        QTest::addColumn<StandardInput>("input");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");  // space-separated NAME=value entries
        QTest::addColumn<RunMode>("mode");
        // Short names for the values most rows share; a row using chosen and other leaves the
        // decision to the platform and display.
        constexpr auto chosen = ModeRequest::Chosen;
        constexpr auto other = StandardInput::Other;
        constexpr auto data = StandardInput::Data;
        QTest::newRow("console asked for")
            << ModeRequest::Console << other << QStringList{} << "DISPLAY=:0" << RunMode::Console;
        QTest::newRow("console asked for, platform given")
            << ModeRequest::Console << other << QStringList{"-platform", "offscreen"} << ""
            << RunMode::Console;
        QTest::newRow("window asked for, data on input")
            << ModeRequest::Window << data << QStringList{} << "DISPLAY=:0" << RunMode::Window;
        // An explicit request for the window is kept even when no display is found.
        QTest::newRow("window asked for, no display")
            << ModeRequest::Window << other << QStringList{} << "" << RunMode::Window;
        QTest::newRow("data on input, display there")
            << chosen << data << QStringList{} << "DISPLAY=:0" << RunMode::Console;
        // Data on input outweighs a platform that could start, whereas the same arguments without
        // data give the window further down.
        QTest::newRow("data on input, platform given")
            << chosen << data << QStringList{"-platform", "offscreen"} << "" << RunMode::Console;
        QTest::newRow("X display")
            << chosen << other << QStringList{} << "DISPLAY=:0" << RunMode::Window;
        QTest::newRow("Wayland display")
            << chosen << other << QStringList{} << "WAYLAND_DISPLAY=wayland-0" << RunMode::Window;
        QTest::newRow("no display")
            << chosen << other << QStringList{} << "HOME=/root" << RunMode::Console;
        // An empty DISPLAY counts as no display.
        QTest::newRow("empty display")
            << chosen << other << QStringList{} << "DISPLAY=" << RunMode::Console;
        // The offscreen platform needs no display, so the window mode is chosen with neither
        // display variable set.
        QTest::newRow("offscreen platform")
            << chosen << other << QStringList{} << "QT_QPA_PLATFORM=offscreen" << RunMode::Window;
        // Each platform needs its own display: xcb looks for DISPLAY, and a Wayland display does
        // not help it.
        QTest::newRow("X platform without X")
            << chosen << other << QStringList{} << "QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=w"
            << RunMode::Console;
        // What follows the colon is options of the platform, so "xcb:nograb" is judged as xcb.
        QTest::newRow("X platform with options")
            << chosen << other << QStringList{} << "QT_QPA_PLATFORM=xcb:nograb DISPLAY=:1"
            << RunMode::Window;
        // The name need not be exactly "wayland": "wayland-egl" also requires WAYLAND_DISPLAY, so
        // DISPLAY alone leads to the console.
        QTest::newRow("Wayland platform without Wayland")
            << chosen << other << QStringList{} << "QT_QPA_PLATFORM=wayland-egl DISPLAY=:0"
            << RunMode::Console;
        // One usable entry in the list is enough. Here wayland has no display, but xcb finds
        // DISPLAY=:0.
        QTest::newRow("platform list, last one starts")
            << chosen << other << QStringList{} << "QT_QPA_PLATFORM=wayland;xcb DISPLAY=:0"
            << RunMode::Window;
        QTest::newRow("platform list, none starts")
            << chosen << other << QStringList{} << "QT_QPA_PLATFORM=wayland;xcb"
            << RunMode::Console;
        QTest::newRow("platform argument")
            << chosen << other << QStringList{"-platform", "offscreen"} << "" << RunMode::Window;
        // The argument replaces the variable instead of adding to it: offscreen alone would give a
        // window, but xcb without DISPLAY gives the console.
        QTest::newRow("platform argument wins")
            << chosen << other << QStringList{"--platform", "xcb"} << "QT_QPA_PLATFORM=offscreen"
            << RunMode::Console;
        // With no value after it, -platform names no platform, and DISPLAY decides as if the
        // option were absent.
        QTest::newRow("platform argument without value")
            << chosen << other << QStringList{"-platform"} << "DISPLAY=:0" << RunMode::Window;
    }

    void choice() {
#if defined(_WIN32) || defined(__APPLE__)
        // QSKIP returns from the slot, so on these systems the rows, which depend on X11 and
        // Wayland variables, are not compared.
        QSKIP("a window can always be opened here");
#endif
        QFETCH(calculator::ModeRequest, request);
        QFETCH(calculator::StandardInput, input);
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(calculator::RunMode, mode);
        std::vector<std::string> args;
        for (const QString& argument : arguments) args.push_back(argument.toStdString());
        const auto variables = parseEnvironment(environment);
        // Returns null for an unset variable, as getenv does, and a pointer to an empty string for
        // a set but empty one. The pointers stay valid because variables outlives the call and is
        // const.
        const auto lookup = [&variables](const char* name) -> const char* {
            const auto found = variables.find(name);
            return found != variables.end() ? found->second.c_str() : nullptr;
        };
        QCOMPARE(calculator::chooseRunMode(request, input, args, lookup), mode);
    }
};

int runRunModeTests(int argc, char** argv) {
    RunModeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "run_mode_test.moc"

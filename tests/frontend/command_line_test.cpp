// Tests of the calculator's command line: its own options, the toolkit's, and what is refused.
#include "command_line.h"

#include <QTest>
#include <string>
#include <variant>
#include <vector>

#include "frontend_tests.h"

// Runs readCommandLine on table rows and checks both results it can return: a CommandLine with a
// request and a mode, or a CommandLineError with a message. Qt Test pairs each test slot with the
// slot of the same name ending in _data, which fills the table first; the test slot then runs once
// per row and fetches columns by name. The two enums are registered as metatypes so that they can
// be table columns. Rows hold the arguments without a program name.
Q_DECLARE_METATYPE(calculator::ModeRequest)
Q_DECLARE_METATYPE(calculator::Request)

namespace {

// Keeps the number and order of the arguments, which matters because an option's value is simply
// the argument after it. The text becomes UTF-8.
std::vector<std::string> toArguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (const QString& argument : list) arguments.push_back(argument.toStdString());
    return arguments;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    // The values streamed into a row must follow the order and types of the addColumn calls, and
    // the column names must match the QFETCH variables in accepted().
    void accepted_data() {
        using calculator::ModeRequest;
        using calculator::Request;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<ModeRequest>("mode");
        QTest::newRow("nothing") << QStringList{} << Request::Run << ModeRequest::Chosen;
        QTest::newRow("console") << QStringList{"--console"} << Request::Run
                                 << ModeRequest::Console;
        QTest::newRow("window") << QStringList{"--window"} << Request::Run << ModeRequest::Window;
        // A later mode option replaces an earlier one: --window followed by --console gives
        // Console.
        QTest::newRow("the last mode counts")
            << QStringList{"--window", "--console"} << Request::Run << ModeRequest::Console;
        QTest::newRow("help") << QStringList{"--help"} << Request::Help << ModeRequest::Chosen;
        QTest::newRow("short help") << QStringList{"-h"} << Request::Help << ModeRequest::Chosen;
        QTest::newRow("version") << QStringList{"--version"} << Request::Version
                                 << ModeRequest::Chosen;
        // Requests go the other way from modes: the first one stays, so --help after --version
        // changes nothing.
        QTest::newRow("the first request wins")
            << QStringList{"--version", "--help"} << Request::Version << ModeRequest::Chosen;
        // "offscreen" is taken as the value of -platform, not refused as an operand the way "2+3"
        // is in refused_data, and reading goes on to --console.
        QTest::newRow("toolkit option with value")
            << QStringList{"-platform", "offscreen", "--console"} << Request::Run
            << ModeRequest::Console;
        // Naming a platform does not choose a mode, so the mode stays Chosen.
        QTest::newRow("toolkit option with two dashes")
            << QStringList{"--platform", "xcb"} << Request::Run << ModeRequest::Chosen;
        // The value of a toolkit option is never read as an option of the program.
        QTest::newRow("value that looks like an option")
            << QStringList{"-qwindowtitle", "--console"} << Request::Run << ModeRequest::Chosen;
        QTest::newRow("joined value")
            << QStringList{"-style=fusion", "-reverse"} << Request::Run << ModeRequest::Chosen;
        // -display and -geometry each use up the next argument, while -sync stands alone.
        QTest::newRow("X11 options")
            << QStringList{"-display", ":1", "-geometry", "300x200", "-sync"} << Request::Run
            << ModeRequest::Chosen;
    }

    void accepted() {
        QFETCH(QStringList, arguments);
        QFETCH(calculator::Request, request);
        QFETCH(calculator::ModeRequest, mode);
        const auto read = calculator::readCommandLine(toArguments(arguments));
        const auto* line = std::get_if<calculator::CommandLine>(&read);
        // QFAIL leaves the slot at once, so line is not null below, and the parser's own message
        // becomes the failure text.
        if (line == nullptr) QFAIL(std::get<calculator::CommandLineError>(read).message.c_str());
        // Compared as numbers: the test library's enum printing trips GCC's bounds warning.
        QCOMPARE(static_cast<int>(line->request), static_cast<int>(request));
        QCOMPARE(static_cast<int>(line->mode), static_cast<int>(mode));
    }

    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << "unknown option '--bogus'";
        QTest::newRow("unknown short option") << QStringList{"-V"} << "unknown option '-V'";
        QTest::newRow("unknown option after a good one")
            << QStringList{"--console", "-x"} << "unknown option '-x'";
        // An error wins over a request for the usage that comes later, as with getopt.
        QTest::newRow("unknown option before help")
            << QStringList{"--bogus", "--help"} << "unknown option '--bogus'";
        // The option is the last argument, so nothing is left to be its value. The message repeats
        // the option with its dashes as typed, one here and two in the next row.
        QTest::newRow("missing value")
            << QStringList{"-platform"} << "option '-platform' needs a value";
        QTest::newRow("missing value, two dashes")
            << QStringList{"--console", "--style"} << "option '--style' needs a value";
        // -style=fusion is accepted above, but -platform takes its value only as a separate
        // argument; the whole argument, value included, is named in the message.
        QTest::newRow("joined value where none is taken")
            << QStringList{"-platform=xcb"} << "unknown option '-platform=xcb'";
        // Long options must be spelled out: --cons is refused although it could only be completed
        // to --console.
        QTest::newRow("an option's prefix") << QStringList{"--cons"} << "unknown option '--cons'";
        QTest::newRow("operand") << QStringList{"2+3"} << "unexpected argument '2+3'";
        // A dash with nothing after it is reported as an operand, not as an unknown option.
        QTest::newRow("a lone dash") << QStringList{"-"} << "unexpected argument '-'";
    }

    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const auto read = calculator::readCommandLine(toArguments(arguments));
        const auto* error = std::get_if<calculator::CommandLineError>(&read);
        // QVERIFY returns from the slot on failure, which keeps the next line from reading through
        // a null pointer.
        QVERIFY(error != nullptr);
        QCOMPARE(QString::fromStdString(error->message), message);
    }
};

// The result is that of qExec: zero when all tests pass, otherwise nonzero.
int runCommandLineTests(int argc, char** argv) {
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "command_line_test.moc"

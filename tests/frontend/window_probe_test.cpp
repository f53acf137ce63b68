// Tests of the trial start of the window system, in a program without an application object
// (the trial makes one in a child process, as the calculator does before its own).
#include "window_probe.h"

#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

// Feeds windowUnavailableReason a table of command lines and environment settings and compares
// each answer with the expected text. QtTest calls reason_data to build the rows, then reason once
// per row, which sets the environment and builds an argv before the call. The process environment
// carries over from row to row, so each row states both variables.
class WindowProbeTest : public QObject {
    Q_OBJECT

  private slots:
    void reason_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, empty for unset
        QTest::addColumn<QString>("display");   // DISPLAY, empty for unset
        QTest::addColumn<QString>("reason");    // a piece of the reason; empty when a window opens
        QTest::newRow("offscreen starts") << QStringList{} << "offscreen"
                                          << ""
                                          << "";
        // The environment asks for xcb, so this row passes only if the -platform argument outranks
        // QT_QPA_PLATFORM.
        QTest::newRow("platform argument starts") << QStringList{"-platform", "offscreen"} << "xcb"
                                                  << ":7391"
                                                  << "";
        QTest::newRow("display without a server") << QStringList{} << "xcb"
                                                  << ":7391"
                                                  << "could not connect to display :7391";
        QTest::newRow("platform that is not there")
            << QStringList{} << "nosuchplatform"
            << ""
            << "Could not find the Qt platform plugin \"nosuchplatform\"";
        // The environment alone would start, as in the first row; a reason naming "none" shows
        // that the argument was the one tried.
        QTest::newRow("platform argument that is not there")
            << QStringList{"-platform", "none"} << "offscreen"
            << ""
            << "\"none\"";
    }

    void reason() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, reason);
        setOrUnset("QT_QPA_PLATFORM", platform);
        setOrUnset("DISPLAY", display);
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<std::string> texts{"calculator"};
        for (const QString& argument : arguments) texts.push_back(argument.toStdString());
        std::vector<char*> argv;
        // Pointers are taken only once texts is full, since a later push_back could move the
        // strings and leave them dangling.
        for (std::string& text : texts) argv.push_back(text.data());
        // The closing null is not counted: "-platform offscreen" gives a count of 3 and four
        // entries.
        argv.push_back(nullptr);

        const auto found =
            calculator::windowUnavailableReason(static_cast<int>(texts.size()), argv.data());
        if (reason.isEmpty()) {
            QVERIFY2(!found, found ? found->c_str() : "");
        } else {
            // QVERIFY returns from the test on failure, so the lines below dereference found only
            // when it holds a reason.
            QVERIFY(found.has_value());
            QVERIFY2(QString::fromStdString(*found).contains(reason), found->c_str());
            QVERIFY(found->find('\n') == std::string::npos);
        }
    }

  private:
    static void setOrUnset(const char* name, const QString& value) {
        if (value.isEmpty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.toLocal8Bit().constData(), 1);
        }
    }
};

QTEST_APPLESS_MAIN(WindowProbeTest)

#include "window_probe_test.moc"

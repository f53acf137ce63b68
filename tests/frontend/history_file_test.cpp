// Tests of where the console's history file is kept, from the environment.
#include "history_file.h"

#include <QTest>
#include <map>
#include <string>

#include "frontend_tests.h"

// Checks which path historyFilePath builds from XDG_STATE_HOME and HOME, or that it gives none.
// Each row of path_data describes an environment, which path() turns into a map and hands over
// through a lookup function, so the real environment is neither read nor changed. The state
// directory is preferred, and the default under the home directory is the fallback.
class HistoryFileTest : public QObject {
    Q_OBJECT

  private slots:
    void path_data() {
        QTest::addColumn<QString>("stateHome");  // "-" for unset
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("file");  // empty for none
        QTest::newRow("state directory") << "/s"
                                         << "/h"
                                         << "/s/tarvenix/history";
        // HOME is not needed when the state directory is usable, and the trailing slash does not
        // double in the result.
        QTest::newRow("state directory without home") << "/s/"
                                                      << "-"
                                                      << "/s/tarvenix/history";
        QTest::newRow("default under home") << "-"
                                            << "/h"
                                            << "/h/.local/state/tarvenix/history";
        // Set but empty counts as unset, which is why the table needs "-" as a separate mark for
        // unset.
        QTest::newRow("empty state directory") << ""
                                               << "/h"
                                               << "/h/.local/state/tarvenix/history";
        QTest::newRow("relative state directory is ignored") << "state"
                                                             << "/h"
                                                             << "/h/.local/state/tarvenix/history";
        QTest::newRow("neither") << "-"
                                 << "-"
                                 << "";
        // A relative home is refused as well, and with no further fallback there is no file.
        QTest::newRow("relative home") << "-"
                                       << "h"
                                       << "";
    }

    void path() {
        QFETCH(QString, stateHome);
        QFETCH(QString, home);
        QFETCH(QString, file);
        std::map<std::string, std::string> variables;
        if (stateHome != "-") variables["XDG_STATE_HOME"] = stateHome.toStdString();
        if (home != "-") variables["HOME"] = home.toStdString();
        // Behaves like getenv, with null for an unset variable. The pointer goes into the map, so
        // variables must stay alive and unchanged while it is used.
        const auto lookup = [&variables](const char* name) -> const char* {
            const auto found = variables.find(name);
            return found != variables.end() ? found->second.c_str() : nullptr;
        };
        const auto path = calculator::historyFilePath(lookup);
        // Normalizing makes the comparison independent of doubled separators. A missing path
        // becomes a null QString, which compares equal to the empty text in the table.
        QCOMPARE(path ? QString::fromStdString(path->lexically_normal().string()) : QString(),
                 file);
    }
};

int runHistoryFileTests(int argc, char** argv) {
    HistoryFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "history_file_test.moc"

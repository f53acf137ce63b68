// Tests of the console's lines: which are commands, what Tab completes, and the listing of
// .functions.
#include "console_commands.h"

#include <QTest>
#include <string>
#include <vector>

#include "frontend_tests.h"
#include "name_completion.h"

// Checks the text side of the console without a terminal: classifyLine sorts a line into a kind,
// completeName extends a typed word from a list of names, nameStart finds where that word begins,
// and builtinListing and commandText produce the output of commands. The first three are driven by
// tables, filled by the slots ending in _data, while the listing is compared as one exact text.
// LineKind is registered as a metatype so that it can be a table column. Completion works on the
// small fixed list kNames, so its expected results depend on the names and their order there.
Q_DECLARE_METATYPE(calculator::LineKind)

namespace {

// A few names as the library spells them: functions in both letter cases, and constants.
const std::vector<calculator::Completion> kNames = {
    {"sin", true},    {"sqrt", true}, {"sh", true},  {"IsEmpty", true}, {"IsError", true},
    {"MinDiv", true}, {"min", true},  {"pi", false}, {"Pos", true},     {"true", false},
};

// Order is kept, so comparing the lists also checks the order in which candidates are offered.
QStringList toList(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return list;
}

}  // namespace

class ConsoleCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void lines_data() {
        using calculator::LineKind;
        QTest::addColumn<QString>("line");
        QTest::addColumn<LineKind>("kind");
        QTest::newRow("expression") << "2+3" << LineKind::Expression;
        QTest::newRow("blank") << " \t " << LineKind::Blank;
        QTest::newRow("quit") << "QUIT" << LineKind::Quit;
        QTest::newRow("exit with blanks") << "  exit\t" << LineKind::Quit;
        // Blanks around the word, letter case and a leading dot make no difference to quitting.
        QTest::newRow("dot quit") << " .Quit " << LineKind::Quit;
        QTest::newRow("command") << ".functions" << LineKind::Command;
        // Classification looks at the form only: a leading dot makes a command even if no such
        // command exists. The complaint comes later from commandText, as listing() checks.
        QTest::newRow("unknown command") << ".nothing" << LineKind::Command;
        QTest::newRow("a lone dot") << "." << LineKind::Command;
        // The word quits only when it is the whole line; with "+1" after it the line is an
        // expression.
        QTest::newRow("quit within a formula") << "quit+1" << LineKind::Expression;
    }

    void lines() {
        QFETCH(QString, line);
        QFETCH(calculator::LineKind, kind);
        QCOMPARE(static_cast<int>(calculator::classifyLine(line.toStdString())),
                 static_cast<int>(kind));
    }

    void completion_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("candidates");
        // Only sqrt begins with "sq", so the full name is filled in, with an opening bracket
        // because it is a function. The candidate list stays empty when there is nothing to
        // choose.
        QTest::newRow("one function") << "sq"
                                      << "sqrt(" << QStringList{};
        // Matching ignores letter case, and the typed letters are replaced too: "mind" becomes
        // "MinDiv(".
        QTest::newRow("the library's spelling") << "mind"
                                                << "MinDiv(" << QStringList{};
        QTest::newRow("a constant takes no bracket") << "tR"
                                                     << "true" << QStringList{};
        // IsEmpty and IsError share "IsE", which is longer than "is", so the word grows to that
        // and no candidates are listed yet.
        QTest::newRow("shared beginning") << "is"
                                          << "IsE" << QStringList{};
        // The step after the previous row: the shared beginning adds nothing to "IsE", so the
        // candidates are listed instead.
        QTest::newRow("shared beginning, no more to add")
            << "IsE"
            << "IsE" << QStringList{"IsEmpty", "IsError"};
        // Candidates come in the order of kNames, not sorted: sh follows sqrt.
        QTest::newRow("several") << "s"
                                 << "s" << QStringList{"sin", "sqrt", "sh"};
        // No bracket is added although min is a complete function name, since MinDiv still fits.
        // The typed spelling stays, as the two names differ in the case of their first letter.
        QTest::newRow("a whole name that others begin with")
            << "min"
            << "min" << QStringList{"MinDiv", "min"};
        QTest::newRow("none fits") << "tan"
                                   << "tan" << QStringList{};
    }

    void completion() {
        QFETCH(QString, word);
        QFETCH(QString, replacement);
        QFETCH(QStringList, candidates);
        const calculator::CompletionResult result =
            calculator::completeName(word.toStdString(), kNames);
        QCOMPARE(QString::fromStdString(result.replacement), replacement);
        QCOMPARE(toList(result.candidates), candidates);
    }

    // The expected start is an index into the text, and equals its length when no name ends there:
    // 4 for "1+12" and for "sin(".
    void name_start_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::newRow("after an operator") << "2*sq" << 2;
        QTest::newRow("whole line") << "MinD" << 0;
        QTest::newRow("with digits and underscore") << "1+log_2x" << 2;
        QTest::newRow("a number is no name") << "1+12" << 4;
        // Digits may stand inside a name but not begin it, so the name in "3pi" starts at 1, while
        // "log_2x" above is taken whole.
        QTest::newRow("digits before letters") << "3pi" << 1;
        QTest::newRow("after a bracket") << "sin(" << 4;
        QTest::newRow("empty") << "" << 0;
    }

    void name_start() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QCOMPARE(static_cast<int>(calculator::nameStart(text.toStdString())), start);
    }

    // The first field of a Builtin decides the section: true for functions, false for constants.
    void listing() {
        const std::vector<calculator::Builtin> builtins = {
            {true, "sin", "(x)", "the sine of x"},
            {true, "mid", "(text, start, count)", "count characters of text from start"},
            {true, "format", "(pattern, value, [more, ...])", "the values written by pattern"},
            {false, "pi", "", "3.14159265358979"},
        };
        // Descriptions start 26 characters after the indent: "mid(text, start, count)" has 23
        // characters and gets 3 blanks. The format entry has 35, too long for the column, so it is
        // followed by two blanks and its description moves right. The text ends without a newline.
        const std::string expected =
            "Functions:\n"
            "  sin(x)                    the sine of x\n"
            "  mid(text, start, count)   count characters of text from start\n"
            "  format(pattern, value, [more, ...])  the values written by pattern\n"
            "\n"
            "Constants:\n"
            "  pi                        3.14159265358979";
        QCOMPARE(QString::fromStdString(calculator::builtinListing(builtins)),
                 QString::fromStdString(expected));
        // Only the beginning is compared, as the full listing was checked above; the capitals show
        // that command names ignore letter case.
        QVERIFY(calculator::commandText(".FUNCTIONS", std::nullopt, builtins)
                    .starts_with("Functions:\n  sin(x) "));
        QCOMPARE(QString::fromStdString(calculator::commandText(".x", std::nullopt, builtins)),
                 QStringLiteral("Unknown command '.x': .help lists the commands."));
    }
};

int runConsoleCommandsTests(int argc, char** argv) {
    ConsoleCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "console_commands_test.moc"

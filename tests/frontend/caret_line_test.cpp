// Tests of the caret line under a compile error's piece: characters, tabs, and pieces at the edges.
#include "caret_line.h"

#include <QTest>
#include <string>

#include "frontend_tests.h"

class CaretLineTest : public QObject {
    Q_OBJECT

  private slots:
    void marks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");  // in bytes, as the engine gives them
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QString>("line");
        QTest::newRow("one byte") << "2+3a" << 2 << 1 << 0 << "  ^";
        QTest::newRow("indented") << "2+3a" << 2 << 1 << 3 << "     ^";
        QTest::newRow("a name") << "2*sinus(1)" << 2 << 5 << 0 << "  ^^^^^";
        // Two bytes per Cyrillic letter, one column each, before the piece and in it.
        QTest::newRow("after UTF-8 text") << "\"Привет\" & 1a" << 17 << 1 << 0 << "           ^";
        QTest::newRow("UTF-8 piece") << "1+жук" << 2 << 6 << 1 << "   ^^^";
        QTest::newRow("four-byte character") << "\"😀\"+x1" << 7 << 2 << 0 << "    ^^";
        QTest::newRow("tab kept") << "1\t+ 2a" << 4 << 1 << 2 << "   \t  ^";
        QTest::newRow("whole text") << "((1" << 0 << 3 << 0 << "^^^";
        QTest::newRow("no length") << "1+" << 2 << 0 << 0 << "  ^";
        QTest::newRow("past the end") << "1+" << 5 << 4 << 0 << "  ^";
        QTest::newRow("empty text") << "" << 0 << 0 << 2 << "  ^";
    }

    void marks() {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, indent);
        QFETCH(QString, line);
        const std::string marked = calculator::caretLine(
            text.toStdString(), static_cast<std::size_t>(offset), static_cast<std::size_t>(length),
            static_cast<std::size_t>(indent));
        QCOMPARE(QString::fromStdString(marked), line);
    }
};

int runCaretLineTests(int argc, char** argv) {
    CaretLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "caret_line_test.moc"

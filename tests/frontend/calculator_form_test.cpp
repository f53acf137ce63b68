// Tests of the calculator window: typing and Enter, the result lines, resizing, captions and look.
#include "calculator_form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "frontend_tests.h"
#include "tarvenix.h"
#include "window_mode.h"

namespace {

// What the layout should be at this screen's resolution, computed apart from the form's own code.
int atScreenDpi(const QWidget& widget, int designed) {
    // The design is in pixels at 120 dpi. At 96 dpi a width of 592 becomes 473.6, rounded to 474.
    return qRound(designed * widget.logicalDpiY() / 120.0);
}

QRect designedRect(const QWidget& widget, int left, int top, int width, int height) {
    // Each of the four numbers is rounded on its own: at 96 dpi (10, 30, 572, 24) becomes (8, 24,
    // 458, 19).
    return QRect(atScreenDpi(widget, left), atScreenDpi(widget, top), atScreenDpi(widget, width),
                 atScreenDpi(widget, height));
}

// A label stands where designed, at least as large as designed, and large enough for its caption
// in whatever font stood in for the requested one.
void checkLabelPlacement(const QLabel& label, const QRect& designed) {
    // A failed check returns from this helper only; the calling test is marked as failed but goes
    // on.
    QCOMPARE(label.pos(), designed.topLeft());
    QVERIFY(label.width() >= designed.width() && label.height() >= designed.height());
    QVERIFY(label.width() >= label.sizeHint().width() &&
            label.height() >= label.sizeHint().height());
}

// Splitting an empty text would give a list with one empty line, so an empty memo is answered with
// an empty list, which tests can compare with QStringList().
QStringList memoLines(const TForm1& form) {
    const QString text = form.Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// QTest::keyClicks drops what Latin-1 cannot hold, so other characters arrive as typed text.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Replaces the edit's text by typing, then presses Enter, as the user does.
void enter(TForm1& form, const QString& expression) {
    // An empty expression types nothing, so Enter is then pressed on an empty field.
    form.Edit1->clear();
    type(form.Edit1, expression);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
}

// Whether the memo's last line is wholly inside its visible area.
bool lastLineVisible(const TForm1& form) {
    // This cursor is separate from the memo's own, so moving it neither scrolls the memo nor
    // changes where the user stands. StartOfLine and EndOfLine work on the line as displayed, so
    // for a wrapped text its last row is measured.
    QTextCursor end(form.Memo1->document());
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::StartOfLine);
    const QRect start = form.Memo1->cursorRect(end);
    end.movePosition(QTextCursor::EndOfLine);
    const QRect last = form.Memo1->cursorRect(end);
    // cursorRect answers in viewport coordinates, hence the comparison with the viewport and not
    // with the memo's own geometry.
    const QRect view = form.Memo1->viewport()->rect();
    return view.contains(start) && view.contains(last);
}

void press(TForm1& form, Qt::Key key) {
    QTest::keyClick(form.Edit1, key);
}

}  // namespace

// QTest runs every private slot as a test, except init and cleanup, which it calls around each
// test and each data row, and the slots ending in _data, which fill the table for the test of the
// same name. Helpers therefore stay outside the slots section.
class CalculatorFormTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> form;

    // For tests that depend on scrolling, focus or a real resize; the others work on a form that
    // is not shown.
    void showForm() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

  private slots:
    // Each test gets a new engine, as the program does when it starts.
    void init() {
        // The engine has to run before the form is made, because the form takes its slot id on
        // creation. With a new engine that id is 0, which later tests rely on.
        QCOMPARE(FC_Start(), FC_OK);
        form = std::make_unique<TForm1>();
    }

    void cleanup() {
        // The form goes first, while the engine whose slot it uses is still running.
        form.reset();
        QCOMPARE(FC_Finish(), FC_OK);
    }

    // Each row runs with a form and an engine of its own, so its expected line is the whole
    // content of the memo.
    void enterAppendsOneLine_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("line");
        QTest::newRow("sum") << "2+3"
                             << "2+3 = 5";
        QTest::newRow("real quotient") << "10/4"
                                       << "10/4 = 2.5";
        QTest::newRow("division by zero is a value") << "1/0"
                                                     << "1/0 = INF";
        QTest::newRow("unset variable is empty") << "x"
                                                 << "x = ";
        QTest::newRow("non-ASCII text") << "\"Привет, мир\""
                                        << "\"Привет, мир\" = Привет, мир";
        QTest::newRow("syntax error") << "12a"
                                      << "COMPILATION ERROR in \"12a\": Syntax error in token '12'";
        QTest::newRow("parser error") << "foo(1)"
                                      << "COMPILATION ERROR in \"foo(1)\": Unknown function 'foo'";
        QTest::newRow("run-time error")
            << "pos(\"abc\")"
            << "RUNTIME ERROR in \"pos(\"abc\")\": Pos function must have two arguments";
    }

    void enterAppendsOneLine() {
        QFETCH(QString, expression);
        QFETCH(QString, line);
        enter(*form, expression);
        QCOMPARE(memoLines(*form), QStringList{line});
        // Enter leaves the expression in the field; pressing it again or recalling earlier entries
        // builds on that.
        QCOMPARE(form->Edit1->text(), expression);
    }

    // A syntax error keeps the slot's previous compiled form: calculating it anyway would show
    // the old value under the new text.
    void compileErrorDoesNotCalculatePreviousExpression() {
        enter(*form, "2+3");
        enter(*form, "2+3a");
        // A valid expression after the failure shows that the slot calculates again and that the
        // error left just one line.
        enter(*form, "2*3");
        const QStringList expected{
            "2+3 = 5", "COMPILATION ERROR in \"2+3a\": Syntax error in token '3'", "2*3 = 6"};
        QCOMPARE(memoLines(*form), expected);
    }

    void enterAgainRecalculatesTheKeptText() {
        enter(*form, "7");
        QTest::keyClick(form->Edit1, Qt::Key_Return);
        // Backspace removes the kept "7", so the field holds "8" when Enter of the numeric keypad,
        // a key code different from Return, is pressed.
        QTest::keyClick(form->Edit1, Qt::Key_Backspace);
        type(form->Edit1, "8");
        QTest::keyClick(form->Edit1, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(memoLines(*form), (QStringList{"7 = 7", "7 = 7", "8 = 8"}));
    }

    void otherKeysOnlyEdit() {
        type(form->Edit1, "1+1");
        // Left puts the cursor before the last 1, so Backspace takes the plus sign and leaves
        // "11". Escape must neither clear the field nor add a line.
        QTest::keyClick(form->Edit1, Qt::Key_Left);
        QTest::keyClick(form->Edit1, Qt::Key_Backspace);
        QTest::keyClick(form->Edit1, Qt::Key_Escape);
        QCOMPARE(form->Edit1->text(), QString("11"));
        QCOMPARE(memoLines(*form), QStringList());
    }

    // FormCreate takes the free slot once, and every expression goes into that slot.
    void everyExpressionGoesIntoTheFormsSlot() {
        QCOMPARE(form->expressionId(), 0);
        // Slot 1 is filled behind the form's back while slot 0 is still free, so the second form
        // is given 0 as well.
        QCOMPARE(FC_Compile(1, "99"), FC_OK);
        TForm1 second;
        QCOMPARE(second.expressionId(), 0);
        enter(second, "4");
        enter(second, "5");
        // "4" and "5" both went into slot 0, so 2 is the lowest free id. Had "5" taken a free slot
        // of its own, that would be slot 2, and the answer here would be 3.
        QCOMPARE(FC_GetFreeExprID(), 2);
        const char* source = nullptr;
        QCOMPARE(FC_GetSource(0, &source), FC_OK);
        QCOMPARE(QString(source), QString("5"));
    }

    // Whatever was done to the list before, the line Enter appends is in view.
    void newLineIsScrolledIntoView_data() {
        // Each word is one step and the steps run in the order written; the empty text means no
        // step at all.
        QTest::addColumn<QString>("before");
        QTest::newRow("list scrolled to the top") << "scroll";
        QTest::newRow("window made smaller") << "shrink";
        QTest::newRow("window made smaller, then larger") << "shrink grow";
        QTest::newRow("cursor put at the start of the list") << "cursor";
        QTest::newRow("nothing") << "";
    }

    void newLineIsScrolledIntoView() {
        QFETCH(QString, before);
        showForm();
        for (int i = 0; i < 40; ++i) enter(*form, QString::number(i));
        // Without more lines than fit, the new line would be in view whatever the form did, and
        // the test would prove nothing.
        QVERIFY(form->Memo1->verticalScrollBar()->maximum() > 0);
        for (const QString& step : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == "scroll") form->Memo1->verticalScrollBar()->setValue(0);
            if (step == "shrink") form->resize(form->width(), form->height() / 2 + 40);
            if (step == "grow") form->resize(form->width() + 100, form->height() * 3);
            if (step == "cursor") form->Memo1->moveCursor(QTextCursor::Start);
            // Lets pending resize and layout events take effect before the next step builds on
            // them.
            QCoreApplication::processEvents();
        }
        enter(*form, "6*7");
        QCoreApplication::processEvents();
        QCOMPARE(memoLines(*form).constLast(), QString("6*7 = 42"));
        QVERIFY(lastLineVisible(*form));
    }

    // Each case enters the expressions, then presses Up (U), Down (D) or types (any other text,
    // without Enter), and then expects the field's text; Up and Down append nothing.
    void upAndDownRecallEntries_data() {
        QTest::addColumn<QStringList>("entered");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("field");
        const QStringList three{"1", "2", "3"};
        QTest::newRow("first Up skips the text still in the field")
            << three << QStringList{"U"} << "2";
        QTest::newRow("Up to the oldest, and no further")
            << three << QStringList{"U", "U", "U", "U"} << "1";
        QTest::newRow("Down comes back") << three << QStringList{"U", "U", "D"} << "2";
        QTest::newRow("Down past the newest keeps the field")
            << three << QStringList{"U", "D", "D", "D"} << "3";
        // The field holds "3" after the entries, so typing makes it "3+4". Up shows "3", then "2";
        // Down shows "3", and the next Down brings back the unfinished "3+4".
        QTest::newRow("typed text comes back after the newest")
            << three << QStringList{"+4", "U", "U", "D", "D"} << "3+4";
        QTest::newRow("Down without a recall does nothing") << three << QStringList{"D"} << "3";
        QTest::newRow("Up with nothing entered does nothing")
            << QStringList{} << QStringList{"x", "U"} << "x";
        // Were "2" kept twice, the first Up would skip the one still in the field and show the
        // other "2" instead of "1".
        QTest::newRow("the same entry twice is kept once")
            << QStringList{"1", "2", "2"} << QStringList{"U"} << "1";
        QTest::newRow("an empty entry is not kept")
            << QStringList{"1", ""} << QStringList{"U"} << "1";
    }

    void upAndDownRecallEntries() {
        QFETCH(QStringList, entered);
        QFETCH(QStringList, keys);
        QFETCH(QString, field);
        for (const QString& expression : entered) enter(*form, expression);
        // Taken after the entries and before the keys, so a recall that calculated or appended
        // something would show as a difference.
        const QStringList lines = memoLines(*form);
        for (const QString& key : keys) {
            if (key == "U")
                press(*form, Qt::Key_Up);
            else if (key == "D")
                press(*form, Qt::Key_Down);
            else
                type(form->Edit1, key);
        }
        QCOMPARE(form->Edit1->text(), field);
        QCOMPARE(memoLines(*form), lines);
    }

    // A recalled entry entered again is calculated, and becomes the newest entry.
    void recalledEntryIsEnteredAgain() {
        enter(*form, "2*3");
        enter(*form, "9");
        // Up skips "9", which is still in the field, and shows "2*3". Entering that makes it the
        // newest, so the next Up skips it in turn and arrives at "9".
        press(*form, Qt::Key_Up);
        QTest::keyClick(form->Edit1, Qt::Key_Return);
        press(*form, Qt::Key_Up);
        QCOMPARE(form->Edit1->text(), QString("9"));
        QCOMPARE(memoLines(*form), (QStringList{"2*3 = 6", "9 = 9", "2*3 = 6"}));
    }

    void layoutIsScaledFromTheDesign() {
        QCOMPARE(form->size(), QSize(atScreenDpi(*form, 592), atScreenDpi(*form, 288)));
        QCOMPARE(form->Edit1->geometry(), designedRect(*form, 10, 30, 572, 24));
        QCOMPARE(form->Memo1->geometry(), designedRect(*form, 10, 84, 572, 194));
        checkLabelPlacement(*form->Label1, designedRect(*form, 12, 8, 78, 16));
        checkLabelPlacement(*form->Label2, designedRect(*form, 12, 64, 171, 16));
        // 120 * dpi / 120 is the dpi itself, so this checks the form's own scaling at whatever
        // resolution the screen has.
        QCOMPARE(form->scaled(120), form->logicalDpiY());
    }

    void resizeKeepsTheMargins_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger") << QSize(900, 600);
        QTest::newRow("narrower") << QSize(300, 400);
        QTest::newRow("odd sizes") << QSize(641, 333);
        // At 96 dpi the margin is 8 and the memo's top is 67, so 12 - 16 and 40 - 67 - 8 are both
        // negative; the expected sizes stop at 0.
        QTest::newRow("smaller than the margins") << QSize(12, 40);
    }

    void resizeKeepsTheMargins() {
        QFETCH(QSize, size);
        showForm();
        // Positions are taken from the shown form before the resize, since they are what must stay
        // the same.
        const QRect label1 = form->Label1->geometry();
        const QRect label2 = form->Label2->geometry();
        const QRect edit = form->Edit1->geometry();
        const QRect memo = form->Memo1->geometry();
        form->resize(size);
        // The window system may apply a resize later, so the size is waited for before the
        // controls are measured.
        QTRY_COMPARE(form->size(), size);
        const int margin = edit.left();
        // The left margin is repeated on the right, and below the memo too. At 96 dpi a 900 by 600
        // window gives an edit 900 - 16 = 884 wide and a memo 600 - 67 - 8 = 525 high.
        QCOMPARE(form->Edit1->geometry(),
                 QRect(edit.topLeft(), QSize(qMax(0, size.width() - 2 * margin), edit.height())));
        QCOMPARE(form->Memo1->geometry(),
                 QRect(memo.topLeft(), QSize(qMax(0, size.width() - 2 * memo.left()),
                                             qMax(0, size.height() - memo.top() - margin))));
        QCOMPARE(form->Label1->geometry(), label1);
        QCOMPARE(form->Label2->geometry(), label2);
    }

    void resizeBackToTheDesignGivesTheDesignedSizes() {
        showForm();
        form->resize(800, 500);
        QTRY_COMPARE(form->width(), 800);
        form->resize(atScreenDpi(*form, 592), atScreenDpi(*form, 288));
        QTRY_COMPARE(form->size(), QSize(atScreenDpi(*form, 592), atScreenDpi(*form, 288)));
        // Scaling each length on its own may round a derived one by a pixel.
        QVERIFY(qAbs(form->Edit1->width() - atScreenDpi(*form, 572)) <= 1);
        QVERIFY(qAbs(form->Memo1->width() - atScreenDpi(*form, 572)) <= 1);
        // At 72 dpi the window is 173 high, the memo's top 50 and the margin 6, which leaves 117,
        // while 194 scaled directly gives 116.
        QVERIFY(qAbs(form->Memo1->height() - atScreenDpi(*form, 194)) <= 1);
    }

    void captionsAndTitle() {
        QCOMPARE(form->windowTitle(), QString("Тест библиотеки Tarvenix"));
        QCOMPARE(form->Label1->text(), QString("Выражение:"));
        QCOMPARE(form->Label2->text(), QString("Выражения и их значения:"));
        QCOMPARE(form->Edit1->text(), QString());
        QCOMPARE(form->Memo1->toPlainText(), QString());
        // The application name belongs to the whole process, not to the form, so it stays set for
        // the tests that run afterwards.
        calculator::setApplicationTitle();
        QCOMPARE(QCoreApplication::applicationName(), QString("Math expressions calculator"));
    }

    void colours() {
        QCOMPARE(form->palette().color(QPalette::Window), QColor(184, 174, 137));
        QCOMPARE(form->Edit1->palette().color(QPalette::Base), QColor(250, 237, 203));
        QCOMPARE(form->Memo1->palette().color(QPalette::Base), QColor(250, 237, 203));
        // No fixed text colour is expected; both fields only have to use the same one as the form.
        const QColor text = form->palette().color(QPalette::WindowText);
        QCOMPARE(form->Edit1->palette().color(QPalette::Text), text);
        QCOMPARE(form->Memo1->palette().color(QPalette::Text), text);
    }

    void fontIsTakenFromTheForm() {
        const QFont font = form->font();
        // family() answers the name that was asked for, not the font that stood in for it, so this
        // holds on systems without that font as well.
        QCOMPARE(font.family(), QString("MS Sans Serif"));
        QCOMPARE(font.pixelSize(), atScreenDpi(*form, 14));
        QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
        for (QWidget* control :
             {static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Edit1),
              static_cast<QWidget*>(form->Label2), static_cast<QWidget*>(form->Memo1)}) {
            QCOMPARE(control->font(), font);
        }
    }

    void memoScrollsVerticallyOnly() {
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The user may edit the result list, so its text and cursor can change between two
        // entries.
        QVERIFY(!form->Memo1->isReadOnly());
    }

    void tabGoesFromEditToMemoAndBack() {
        showForm();
        form->activateWindow();
        // Keyboard focus is given only in an active window, so the focus checks have to wait for
        // that.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->Edit1->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(form->Memo1->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(form->Edit1->hasFocus());
        // An editable text field normally takes Tab as a character; an empty memo shows that the
        // key moved the focus instead.
        QCOMPARE(form->Memo1->toPlainText(), QString());
    }
};

// The caller must have created the QApplication already, as init makes widgets. The result is 0
// when every test passed.
int runCalculatorFormTests(int argc, char** argv) {
    CalculatorFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "calculator_form_test.moc"

// Unit CalculatorForm: the calculator's one window, TForm1, with its field, its list and its
// handlers.
#include "calculator_form.h"

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <optional>

#include "expression_line.h"
#include "tarvenix.h"

TForm1* Form1 = nullptr;

namespace {

// The layout was designed in pixels at this resolution and is scaled to the screen's.
constexpr int kDesignedDpi = 120;

struct DesignedRect {
    int left, top, width, height;
};

// The form's rectangle is its client area; the frame around it belongs to the window manager.
constexpr DesignedRect kForm{286, 122, 592, 288};
constexpr DesignedRect kLabel1{12, 8, 78, 16};
constexpr DesignedRect kEdit1{10, 30, 572, 24};
constexpr DesignedRect kLabel2{12, 64, 171, 16};
constexpr DesignedRect kMemo1{10, 84, 572, 194};

// Colours are written as the form designer stores them, 0x00BBGGRR.
constexpr int kFormColor = 9023160;    // red 184, green 174, blue 137
constexpr int kFieldColor = 13364730;  // red 250, green 237, blue 203

// Windows reserves the negative height for the character height without the internal leading,
// which is what a Qt pixel size requests.
constexpr int kFontHeight = -14;

QColor fromDesignerColor(int color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The designed label sizes are what the caption took in the designed font; a label grows when the
// font found for the request is wider, so that its caption is never cut.
void fitCaption(QLabel* label) {
    label->resize(label->size().expandedTo(label->sizeHint()));
}

void setColor(QWidget* widget, QPalette::ColorRole role, int color) {
    QPalette palette = widget->palette();
    palette.setColor(role, fromDesignerColor(color));
    widget->setPalette(palette);
}

// The character a key press types, as the edit's key-press event gets it; Enter types a CR on
// both the main and the keypad key. Keys that type nothing (arrows, shift) give none.
std::optional<QChar> typedCharacter(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QChar(13);
    if (event.text().isEmpty()) return std::nullopt;
    return event.text().front();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), dpi_(logicalDpiY()) {
    createControls();
    // The look comes first: the labels are fitted to their captions in the form's font.
    applyLook();
    placeControls();
    FormCreate();
}

int TForm1::scaled(int designed) const {
    return (designed * dpi_ + kDesignedDpi / 2) / kDesignedDpi;
}

void TForm1::createControls() {
    Label1 = new QLabel(QStringLiteral("Выражение:"), this);
    Edit1 = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("Выражения и их значения:"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the memo for the edit instead of typing a tab into it.
    Memo1->setTabChangesFocus(true);
    setTabOrder(Edit1, Memo1);
    Edit1->setFocus();
    Edit1->installEventFilter(this);
}

void TForm1::placeControls() {
    const auto place = [this](QWidget* widget, const DesignedRect& r) {
        widget->setGeometry(scaled(r.left), scaled(r.top), scaled(r.width), scaled(r.height));
    };
    place(Label1, kLabel1);
    place(Edit1, kEdit1);
    place(Label2, kLabel2);
    place(Memo1, kMemo1);
    fitCaption(Label1);
    fitCaption(Label2);
    // The form's screen position is not scaled: it is where the window was put, not a length.
    move(kForm.left, kForm.top);
    resize(scaled(kForm.width), scaled(kForm.height));
}

void TForm1::applyLook() {
    setWindowTitle(QStringLiteral("Тест библиотеки Tarvenix"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scaled(-kFontHeight));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    setFont(font);
    // Every control takes the form's font colour, the window-text colour, for its text as well.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    setPalette(palette);
    setColor(this, QPalette::Window, kFormColor);
    setColor(Edit1, QPalette::Base, kFieldColor);
    setColor(Memo1, QPalette::Base, kFieldColor);
}

void TForm1::FormCreate() {
    expressionId_ = FC_GetFreeExprID();
}

void TForm1::FormResize() {
    Edit1->resize(std::max(0, width() - 2 * Edit1->x()), Edit1->height());
    Memo1->resize(std::max(0, width() - 2 * Memo1->x()), Memo1->height());
    // The edit's left margin is also the memo's bottom margin.
    Memo1->resize(Memo1->width(), std::max(0, height() - Memo1->y() - Edit1->x()));
}

void TForm1::Edit1KeyPress(QChar key) {
    if (key != QChar(13)) return;
    const std::string text = Edit1->text().toStdString();
    appendLine(QString::fromStdString(calculator::expressionLine(expressionId_, text)));
    entries_.add(text);
}

// The memo follows its newest line wherever it was scrolled to, or however it was resized.
void TForm1::appendLine(const QString& line) {
    Memo1->appendPlainText(line);
    QScrollBar* bar = Memo1->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool TForm1::recallEntry(int key) {
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    const std::string shown = Edit1->text().toStdString();
    const auto entry = key == Qt::Key_Up ? entries_.older(shown) : entries_.newer(shown);
    if (entry) Edit1->setText(QString::fromStdString(*entry));
    return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto& keyEvent = *static_cast<QKeyEvent*>(event);
        if (recallEntry(keyEvent.key())) return true;
        if (const auto key = typedCharacter(keyEvent)) Edit1KeyPress(*key);
    }
    // Every other key is never swallowed: the edit handles it as usual.
    return QWidget::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

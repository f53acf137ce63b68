// Unit CalculatorForm: the calculator's one window, TForm1, with its field, its list and its
// handlers.
#pragma once

#include <QChar>
#include <QWidget>
#include <cstdint>

#include "entry_history.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;

    void FormCreate();
    void FormResize();
    // Called with each character typed into Edit1; the character still reaches the edit.
    void Edit1KeyPress(QChar key);

    int32_t expressionId() const { return expressionId_; }
    // A length of the layout, designed at 120 pixels per inch, on this form's screen.
    int scaled(int designed) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void createControls();
    void placeControls();
    void applyLook();
    // Up and Down in Edit1 recall the entries typed before; true when the key was one of them.
    bool recallEntry(int key);
    void appendLine(const QString& line);

    int32_t expressionId_ = 0;
    calculator::EntryHistory entries_;
    int dpi_;
};

// The application's main form, while the window mode runs.
extern TForm1* Form1;

// The calculator as a window: the application object, its title, the main form and the event loop.
#include "window_mode.h"

#include <QApplication>
#include <QString>
#include <memory>

#include "calculator_form.h"

namespace calculator {

void setApplicationTitle() {
    QCoreApplication::setApplicationName(QStringLiteral("Math expressions calculator"));
}

int runWindowMode(int argc, char** argv) {
    QApplication application(argc, argv);
    setApplicationTitle();
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    const int code = QApplication::exec();
    Form1 = nullptr;
    return code;
}

}  // namespace calculator

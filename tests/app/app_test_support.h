#pragma once

// Helpers of the window tests: answering the application's alerts as a user would, and a
// project folder made through the main window.

#include "app/shell/app_interface_host.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>

namespace tvk::test {

// The application's side of the bridge, as start-up installs it, for windows tested alone.
class InstalledQtHost {
public:
    InstalledQtHost() { DrovaneMacLayer::setInterfaceHost(&host); }
    ~InstalledQtHost() { DrovaneMacLayer::setInterfaceHost(nullptr); }

private:
    qtInterfaceHost host;
};

// What the alert that was answered said.
struct AnsweredAlert {
    bool shown = false;
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
};

// Presses the button of that title on the next alert that opens, typing text into its field
// first when one is given.
inline std::shared_ptr<AnsweredAlert> answerNextAlert(const QString& button, const QString& typed = QString())
{
    auto answered = std::make_shared<AnsweredAlert>();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<alertDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        answered->shown = true;
        answered->message = dialog->findChild<QLabel*>("alertMessage")->text().toStdString();
        if (auto* informative = dialog->findChild<QLabel*>("alertInformativeText"))
            answered->informativeText = informative->text().toStdString();
        if (!typed.isNull()) dialog->findChild<QLineEdit*>("alertTextField")->setText(typed);
        QPushButton* pressed = nullptr;
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
            answered->buttons.push_back(candidate->text().toStdString());
            if (candidate->text() == button) pressed = candidate;
        }
        if (pressed)
            pressed->click();
        else
            dialog->reject();
    });
    timer->start();
    return answered;
}

} // namespace tvk::test

/*
 * Builds the alert from the request in its constructor and remembers how it ended. A clicked
 * button stores its index and accepts the dialog, after which the caller reads pressedButton and
 * fieldText. Nothing but a click changes the index, so any other way out leaves it at -1.
 */
#include "app/controls/alert_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kFieldWidth = 200, kFieldHeight = 24, kIconSize = 48;
}

alertDialog::alertDialog(const tvk::ui_bridge::alertRequest& request, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QApplication::applicationName());
    auto* icon = new QLabel(this);
    using tvk::ui_bridge::alertStyle;
    // A style other than warning or critical gets the information icon.
    const QStyle::StandardPixmap pixmap = request.style == alertStyle::warning    ? QStyle::SP_MessageBoxWarning
                                          : request.style == alertStyle::critical ? QStyle::SP_MessageBoxCritical
                                                                                  : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(pixmap).pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    auto* message = new QLabel(QString::fromStdString(request.message), this);
    message->setObjectName("alertMessage");
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    texts->addWidget(message);
    if (!request.informativeText.empty()) {
        auto* informative = new QLabel(QString::fromStdString(request.informativeText), this);
        informative->setObjectName("alertInformativeText");
        informative->setWordWrap(true);
        texts->addWidget(informative);
    }
    if (request.hasTextField) {
        field = new QLineEdit(QString::fromStdString(request.fieldText), this);
        field->setObjectName("alertTextField");
        field->setFixedSize(kFieldWidth, kFieldHeight);
        texts->addWidget(field);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(request.buttons[i]), this);
        button->setDefault(i == 0);
        // Push buttons in a dialog are auto-default from the start and would take over Return when
        // focused; turning that off for the rest keeps it with the first button.
        button->setAutoDefault(i == 0);
        // Every button accepts, so the dialog's result does not tell them apart: with "OK" and
        // "Cancel", clicking the second gives Accepted and index 1.
        connect(button, &QPushButton::clicked, this, [this, i] {
            pressed = int(i);
            accept();
        });
        buttons->addWidget(button);
    }
    texts->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addLayout(texts);
}

QString alertDialog::fieldText() const
{
    // A request without a text field reads the same as an empty field.
    return field ? field->text() : QString();
}

/*
 * A fixed-size button painted in its current colour. A click opens a modal colour panel, and an
 * accepted choice is stored, painted and then signalled. setColor alone sends no signal, so a
 * colour set from code is not reported as a user's pick.
 */
#include "app/controls/color_well.h"

#include <QColorDialog>

NSColorWellWithAlpha::NSColorWellWithAlpha(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(64, 28);
    connect(this, &QPushButton::clicked, this, &NSColorWellWithAlpha::activate);
}

void NSColorWellWithAlpha::setColor(const QColor& color)
{
    current = color;
    setStyleSheet(QString("background-color: rgba(%1, %2, %3, %4); border: 1px solid #777;")
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue())
                      .arg(color.alpha()));
}

void NSColorWellWithAlpha::activate()
{
    QColorDialog panel(current, this);
    panel.setObjectName("colorPanel");
    panel.setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    // Cancelling keeps the old colour and sends nothing.
    if (panel.exec() != QDialog::Accepted) return;
    setColor(panel.selectedColor());
    emit colorPicked();
}

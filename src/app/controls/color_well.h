#pragma once

// A colour well whose colour panel offers the colour's opacity too. Main thread only.

#include <QColor>
#include <QPushButton>

class NSColorWellWithAlpha : public QPushButton {
    Q_OBJECT
public:
    explicit NSColorWellWithAlpha(QWidget* parent = nullptr);
    QColor color() const { return current; }
    void setColor(const QColor& color);

signals:
    // The user picked a colour in the panel.
    void colorPicked();

private:
    void activate();
    QColor current;
};

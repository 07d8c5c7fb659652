#pragma once

// The modal alert the application runs for the bridge's requests (platform/ui_bridge.h).
// Main thread only.

#include "platform/ui_bridge.h"

#include <QDialog>

class QLineEdit;

// The alert the bridge runs: an icon by style, the message in bold, the informative text, an
// optional 200 by 24 text field, and the buttons left to right, the first being the default.
class alertDialog : public QDialog {
    Q_OBJECT
public:
    explicit alertDialog(const tvk::ui_bridge::alertRequest& request, QWidget* parent = nullptr);

    // The index of the button pressed; -1 when the dialog was closed otherwise.
    int pressedButton() const { return pressed; }
    QString fieldText() const;

private:
    QLineEdit* field = nullptr;
    int pressed = -1;
};

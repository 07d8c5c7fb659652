/*
 * Builds a modal message window with an icon and text above a row of buttons. A button passes its
 * number to mCallback, 0 for the main one and 1 for the optional alternative, and then disposes of
 * the dialog.
 */
#include "widgets/messagedialog.h"

#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/theme.h"

namespace nanogui {

MessageDialog::MessageDialog(Widget* parent, Type type, const std::string& title, const std::string& message,
                             const std::string& buttonText, const std::string& altButtonText, bool altButton)
    : Window(parent, title)
{
    setLayout(new BoxLayout(Orientation::Vertical, Alignment::Middle, 10, 10));
    setModal(true);

    auto* panel1 = new Widget(this);
    panel1->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 10, 15));
    // Indexed by the numeric value of type, so the order here must match the enum.
    const int icons[] = {icon::Info, icon::Help, icon::Warning};
    auto* iconLabel = new Label(panel1, utf8(icons[int(type)]), "icons");
    iconLabel->setFontSize(50);
    mMessageLabel = new Label(panel1, message);
    mMessageLabel->setFixedWidth(200);

    auto* panel2 = new Widget(this);
    panel2->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 0, 15));
    if (altButton) {
        auto* alt = new Button(panel2, altButtonText, icon::Cross);
        alt->setCallback([this] {
            if (mCallback)
                mCallback(1);
            dispose();
        });
    }
    auto* ok = new Button(panel2, buttonText, icon::Check);
    ok->setCallback([this] {
        // The callback comes before dispose, which may destroy the dialog and mCallback with it.
        if (mCallback)
            mCallback(0);
        dispose();
    });
    center();
    requestFocus();
}

} // namespace nanogui

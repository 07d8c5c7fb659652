/*
 * Sets up a modal dialog and closes it again after reporting.
 */
#include "widgets/general_dialog.h"

#include "widgets/layout.h"

namespace nanogui {

GeneralDialog::GeneralDialog(Widget* parent, const std::string& title) : Window(parent, title) {}

void GeneralDialog::initDialog()
{
    setLayout(new BoxLayout(Orientation::Vertical, Alignment::Middle, 10, 10));
    setModal(true);
    // Called from a derived constructor, this reaches that class's override; from the base
    // constructor it would not.
    createCustomGui();
    center();
    requestFocus();
}

void GeneralDialog::finishDialog()
{
    if (resultCallback)
        resultCallback(1);
    dispose();
}

} // namespace nanogui

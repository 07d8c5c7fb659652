#pragma once

// The base of the modal dialogs tool modules open on their screen. A dialog's
// constructor ends with initDialog(), which lays it out vertically, makes it modal,
// builds its widgets (createCustomGui), centres it and gives it the focus.
// finishDialog() reports the result and closes the dialog at the next frame.

#include "widgets/window.h"

#include <functional>

namespace nanogui {

class GeneralDialog : public Window {
public:
    GeneralDialog(Widget* parent, const std::string& title);

    std::function<void(int)> resultCallback;

    void initDialog();
    void finishDialog();

    virtual void createCustomGui() {}
};

} // namespace nanogui

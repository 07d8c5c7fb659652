#pragma once

// A modal window with an icon, a message and one or two buttons. Pressing a button
// reports its index (0 the main button, 1 the alternative) and closes the dialog.

#include "widgets/window.h"

#include <functional>

namespace nanogui {

class Label;

class MessageDialog : public Window {
public:
    enum class Type { Information = 0, Question = 1, Warning = 2 };

    MessageDialog(Widget* parent, Type type, const std::string& title = "Untitled",
                  const std::string& message = "Message", const std::string& buttonText = "OK",
                  const std::string& altButtonText = "Cancel", bool altButton = false);

    Label* messageLabel() { return mMessageLabel; }
    const std::function<void(int)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(int)>& callback) { mCallback = callback; }

protected:
    std::function<void(int)> mCallback;
    Label* mMessageLabel;
};

} // namespace nanogui

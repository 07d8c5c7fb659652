#pragma once

// A ring of widgets through which the Tab key moves the keyboard focus. Widgets take part
// by holding a shared pointer to the manager (Widget::setTabManager); a text box holding
// one calls nextSwitchWidget when Tab arrives.

#include <functional>
#include <vector>

namespace nanogui {

class Widget;

class WidgetTabManager {
public:
    std::vector<Widget*> widgets;
    // Frames after the focus change at which onSwitch runs.
    int delayFrames = 0;
    std::function<void()> onSwitch;

    void addWidget(Widget* widget) { widgets.push_back(widget); }

    // Moves the focus, at the end of the next frame, to the widget after the first focused
    // one of the ring (the first when none is focused) and returns it; none for an empty
    // ring. A widget whose window is not on a screen is returned without a focus change.
    // Throws std::runtime_error when the chosen widget has no window.
    Widget* nextSwitchWidget();
};

} // namespace nanogui

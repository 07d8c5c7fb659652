/*
 * Chooses the next widget of a tab ring and queues the focus change on the screen as a delayed
 * call, followed by the optional onSwitch callback.
 */
#include "widgets/widget_tab_manager.h"

#include "widgets/screenx.h"
#include "widgets/window.h"

#include <algorithm>

namespace nanogui {

namespace {

// Compares addresses and reads only widgets reached from root, so a pointer to a deleted widget
// can be passed in.
bool inTree(Widget* root, const Widget* widget)
{
    if (root == widget)
        return true;
    return std::any_of(root->children().begin(), root->children().end(),
                       [widget](Widget* child) { return inTree(child, widget); });
}

} // namespace

Widget* WidgetTabManager::nextSwitchWidget()
{
    if (widgets.empty())
        return nullptr;
    size_t next = 0;
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i]->focused()) {
            // The modulo closes the ring: with three widgets and the last focused, (2 + 1) % 3
            // gives 0.
            next = (i + 1) % widgets.size();
            break;
        }
    }
    Widget* widget = widgets[next];
    Window* window = widget->window();
    auto* screen = dynamic_cast<ScreenX*>(window->parent());
    if (!screen)
        return widget;
    // The widget may be gone by the next frame; focus it only if it is still shown.
    screen->addDelayedCall(
        [screen, widget] {
            if (inTree(screen, widget))
                widget->requestFocus();
        },
        0);
    if (onSwitch)
        screen->addDelayedCall(onSwitch, delayFrames);
    return widget;
}

} // namespace nanogui

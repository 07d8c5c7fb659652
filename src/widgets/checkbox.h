/*
 * Holds the checked state apart from the pressed state, so that a press can still be abandoned
 * before it flips anything.
 */
#pragma once

// A box with a check mark and a caption; a click flips it and reports the new state.

#include "widgets/widget.h"

#include <functional>

namespace nanogui {

class CheckBox : public Widget {
public:
    CheckBox(Widget* parent, const std::string& caption = "Untitled",
             const std::function<void(bool)>& callback = {});

    const std::string& caption() const { return mCaption; }
    void setCaption(const std::string& caption) { mCaption = caption; }
    bool checked() const { return mChecked; }
    // Changes the state without running the callback, which only a click does; a caller that needs
    // the reaction has to cause it itself.
    void setChecked(bool checked) { mChecked = checked; }
    bool pushed() const { return mPushed; }
    const std::function<void(bool)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(bool)>& callback) { mCallback = callback; }

    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

protected:
    std::string mCaption;
    // True from a press until its release; the box is drawn darker meanwhile.
    bool mPushed = false;
    bool mChecked = false;
    std::function<void(bool)> mCallback;
};

} // namespace nanogui

/*
 * Flips a checked state on a completed click and draws the box, caption and check mark. A press
 * only arms the box; the release decides, and the callback then gets the new state. Layout and
 * drawing both work from the font size, so their factors belong together.
 */
#include "widgets/checkbox.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

namespace nanogui {

CheckBox::CheckBox(Widget* parent, const std::string& caption, const std::function<void(bool)>& callback)
    : Widget(parent), mCaption(caption), mCallback(callback)
{
}

Vector2i CheckBox::preferredSize(NVGcontext* ctx) const
{
    if (mFixedSize != Vector2i::Zero())
        return mFixedSize;
    const float fs = float(fontSize());
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    // The caption starts at 1.6 font sizes when drawn, so 1.8 leaves a small margin on the right.
    // At font size 16 this adds 28.8 to the text width and gives a height of 20.
    return Vector2i(int(nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr) + 1.8f * fs), int(fs * 1.3f));
}

bool CheckBox::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    Widget::mouseButtonEvent(p, button, down, modifiers);
    if (!mEnabled || button != 0)
        return false;
    if (down) {
        mPushed = true;
    } else if (mPushed) {
        // Releasing outside the box drops the press without a flip. The state changes before the
        // callback, so a callee that reads it sees the same value as its argument.
        if (contains(p)) {
            mChecked = !mChecked;
            if (mCallback)
                mCallback(mChecked);
        }
        mPushed = false;
    }
    return true;
}

void CheckBox::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    const Theme& t = *mTheme;
    const float fs = float(fontSize());
    const float x = float(mPos.x()), y = float(mPos.y()), h = float(mSize.y());

    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    nvgFillColor(ctx, mEnabled ? t.mTextColor : t.mDisabledTextColor);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgText(ctx, x + 1.6f * fs, y + h * 0.5f, mCaption.c_str(), nullptr);

    // The box is a square taken from the widget's height, less one unit at each edge, so a taller
    // widget gets a larger box and mark.
    const float box = h - 2.f;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 1.f, y + 1.f, box, box, 3);
    nvgFillPaint(ctx, nvgBoxGradient(ctx, x + 1.5f, y + 1.5f, box, box, 3, 3,
                                     mPushed ? Color(0, 100) : Color(0, 32), t.mCheckBoxFill));
    nvgFill(ctx);
    nvgStrokeColor(ctx, mFocused ? t.mSelectionColor : t.mBorderLight);
    nvgStrokeWidth(ctx, 1.f);
    nvgStroke(ctx);

    if (mChecked) {
        const std::string glyph = utf8(icon::Check);
        nvgFontSize(ctx, box * iconScale());
        nvgFontFace(ctx, "icons");
        nvgFillColor(ctx, mEnabled ? t.mIconColor : t.mDisabledTextColor);
        nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgText(ctx, x + 1.f + box * 0.5f, y + h * 0.5f, glyph.c_str(), nullptr);
    }
}

} // namespace nanogui

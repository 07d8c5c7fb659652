#pragma once

// A one-line text field. While focused and editable it takes characters, moves a cursor
// (Left, Right, Home, End; with Shift they extend the selection), deletes (Backspace,
// Delete), selects all, copies, cuts and pastes (Control with A, C, X, V) through the
// screen's clipboard, and commits on Enter or when it loses the focus: the callback
// then gets the new value and may refuse it. Enter then also runs the enter callback, as
// Return presses a dialog's default button. A format (a regular expression) marks
// text that does not match; such text is not committed. Tab moves to the next widget of
// the box's tab ring.

#include "widgets/widget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>

struct NVGglyphPosition;

namespace nanogui {

class TextBox : public Widget {
public:
    enum class Alignment { Left, Center, Right };

    TextBox(Widget* parent, const std::string& value = "Untitled");

    bool editable() const { return mEditable; }
    void setEditable(bool editable);
    bool spinnable() const { return mSpinnable; }
    void setSpinnable(bool spinnable) { mSpinnable = spinnable; }
    const std::string& value() const { return mValue; }
    void setValue(const std::string& value) { mValue = value; }
    const std::string& defaultValue() const { return mDefaultValue; }
    void setDefaultValue(const std::string& value) { mDefaultValue = value; }
    Alignment alignment() const { return mAlignment; }
    void setAlignment(Alignment align) { mAlignment = align; }
    const std::string& units() const { return mUnits; }
    void setUnits(const std::string& units) { mUnits = units; }
    const std::string& format() const { return mFormat; }
    void setFormat(const std::string& format) { mFormat = format; }
    const std::string& placeholder() const { return mPlaceholder; }
    void setPlaceholder(const std::string& placeholder) { mPlaceholder = placeholder; }
    const std::function<bool(const std::string&)>& callback() const { return mCallback; }
    void setCallback(const std::function<bool(const std::string&)>& callback) { mCallback = callback; }
    void setEnterCallback(std::function<void()> callback) { mEnterCallback = std::move(callback); }

    // The text being edited, and the cursor and selection anchor (byte offsets; -1 none).
    const std::string& editText() const { return mValueTemp; }
    int cursorPos() const { return mCursorPos; }
    int selectionPos() const { return mSelectionPos; }
    bool committed() const { return mCommitted; }
    bool validFormat() const { return mValidFormat; }

    bool mouseEnterEvent(const Vector2i& p, bool enter) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool focusEvent(bool focused) override;
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;

protected:
    enum class SpinArea { None, Top, Bottom };

    bool checkFormat(const std::string& input) const;
    bool copySelection();
    void pasteFromClipboard();
    bool deleteSelection();
    // Turns the pending mouse positions into a cursor and selection, given where each
    // character was drawn.
    void updateCursor(float lastx, const NVGglyphPosition* glyphs, int size);
    float cursorIndexToPosition(int index, float lastx, const NVGglyphPosition* glyphs, int size) const;
    int positionToCursorIndex(float posx, float lastx, const NVGglyphPosition* glyphs, int size) const;
    SpinArea spinArea(const Vector2i& pos) const;
    // Spinning: +1 up, -1 down. Nothing in a plain text box.
    virtual void spin(int) {}

    bool mEditable = false;
    bool mSpinnable = false;
    bool mCommitted = true;
    std::string mValue;
    std::string mDefaultValue;
    Alignment mAlignment = Alignment::Center;
    std::string mUnits;
    std::string mFormat;
    std::string mPlaceholder;
    std::function<bool(const std::string&)> mCallback;
    std::function<void()> mEnterCallback;
    bool mValidFormat = true;
    std::string mValueTemp;
    int mCursorPos = -1;
    int mSelectionPos = -1;
    Vector2i mMousePos = Vector2i(-1, -1);
    Vector2i mMouseDownPos = Vector2i(-1, -1);
    Vector2i mMouseDragPos = Vector2i(-1, -1);
    int mMouseDownModifier = 0;
    float mTextOffset = 0;
};

// A text box holding a whole number, with optional bounds and spinning.
template <typename Scalar> class IntBox : public TextBox {
public:
    IntBox(Widget* parent, Scalar value = Scalar(0)) : TextBox(parent)
    {
        setDefaultValue("0");
        setFormat(std::is_signed_v<Scalar> ? "[-]?[0-9]*" : "[0-9]*");
        setValueIncrement(1);
        setMinMaxValues(std::numeric_limits<Scalar>::lowest(), std::numeric_limits<Scalar>::max());
        setValue(value);
        setSpinnable(false);
    }

    Scalar value() const
    {
        std::istringstream iss(TextBox::value());
        Scalar v = 0;
        iss >> v;
        return v;
    }
    void setValue(Scalar value)
    {
        const Scalar clamped = std::min(std::max(value, mMinValue), mMaxValue);
        TextBox::setValue(std::to_string(clamped));
    }
    void setCallback(const std::function<void(Scalar)>& cb)
    {
        TextBox::setCallback([cb, this](const std::string& str) {
            std::istringstream iss(str);
            Scalar v = 0;
            iss >> v;
            setValue(v);
            if (cb)
                cb(value());
            return true;
        });
    }
    void setValueIncrement(Scalar increment) { mValueIncrement = increment; }
    void setMinValue(Scalar minValue) { mMinValue = minValue; }
    void setMaxValue(Scalar maxValue) { mMaxValue = maxValue; }
    void setMinMaxValues(Scalar minValue, Scalar maxValue)
    {
        mMinValue = minValue;
        mMaxValue = maxValue;
    }

protected:
    void spin(int direction) override
    {
        setValue(Scalar(value() + Scalar(direction) * mValueIncrement));
        if (mCallback)
            mCallback(TextBox::value());
    }

    Scalar mValueIncrement = 1;
    Scalar mMinValue = 0, mMaxValue = 0;
};

// A text box holding a decimal number shown with a printf format.
template <typename Scalar> class FloatBox : public TextBox {
public:
    FloatBox(Widget* parent, Scalar value = Scalar(0)) : TextBox(parent)
    {
        mNumberFormat = sizeof(Scalar) == sizeof(float) ? "%.4g" : "%.7g";
        setDefaultValue("0");
        setFormat("[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?");
        setValueIncrement(Scalar(0.1));
        setMinMaxValues(std::numeric_limits<Scalar>::lowest(), std::numeric_limits<Scalar>::max());
        setValue(value);
        setSpinnable(false);
    }

    const std::string& numberFormat() const { return mNumberFormat; }
    void setNumberFormat(const std::string& format) { mNumberFormat = format; }
    Scalar value() const { return Scalar(std::strtod(TextBox::value().c_str(), nullptr)); }
    void setValue(Scalar value)
    {
        const Scalar clamped = std::min(std::max(value, mMinValue), mMaxValue);
        char buffer[50];
        std::snprintf(buffer, sizeof(buffer), mNumberFormat.c_str(), double(clamped));
        TextBox::setValue(buffer);
    }
    void setCallback(const std::function<void(Scalar)>& cb)
    {
        TextBox::setCallback([cb, this](const std::string& str) {
            setValue(Scalar(std::strtod(str.c_str(), nullptr)));
            if (cb)
                cb(value());
            return true;
        });
    }
    void setValueIncrement(Scalar increment) { mValueIncrement = increment; }
    void setMinValue(Scalar minValue) { mMinValue = minValue; }
    void setMaxValue(Scalar maxValue) { mMaxValue = maxValue; }
    void setMinMaxValues(Scalar minValue, Scalar maxValue)
    {
        mMinValue = minValue;
        mMaxValue = maxValue;
    }

protected:
    void spin(int direction) override
    {
        setValue(value() + Scalar(direction) * mValueIncrement);
        if (mCallback)
            mCallback(TextBox::value());
    }

    std::string mNumberFormat;
    Scalar mValueIncrement = 0;
    Scalar mMinValue = 0, mMaxValue = 0;
};

} // namespace nanogui

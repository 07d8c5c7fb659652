#pragma once

// A line (or, with a fixed width, a wrapped box) of text, vertically centred, with an
// optional background fill and a horizontal alignment. With a fixed width, a caption of
// six or more characters that runs past the label's right edge is shortened to its
// first five characters and "...".

#include "widgets/widget.h"

namespace nanogui {

class Label : public Widget {
public:
    Label(Widget* parent, const std::string& caption, const std::string& font = "sans", int fontSize = -1);

    const std::string& caption() const { return mCaption; }
    void setCaption(const std::string& caption) { mCaption = caption; }
    const std::string& font() const { return mFont; }
    void setFont(const std::string& font) { mFont = font; }
    const Color& color() const { return mColor; }
    void setColor(const Color& color);
    const Color& backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const Color& color) { mBackgroundColor = color; }
    bool noWrap() const { return mNoWrap; }
    void setNoWrap(bool noWrap) { mNoWrap = noWrap; }
    // Vector renderer horizontal alignment bits: 1 left, 2 centre, 4 right.
    int alignment() const { return mAlignment; }
    void setAlignment(int alignment) { mAlignment = alignment; }

    // The caption as draw() shows it in the label's current size.
    std::string shownCaption(NVGcontext* ctx) const;

    void setTheme(std::shared_ptr<Theme> theme) override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;

protected:
    void applyFont(NVGcontext* ctx) const;

    std::string mCaption;
    std::string mFont;
    Color mColor;
    Color mBackgroundColor;
    bool mNoWrap = false;
    int mAlignment = 1;
    bool mColorSet = false;
};

} // namespace nanogui

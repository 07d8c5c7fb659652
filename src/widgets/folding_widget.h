#pragma once

// A caption with a fold arrow that shows or hides the widgets under it. It starts
// folded; children added with addFoldedChild start hidden. A left press on the header
// flips it, marks it highlighted when highlighting on click is on, and reports the new
// folded state. Folding lays the whole screen out again.

#include "widgets/widget.h"

#include <functional>

namespace nanogui {

class FoldingWidget : public Widget {
public:
    FoldingWidget(Widget* parent, const std::string& caption, const std::string& font, int fontSize,
                  const Color& captionColor, int childIndent);

    void addFoldedChild(Widget* widget);
    bool folded() const { return mFolded; }
    void setFolded(bool folded);
    const std::string& caption() const { return mCaption; }
    void setHighlightOnClick(bool highlight) { mHighlightOnClick = highlight; }
    bool highlightOnClick() const { return mHighlightOnClick; }
    void setHighlighted(bool highlighted) { mHighlighted = highlighted; }
    bool highlighted() const { return mHighlighted; }
    void setHighlightColour(const Color& color) { mHighlightColour = color; }
    const Color& highlightColour() const { return mHighlightColour; }
    const std::function<void(bool)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(bool)>& callback) { mCallback = callback; }

    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    void performLayout(NVGcontext* ctx) override;
    void draw(NVGcontext* ctx) override;

protected:
    // Advance of the caption in its own font and size.
    float captionAdvance(NVGcontext* ctx) const;

    bool mHighlightOnClick = false;
    bool mHighlighted = false;
    std::string mCaption;
    std::string mFontName;
    int mCaptionFontSize;
    Color mCaptionColour;
    Color mHighlightColour = Color(0.7f, 0.5f, 0.f, 1.f);
    bool mFolded = true;
    int mChildIndent;
    std::function<void(bool)> mCallback;
};

} // namespace nanogui

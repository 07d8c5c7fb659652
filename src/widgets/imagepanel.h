#pragma once

// A grid of thumbnails, each a vector image handle with a name. A click reports the
// index of the thumbnail under the pointer; an optional callback draws over each
// thumbnail (a selection mark, say).

#include "widgets/widget.h"

#include <functional>
#include <utility>
#include <vector>

namespace nanogui {

class ImagePanel : public Widget {
public:
    using Images = std::vector<std::pair<int, std::string>>;
    // (context, thumbnail index, left, top, thumbnail size)
    using ThumbDrawCallback = std::function<void(NVGcontext*, int, float, float, float)>;

    explicit ImagePanel(Widget* parent);

    void setImages(const Images& data) { mImages = data; }
    const Images& images() const { return mImages; }
    const std::function<void(int)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(int)>& callback) { mCallback = callback; }
    void setThumbDrawCallback(const ThumbDrawCallback& callback) { mThumbDraw = callback; }
    // Thumbnail edge in points (stored times the UI scale).
    void setThumbSize(int size);
    int thumbSize() const { return mThumbSize; }
    // Thumbnail under the pointer, or -1.
    int mouseIndex() const { return mMouseIndex; }

    bool mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;

protected:
    // Columns and rows of the grid at the current width.
    Vector2i gridSize() const;
    int indexForPosition(const Vector2i& p) const;

    Images mImages;
    std::function<void(int)> mCallback;
    ThumbDrawCallback mThumbDraw;
    int mThumbSize = 64;
    int mSpacing = 10;
    int mMargin = 10;
    int mMouseIndex = -1;
};

} // namespace nanogui

#pragma once

// A small plot: the values as a line over a background, a caption at the top left, a
// header at the top right, a footer at the bottom right, and optionally a marker dot on
// one value.

#include "widgets/widget.h"

#include <vector>

namespace nanogui {

class Graph : public Widget {
public:
    Graph(Widget* parent, const std::string& caption = "Untitled");

    const std::string& caption() const { return mCaption; }
    void setCaption(const std::string& caption) { mCaption = caption; }
    const std::string& header() const { return mHeader; }
    void setHeader(const std::string& header) { mHeader = header; }
    const std::string& footer() const { return mFooter; }
    void setFooter(const std::string& footer) { mFooter = footer; }
    const Color& backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const Color& color) { mBackgroundColor = color; }
    const Color& foregroundColor() const { return mForegroundColor; }
    void setForegroundColor(const Color& color) { mForegroundColor = color; }
    const Color& textColor() const { return mTextColor; }
    void setTextColor(const Color& color) { mTextColor = color; }
    // Values are drawn with 0 at the bottom and 1 at the top.
    const std::vector<float>& values() const { return mValues; }
    std::vector<float>& values() { return mValues; }
    void setValues(const std::vector<float>& values) { mValues = values; }
    bool showMarker() const { return mShowMarker; }
    void setShowMarker(bool show) { mShowMarker = show; }
    int markerIndex() const { return mMarkerIndex; }
    void setMarkerIndex(int index) { mMarkerIndex = index; }

    // Maps the values linearly so the smallest becomes 0 and the largest 1 (all 0 when
    // they are equal).
    void normalizeValues();

    Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;

protected:
    std::string mCaption, mHeader, mFooter;
    Color mBackgroundColor, mForegroundColor, mTextColor;
    std::vector<float> mValues;
    bool mShowMarker = false;
    int mMarkerIndex = 0;
};

} // namespace nanogui

#pragma once

// Layouts place the children of a widget and answer the size the widget would like.
// A widget owns its layout. Children that are not visible take no space.

#include "widgets/common.h"

#include <unordered_map>
#include <vector>

namespace nanogui {

class Widget;

enum class Alignment : uint8_t { Minimum = 0, Middle, Maximum, Fill };
enum class Orientation { Horizontal = 0, Vertical };

class Layout {
public:
    virtual ~Layout() = default;
    virtual void performLayout(NVGcontext* ctx, Widget* widget) const = 0;
    virtual Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const = 0;
};

// Stacks the children along one axis.
class BoxLayout : public Layout {
public:
    BoxLayout(Orientation orientation, Alignment alignment = Alignment::Middle, int margin = 0,
              int spacing = 0);

    Orientation orientation() const { return mOrientation; }
    void setOrientation(Orientation o) { mOrientation = o; }
    Alignment alignment() const { return mAlignment; }
    void setAlignment(Alignment a) { mAlignment = a; }
    int margin() const { return mMargin; }
    void setMargin(int margin) { mMargin = margin; }
    int spacing() const { return mSpacing; }
    void setSpacing(int spacing) { mSpacing = spacing; }

    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

protected:
    Orientation mOrientation;
    Alignment mAlignment;
    int mMargin;
    int mSpacing;
};

// A vertical column of groups: a label starts a group, the widgets after it are
// indented below it.
class GroupLayout : public Layout {
public:
    GroupLayout(int margin = 15, int spacing = 6, int groupSpacing = 14, int groupIndent = 20)
        : mMargin(margin), mSpacing(spacing), mGroupSpacing(groupSpacing), mGroupIndent(groupIndent)
    {
    }

    int margin() const { return mMargin; }
    void setMargin(int margin) { mMargin = margin; }
    int spacing() const { return mSpacing; }
    void setSpacing(int spacing) { mSpacing = spacing; }
    int groupIndent() const { return mGroupIndent; }
    void setGroupIndent(int indent) { mGroupIndent = indent; }
    int groupSpacing() const { return mGroupSpacing; }
    void setGroupSpacing(int spacing) { mGroupSpacing = spacing; }

    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

protected:
    int mMargin, mSpacing, mGroupSpacing, mGroupIndent;
};

// Cells in rows and columns: `resolution` cells along the orientation, then the next
// row (or column). Column widths and row heights are the largest preferred sizes in them.
class GridLayout : public Layout {
public:
    GridLayout(Orientation orientation = Orientation::Horizontal, int resolution = 2,
               Alignment alignment = Alignment::Middle, int margin = 0, int spacing = 0);

    Orientation orientation() const { return mOrientation; }
    void setOrientation(Orientation o) { mOrientation = o; }
    int resolution() const { return mResolution; }
    void setResolution(int resolution) { mResolution = resolution; }
    int spacing(int axis) const { return mSpacing[axis]; }
    void setSpacing(int axis, int spacing) { mSpacing[axis] = spacing; }
    void setSpacing(int spacing) { mSpacing = Vector2i(spacing, spacing); }
    int margin(int axis) const { return mMargin[axis]; }
    void setMargin(int axis, int margin) { mMargin[axis] = margin; }
    void setMargin(int margin) { mMargin = Vector2i(margin, margin); }
    // Alignment of one cell on one axis: the per-column (axis 0) or per-row (axis 1)
    // alignment when set, else the default of that axis.
    Alignment alignment(int axis, int item) const;
    void setColAlignment(Alignment a) { mDefaultAlignment[0] = a; }
    void setRowAlignment(Alignment a) { mDefaultAlignment[1] = a; }
    void setColAlignment(const std::vector<Alignment>& a) { mAlignment[0] = a; }
    void setRowAlignment(const std::vector<Alignment>& a) { mAlignment[1] = a; }

    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

protected:
    // Largest preferred size in each column (grid[0]) and row (grid[1]).
    void measureGrid(NVGcontext* ctx, const Widget* widget, std::vector<int>* grid) const;

    Orientation mOrientation;
    Alignment mDefaultAlignment[2];
    std::vector<Alignment> mAlignment[2];
    // Mutable so that the automatic grid can refit it while measuring.
    mutable int mResolution;
    Vector2i mSpacing;
    Vector2i mMargin;
};

// A grid whose resolution follows the container: as many cells along the orientation as
// widths of the first child fit in the container, at least one.
class AutoGridLayout : public GridLayout {
public:
    using GridLayout::GridLayout;

    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

private:
    void fitResolution(NVGcontext* ctx, const Widget* widget) const;
};

// Splits a widget between exactly two children, side by side (orientation 0) or one
// above the other (1), the first taking `ratio` of the room.
class SplitLayout : public Layout {
public:
    SplitLayout(int orientation = 0, int gap = 0, float ratio = 0.5f)
        : mOrientation(orientation), mGap(gap), mRatio(ratio)
    {
    }

    int orientation() const { return mOrientation; }
    void setOrientation(int o) { mOrientation = o; }
    int gap() const { return mGap; }
    void setGap(int gap) { mGap = gap; }
    float ratio() const { return mRatio; }
    void setRatio(float ratio) { mRatio = ratio; }

    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

private:
    int mOrientation;
    int mGap;
    float mRatio;
};

// A grid with explicit column widths and row heights, each with a stretch factor that
// shares out the spare room, and an anchor per child naming its cell or cell span.
class AdvancedGridLayout : public Layout {
public:
    struct Anchor {
        uint8_t pos[2] = {0, 0};
        uint8_t size[2] = {0, 0};
        Alignment align[2] = {Alignment::Fill, Alignment::Fill};

        Anchor() = default;
        Anchor(int x, int y, Alignment horiz = Alignment::Fill, Alignment vert = Alignment::Fill)
            : Anchor(x, y, 1, 1, horiz, vert)
        {
        }
        Anchor(int x, int y, int w, int h, Alignment horiz = Alignment::Fill,
               Alignment vert = Alignment::Fill)
        {
            pos[0] = uint8_t(x);
            pos[1] = uint8_t(y);
            size[0] = uint8_t(w);
            size[1] = uint8_t(h);
            align[0] = horiz;
            align[1] = vert;
        }
    };

    AdvancedGridLayout(const std::vector<int>& cols = {}, const std::vector<int>& rows = {},
                       int margin = 0);

    int margin() const { return mMargin; }
    void setMargin(int margin) { mMargin = margin; }
    int colCount() const { return int(mCols.size()); }
    int rowCount() const { return int(mRows.size()); }
    void appendRow(int size, float stretch = 0.f);
    void appendCol(int size, float stretch = 0.f);
    void setRowStretch(int index, float stretch) { mRowStretch.at(size_t(index)) = stretch; }
    void setColStretch(int index, float stretch) { mColStretch.at(size_t(index)) = stretch; }
    void setAnchor(const Widget* widget, const Anchor& anchor) { mAnchor[widget] = anchor; }
    // Throws std::runtime_error for a widget without an anchor.
    Anchor anchor(const Widget* widget) const;

    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

private:
    void computeLayout(NVGcontext* ctx, const Widget* widget, std::vector<int>* grid) const;

    std::vector<int> mCols, mRows;
    std::vector<float> mColStretch, mRowStretch;
    std::unordered_map<const Widget*, Anchor> mAnchor;
    int mMargin;
};

} // namespace nanogui

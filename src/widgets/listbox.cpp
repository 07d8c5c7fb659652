/*
 * Shows a scrollable list of text rows with selection, pulsing highlights and a scroll bar drawn
 * by hand. Input handlers only record state: a press on the rows is stored and resolved in the
 * next draw, where row heights can be measured. Each draw measures the rows, resolves the stored
 * click and then paints, using the scroll position as a percentage of the content height. The
 * items, highlights and scroll state are changed under one mutex, which draw holds while it
 * measures, resolves and paints.
 */
#include "widgets/listbox.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>
#include <cmath>

namespace nanogui {

// The second argument is ignored. Without a theme the text colour and font size keep their
// defaults.
ListBox::ListBox(Widget* parent, const std::string&, const std::string& font) : Widget(parent), mFont(font)
{
    if (mTheme) {
        mTextColor = mTheme->mTextColor;
        mFontSize = mTheme->mStandardFontSize;
    }
}

void ListBox::addItem(const std::string& item)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mItems.push_back(item);
}

void ListBox::clearItems()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mItems.clear();
        mHighlighted.clear();
    }
    std::lock_guard<std::mutex> guard(mMutex);
    mSelection.clear();
}

void ListBox::removeItem(int index)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (!validIndex(index))
        return;
    mItems.erase(mItems.begin() + index);
    // The selection stores indices, and those after the removed row would now name other items:
    // with row 1 gone, the old row 3 is row 2.
    mSelection.clear();
}

void ListBox::clearSelection()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mSelection.clear();
}

// Replaces the whole selection. An invalid index leaves it as it was, and the callback is not
// called.
void ListBox::setSelectedIndex(int index)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (validIndex(index))
        mSelection.assign(1, index);
}

// Gives the row selected earliest when there are several, or -1 when there is none.
int ListBox::getSelectedIndex() const
{
    return mSelection.empty() ? -1 : mSelection.front();
}

std::vector<std::string> ListBox::getSelectedItems() const
{
    std::vector<std::string> out;
    for (int index : mSelection)
        if (validIndex(index))
            out.push_back(mItems[size_t(index)]);
    return out;
}

// Takes no lock itself; resolveClick calls it while draw holds mMutex. With allowRemove false it
// can only add a row.
void ListBox::toggleSelection(int index, bool allowRemove)
{
    if (!validIndex(index))
        return;
    if (!isSelected(index)) {
        mSelection.push_back(index);
    } else if (allowRemove) {
        mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), index), mSelection.end());
    }
}

bool ListBox::isSelected(int index) const
{
    return std::find(mSelection.begin(), mSelection.end(), index) != mSelection.end();
}

// Rows are matched by text, so all items with the same string light up together.
void ListBox::setHighlightedItems(const std::unordered_set<std::string>& items)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mHighlighted = items;
}

Color ListBox::pulsedHighlight(float phase) const
{
    // The sine is mapped to 0..1 and then to 0.3..1, so the colour dims but does not vanish. The
    // phase grows by 1 per draw, making one pulse about 63 draws long.
    const float k = 0.3f + 0.7f * (0.5f + 0.5f * std::sin(phase * 0.1f));
    return Color(Eigen::Vector4f(mHighlightColor * k));
}

// NanoVG measures text with the current font state, so this must run before any bounds are taken.
void ListBox::applyFont(NVGcontext* ctx) const
{
    nvgFontSize(ctx, float(fontSize()));
    nvgFontFace(ctx, mFont.c_str());
}

void textRowBounds(NVGcontext* ctx, const std::string& text, float x, float y, float fixedWidth, float height,
                   float offset, float* bounds)
{
    // A positive width wraps the text from the top of the row; otherwise it is one line centred in
    // `height`. drawTextRow must use the same branches and alignment, or clicks and selection
    // boxes would miss the drawn text.
    if (fixedWidth > 0) {
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgTextBoxBounds(ctx, x, y + offset, fixedWidth, text.c_str(), nullptr, bounds);
    } else {
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        nvgTextBounds(ctx, x, y + height * 0.5f + offset, text.c_str(), nullptr, bounds);
    }
}

void drawTextRow(NVGcontext* ctx, const std::string& text, float x, float y, float fixedWidth, float height,
                 float offset)
{
    if (fixedWidth > 0) {
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgTextBox(ctx, x, y + offset, fixedWidth, text.c_str(), nullptr);
    } else {
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        nvgText(ctx, x, y + height * 0.5f + offset, text.c_str(), nullptr);
    }
}

Vector2i textListPreferredSize(NVGcontext* ctx, std::string longest, float fixedWidth, int visibleRows,
                               int lineHeight)
{
    // Sample text gives an empty list a usable size.
    if (longest.empty())
        longest = "Hello World. This is a test string.";
    if (fixedWidth > 0) {
        float bounds[4];
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgTextBoxBounds(ctx, 0, 0, fixedWidth, longest.c_str(), nullptr, bounds);
        // Treats each row as tall as the longest item when wrapped: 5 visible rows at 32 give 160.
        return Vector2i(int(fixedWidth), int(float(visibleRows) * (bounds[3] - bounds[1])));
    }
    return Vector2i(int(nvgTextBounds(ctx, 0, 0, longest.c_str(), nullptr, nullptr)), visibleRows * lineHeight);
}

void ListBox::itemBounds(NVGcontext* ctx, const std::string& item, float offset, float* bounds) const
{
    textRowBounds(ctx, item, float(mPos.x()), float(mPos.y()), float(mFixedSize.x()), float(mSize.y()), offset, bounds);
}

Vector2i ListBox::preferredSize(NVGcontext* ctx) const
{
    std::string longest;
    // Longest is judged by bytes, not by drawn width, and the first of equal length wins.
    for (const std::string& item : mItems)
        if (item.size() > longest.size())
            longest = item;
    applyFont(ctx);
    return textListPreferredSize(ctx, longest, float(mFixedSize.x()), mVisibleRows,
                                 mTheme ? mTheme->mStandardFontSize : fontSize());
}

bool ListBox::mouseButtonEvent(const Vector2i& p, int button, bool down, int)
{
    if (button != 0 || !mEnabled || !down)
        return false;
    std::lock_guard<std::mutex> guard(mMutex);
    if (float(p.x()) < float(mPos.x() + mFixedSize.x()) - mScrollBarWidth) {
        // Row bounds need the drawing context, so only the point is kept. A second press before
        // the next draw replaces the first.
        mClickPending = true;
        mClickPoint = p;
    } else if (mFixedSize.y() > 0) {
        // The height of the press becomes a percentage: 50 below the top of a 200 high track sets
        // 25.
        mScroll = float(p.y() - mPos.y()) / float(mFixedSize.y()) * 100.f;
    }
    // Widgets behind the list still hear the press.
    return false;
}

bool ListBox::scrollEvent(const Vector2i&, const Vector2f& rel)
{
    std::lock_guard<std::mutex> guard(mMutex);
    // A positive wheel step moves towards the top, and the clamp stops the list at either end.
    mScroll = std::clamp(mScroll - rel.y() * mScrollSpeed, 0.f, 100.f);
    return true;
}

// Expects mMutex held, the font applied and mContentHeight measured, as draw arranges.
void ListBox::resolveClick(NVGcontext* ctx)
{
    // While there is no content the click stays pending instead of being dropped.
    if (!mClickPending || mContentHeight <= 0.f)
        return;
    mClickPending = false;
    // Must match the offset used for painting. At scroll 25 and content height 400 the first row
    // starts 100 above the list.
    float offset = mContentHeight * (mScroll / -100.f);
    int hit = -1;
    for (size_t i = 0; i < mItems.size(); ++i) {
        float bounds[4];
        itemBounds(ctx, mItems[i], offset, bounds);
        // Only the height is compared, so a press beside short text still hits its row. On a
        // shared edge the upper row wins.
        if (float(mClickPoint.y()) >= bounds[1] && float(mClickPoint.y()) <= bounds[3]) {
            hit = int(i);
            break;
        }
        offset += bounds[3] - bounds[1];
    }
    // Runs with mMutex held, and std::mutex is not recursive, so the callback must not call
    // methods that lock, such as addItem. getSelectedIndex and getSelectedItems take no lock and
    // can be used.
    const auto callback = [this] {
        if (mCallback)
            mCallback();
    };
    // A press outside every row clears the selection and still notifies.
    if (hit < 0) {
        mSelection.clear();
        callback();
        return;
    }
    const int first = mSelection.empty() ? -1 : mSelection.front();
    if (mSelectionMode == Toggle) {
        if (hit == first)
            mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), hit), mSelection.end());
        else
            toggleSelection(hit, true);
        callback();
    } else if (hit == first || mSelectionMode != Single) {
        callback();
        mSelection.clear();
        callback();
    } else {
        mSelection.assign(1, hit);
        callback();
    }
}

void ListBox::draw(NVGcontext* ctx)
{
    // Runs before the lock is taken, so the base class draws without mMutex held.
    Widget::draw(ctx);
    std::lock_guard<std::mutex> guard(mMutex);
    mPulsePhase += 1.f;

    const float x = float(mPos.x()), y = float(mPos.y());
    const float fw = float(mFixedSize.x()), fh = float(mFixedSize.y());
    nvgSave(ctx);
    // Cuts off rows scrolled past the edges; the save and restore pair keeps this scissor from
    // affecting other widgets.
    nvgScissor(ctx, x, y, fw, fh);
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, fw, fh);
    nvgFillColor(ctx, Color(50, 50, 50, 50));
    nvgFill(ctx);

    applyFont(ctx);
    // The total is rebuilt each draw and doubles as the running offset while it grows.
    mContentHeight = 0.f;
    for (const std::string& item : mItems) {
        float bounds[4];
        itemBounds(ctx, item, mContentHeight, bounds);
        mContentHeight += bounds[3] - bounds[1];
    }
    // Comes after measuring, which it relies on, and before painting, so a new selection shows in
    // the same frame.
    resolveClick(ctx);

    const Color pulsed = pulsedHighlight(mPulsePhase);
    float offset = mContentHeight * (mScroll / -100.f);
    for (size_t i = 0; i < mItems.size(); ++i) {
        const std::string& item = mItems[i];
        // Set again for each row because the selection box below changes the fill colour.
        nvgFillColor(ctx, mHighlighted.count(item) ? pulsed : mTextColor);
        float bounds[4];
        itemBounds(ctx, item, offset, bounds);
        drawTextRow(ctx, item, x, y, fw, float(mSize.y()), offset);
        const float itemHeight = bounds[3] - bounds[1];
        // Painted over the text, which stays visible because the fill is translucent.
        if (isSelected(int(i))) {
            nvgBeginPath(ctx);
            nvgRect(ctx, bounds[0], bounds[1], fw - mScrollBarWidth, itemHeight);
            nvgFillColor(ctx, Color(100, 100, 192, 80));
            nvgFill(ctx);
        }
        offset += itemHeight;
    }

    nvgBeginPath(ctx);
    nvgRect(ctx, x + fw - mScrollBarWidth, y, mScrollBarWidth, fh);
    nvgFillColor(ctx, Color(192, 192, 192, 80));
    nvgFill(ctx);
    nvgBeginPath(ctx);
    // The inverse of the mapping in mouseButtonEvent: scroll 25 on a 200 high track puts the
    // knob's centre 50 below the top.
    nvgCircle(ctx, x + fw - mKnobRadius, y + mScroll / 100.f * fh, mKnobRadius);
    nvgFillColor(ctx, Color(255, 255, 255, 180));
    nvgFill(ctx);
    nvgRestore(ctx);
}

} // namespace nanogui

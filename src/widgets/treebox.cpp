/*
 * Shows a collapsible tree of names as one scrolled column of text rows. mRoot owns the nodes, and
 * mVisible is a flat list of pointers to the rows now shown, rebuilt after each change to the tree
 * or to a node's open state. A press on a row is only recorded; the next draw measures the rows,
 * resolves the press and then paints. Scroll positions are percentages from 0 to 100. mMutex
 * guards the tree, the selection and the pending click between callers and drawing.
 */
#include "widgets/treebox.h"

#include "render/vg/nanovg.h"
#include "widgets/listbox.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

namespace {

void numberLevels(TreeBoxNode& node, int level)
{
    node.level = level;
    for (TreeBoxNode& child : node.children)
        numberLevels(child, level + 1);
}

// Depth first below node (node itself excluded).
TreeBoxNode* findBelow(TreeBoxNode& node, int id)
{
    for (TreeBoxNode& child : node.children) {
        // With duplicate ids the first match in depth-first order wins.
        if (child.id == id)
            return &child;
        if (TreeBoxNode* found = findBelow(child, id))
            return found;
    }
    return nullptr;
}

// Stores pointers into the children vectors, so the list must be rebuilt when those change. Nodes
// below a closed one keep their own open state and reappear with it.
void addShown(TreeBoxNode& node, std::vector<TreeBoxNode*>& out)
{
    for (TreeBoxNode& child : node.children) {
        out.push_back(&child);
        if (child.expanded)
            addShown(child, out);
    }
}

// Compares length in bytes, not drawn width, and includes closed branches, so opening a node does
// not change the preferred size.
void longestName(const TreeBoxNode& node, std::string& longest)
{
    if (node.name.size() > longest.size())
        longest = node.name;
    for (const TreeBoxNode& child : node.children)
        longestName(child, longest);
}

constexpr float LevelIndent = 20.f;
// Width left of a node's text that opens or closes it.
constexpr float MarkerZone = 15.f;

} // namespace

TreeBox::TreeBox(Widget* parent, const std::string&, const std::string& font) : Widget(parent), mFont(font)
{
    if (mTheme) {
        mTextColor = mTheme->mTextColor;
        mFontSize = mTheme->mStandardFontSize;
    }
}

// The caller must hold mMutex, as no lock is taken here. The root is row 0 and its children are
// shown whatever its expanded flag says.
void TreeBox::rebuildVisible()
{
    mVisible.clear();
    mVisible.push_back(&mRoot);
    addShown(mRoot, mVisible);
}

// Levels set by the caller are overwritten, with the root at 0. The assignment replaces the nodes
// mVisible points to, so it must be rebuilt under the same lock.
void TreeBox::setTree(const TreeBoxNode& node)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mRoot = node;
    numberLevels(mRoot, 0);
    rebuildVisible();
}

void TreeBox::clearTree()
{
    // setTree takes the lock itself and std::mutex is not recursive, so the guard may only follow
    // this call.
    setTree(TreeBoxNode());
    std::lock_guard<std::mutex> guard(mMutex);
    mSelectedId = -1;
}

void TreeBox::clearSelection()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mSelectedId = -1;
}

// With toggle false the node is opened and never closed. The root and unknown ids change nothing.
void TreeBox::toggleExpanded(int id, bool toggle)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (TreeBoxNode* node = findBelow(mRoot, id)) {
        node->expanded = toggle ? !node->expanded : true;
        rebuildVisible();
    }
}

void TreeBox::setSelectedId(int id)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mSelectedId = id;
}

TreeBoxNode TreeBox::getSelectedNode()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mRoot.id == mSelectedId)
        return mRoot;
    if (const TreeBoxNode* node = findBelow(mRoot, mSelectedId))
        return *node;
    return TreeBoxNode();
}

std::vector<std::pair<std::string, int>> TreeBox::visibleRows()
{
    std::lock_guard<std::mutex> guard(mMutex);
    std::vector<std::pair<std::string, int>> rows;
    for (const TreeBoxNode* node : mVisible)
        rows.emplace_back(node->name, node->level);
    return rows;
}

// At full scroll the text moves left by the widest row or the widget's width, whichever is larger.
// At x 10, level 2, 25 percent and a span of 200 the text starts at 10 + 40 - 50 = 0.
float TreeBox::textStart(const TreeBoxNode& node) const
{
    const float span = std::max(float(mFixedSize.x()), mWidestRow);
    return float(mPos.x()) + float(node.level) * LevelIndent - mHScroll / 100.f * span;
}

void TreeBox::rowBounds(NVGcontext* ctx, const TreeBoxNode& node, float offset, float* bounds) const
{
    textRowBounds(ctx, node.name, textStart(node), float(mPos.y()), float(mFixedSize.x()), float(mSize.y()), offset,
                  bounds);
}

Vector2i TreeBox::preferredSize(NVGcontext* ctx) const
{
    std::string longest;
    longestName(mRoot, longest);
    nvgFontSize(ctx, float(fontSize()));
    nvgFontFace(ctx, mFont.c_str());
    return textListPreferredSize(ctx, longest, float(mFixedSize.x()), mVisibleRows,
                                 mTheme ? mTheme->mStandardFontSize : fontSize());
}

bool TreeBox::mouseButtonEvent(const Vector2i& p, int button, bool down, int)
{
    if (button != 0 || !mEnabled || !down)
        return false;
    std::lock_guard<std::mutex> guard(mMutex);
    const float x = float(p.x() - mPos.x()), y = float(p.y() - mPos.y());
    const float fw = float(mFixedSize.x()), fh = float(mFixedSize.y());
    if (x >= fw - mBarWidth && y < fh - mBarWidth) {
        if (fh > 0)
            mScroll = y / fh * 100.f;
    } else if (x < fw - mBarWidth && y >= fh - mBarWidth - 5.f) {
        if (fw > 0)
            mHScroll = x / fw * 100.f;
    } else {
        // Finding the row needs text bounds and so a context, which only draw has. A second press
        // before then replaces the first.
        mClickPending = true;
        mClickPoint = p;
    }
    // Widgets behind the tree still hear the press.
    return false;
}

bool TreeBox::scrollEvent(const Vector2i&, const Vector2f& rel)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mScroll = std::clamp(mScroll - rel.y() * mScrollSpeed, 0.f, 100.f);
    return true;
}

// Runs inside draw, with mMutex held and the content height just measured. Content 400 high at 25
// percent starts at -100, and each row adds its height. A press that hits no row is dropped.
void TreeBox::resolveClick(NVGcontext* ctx)
{
    if (!mClickPending || mContentHeight <= 0.f)
        return;
    mClickPending = false;
    float offset = mContentHeight * (mScroll / -100.f);
    for (TreeBoxNode* node : mVisible) {
        float bounds[4];
        rowBounds(ctx, *node, offset, bounds);
        offset += bounds[3] - bounds[1];
        if (float(mClickPoint.y()) < bounds[1] || float(mClickPoint.y()) > bounds[3])
            continue;
        const float start = textStart(*node);
        // With text starting at 40, a press from 25 up to but not including 40 opens or closes the
        // node; elsewhere on the row it selects.
        if (float(mClickPoint.x()) >= start - MarkerZone && float(mClickPoint.x()) < start) {
            node->expanded = !node->expanded;
            rebuildVisible();
        } else {
            mSelectedId = node->id;
            // mMutex is still held here, so the callback must not call methods that lock it.
            if (mCallback)
                mCallback();
        }
        // Leaving at once also matters because rebuildVisible has changed the vector this loop
        // walks.
        return;
    }
}

void TreeBox::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    std::lock_guard<std::mutex> guard(mMutex);
    const float x = float(mPos.x()), y = float(mPos.y());
    const float fw = float(mFixedSize.x()), fh = float(mFixedSize.y());
    nvgSave(ctx);
    nvgScissor(ctx, x, y, fw, fh);
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, fw, fh);
    nvgFillColor(ctx, Color(50, 50, 50, 50));
    nvgFill(ctx);

    nvgFontSize(ctx, float(fontSize()));
    nvgFontFace(ctx, mFont.c_str());
    mContentHeight = 0.f;
    for (const TreeBoxNode* node : mVisible) {
        float bounds[4];
        rowBounds(ctx, *node, mContentHeight, bounds);
        mContentHeight += bounds[3] - bounds[1];
    }
    // Must come after measuring and before painting, so that a node opened or closed by the press
    // is already painted in its new state.
    resolveClick(ctx);

    const Color marker(255, 255, 200, 255);
    float widest = 0.f;
    float offset = mContentHeight * (mScroll / -100.f);
    for (const TreeBoxNode* node : mVisible) {
        const float start = textStart(*node);
        float bounds[4];
        rowBounds(ctx, *node, offset, bounds);
        nvgFillColor(ctx, mTextColor);
        drawTextRow(ctx, node->name, start, y, fw, float(mSize.y()), offset);
        // Level 2 with text 60 wide counts as 40 + 60 = 100.
        widest = std::max(widest, float(node->level) * LevelIndent + (bounds[2] - bounds[0]));
        // The root gets no marker because its children cannot be hidden. The marker is centred 10
        // pixels left of the text, inside the zone resolveClick tests.
        if (node != &mRoot && !node->children.empty()) {
            // A minus for an open node, a plus for a closed one.
            const float m = start - 10.f, mid = (bounds[1] + bounds[3]) * 0.5f;
            nvgBeginPath(ctx);
            nvgRect(ctx, m - 3.5f, mid - 0.875f, 7.f, 1.75f);
            if (!node->expanded)
                nvgRect(ctx, m - 0.875f, mid - 3.5f, 1.75f, 7.f);
            nvgFillColor(ctx, marker);
            nvgFill(ctx);
        }
        const float rowHeight = bounds[3] - bounds[1];
        if (node->id == mSelectedId) {
            nvgBeginPath(ctx);
            nvgRect(ctx, x, bounds[1], fw - mBarWidth, rowHeight);
            nvgFillColor(ctx, Color(100, 100, 192, 80));
            nvgFill(ctx);
        }
        offset += rowHeight;
    }
    // Stored only after the loop, so that the rows of one frame share the same horizontal shift.
    mWidestRow = widest;

    nvgBeginPath(ctx);
    nvgRect(ctx, x + fw - mBarWidth, y, mBarWidth, fh);
    nvgFillColor(ctx, Color(192, 192, 192, 80));
    nvgFill(ctx);
    nvgBeginPath(ctx);
    // A press on the bar sets mScroll to y / fh × 100, the inverse of this, so the knob's centre
    // lands at the pointer's height.
    nvgCircle(ctx, x + fw - mKnobRadius, y + mScroll / 100.f * fh, mKnobRadius);
    nvgFillColor(ctx, Color(255, 255, 255, 180));
    nvgFill(ctx);

    nvgBeginPath(ctx);
    nvgRect(ctx, x, y + fh - mBarWidth, fw - mBarWidth, mBarWidth);
    nvgFillColor(ctx, Color(192, 192, 192, 80));
    nvgFill(ctx);
    nvgBeginPath(ctx);
    nvgCircle(ctx, x + mHScroll / 100.f * (fw - mBarWidth), y + fh - mKnobRadius, mKnobRadius);
    nvgFillColor(ctx, Color(255, 255, 255, 180));
    nvgFill(ctx);
    nvgRestore(ctx);
}

} // namespace nanogui

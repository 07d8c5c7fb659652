#pragma once

// A self-drawn tree of text nodes: the tree counterpart of the list box, measured, scrolled
// and clicked the same way. The root and its children always show; a deeper node shows when
// its parent is expanded. A click just left of a node's text opens or closes it, any other
// click on it selects its id. The tree, the visible rows, the selection and the pending click
// are guarded by the box's mutex; the callback runs inside draw with the mutex held, so it
// must not call the locking operations of the same box.

#include "widgets/widget.h"

#include <functional>
#include <mutex>
#include <vector>

namespace nanogui {

struct TreeBoxNode {
    std::string name;
    bool expanded = false;
    int id = -1;
    int level = -1;
    std::vector<TreeBoxNode> children;
};

class TreeBox : public Widget {
public:
    TreeBox(Widget* parent, const std::string& caption = "", const std::string& font = "sans");

    // Copies the tree, numbers the levels from 0 at the root and rebuilds the visible rows.
    void setTree(const TreeBoxNode& node);
    void clearTree();
    void clearSelection();
    // The first node with the id (depth first below the root) is expanded, or flipped with toggle.
    void toggleExpanded(int id, bool toggle);
    void setSelectedId(int id);
    int selectedId() const { return mSelectedId; }
    // A copy of the first node with the selected id, or a new node.
    TreeBoxNode getSelectedNode();
    bool isSelected(int id) const { return id == mSelectedId; }
    void setScrollSpeed(float speed) { mScrollSpeed = speed; }

    // Names of the visible rows, top to bottom, with their levels.
    std::vector<std::pair<std::string, int>> visibleRows();
    float scroll() const { return mScroll; }
    float hScroll() const { return mHScroll; }

    std::function<void()> mCallback;

    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;

private:
    void rebuildVisible();
    float textStart(const TreeBoxNode& node) const;
    void rowBounds(NVGcontext* ctx, const TreeBoxNode& node, float offset, float* bounds) const;
    void resolveClick(NVGcontext* ctx);

    std::string mFont;
    Color mTextColor;
    TreeBoxNode mRoot;
    // Rows point into mRoot, so a click acts on the node it hit even where ids repeat.
    std::vector<TreeBoxNode*> mVisible;
    std::mutex mMutex;
    int mVisibleRows = 10;
    float mScroll = 0.f;
    float mBarWidth = 10.f;
    float mKnobRadius = 5.f;
    float mScrollSpeed = 0.005f;
    float mHScroll = 0.f;
    bool mClickPending = false;
    Vector2i mClickPoint = Vector2i::Zero();
    int mSelectedId = -1;
    float mContentHeight = 0.f;
    float mWidestRow = 0.f;
};

} // namespace nanogui

#pragma once

// A top-level panel with an optional title bar, movable by dragging the bar (unless
// made fixed), optionally modal. Closing is deferred: dispose() marks the window and the
// next draw of its parent removes and deletes it.

#include "widgets/widget.h"

namespace nanogui {

class Window : public Widget {
public:
    Window(Widget* parent, const std::string& title = "Untitled");

    const std::string& title() const { return mTitle; }
    void setTitle(const std::string& title) { mTitle = title; }

    bool modal() const { return mModal; }
    void setModal(bool modal) { mModal = modal; }

    // Whether dragging the title bar moves the window (on by default).
    bool draggable() const { return mDraggable; }
    void setDraggable(bool draggable) { mDraggable = draggable; }

    // A row at the right of the title bar for small buttons; made on first use.
    Widget* buttonPanel();

    // Marks the window for removal at its parent's next draw.
    void dispose() { mDisposeRequested = true; }
    bool disposeRequested() const { return mDisposeRequested; }

    // Asks the screen to centre the window.
    void center();

    Vector2i preferredSize(NVGcontext* ctx) const override;
    void performLayout(NVGcontext* ctx) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool mouseEnterEvent(const Vector2i& p, bool enter) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;

    // Keeps windows placed relative to another widget (popups) where they belong.
    virtual void refreshRelativePlacement() {}

protected:
    std::string mTitle;
    Widget* mButtonPanel = nullptr;
    bool mModal = false;
    bool mDrag = false;
    bool mDraggable = true;
    bool mDisposeRequested = false;
};

} // namespace nanogui

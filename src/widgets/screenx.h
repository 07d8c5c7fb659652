#pragma once

// The root of a widget tree that owns no window and no event loop. A host view feeds it
// cursor positions, button presses, wheel deltas, keys and characters in view points
// (origin top left, y down) and asks it to draw once per frame into the current GL
// frame buffer. It keeps the focus path, runs modal windows, drags widgets, shows
// tooltips, runs calls deferred by a number of drawn frames, and carries the dragging of
// whole windows between widgets.
//
// An exception that escapes an event handler or a deferred call is caught at the entry
// point, reported on standard error, and the program goes on: losing the user's unsaved
// work to one faulty handler is worse than a skipped event.
// Main thread only.

#include "widgets/widget.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nanogui {

class Window;

class ScreenX : public Widget {
public:
    ScreenX();
    ~ScreenX() override;

    // Stores the vector context and creates the theme with the fonts (built-in ones when
    // no buffers are given) and the UI scale.
    void initialize(NVGcontext* ctx, const uint8_t* regularFont, int regularSize, const uint8_t* boldFont,
                    int boldSize, float scale);

    NVGcontext* nvgContext() const { return mNVGContext; }

    // Host entry points; each answers whether a widget took the event.
    virtual bool cursorPosCallbackEvent(double x, double y);
    virtual bool mouseButtonCallbackEvent(int button, int action, int modifiers);
    virtual bool scrollCallbackEvent(double x, double y);
    bool keyCallbackEvent(int key, int scancode, int action, int modifiers);
    bool charCallbackEvent(unsigned int codepoint);

    // Offers keys and characters to the focused widget (the first of the focus path).
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    // An editable text box holds the focus: the keys it edits with are its own.
    bool editsText() const;
    // The screen itself never holds the focus: asking for it clears the focus path.
    void requestFocus() override { updateFocus(nullptr); }

    // Draws the whole screen, then runs the deferred calls that are due.
    void drawWidgets(int width, int height);

    // Lays out every child with the screen's context.
    void performLayout() { Widget::performLayout(mNVGContext); }
    using Widget::performLayout;

    void updateFocus(Widget* widget);
    void moveWindowToFront(Window* window);
    // Removes the window from its parent and deletes it, forgetting every reference the
    // screen holds to it or to its widgets.
    void disposeWindow(Window* window);
    void centerWindow(Window* window);

    // The nearest ancestor of the widget (the widget itself excluded) that is a screen.
    static ScreenX* getScreenX(Widget* widget);

    // Runs fn at the end of a later drawn frame: with 0 or 1 at the end of the next one,
    // with 2 the one after, and so on. An empty fn is skipped.
    void addDelayedCall(std::function<void()> fn, int frames);
    size_t pendingDelayedCalls() const { return mDeferredCalls.size(); }

    // Drags a window made by makeWindow (with the screen as parent) under the pointer
    // from the next frame on, until a button is released; the windows in targets hear of
    // it through dragDropEvent. Ignored while a drag is running.
    void startDragDrop(std::function<Window*()> makeWindow, const std::vector<Window*>& targets);
    // Ends a drag without a drop.
    void cancelDragDrop();
    Window* dragWindow() const { return mDragWindow; }

    // Clipboard of text boxes. Without a host, an in-process text.
    void setClipboardHandlers(std::function<std::string()> get, std::function<void(const std::string&)> set);
    std::string clipboardString() const;
    void setClipboardString(const std::string& text);

    const std::vector<Widget*>& focusPath() const { return mFocusPath; }
    const Vector2i& mousePos() const { return mMousePos; }
    int mouseState() const { return mMouseState; }
    int modifiers() const { return mModifiers; }
    Cursor cursor() const { return mCursorKind; }
    bool dragActive() const { return mDragActive; }
    Widget* dragWidget() const { return mDragWidget; }
    double lastInteraction() const { return mLastInteraction; }
    const Color& background() const { return mBackground; }
    void setBackground(const Color& background) { mBackground = background; }
    const std::string& caption() const { return mCaption; }
    void setCaption(const std::string& caption) { mCaption = caption; }
    const Vector2i& framebufferSize() const { return mFBSize; }
    float pixelRatio() const { return mPixelRatio; }

protected:
    // Called by drawWidgets when the frame size changed; nothing happens in the screen.
    virtual void framebufferSizeChanged() {}

private:
    struct DeferredCall {
        int frames;
        std::function<void()> fn;
    };

    // Runs body; an escaping exception is reported and counts as "not taken".
    template <typename Fn> bool guarded(Fn&& body);
    void stampInteraction();
    bool outsideModalWindow() const;
    void dragDropUpdate(const Vector2i& p, bool released);
    void runDeferredCalls();
    void drawTooltip();

    NVGcontext* mNVGContext = nullptr;
    Cursor mCursorKind = Cursor::Arrow;
    std::vector<Widget*> mFocusPath;
    Vector2i mFBSize = Vector2i::Zero();
    float mPixelRatio = 1.f;
    int mMouseState = 0;
    int mModifiers = 0;
    Vector2i mMousePos = Vector2i::Zero();
    bool mDragActive = false;
    Widget* mDragWidget = nullptr;
    double mLastInteraction = 0;
    Color mBackground;
    std::string mCaption;
    std::vector<DeferredCall> mDeferredCalls;
    Window* mDragWindow = nullptr;
    std::unordered_set<Widget*> mDropTargets;
    std::function<std::string()> mClipboardGet;
    std::function<void(const std::string&)> mClipboardSet;
    std::string mLocalClipboard;
};

} // namespace nanogui

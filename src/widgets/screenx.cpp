/*
 * Turns raw host input into calls on a widget tree and draws that tree. The host entry points run
 * their work through guarded and stamp the interaction time; buttons and wheel use the position
 * left in mMousePos by the last cursor event, while keys follow mFocusPath, stored from the
 * focused widget up to the screen. mDragWidget is the widget that hears motion after a press,
 * mDragWindow a whole window being carried. initialize must come before drawWidgets, whose end is
 * where deferred calls run, including the one that starts a window drag.
 */
#include "widgets/screenx.h"

#include "platform/report.h"
#include "render/gl_host.h"
#include "render/vg/nanovg.h"
#include "widgets/popup.h"
#include "widgets/textbox.h"
#include "widgets/theme.h"
#include "widgets/window.h"

#include <algorithm>
#include <chrono>

namespace nanogui {

namespace {

// A widget counts as its own descendant, and a null widget descends from nothing.
bool isDescendantOf(const Widget* widget, const Widget* ancestor)
{
    for (const Widget* w = widget; w; w = w->parent())
        if (w == ancestor)
            return true;
    return false;
}

void report(const char* where, const char* what)
{
    tvk::reportError() << "Caught exception in " << where << ": " << what;
}

} // namespace

ScreenX::ScreenX() : Widget(nullptr) {}

ScreenX::~ScreenX() = default;

void ScreenX::initialize(NVGcontext* ctx, const uint8_t* regularFont, int regularSize, const uint8_t* boldFont,
                         int boldSize, float scale)
{
    mNVGContext = ctx;
    setTheme(std::make_shared<Theme>(ctx, "", regularFont, regularSize, boldFont, boldSize, scale));
    mMousePos = Vector2i::Zero();
    mMouseState = mModifiers = 0;
    mDragActive = false;
    mBackground = Color(0.3f, 0.3f, 0.32f, 1.f);
    stampInteraction();
}

// State changed before the exception stays changed; only the rest of the body is skipped.
template <typename Fn> bool ScreenX::guarded(Fn&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        report("event handler", e.what());
    } catch (...) {
        report("event handler", "unknown exception");
    }
    return false;
}

void ScreenX::stampInteraction()
{
    using namespace std::chrono;
    // Wall-clock seconds since the epoch, keeping the microseconds as the fraction.
    mLastInteraction = double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1e6;
}

bool ScreenX::outsideModalWindow() const
{
    // The path ends with the screen, so the entry before it is the top-level widget that holds the
    // focus.
    if (mFocusPath.size() < 2)
        return false;
    auto* window = dynamic_cast<const Window*>(mFocusPath[mFocusPath.size() - 2]);
    return window && window->modal() && !window->contains(mMousePos);
}

bool ScreenX::cursorPosCallbackEvent(double x, double y)
{
    return guarded([&] {
        const Vector2i p(static_cast<int>(x), static_cast<int>(y));
        stampInteraction();
        bool ret = false;
        // The widget's events use its parent's coordinates, hence the subtraction. If it declines,
        // the motion goes through the ordinary dispatch below.
        if (mDragActive && mDragWidget && !mDragWindow)
            ret = mDragWidget->mouseDragEvent(p - mDragWidget->parent()->absolutePosition(), p - mMousePos,
                                              mMouseState, mModifiers);
        if (!ret)
            ret = mouseMotionEvent(p, p - mMousePos, mMouseState, mModifiers);
        // Updated only after the dispatch, because the deltas need the old position: moving from
        // (10,10) to (14,9) reports (4,-1).
        mMousePos = p;
        // The mask equals 1 when button 0 alone is held; with button 1 down too it is 3 and the
        // window stays put.
        if (mDragWindow && mMouseState == 1)
            dragDropUpdate(mMousePos, false);
        return ret;
    });
}

bool ScreenX::mouseButtonCallbackEvent(int button, int action, int modifiers)
{
    return guarded([&] {
        mModifiers = modifiers;
        stampInteraction();
        if (outsideModalWindow())
            return false;

        // One bit per button: pressing button 1 sets bit value 2, and its release clears just that
        // bit.
        if (action == key::Press)
            mMouseState |= 1 << button;
        else
            mMouseState &= ~(1 << button);

        Widget* pressed = findWidget(mMousePos);

        // Top-level widgets that asked to hear of presses elsewhere (popups) are told.
        const std::vector<Widget*> topLevel = children();
        // The loop walks a copy, since a notice may remove children. The childIndex test comes
        // first so that a widget already removed is not dereferenced.
        for (Widget* c : topLevel) {
            if (childIndex(c) < 0 || c == pressed || !c->notifyOutsidePress() || !c->visible() ||
                isDescendantOf(pressed, c))
                continue;
            c->outsidePressNotice(pressed);
        }

        // The release that ends a window drag goes to the drop and is not dispatched to widgets as
        // well.
        if (action != key::Press && mDragWindow) {
            dragDropUpdate(mMousePos, true);
            return false;
        }

        // A release over another widget still reaches the one where the press began. Over that
        // same widget the dispatch at the end delivers it, so it is not sent here.
        if (action != key::Press && mDragActive && mDragWidget && pressed != mDragWidget)
            mDragWidget->mouseButtonEvent(mMousePos - mDragWidget->parent()->absolutePosition(), button, false,
                                          modifiers);

        if (pressed && pressed->cursor() != mCursorKind)
            mCursorKind = pressed->cursor();

        if (action == key::Press && button == 0) {
            // Looked up afresh because the notices above may have changed the tree. A hit on the
            // screen itself means empty ground: no drag starts and the focus is cleared.
            mDragWidget = findWidget(mMousePos);
            if (mDragWidget == this)
                mDragWidget = nullptr;
            mDragActive = mDragWidget != nullptr;
            if (!mDragActive)
                updateFocus(nullptr);
        } else {
            // Besides a release, a press of another button during a drag also ends it.
            mDragActive = false;
            mDragWidget = nullptr;
        }

        return mouseButtonEvent(mMousePos, button, action == key::Press, mModifiers);
    });
}

bool ScreenX::scrollCallbackEvent(double x, double y)
{
    return guarded([&] {
        stampInteraction();
        if (outsideModalWindow())
            return false;
        return scrollEvent(mMousePos, Vector2f(float(x), float(y)));
    });
}

bool ScreenX::keyCallbackEvent(int key, int scancode, int action, int modifiers)
{
    return guarded([&] {
        stampInteraction();
        return keyboardEvent(key, scancode, action, modifiers);
    });
}

bool ScreenX::charCallbackEvent(unsigned int codepoint)
{
    return guarded([&] {
        stampInteraction();
        return keyboardCharacterEvent(codepoint);
    });
}

// The focused widget hears a key first; when it does not take it, its ancestors up to
// the window are asked in turn. Each widget hears it at most once.
bool ScreenX::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    if (mFocusPath.size() <= 1)
        return false;
    // A copy, because a handler may move the focus and so rewrite mFocusPath. The screen, last in
    // the path, is left out: asking it would call this method again. The focused test skips
    // widgets that lost the focus meanwhile.
    const std::vector<Widget*> path(mFocusPath.begin(), mFocusPath.end() - 1);
    for (Widget* w : path)
        if (w->focused() && w->keyboardEvent(key, scancode, action, modifiers))
            return true;
    return false;
}

bool ScreenX::keyboardCharacterEvent(unsigned int codepoint)
{
    if (mFocusPath.size() <= 1)
        return false;
    // Copied for the same reason as in keyboardEvent.
    const std::vector<Widget*> path(mFocusPath.begin(), mFocusPath.end() - 1);
    for (Widget* w : path)
        if (w->focused() && w->keyboardCharacterEvent(codepoint))
            return true;
    return false;
}

bool ScreenX::editsText() const
{
    const auto* box = mFocusPath.empty() ? nullptr : dynamic_cast<const TextBox*>(mFocusPath.front());
    return box && box->focused() && box->editable();
}

void ScreenX::updateFocus(Widget* widget)
{
    // The path is emptied before anyone is told, so a handler for lost focus does not find the old
    // path still in place.
    const std::vector<Widget*> old = std::move(mFocusPath);
    mFocusPath.clear();
    for (Widget* w : old)
        if (w->focused())
            w->focusEvent(false);

    Window* window = nullptr;
    // The walk goes upward and overwrites window each time, so the outermost enclosing window is
    // the one raised.
    for (Widget* w = widget; w; w = w->parent()) {
        mFocusPath.push_back(w);
        if (auto* win = dynamic_cast<Window*>(w))
            window = win;
    }
    // Gains are announced from the screen down to the widget, the reverse of the losses above.
    for (auto it = mFocusPath.rbegin(); it != mFocusPath.rend(); ++it)
        (*it)->focusEvent(true);

    if (window)
        moveWindowToFront(window);
}

void ScreenX::moveWindowToFront(Window* window)
{
    // Reorders the pointers directly, without removeChild, which would let go of the window. It
    // must be a direct child of the screen, as it is appended even if it was not found.
    mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), window), mChildren.end());
    mChildren.push_back(window);
    // A window's popups stay in front of it.
    for (bool changed = true; changed;) {
        // Each move shifts the indices, so the scan starts over. With [popup, A, B], raising A
        // gives [popup, B, A]; its popup at 0 lies behind A at 2 and is raised, giving [B, A,
        // popup], and the next scan finds nothing.
        changed = false;
        const int base = childIndex(window);
        for (int i = 0; i < base; ++i) {
            auto* popup = dynamic_cast<Popup*>(mChildren[size_t(i)]);
            if (popup && popup->parentWindow() == window) {
                moveWindowToFront(popup);
                changed = true;
                break;
            }
        }
    }
}

void ScreenX::disposeWindow(Window* window)
{
    // A window already detached from its parent is left alone.
    Widget* parent = window->parent();
    if (!parent || parent->childIndex(window) < 0)
        return;
    // The whole path is dropped without focus events, since part of it is about to go.
    if (std::find(mFocusPath.begin(), mFocusPath.end(), window) != mFocusPath.end())
        mFocusPath.clear();
    // Also covers the window itself being the drag widget; with no drag widget the test is false.
    if (isDescendantOf(mDragWidget, window)) {
        mDragWidget = nullptr;
        mDragActive = false;
    }
    if (mDragWindow == window) {
        mDragWindow = nullptr;
        mDropTargets.clear();
    }
    mDropTargets.erase(window);
    // Last, because the pointers to the window and its widgets must be forgotten before it goes
    // away.
    parent->removeChild(window);
}

void ScreenX::centerWindow(Window* window)
{
    // A zero size means the window has not been laid out yet, so it gets its preferred size before
    // the middle is computed.
    if (window->size() == Vector2i::Zero()) {
        window->setSize(window->preferredSize(mNVGContext));
        window->performLayout(mNVGContext);
    }
    // Integer halves: a 301 by 200 window on an 800 by 600 screen lands at (249,200).
    window->setPosition((mSize - window->size()) / 2);
}

ScreenX* ScreenX::getScreenX(Widget* widget)
{
    for (Widget* w = widget ? widget->parent() : nullptr; w; w = w->parent())
        if (auto* s = dynamic_cast<ScreenX*>(w))
            return s;
    return nullptr;
}

void ScreenX::drawWidgets(int width, int height)
{
    const Vector2i size(width, height);
    // Compared before mFBSize is overwritten; the hook below then already sees the new sizes.
    const bool resized = size != mFBSize;
    mFBSize = size;
    mSize = size;
    tvk::gl::setViewport(0, 0, width, height);
    if (resized)
        framebufferSizeChanged();
    mPixelRatio = width > 0 ? float(mFBSize.x()) / float(mSize.x()) : 1.f;

    nvgBeginFrame(mNVGContext, float(width), float(height), mPixelRatio);
    // Everything the screen draws lands two points up and left of the widgets' positions.
    nvgTranslate(mNVGContext, -2.f, -2.f);
    draw(mNVGContext);
    // Drawn after the tree so that the carried window lies over everything but the tooltip.
    if (mDragWindow)
        mDragWindow->draw(mNVGContext);
    drawTooltip();
    nvgEndFrame(mNVGContext);

    // After the frame is closed, so a call may change or delete widgets without disturbing the
    // drawing.
    runDeferredCalls();
}

void ScreenX::drawTooltip()
{
    Widget* widget = findWidget(mMousePos);
    if (!widget || widget->tooltip().empty())
        return;
    NVGcontext* ctx = mNVGContext;
    const float s = mTheme ? mTheme->scale() : 1.f;
    const int boxWidth = int(150 * s);
    nvgFontFace(ctx, "sans");
    nvgFontSize(ctx, 17.f * s);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgTextLineHeight(ctx, 1.1f * s);

    // Centre of the widget's lower edge, 10 points down: an 80 by 20 widget at (100,50) gives
    // (140,80).
    const Vector2i anchor = widget->absolutePosition() + Vector2i(widget->width() / 2, widget->height() + 10);
    float bounds[4];
    nvgTextBoxBounds(ctx, float(anchor.x()), float(anchor.y()), float(boxWidth), widget->tooltip().c_str(), nullptr,
                     bounds);
    // Half the measured text width. The text is measured with its left edge at the anchor, then
    // box and text both move left by h to centre them; a width of 101 gives 50.
    const int h = int(bounds[2] - bounds[0]) / 2;

    nvgGlobalAlpha(ctx, 1.f);
    nvgBeginPath(ctx);
    nvgFillColor(ctx, Color(255, 255, 255, 180));
    nvgRoundedRect(ctx, bounds[0] - 4 - float(h), bounds[1] - 4, (bounds[2] - bounds[0]) + 8,
                   (bounds[3] - bounds[1]) + 8, 3);
    nvgFill(ctx);

    nvgFillColor(ctx, Color(0, 0, 0, 255));
    nvgFontBlur(ctx, 0.f);
    nvgTextBox(ctx, float(anchor.x() - h), float(anchor.y()), float(boxWidth), widget->tooltip().c_str(), nullptr);
}

void ScreenX::addDelayedCall(std::function<void()> fn, int frames)
{
    mDeferredCalls.push_back({frames, std::move(fn)});
}

void ScreenX::runDeferredCalls()
{
    // Calls added while the pass runs wait for the next pass.
    const size_t due = mDeferredCalls.size();
    for (size_t i = 0; i < due; ++i) {
        // The old count decides: 2 becomes 1 and waits, then 1 runs on the next pass. A count of 0
        // runs at once.
        const int before = mDeferredCalls[i].frames--;
        if (before > 1)
            continue;
        // Copied out because fn may add calls, and a growing vector would move the function while
        // it runs.
        std::function<void()> fn = mDeferredCalls[i].fn;
        if (!fn)
            continue;
        try {
            fn();
        } catch (const std::exception& e) {
            report("deferred call", e.what());
        } catch (...) {
            report("deferred call", "unknown exception");
        }
    }
    size_t kept = 0;
    // Keeps calls with frames left and those added during the pass, whatever their count; without
    // the index test a new call with 0 frames would be dropped unrun. A call that threw is dropped
    // like one that finished.
    for (size_t i = 0; i < mDeferredCalls.size(); ++i)
        if (i >= due || mDeferredCalls[i].frames > 0)
            mDeferredCalls[kept++] = std::move(mDeferredCalls[i]);
    mDeferredCalls.resize(kept);
}

void ScreenX::startDragDrop(std::function<Window*()> makeWindow, const std::vector<Window*>& targets)
{
    if (mDragWindow)
        return;
    // Deferred so that the window is not added to the tree while an event is still being
    // dispatched through it.
    addDelayedCall(
        [this, makeWindow, targets] {
            // Checked again because several starts may be queued before one pass; the first to
            // produce a window wins.
            if (mDragWindow || !makeWindow)
                return;
            mDragWindow = makeWindow();
            if (!mDragWindow)
                return;
            mDragWindow->performLayout(mNVGContext);
            mDropTargets = std::unordered_set<Widget*>(targets.begin(), targets.end());
        },
        1);
}

void ScreenX::dragDropUpdate(const Vector2i& p, bool released)
{
    // Kept aside because the handler may clear or replace mDragWindow, and the check below must
    // notice.
    Window* dragged = mDragWindow;
    dragged->setPosition(p);
    Widget* target = findWindowAt(p);
    if (target && mDropTargets.count(target))
        target->dragDropEvent(p, mMouseState, mModifiers, dragged, released);
    if (!released)
        return;
    // The handler may have ended the drag itself.
    if (mDragWindow == dragged) {
        mDragWindow->dispose();
        mDragWindow = nullptr;
    }
    // The drag state is cleared before the hook, which therefore finds no targets of the old drag.
    mDropTargets.clear();
    dragDropEnded();
}

void ScreenX::cancelDragDrop()
{
    // Neither dragDropEvent nor dragDropEnded is called from here, unlike on a release.
    if (mDragWindow)
        mDragWindow->dispose();
    mDragWindow = nullptr;
    mDropTargets.clear();
}

void ScreenX::setClipboardHandlers(std::function<std::string()> get, std::function<void(const std::string&)> set)
{
    // Each handler is tested separately on use, so set both or neither; empty ones bring back the
    // in-process text.
    mClipboardGet = std::move(get);
    mClipboardSet = std::move(set);
}

std::string ScreenX::clipboardString() const
{
    return mClipboardGet ? mClipboardGet() : mLocalClipboard;
}

void ScreenX::setClipboardString(const std::string& text)
{
    if (mClipboardSet)
        mClipboardSet(text);
    else
        mLocalClipboard = text;
}

} // namespace nanogui

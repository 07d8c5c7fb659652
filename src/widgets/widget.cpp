/*
 * Gives widgets their shared behaviour: ownership of children, themes, layout, hit testing, event
 * routing and drawing. Points arrive in the parent's coordinates; a widget subtracts its position
 * and adds its scroll offset before passing them to its children. Mouse button, motion and wheel
 * events try the children from last to first while drawing runs from first to last, so the child
 * drawn on top is asked first. A handler that returns true ends the search.
 */
#include "widgets/widget.h"

#include "render/vg/nanovg.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"
#include "widgets/window.h"

#include <algorithm>
#include <stdexcept>

namespace nanogui {

Color::operator NVGcolor() const
{
    NVGcolor c;
    c.r = x();
    c.g = y();
    c.b = z();
    c.a = w();
    return c;
}

// Encodes one code point in one to four bytes: 0xE9 becomes C3 A9. A negative value turns into a
// huge unsigned one and, like anything from 0x110000 up, gives an empty string.
std::string utf8(int c)
{
    std::string out;
    const auto u = unsigned(c);
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
    return out;
}

size_t utf8Length(const std::string& text)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string utf8Prefix(const std::string& text, size_t n)
{
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        // Stops at the first byte of character n + 1, so no character is cut. For "héllo" and n =
        // 2 it stops at byte 3 and returns "hé", which is three bytes. A shorter text is returned
        // whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == n)
            break;
    }
    return text.substr(0, i);
}

Widget::Widget(Widget* parent)
{
    if (parent)
        parent->addChild(this);
}

Widget::~Widget()
{
    // The parent owns its children. Remove a child through removeChild: deleting it directly
    // leaves its pointer in this list, to be deleted a second time here.
    for (Widget* child : mChildren)
        delete child;
}

void Widget::setLayout(Layout* layout)
{
    mLayout.reset(layout);
}

void Widget::setTheme(std::shared_ptr<Theme> theme)
{
    // A widget that already has this theme ends the descent, so its children are not visited.
    if (mTheme == theme)
        return;
    mTheme = theme;
    for (Widget* child : mChildren)
        child->setTheme(theme);
}

Vector2i Widget::absolutePosition() const
{
    if (!mParent)
        return mPos;
    // Only the parents' scroll offsets count, not the widget's own. A child at (5, 100) in a root
    // at (10, 20) scrolled down by 30 is at (15, 90).
    return mParent->absolutePosition() - mParent->scrollOffset() + mPos;
}

void Widget::setFixedSize(const Vector2i& size)
{
    setFixedWidth(size.x());
    setFixedHeight(size.y());
}

void Widget::setFixedWidth(int width)
{
    // Scaled once, with the theme held now; setTheme does not scale it again.
    mFixedSize.x() = mTheme ? mTheme->scaled(float(width)) : width;
}

void Widget::setFixedHeight(int height)
{
    mFixedSize.y() = mTheme ? mTheme->scaled(float(height)) : height;
}

bool Widget::visibleRecursive() const
{
    for (const Widget* w = this; w; w = w->mParent)
        if (!w->mVisible)
            return false;
    return true;
}

int Widget::childIndex(const Widget* widget) const
{
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    return it == mChildren.end() ? -1 : int(it - mChildren.begin());
}

void Widget::addChild(Widget* widget)
{
    addChild(childCount(), widget);
}

void Widget::addChild(int index, Widget* widget)
{
    // An index out of range is moved to the nearest end instead of failing. The widget must not
    // still be in another parent's list, since both parents would delete it.
    index = std::clamp(index, 0, childCount());
    mChildren.insert(mChildren.begin() + index, widget);
    widget->setParent(this);
    // Replaces whatever theme the widget had, even with none if this parent has none.
    widget->setTheme(mTheme);
}

void Widget::removeChild(int index)
{
    // Throws on a bad index, negative ones included, before anything changes. The pointer leaves
    // the list before the delete, so the list does not hold a dead child while its destructor
    // runs.
    Widget* widget = mChildren.at(size_t(index));
    mChildren.erase(mChildren.begin() + index);
    delete widget;
}

void Widget::removeChild(Widget* widget)
{
    const int index = childIndex(widget);
    if (index >= 0)
        removeChild(index);
}

Window* Widget::window()
{
    // The search starts at the widget itself, so a window returns itself. Having no window is an
    // error here, whereas screen() returns null for a widget outside a screen.
    for (Widget* w = this; w; w = w->mParent)
        if (auto* win = dynamic_cast<Window*>(w))
            return win;
    throw std::runtime_error("Widget:internal error (could not find parent window)");
}

ScreenX* Widget::screen()
{
    for (Widget* w = this; w; w = w->mParent)
        if (auto* s = dynamic_cast<ScreenX*>(w))
            return s;
    return nullptr;
}

int Widget::fontSize() const
{
    // A size of 0 means the theme's standard size, which setFontSize restores when given 0 or
    // less.
    if (mFontSize > 0 || !mTheme)
        return mFontSize;
    return mTheme->mStandardFontSize;
}

void Widget::setFontSize(int fontSize)
{
    mFontSize = fontSize <= 0 ? 0 : (mTheme ? mTheme->scaled(float(fontSize)) : fontSize);
}

float Widget::iconScale() const
{
    return mTheme ? mTheme->mIconScale : 0.77f;
}

bool Widget::contains(const Vector2i& p) const
{
    const Vector2i d = p - mPos;
    // The right and bottom edges are outside, so two widgets side by side do not both claim the
    // shared edge.
    return d.x() >= 0 && d.y() >= 0 && d.x() < mSize.x() && d.y() < mSize.y();
}

Vector2i Widget::preferredSize(NVGcontext* ctx) const
{
    if (mLayout)
        return mLayout->preferredSize(ctx, this);
    return mSize;
}

void Widget::performLayout(NVGcontext* ctx)
{
    if (mLayout) {
        mLayout->performLayout(ctx, this);
        return;
    }
    for (Widget* c : mChildren) {
        const Vector2i pref = c->preferredSize(ctx);
        const Vector2i fix = c->fixedSize();
        // Each axis is decided alone and 0 means not fixed: a fixed size of (120, 0) with a
        // preferred size of (80, 24) gives (120, 24). Positions stay as they are without a layout.
        c->setSize(Vector2i(fix.x() ? fix.x() : pref.x(), fix.y() ? fix.y() : pref.y()));
        c->performLayout(ctx);
    }
}

Widget* Widget::findWidget(const Vector2i& p)
{
    const Vector2i local = p - mPos + scrollOffset();
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        if (child->visible() && child->contains(local))
            return child->findWidget(local);
    }
    // Own bounds are tested last, so a child reaching beyond its parent can still be found.
    return contains(p) ? this : nullptr;
}

Widget* Widget::findWindowAt(const Vector2i& p)
{
    // The point is compared with the children directly, so it must already be in their
    // coordinates, unlike the one findWidget takes.
    for (Widget* child : mChildren)
        if (child->visible() && dynamic_cast<Window*>(child) && child->contains(p))
            return child;
    return nullptr;
}

bool Widget::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    const Vector2i local = p - mPos + scrollOffset();
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        // A child that declines the click does not end the search; a sibling behind it is asked
        // next.
        if (child->visible() && child->contains(local) &&
            child->mouseButtonEvent(local, button, down, modifiers))
            return true;
    }
    // Reached only when no child took the press. It still returns false, so the parent goes on
    // looking for a taker.
    if (button == 0 && down && !mFocused)
        requestFocus();
    return false;
}

bool Widget::mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers)
{
    const Vector2i local = p - mPos + scrollOffset();
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        if (!child->visible())
            continue;
        const bool contained = child->contains(local);
        // Subtracting the movement gives the previous point. For a child spanning x 0 to 50, a
        // move of 20 that ends at 60 came from 40: the child is told that the pointer left and
        // still receives this motion.
        const bool prevContained = child->contains(local - rel);
        if (contained != prevContained)
            child->mouseEnterEvent(local, contained);
        if ((contained || prevContained) && child->mouseMotionEvent(local, rel, button, modifiers))
            return true;
    }
    return false;
}

bool Widget::scrollEvent(const Vector2i& p, const Vector2f& rel)
{
    const Vector2i local = p - mPos + scrollOffset();
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        if (child->visible() && child->contains(local) && child->scrollEvent(local, rel))
            return true;
    }
    return false;
}

bool Widget::mouseDragEvent(const Vector2i&, const Vector2i&, int, int)
{
    return false;
}

bool Widget::dragDropEvent(const Vector2i& p, int buttons, int modifiers, Window* dragged, bool released)
{
    // Offered to children in list order with the point unchanged and no test of bounds or
    // visibility, so a handler has to do its own conversion and hit test.
    for (Widget* child : mChildren)
        if (child->dragDropEvent(p, buttons, modifiers, dragged, released))
            return true;
    return false;
}

void Widget::dragDropEnded()
{
    for (Widget* child : mChildren)
        child->dragDropEnded();
}

bool Widget::mouseEnterEvent(const Vector2i&, bool enter)
{
    mMouseFocus = enter;
    return false;
}

bool Widget::focusEvent(bool focused)
{
    mFocused = focused;
    return false;
}

bool Widget::keyboardEvent(int, int, int, int)
{
    return false;
}

bool Widget::keyboardCharacterEvent(unsigned int)
{
    return false;
}

void Widget::requestFocus()
{
    if (ScreenX* s = screen())
        s->updateFocus(this);
}

void Widget::draw(NVGcontext* ctx)
{
    if (mChildren.empty())
        return;
    // Content that scrolls is drawn shifted by the scroll offset, as it is hit-tested.
    const Vector2i origin = mPos - scrollOffset();
    // Children draw at their own positions relative to this origin. The shift is undone by hand at
    // the end, so nothing may return in between.
    nvgTranslate(ctx, float(origin.x()), float(origin.y()));
    // Windows marked for disposal go before anything is drawn; the scan restarts after
    // each, since disposal changes the child list.
    for (bool again = true; again;) {
        again = false;
        for (Widget* child : mChildren) {
            auto* win = dynamic_cast<Window*>(child);
            if (win && win->disposeRequested()) {
                // The screen disposes of the window when there is one; a tree without a screen
                // removes it itself.
                if (ScreenX* s = screen())
                    s->disposeWindow(win);
                else
                    removeChild(win);
                again = true;
                break;
            }
        }
    }
    for (Widget* child : mChildren) {
        // A child with skipDraw set is left out here only; the hit tests above look at visible()
        // alone, so it still receives events.
        if (!child->visible() || child->skipDraw())
            continue;
        child->draw(ctx);
    }
    nvgTranslate(ctx, float(-origin.x()), float(-origin.y()));
}

} // namespace nanogui

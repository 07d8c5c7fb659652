#pragma once

// The base of every widget: a rectangle in its parent, children it owns, a layout that
// places them, and the event operations the screen calls. Positions are relative to the
// parent; the screen is the root. A widget deletes its children when it is deleted.
//
// Beside the usual state the base carries what this program adds: two operations for
// dragging whole windows between widgets (dragDropEvent, dragDropEnded), a notice of
// presses outside the widget (notifyOutsidePress), a flag that makes the parent skip it
// when drawing (skipDraw) and the tab ring the widget belongs to (tabManager).
// Main thread only.

#include "widgets/common.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nanogui {

class Layout;
class Theme;
class Window;
class ScreenX;
class WidgetTabManager;

class Widget {
public:
    explicit Widget(Widget* parent);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    Widget* parent() { return mParent; }
    const Widget* parent() const { return mParent; }
    void setParent(Widget* parent) { mParent = parent; }

    Layout* layout() { return mLayout.get(); }
    const Layout* layout() const { return mLayout.get(); }
    // The widget owns the layout from here on.
    void setLayout(Layout* layout);
    void setLayout(std::shared_ptr<Layout> layout) { mLayout = std::move(layout); }

    Theme* theme() { return mTheme.get(); }
    const Theme* theme() const { return mTheme.get(); }
    const std::shared_ptr<Theme>& sharedTheme() const { return mTheme; }
    // Sets the theme of this widget and of all its descendants.
    virtual void setTheme(std::shared_ptr<Theme> theme);

    const Vector2i& position() const { return mPos; }
    void setPosition(const Vector2i& pos) { mPos = pos; }
    // Position in view pixels: the parent's absolute position, less what the parent
    // scrolls its content by, plus the own position.
    Vector2i absolutePosition() const;

    const Vector2i& size() const { return mSize; }
    void setSize(const Vector2i& size) { mSize = size; }
    int width() const { return mSize.x(); }
    void setWidth(int width) { mSize.x() = width; }
    int height() const { return mSize.y(); }
    void setHeight(int height) { mSize.y() = height; }

    // Fixed sizes override the preferred size in layouts; 0 on an axis means "not fixed".
    // The setters take points and store them times the UI scale.
    void setFixedSize(const Vector2i& size);
    const Vector2i& fixedSize() const { return mFixedSize; }
    void setFixedWidth(int width);
    void setFixedHeight(int height);
    int fixedWidth() const { return mFixedSize.x(); }
    int fixedHeight() const { return mFixedSize.y(); }

    bool visible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    // Whether this widget and every ancestor are visible.
    bool visibleRecursive() const;

    int childCount() const { return int(mChildren.size()); }
    const std::vector<Widget*>& children() const { return mChildren; }
    Widget* childAt(int index) { return mChildren.at(size_t(index)); }
    const Widget* childAt(int index) const { return mChildren.at(size_t(index)); }
    // Index of the child, or -1.
    int childIndex(const Widget* widget) const;
    void addChild(Widget* widget);
    // Removes the child and deletes it.
    void removeChild(int index);
    void removeChild(Widget* widget);

    // The nearest ancestor (or this widget) that is a window; throws std::runtime_error
    // when there is none.
    Window* window();
    // The nearest ancestor (or this widget) that is the screen, or none.
    ScreenX* screen();

    const std::string& id() const { return mId; }
    void setId(const std::string& id) { mId = id; }

    bool enabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }

    bool focused() const { return mFocused; }
    void setFocused(bool focused) { mFocused = focused; }

    const std::string& tooltip() const { return mTooltip; }
    void setTooltip(const std::string& tooltip) { mTooltip = tooltip; }

    // The own font size when set, else the theme's standard size.
    int fontSize() const;
    // Takes points, stores them times the UI scale; a negative value unsets it.
    void setFontSize(int fontSize);
    bool hasFontSize() const { return mFontSize > 0; }

    Cursor cursor() const { return mCursor; }
    void setCursor(Cursor cursor) { mCursor = cursor; }

    // Point in the parent's coordinates.
    bool contains(const Vector2i& p) const;

    bool notifyOutsidePress() const { return mNotifyOutsidePress; }
    void setNotifyOutsidePress(bool notify) { mNotifyOutsidePress = notify; }
    bool skipDraw() const { return mSkipDraw; }
    void setSkipDraw(bool skip) { mSkipDraw = skip; }
    const std::shared_ptr<WidgetTabManager>& tabManager() const { return mTabManager; }
    void setTabManager(std::shared_ptr<WidgetTabManager> manager) { mTabManager = std::move(manager); }

    // Operations the screen calls, in the order of the toolkit's widget base.
    virtual Vector2i scrollOffset() const { return Vector2i::Zero(); }
    virtual void addChild(int index, Widget* widget);
    virtual Vector2i preferredSize(NVGcontext* ctx) const;
    virtual void performLayout(NVGcontext* ctx);
    virtual void outsidePressNotice(Widget* pressed) {}
    // Deepest visible widget under a point given in the parent's coordinates.
    virtual Widget* findWidget(const Vector2i& p);
    // First visible child window, in child order, containing the point.
    virtual Widget* findWindowAt(const Vector2i& p);
    virtual bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers);
    virtual bool mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers);
    virtual bool scrollEvent(const Vector2i& p, const Vector2f& rel);
    virtual bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers);
    // Offered to a drop target while a window is dragged over it and when it is released;
    // the base offers it to the children in order until one accepts.
    virtual bool dragDropEvent(const Vector2i& p, int buttons, int modifiers, Window* dragged, bool released);
    // After every drop; the base forwards it to every child.
    virtual void dragDropEnded();
    virtual bool mouseEnterEvent(const Vector2i& p, bool enter);
    virtual bool focusEvent(bool focused);
    virtual bool keyboardEvent(int key, int scancode, int action, int modifiers);
    virtual bool keyboardCharacterEvent(unsigned int codepoint);
    // Asks the screen to move the focus here.
    virtual void requestFocus();
    virtual void draw(NVGcontext* ctx);

protected:
    // Pixel size of an icon drawn at the given font size.
    float iconScale() const;

    Widget* mParent = nullptr;
    std::shared_ptr<Theme> mTheme;
    std::shared_ptr<Layout> mLayout;
    std::string mId;
    Vector2i mPos = Vector2i::Zero();
    Vector2i mSize = Vector2i::Zero();
    Vector2i mFixedSize = Vector2i::Zero();
    std::vector<Widget*> mChildren;
    bool mVisible = true;
    bool mEnabled = true;
    bool mFocused = false;
    bool mMouseFocus = false;
    std::string mTooltip;
    int mFontSize = 0;
    Cursor mCursor = Cursor::Arrow;
    bool mNotifyOutsidePress = false;
    bool mSkipDraw = false;
    std::shared_ptr<WidgetTabManager> mTabManager;
};

} // namespace nanogui

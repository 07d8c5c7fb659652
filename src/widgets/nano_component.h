#pragma once

// A small retained scene of vector-drawn objects beside the widget toolkit: components
// grouped by an integer mode the host chooses, drawn in three passes once per frame after the
// host's own drawing, and offered the host's mouse events first (topmost, i.e. last added,
// first). Component widgets add a tree of rectangles with scale, click and drag callbacks.
//
// Coordinates are view pixels, origin top left, y down. The layer creates no fonts: the
// context handed to render must hold those the components select ("sans-bold").
// Main thread. render and the mouse entry points hold the manager's lock, which is recursive,
// so a component's callback may call back into the manager.

#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct NVGcontext;

namespace NanoComponent {

class Manager;
class ScreenWidget;

class Component {
public:
    virtual ~Component() = default;

    virtual bool isActive() { return active; }
    virtual void draw(NVGcontext* ctx, int mode, int width, int height) {}
    // A true answer means the component consumed the event.
    virtual bool mouseDown(int x, int y, int button, int width, int height) { return false; }
    virtual bool mouseMove(int x, int y, int width, int height) { return false; }
    virtual bool mouseUp(int x, int y, int button, int width, int height) { return false; }
    virtual bool isInside(int x, int y) { return true; }

    bool active = true;
    // Drawn in pass 0, 1 or 2; any other value is never drawn.
    int pass = 1;
    Manager* manager = nullptr;
    // Dropped by the manager at the end of its next render.
    bool removeRequested = false;
};

class ComponentWidget : public Component {
public:
    using ClickCallback = std::function<void(bool pressed, ComponentWidget*)>;
    using DragCallback = std::function<void(const glm::vec2& position, ComponentWidget*)>;

    // Draws the children; nothing of its own.
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    // The deepest widget under the point takes a press (button 0 starts a drag when
    // draggable); otherwise the children are asked in order.
    bool mouseDown(int x, int y, int button, int width, int height) override;
    // Moves a dragged widget by the pointer delta over its accumulated scale; never consumes.
    bool mouseMove(int x, int y, int width, int height) override;
    bool mouseUp(int x, int y, int button, int width, int height) override;
    // Inside the scaled rectangle, edges included.
    bool isInside(int x, int y) override;

    virtual glm::vec2 preferredSize(NVGcontext* ctx) { return {0.0f, 0.0f}; }
    // True lets presses (releases) look through this widget and its subtree.
    virtual bool passesPress() { return false; }
    virtual bool passesRelease() { return false; }

    float getAccumulatedScale() const;
    glm::vec2 getAbsolutePos() const;
    glm::vec2 getScaledSize() const;
    // The size that holds every child's unscaled rectangle.
    void fitSizeToChildren();
    ComponentWidget* addChild(std::unique_ptr<ComponentWidget> child);
    void setParent(ComponentWidget* widget) { parent = widget; }
    // True only when the point is inside this widget and inside none of the descendants that
    // take part in the search for a press (or a release).
    bool isAbsoluteInside(int x, int y, bool press);
    // On every descendant, then on this widget.
    void setPassMovesToChildren(bool flag);
    // Ends the drag of this widget and of every descendant.
    void clearDraggingInTree();

    ComponentWidget* parent = nullptr;
    std::vector<std::unique_ptr<ComponentWidget>> children;
    glm::vec2 position{0.0f, 0.0f};
    glm::vec2 size{0.0f, 0.0f};
    ClickCallback clickCallback;
    bool draggable = false;
    bool dragging = false;
    bool passMovesToChildren = false;
    glm::vec2 lastPointer{0.0f, 0.0f};
    DragCallback dragCallback;
    float scale = 1.0f;

private:
    ComponentWidget* findHit(int x, int y, bool press);
};

// The root of a component tree that fills the view; itself never hit.
class ScreenWidget : public ComponentWidget {
public:
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;
    // When no child takes the release, every drag in the tree ends.
    bool mouseUp(int x, int y, int button, int width, int height) override;
    bool isInside(int x, int y) override { return true; }

    int viewWidth = 0, viewHeight = 0;
};

class Manager {
public:
    using ComponentList = std::vector<std::shared_ptr<Component>>;

    virtual ~Manager() = default;

    // atBack false puts the component first (drawn first, reached last by the mouse).
    void addComponent(int mode, std::shared_ptr<Component> component, bool atBack);
    // Removes every entry of the component; false when the mode has no list or none was there.
    bool removeComponent(int mode, const std::shared_ptr<Component>& component);
    bool hasMode(int mode) const { return components.count(mode) > 0; }
    // The mode must have a list (ask hasMode or add a component first).
    const ComponentList& getComponentForMode(int mode) const;
    ComponentList& getComponentForMode(int mode);
    void clearComponents() { components.clear(); }
    void setEnabled(bool flag) { enabled = flag; }
    bool isEnabled() const { return enabled; }
    int getLastButton() const { return lastButton; }
    // The first screen widget over the modes in ascending order, or null.
    ScreenWidget* findScreenWidget() const;

    // Draws the mode's components pass by pass in one vector frame, then drops the
    // components of every mode that asked to be removed. Nothing for a mode without a list.
    void render(NVGcontext* ctx, int mode, int width, int height);
    // Offered topmost first until one consumes it; nothing while disabled.
    bool mouseDown(int mode, int x, int y, int button, int width, int height);
    bool mouseMove(int mode, int x, int y, int width, int height);
    bool mouseUp(int mode, int x, int y, int button, int width, int height);

private:
    template <typename Offer> bool offerTopmostFirst(int mode, Offer&& offer);

    std::map<int, ComponentList> components;
    bool enabled = true;
    int lastButton = 0;
    std::recursive_mutex mutex;
};

} // namespace NanoComponent

/*
 * Passes drawing and mouse events from a manager to the components of one mode, and from there
 * down trees of widgets. Drawing runs from first to last, so later entries end up on top, while
 * the manager offers events from last to first and stops at the first consumer. A widget finds out
 * whether a press or release is its own by searching its subtree, and the parent chain supplies
 * the scale and position behind hit tests and drags.
 */
#include "widgets/nano_component.h"

#include "render/vg/nanovg.h"

#include <algorithm>
#include <cassert>

namespace NanoComponent {

// ComponentWidget

void ComponentWidget::draw(NVGcontext* ctx, int mode, int width, int height)
{
    for (auto& child : children)
        child->draw(ctx, mode, width, height);
}

bool ComponentWidget::mouseDown(int x, int y, int button, int width, int height)
{
    if (!isActive())
        return false;
    // The search covers the whole subtree, so a child over the point keeps this widget from taking
    // the press; the loop below then hands it on.
    if (isAbsoluteInside(x, y, true)) {
        if (clickCallback)
            clickCallback(true, this);
        if (button == 0 && draggable) {
            dragging = true;
            // Seeds the reference point, so the first move shifts the widget only by the distance
            // from the press.
            lastPointer = {float(x), float(y)};
        }
        return true;
    }
    for (auto& child : children)
        if (child->mouseDown(x, y, button, width, height))
            return true;
    return false;
}

bool ComponentWidget::mouseMove(int x, int y, int width, int height)
{
    if (!isActive())
        return false;
    if (dragging) {
        if (draggable) {
            // A position is multiplied by the accumulated scale on its way to the view, so the
            // pointer delta is divided by it: at scale 0.5 a move of 10 pixels adds 20 units. The
            // floor keeps a zero scale from dividing by zero.
            const float k = std::max(0.0001f, getAccumulatedScale());
            position.x += (float(x) - lastPointer.x) / k;
            position.y += (float(y) - lastPointer.y) / k;
            lastPointer = {float(x), float(y)};
            if (dragCallback)
                dragCallback(position, this);
        }
        return false;
    }
    if (passMovesToChildren)
        for (auto& child : children)
            child->mouseMove(x, y, width, height);
    return false;
}

bool ComponentWidget::mouseUp(int x, int y, int button, int width, int height)
{
    if (!isActive())
        return false;
    const bool hit = isAbsoluteInside(x, y, false);
    if (hit) {
        if (clickCallback)
            clickCallback(false, this);
    } else {
        for (auto& child : children)
            if (child->mouseUp(x, y, button, width, height))
                return true;
    }
    // Also reached after a miss that no child took, so such a release ends the drag too.
    dragging = false;
    return hit;
}

bool ComponentWidget::isInside(int x, int y)
{
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    return a.x <= float(x) && float(x) <= a.x + s.x && a.y <= float(y) && float(y) <= a.y + s.y;
}

float ComponentWidget::getAccumulatedScale() const
{
    float k = scale;
    for (const ComponentWidget* w = parent; w; w = w->parent)
        k *= w->scale;
    return k;
}

// Each link of the chain adds its position times its own accumulated scale, so a widget's own
// scale moves it as well as resizing it. With a root at x 100, scale 2, and a child at x 10, scale
// 0.5, the child lands at 10 * 1 + 100 * 2 = 210.
glm::vec2 ComponentWidget::getAbsolutePos() const
{
    glm::vec2 p{0.0f, 0.0f};
    for (const ComponentWidget* w = this; w; w = w->parent)
        p += w->position * w->getAccumulatedScale();
    return p;
}

glm::vec2 ComponentWidget::getScaledSize() const { return size * getAccumulatedScale(); }

void ComponentWidget::fitSizeToChildren()
{
    size = {0.0f, 0.0f};
    for (const auto& child : children) {
        size.x = std::max(size.x, child->position.x + child->size.x);
        size.y = std::max(size.y, child->position.y + child->size.y);
    }
}

ComponentWidget* ComponentWidget::addChild(std::unique_ptr<ComponentWidget> child)
{
    // Set before the move below, which leaves child null. The returned pointer is not owning; it
    // survives growth of the vector, which moves only the owning pointers.
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

ComponentWidget* ComponentWidget::findHit(int x, int y, bool press)
{
    // Children come before this widget and are searched even when the point lies outside it, so a
    // child may stick out of its parent and still be hit. Among overlapping siblings the first in
    // the list wins.
    for (auto& child : children) {
        if (press ? child->passesPress() : child->passesRelease())
            continue;
        if (ComponentWidget* hit = child->findHit(x, y, press))
            return hit;
    }
    return isInside(x, y) ? this : nullptr;
}

bool ComponentWidget::isAbsoluteInside(int x, int y, bool press) { return findHit(x, y, press) == this; }

void ComponentWidget::setPassMovesToChildren(bool flag)
{
    for (auto& child : children)
        child->setPassMovesToChildren(flag);
    passMovesToChildren = flag;
}

void ComponentWidget::clearDraggingInTree()
{
    for (auto& child : children)
        child->clearDraggingInTree();
    dragging = false;
}

// ScreenWidget

void ScreenWidget::draw(NVGcontext* ctx, int mode, int width, int height)
{
    ComponentWidget::draw(ctx, mode, width, height);
    // Stored after the children have drawn, so a child reading these while drawing sees the size
    // of the previous frame.
    viewWidth = width;
    viewHeight = height;
}

bool ScreenWidget::mouseDown(int x, int y, int button, int width, int height)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->mouseDown(x, y, button, width, height))
            return true;
    return false;
}

bool ScreenWidget::mouseMove(int x, int y, int width, int height)
{
    bool taken = false;
    // The call stands left of the ||, so every child gets the move even after one has taken it.
    for (auto& child : children)
        taken = child->mouseMove(x, y, width, height) || taken;
    return taken;
}

bool ScreenWidget::mouseUp(int x, int y, int button, int width, int height)
{
    for (auto& child : children)
        if (child->mouseUp(x, y, button, width, height))
            return true;
    clearDraggingInTree();
    return false;
}

// Manager

void Manager::addComponent(int mode, std::shared_ptr<Component> component, bool atBack)
{
    component->manager = this;
    ComponentList& list = components[mode];
    if (atBack)
        list.push_back(std::move(component));
    else
        list.insert(list.begin(), std::move(component));
}

bool Manager::removeComponent(int mode, const std::shared_ptr<Component>& component)
{
    const auto found = components.find(mode);
    if (found == components.end())
        return false;
    ComponentList& list = found->second;
    const auto before = list.size();
    // The list stays in the map even when this empties it, so hasMode keeps answering true.
    std::erase(list, component);
    return list.size() != before;
}

const Manager::ComponentList& Manager::getComponentForMode(int mode) const
{
    // With assertions compiled out, at still throws std::out_of_range for a mode without a list.
    assert(components.count(mode) > 0 && "components.count(mode_in) > 0");
    return components.at(mode);
}

Manager::ComponentList& Manager::getComponentForMode(int mode)
{
    assert(components.count(mode) > 0 && "components.count(mode_in) > 0");
    return components.at(mode);
}

ScreenWidget* Manager::findScreenWidget() const
{
    for (const auto& [mode, list] : components)
        for (const auto& component : list)
            if (auto* screen = dynamic_cast<ScreenWidget*>(component.get()))
                return screen;
    return nullptr;
}

void Manager::render(NVGcontext* ctx, int mode, int width, int height)
{
    std::lock_guard<std::recursive_mutex> hold(mutex);
    if (!hasMode(mode))
        return;
    nvgBeginFrame(ctx, float(width), float(height), float(width) / float(height));
    for (int drawPass = 0; drawPass <= 2; ++drawPass) {
        // The length is read anew at every step: a component added during the pass is drawn
        // in it when its pass matches. The list is looked up again too, since a callback may
        // clear the manager.
        for (size_t i = 0; hasMode(mode) && i < components[mode].size(); ++i) {
            // The copy keeps the component alive through its own draw even if a callback drops it
            // from the list.
            const std::shared_ptr<Component> component = components[mode][i];
            if (component->isActive() && component->pass == drawPass)
                component->draw(ctx, mode, width, height);
        }
    }
    nvgEndFrame(ctx);
    // Runs over all modes once the frame is closed, so a component listed under several leaves
    // them together.
    for (auto& [anyMode, list] : components)
        std::erase_if(list, [](const std::shared_ptr<Component>& c) { return c->removeRequested; });
}

template <typename Offer> bool Manager::offerTopmostFirst(int mode, Offer&& offer)
{
    // A callback may remove components (or clear the manager): every step checks the index
    // and holds its own reference.
    for (size_t i = components[mode].size(); i-- > 0;) {
        // If the call at index 4 shrinks a list from 5 entries to 2, indexes 3 and 2 are skipped
        // and the walk resumes at 1.
        if (!hasMode(mode) || i >= components[mode].size())
            continue;
        const std::shared_ptr<Component> component = components[mode][i];
        if (offer(*component))
            return true;
    }
    return false;
}

bool Manager::mouseDown(int mode, int x, int y, int button, int width, int height)
{
    std::lock_guard<std::recursive_mutex> hold(mutex);
    if (!enabled)
        return false;
    lastButton = button;
    return offerTopmostFirst(mode, [&](Component& c) {
        return c.isInside(x, y) && c.mouseDown(x, y, lastButton, width, height);
    });
}

bool Manager::mouseMove(int mode, int x, int y, int width, int height)
{
    std::lock_guard<std::recursive_mutex> hold(mutex);
    if (!enabled)
        return false;
    // Unlike presses and releases, moves are not filtered by isInside: a dragged widget must be
    // able to follow a pointer that has left its rectangle, and a hover mark must be able to
    // clear.
    return offerTopmostFirst(mode, [&](Component& c) { return c.mouseMove(x, y, width, height); });
}

bool Manager::mouseUp(int mode, int x, int y, int button, int width, int height)
{
    std::lock_guard<std::recursive_mutex> hold(mutex);
    if (!enabled)
        return false;
    lastButton = button;
    return offerTopmostFirst(mode, [&](Component& c) {
        return c.isInside(x, y) && c.mouseUp(x, y, lastButton, width, height);
    });
}

} // namespace NanoComponent

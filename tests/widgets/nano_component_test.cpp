// The component layer: drawing passes and deferred removal, mouse routing topmost first,
// widget trees with pass-through, scaled drags, and callbacks that call back into the manager.
#include "widgets/nano_component.h"

#include "component_layer_canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NanoComponent;

namespace {

// Writes its name into a shared log for every draw and mouse call it sees.
class loggingComponent : public Component {
public:
    loggingComponent(std::string name, std::vector<std::string>& log, bool consumes = true)
        : name(std::move(name)), log(log), consumes(consumes)
    {
    }
    void draw(NVGcontext*, int, int, int) override { log.push_back("draw " + name); }
    bool mouseDown(int, int, int button, int, int) override
    {
        log.push_back("down " + name + " " + std::to_string(button));
        return consumes;
    }
    bool mouseMove(int, int, int, int) override
    {
        log.push_back("move " + name);
        return consumes;
    }
    bool mouseUp(int, int, int, int, int) override
    {
        log.push_back("up " + name);
        return consumes;
    }

    std::string name;
    std::vector<std::string>& log;
    bool consumes;
};

class ComponentLayer : public widgettest::componentLayerCanvas {
protected:
    ComponentLayer() : componentLayerCanvas(64, 64) {}

    std::shared_ptr<loggingComponent> add(int mode, const std::string& name, int pass = 1, bool consumes = true)
    {
        auto c = std::make_shared<loggingComponent>(name, log, consumes);
        c->pass = pass;
        manager.addComponent(mode, c, true);
        return c;
    }

    // A widget of that rectangle under parent.
    template <typename W = ComponentWidget>
    W* box(ComponentWidget& parent, glm::vec2 position, glm::vec2 size)
    {
        auto w = std::make_unique<W>();
        w->position = position;
        w->size = size;
        return static_cast<W*>(parent.addChild(std::move(w)));
    }

    std::vector<std::string> log;
};

class passingWidget : public ComponentWidget {
public:
    bool passesPress() override { return passes; }
    bool passes = true;
};

} // namespace

TEST_F(ComponentLayer, DrawsPassByPassAndDropsRemovedComponentsOfEveryMode)
{
    add(1, "late", 2);
    add(1, "early", 0);
    add(1, "never", 3);
    auto inactive = add(1, "inactive", 1);
    inactive->active = false;
    auto leaving = add(7, "leaving");
    leaving->removeRequested = true;

    manager.render(vg, 1, 64, 64);
    EXPECT_EQ(log, (std::vector<std::string>{"draw early", "draw late"}));
    // Removal runs over every mode after the frame, not only the one drawn.
    EXPECT_TRUE(manager.getComponentForMode(7).empty());
    EXPECT_EQ(leaving.use_count(), 1);

    // A mode without a list draws nothing and gets no list.
    manager.render(vg, 3, 64, 64);
    EXPECT_FALSE(manager.hasMode(3));
}

TEST_F(ComponentLayer, MouseGoesTopmostFirstUntilOneConsumesIt)
{
    auto below = add(0, "below");
    auto top = add(0, "top", 1, true);
    EXPECT_TRUE(manager.mouseDown(0, 5, 5, 1, 64, 64));
    EXPECT_EQ(log, (std::vector<std::string>{"down top 1"}));
    EXPECT_EQ(manager.getLastButton(), 1);

    log.clear();
    top->consumes = false;
    EXPECT_TRUE(manager.mouseUp(0, 5, 5, 0, 64, 64));
    EXPECT_TRUE(manager.mouseMove(0, 5, 5, 64, 64));
    EXPECT_EQ(log, (std::vector<std::string>{"up top", "up below", "move top", "move below"}));

    // A component put at the front is reached last.
    log.clear();
    manager.addComponent(0, std::make_shared<loggingComponent>("front", log, true), false);
    below->consumes = false;
    EXPECT_TRUE(manager.mouseDown(0, 5, 5, 0, 64, 64));
    EXPECT_EQ(log, (std::vector<std::string>{"down top 0", "down below 0", "down front 0"}));

    // Disabled: nobody hears the mouse, drawing goes on.
    log.clear();
    manager.setEnabled(false);
    EXPECT_FALSE(manager.mouseDown(0, 5, 5, 0, 64, 64));
    EXPECT_FALSE(manager.mouseMove(0, 5, 5, 64, 64));
    manager.render(vg, 0, 64, 64);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.front().rfind("draw", 0), 0u);

    // A mouse event for an unknown mode makes an empty list.
    manager.setEnabled(true);
    EXPECT_FALSE(manager.mouseDown(9, 5, 5, 0, 64, 64));
    EXPECT_TRUE(manager.hasMode(9));
}

TEST_F(ComponentLayer, RemovingAComponentAddedTwiceRemovesBoth)
{
    auto c = add(2, "twice");
    manager.addComponent(2, c, false);
    add(2, "other");
    EXPECT_TRUE(manager.removeComponent(2, c));
    ASSERT_EQ(manager.getComponentForMode(2).size(), 1u);
    EXPECT_FALSE(manager.removeComponent(2, c));
    EXPECT_FALSE(manager.removeComponent(4, c));
    EXPECT_FALSE(manager.hasMode(4));
}

TEST_F(ComponentLayer, FindsTheFirstScreenWidgetOverTheModes)
{
    EXPECT_EQ(manager.findScreenWidget(), nullptr);
    auto late = std::make_shared<ScreenWidget>();
    auto early = std::make_shared<ScreenWidget>();
    add(1, "plain");
    manager.addComponent(5, late, true);
    manager.addComponent(1, early, true);
    EXPECT_EQ(manager.findScreenWidget(), early.get());
}

TEST_F(ComponentLayer, PressesReachTheDeepestWidgetUnlessItLetsThemThrough)
{
    auto screen = std::make_shared<ScreenWidget>();
    auto* node = box(*screen, {10, 10}, {100, 100});
    auto* entry = box<passingWidget>(*node, {10, 10}, {50, 20});
    node->draggable = true;
    std::vector<std::string> clicks;
    node->clickCallback = [&](bool pressed, ComponentWidget*) { clicks.push_back(pressed ? "node+" : "node-"); };
    entry->clickCallback = [&](bool pressed, ComponentWidget*) { clicks.push_back(pressed ? "entry+" : "entry-"); };
    manager.addComponent(0, screen, true);

    // The entry lets presses through: the node box takes it and starts its drag.
    EXPECT_TRUE(manager.mouseDown(0, 30, 30, 0, 200, 200));
    EXPECT_EQ(clicks, std::vector<std::string>{"node+"});
    EXPECT_TRUE(node->dragging);
    // Releases are not let through: the entry takes this one and the node keeps dragging
    // until a release elsewhere, which nothing consumes, ends every drag.
    EXPECT_TRUE(manager.mouseUp(0, 30, 30, 0, 200, 200));
    EXPECT_EQ(clicks.back(), "entry-");
    EXPECT_TRUE(node->dragging);
    EXPECT_FALSE(manager.mouseUp(0, 190, 190, 0, 200, 200));
    EXPECT_FALSE(node->dragging);

    clicks.clear();
    entry->passes = false;
    EXPECT_TRUE(manager.mouseDown(0, 30, 30, 0, 200, 200));
    EXPECT_EQ(clicks, std::vector<std::string>{"entry+"});
    EXPECT_FALSE(node->dragging);

    // Another button clicks but does not drag.
    clicks.clear();
    EXPECT_TRUE(manager.mouseDown(0, 100, 100, 1, 200, 200));
    EXPECT_EQ(clicks, std::vector<std::string>{"node+"});
    EXPECT_FALSE(node->dragging);
}

TEST_F(ComponentLayer, DragsMoveByThePointerDeltaOverTheAccumulatedScale)
{
    struct Case {
        float parentScale, ownScale;
        glm::vec2 expected;
    };
    for (const Case& c : {Case{2.0f, 1.0f, {15.0f, 5.0f}}, Case{1.0f, 0.0f, {200005.0f, 100000.0f}}}) {
        SCOPED_TRACE(c.parentScale * c.ownScale);
        auto screen = std::make_shared<ScreenWidget>();
        auto* parent = box(*screen, {0, 0}, {400, 400});
        parent->scale = c.parentScale;
        auto* node = box(*parent, {5, 0}, {100, 100});
        node->scale = c.ownScale;
        node->draggable = true;
        glm::vec2 reported{0, 0};
        node->dragCallback = [&](const glm::vec2& p, ComponentWidget*) { reported = p; };
        screen->setPassMovesToChildren(true);
        // Scale 0 leaves no area to press: the drag is started by hand.
        node->dragging = true;
        node->lastPointer = {20, 20};
        manager.addComponent(0, screen, true);
        EXPECT_FALSE(manager.mouseMove(0, 40, 30, 400, 400));
        EXPECT_NEAR(node->position.x, c.expected.x, 0.5f);
        EXPECT_NEAR(node->position.y, c.expected.y, 0.5f);
        EXPECT_EQ(reported, node->position);
        manager.clearComponents();
    }
}

TEST_F(ComponentLayer, ACallbackMayCallBackIntoTheManager)
{
    // A component that draws the layer again and removes itself from inside a press.
    struct reentrant : Component {
        bool mouseDown(int x, int y, int button, int w, int h) override
        {
            manager->render(vg, 0, w, h);
            manager->mouseMove(0, x, y, w, h);
            manager->removeComponent(0, self.lock());
            return true;
        }
        NVGcontext* vg = nullptr;
        std::weak_ptr<Component> self;
    };
    auto c = std::make_shared<reentrant>();
    c->vg = vg;
    c->self = c;
    add(0, "below", 1, false);
    manager.addComponent(0, c, true);
    EXPECT_TRUE(manager.mouseDown(0, 1, 1, 0, 64, 64));
    EXPECT_EQ(manager.getComponentForMode(0).size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"draw below", "move below"}));
}

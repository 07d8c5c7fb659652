// Node-graph widgets on the component layer, driven by synthetic presses and moves through
// the manager as a host view sends them: layout, labels, sockets, connection hits, check
// boxes, the cascading popup menu, and a drawn graph checked on its pixels.
#include "widgets/node_widgets.h"

#include "component_layer_canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace NanoComponent;

namespace {

constexpr int kWidth = 640, kHeight = 400;
constexpr int kMode = 0;

// A child with a fixed preferred size.
class sizedWidget : public ComponentWidget {
public:
    explicit sizedWidget(glm::vec2 preferred) : preferred(preferred) {}
    glm::vec2 preferredSize(NVGcontext*) override { return preferred; }
    glm::vec2 preferred;
};

class NodeWidgets : public widgettest::componentLayerCanvas {
protected:
    NodeWidgets() : componentLayerCanvas(kWidth, kHeight) {}
    void SetUp() override
    {
        componentLayerCanvas::SetUp();
        if (HasFatalFailure()) return;
        screen = std::make_shared<ScreenWidget>();
        manager.addComponent(kMode, screen, true);
    }
    template <typename W, typename... Args> W* add(ComponentWidget& parent, Args&&... args)
    {
        return static_cast<W*>(parent.addChild(std::make_unique<W>(std::forward<Args>(args)...)));
    }

    // Top-down RGB of one frame of the mode over a dark grey background.
    std::vector<uint8_t> frame() { return componentLayerCanvas::frame(kMode, 0.15f); }
    bool press(int x, int y, int button = 0) { return manager.mouseDown(kMode, x, y, button, kWidth, kHeight); }
    bool move(int x, int y) { return manager.mouseMove(kMode, x, y, kWidth, kHeight); }

    std::shared_ptr<ScreenWidget> screen;
};

// A popup with a root menu of "Add" (opening a submenu) and "Delete" (an action), whose
// submenu holds "Circle" (an action) with a description.
struct samplePopup {
    samplePopup()
    {
        popup = std::make_shared<nodePopupMenu>();
        root = std::make_shared<nodePopupMenu::menu>();
        sub = std::make_shared<nodePopupMenu::menu>();
        popup->addMenu(root);
        popup->addMenu(sub);
        root->items.emplace_back("Add", 1);
        root->items.back().submenu = sub;
        root->items.emplace_back("Delete", 2);
        root->items.back().action = [this](int, int) { actions.push_back("Delete"); };
        sub->items.emplace_back("Circle", 3);
        sub->items.back().description = "A round node";
        sub->items.back().action = [this](int, int) { actions.push_back("Circle"); };
    }
    glm::vec2 centreOf(const nodePopupMenu::menu& m, int i) const
    {
        const auto r = popup->itemRect(m, i);
        return {(r[0] + r[2]) / 2.0f, (r[1] + r[3]) / 2.0f};
    }

    std::shared_ptr<nodePopupMenu> popup;
    std::shared_ptr<nodePopupMenu::menu> root, sub;
    std::vector<std::string> actions;
};

} // namespace

TEST_F(NodeWidgets, ContainersStackTheirChildrenAndKeepTheOriginAsMargin)
{
    auto* node = add<nodeContainer>(*screen);
    node->setLayout(0, {10, 10}, 5);
    auto* first = add<sizedWidget>(*node, glm::vec2(60, 20));
    auto* second = add<sizedWidget>(*node, glm::vec2(80, 20));
    EXPECT_EQ(node->performLayout(vg), glm::vec2(100, 65));
    EXPECT_EQ(first->position, glm::vec2(10, 10));
    EXPECT_EQ(second->position, glm::vec2(10, 35));
    EXPECT_EQ(second->size, glm::vec2(80, 20));

    // Rightwards, with a nested box laid out first and a child without a preferred size
    // keeping its own.
    node->setLayout(1, {4, 4}, 2);
    auto* inner = add<nodeContainer>(*node);
    inner->setLayout(0, {1, 1}, 0);
    add<sizedWidget>(*inner, glm::vec2(10, 10));
    auto* plain = add<nodeCheckbox>(*node);
    plain->size = {7, 3};
    EXPECT_EQ(node->performLayout(vg), glm::vec2(4 + 60 + 2 + 80 + 2 + 12 + 2 + 7 + 4, 4 + 20 + 4));
    EXPECT_EQ(inner->size, glm::vec2(12, 12));
    EXPECT_EQ(plain->position, glm::vec2(4 + 60 + 2 + 80 + 2 + 12 + 2, 4));
    EXPECT_EQ(plain->size, glm::vec2(7, 3));
}

TEST_F(NodeWidgets, LabelsMeasureAtLeastAShortWordAndHoverOnlyWhenAsked)
{
    nodeLabel shortText, hello, longText;
    shortText.text = "abc";
    hello.text = "HELLO";
    longText.text = "abcdef";
    EXPECT_EQ(shortText.preferredSize(vg), hello.preferredSize(vg));
    EXPECT_NE(longText.preferredSize(vg), hello.preferredSize(vg));
    EXPECT_GT(longText.preferredSize(vg).y, 0.0f);

    auto* label = add<nodeLabel>(*screen);
    label->text = "Speed";
    label->position = {100, 100};
    label->size = {120, 30};
    move(150, 110);
    EXPECT_FALSE(label->hovered);
    EXPECT_EQ(at(frame(), 210, 125), (std::array<int, 3>{77, 77, 77}));

    label->hoverEnabled = true;
    screen->setPassMovesToChildren(true);
    move(150, 110);
    EXPECT_TRUE(label->hovered);
    EXPECT_EQ(at(frame(), 210, 125), (std::array<int, 3>{128, 128, 51}));
    move(300, 110);
    EXPECT_FALSE(label->hovered);
}

TEST_F(NodeWidgets, EntriesPutTheirSocketOnTheChosenEdge)
{
    struct Case {
        int side;
        glm::vec2 centre;
    };
    for (const Case& c : {Case{2, {94, 10}}, Case{1, {6, 10}}, Case{0, {0, 10}}}) {
        nodeEntry entry;
        entry.size = {100, 20};
        entry.socketSide = c.side;
        EXPECT_EQ(entry.socketCentre(), c.centre) << "side " << c.side;
        EXPECT_FLOAT_EQ(entry.socketSize(), 12.0f);
    }

    // The socket is a disc of radius 6 in the socket colour.
    auto* entry = add<nodeEntry>(*screen);
    entry->position = {200, 200};
    entry->size = {100, 20};
    entry->socketSide = 2;
    const auto pixels = frame();
    EXPECT_EQ(at(pixels, 294, 210), (std::array<int, 3>{0, 128, 179}));
    EXPECT_EQ(at(pixels, 294 - 3, 210 + 3), (std::array<int, 3>{0, 128, 179}));
    EXPECT_EQ(at(pixels, 294 - 8, 210), (std::array<int, 3>{0, 204, 0}));
}

TEST_F(NodeWidgets, PressesOnAnEntryWithoutASocketMoveItsNodeBox)
{
    auto* node = add<nodeContainer>(*screen);
    node->position = {50, 50};
    node->draggable = true;
    auto* plain = add<nodeEntry>(*node);
    plain->text = "plain";
    plain->size = {100, 20};
    auto* socket = add<nodeEntry>(*node);
    socket->socketSide = 1;
    socket->size = {100, 20};
    node->performLayout(vg);

    const glm::vec2 plainCentre = plain->getAbsolutePos() + plain->getScaledSize() / 2.0f;
    EXPECT_TRUE(press(int(plainCentre.x), int(plainCentre.y)));
    EXPECT_TRUE(node->dragging);
    move(int(plainCentre.x) + 30, int(plainCentre.y) + 5);
    EXPECT_EQ(node->position, glm::vec2(80, 55));
    manager.mouseUp(kMode, 0, 0, 0, kWidth, kHeight);
    EXPECT_FALSE(node->dragging);

    bool socketPressed = false;
    socket->clickCallback = [&](bool pressed, ComponentWidget*) { socketPressed = pressed; };
    const glm::vec2 socketCentre = socket->socketCentre();
    EXPECT_TRUE(press(int(socketCentre.x), int(socketCentre.y)));
    EXPECT_TRUE(socketPressed);
    EXPECT_FALSE(node->dragging);
}

TEST_F(NodeWidgets, ConnectionsAreHitWithinTenWidthsAndNotNearTheirEnds)
{
    auto line = std::make_shared<nodeConnection>();
    line->points = {{100, 100}, {300, 100}};
    int clicks = 0;
    line->clickCallback = [&](bool pressed, nodeConnection*) { clicks += pressed; };
    manager.addComponent(kMode, line, true);
    EXPECT_EQ(line->pass, 2);

    struct Case {
        float width, endRadius;
        glm::vec2 at;
        bool hit;
    };
    const Case cases[] = {
        {1, 0, {200, 110}, true},  {1, 0, {200, 111}, false}, {2, 0, {200, 119}, true},
        {1, 0, {95, 100}, true},   {1, 20, {115, 100}, false}, {1, 20, {285, 100}, false},
        {1, 20, {125, 100}, true}, {1, 20, {275, 100}, true},
    };
    for (const Case& c : cases) {
        line->width = c.width;
        line->endRadius = c.endRadius;
        EXPECT_EQ(line->hitTest(c.at), c.hit) << c.at.x << ", " << c.at.y << " width " << c.width;
    }

    // Only the left button, and only a joined connection.
    line->width = 1;
    line->endRadius = 0;
    EXPECT_FALSE(press(200, 100, 1));
    EXPECT_TRUE(press(200, 100, 0));
    line->state = 0;
    EXPECT_FALSE(press(200, 100, 0));
    EXPECT_EQ(clicks, 1);
}

TEST_F(NodeWidgets, ACheckBoxFlipsAfterItsCallbackSawTheOldState)
{
    auto* box = add<nodeCheckbox>(*screen);
    box->position = {10, 10};
    box->size = {20, 20};
    std::vector<bool> seen;
    box->clickCallback = [&](bool pressed, ComponentWidget* w) {
        if (pressed) seen.push_back(static_cast<nodeCheckbox*>(w)->isChecked);
    };
    press(20, 20);
    press(20, 20);
    press(100, 100);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(box->isChecked);
    EXPECT_EQ(at(frame(), 20, 20), (std::array<int, 3>{51, 51, 51}));
    press(20, 20);
    EXPECT_EQ(at(frame(), 20, 20), (std::array<int, 3>{179, 179, 51}));
}

TEST_F(NodeWidgets, APopupCascadesAndClosesOnAPressOutsideOrOnAnAction)
{
    samplePopup p;
    nodePopupMenu::show(manager, p.popup, kMode, {100, 50});
    frame();
    EXPECT_TRUE(p.root->visible);
    EXPECT_FALSE(p.sub->visible);

    // Hovering "Add" opens its submenu beside it; hovering "Delete" closes it again.
    const glm::vec2 addItem = p.centreOf(*p.root, 0);
    EXPECT_TRUE(move(int(addItem.x), int(addItem.y)));
    EXPECT_TRUE(p.root->items[0].highlighted);
    EXPECT_TRUE(p.sub->visible);
    EXPECT_EQ(p.sub->position, glm::vec2(p.popup->itemRect(*p.root, 0)[2] + 5, 50));
    const glm::vec2 del = p.centreOf(*p.root, 1);
    move(int(del.x), int(del.y));
    EXPECT_FALSE(p.sub->visible);
    EXPECT_TRUE(p.popup->openMenus.empty());

    // A press on an item that only opens a submenu keeps the popup.
    move(int(addItem.x), int(addItem.y));
    frame();
    EXPECT_TRUE(press(int(addItem.x), int(addItem.y)));
    frame();
    ASSERT_EQ(manager.getComponentForMode(kMode).back(), p.popup);

    // Hovering the submenu's item shows its description; pressing it runs its action and
    // the popup goes at the next frame.
    const glm::vec2 circle = p.centreOf(*p.sub, 0);
    move(int(circle.x), int(circle.y));
    const auto pixels = frame();
    EXPECT_EQ(at(pixels, 5, kHeight - 5), (std::array<int, 3>{(30 * 180 + 38 * 75) / 255, (10 * 180 + 38 * 75) / 255,
                                                              (70 * 180 + 38 * 75) / 255}));
    tvk::test::saveScreenshot("node-popup-open", pixels, kWidth, kHeight);
    EXPECT_TRUE(press(int(circle.x), int(circle.y)));
    EXPECT_EQ(p.actions, std::vector<std::string>{"Circle"});
    frame();
    EXPECT_EQ(manager.getComponentForMode(kMode).size(), 1u);

    // A press in empty space closes a popup without running anything, and while it is shown
    // it takes the press from the widgets under it.
    samplePopup again;
    bool boxPressed = false;
    auto* box = add<nodeCheckbox>(*screen);
    box->size = {kWidth, kHeight};
    box->clickCallback = [&](bool, ComponentWidget*) { boxPressed = true; };
    nodePopupMenu::show(manager, again.popup, kMode, {100, 50});
    frame();
    EXPECT_TRUE(press(600, 380));
    EXPECT_FALSE(boxPressed);
    frame();
    EXPECT_EQ(manager.getComponentForMode(kMode).size(), 1u);
    EXPECT_TRUE(again.actions.empty());
}

TEST_F(NodeWidgets, AMenuWithoutItemsDrawsOnlyItsFrame)
{
    auto popup = std::make_shared<nodePopupMenu>();
    popup->addMenu(std::make_shared<nodePopupMenu::menu>());
    nodePopupMenu::show(manager, popup, kMode, {50, 50});
    const auto pixels = frame();
    // (47, 47) to (153, 53): 106 by 6.
    const std::array<int, 3> orange{255, 128, 0}, background{38, 38, 38};
    EXPECT_EQ(at(pixels, 48, 48), orange);
    EXPECT_EQ(at(pixels, 152, 52), orange);
    EXPECT_EQ(at(pixels, 154, 50), background);
    EXPECT_EQ(at(pixels, 100, 54), background);
}

TEST_F(NodeWidgets, ANodeGraphDrawsItsBoxesEntriesAndConnections)
{
    // Two node boxes, each with a title, a check box and entries with sockets, joined by a
    // connection from the first box's output to the second box's input.
    auto makeNode = [&](glm::vec2 at, const char* title, int socketSide) {
        auto* node = add<nodeContainer>(*screen);
        node->position = at;
        node->drawBorder = true;
        node->borderWidth = 2;
        auto* label = add<nodeLabel>(*node);
        label->text = title;
        auto* check = add<nodeCheckbox>(*node);
        check->size = {20, 20};
        check->isChecked = socketSide == 2;
        auto* dot = add<nodeCircle>(*node);
        dot->size = {16, 16};
        auto* entry = add<nodeEntry>(*node);
        entry->text = socketSide == 2 ? "out" : "in";
        entry->size = {140, 28};
        entry->socketSide = socketSide;
        node->performLayout(vg);
        return entry;
    };
    auto* out = makeNode({40, 60}, "Emitter", 2);
    auto* in = makeNode({380, 160}, "Gravity field", 1);
    auto link = std::make_shared<nodeConnection>(out, in);
    link->width = 3;
    manager.addComponent(kMode, link, true);
    auto dragged = std::make_shared<nodeConnection>();
    dragged->state = 0;
    dragged->width = 2;
    dragged->beginFreeLine(out->socketCentre(), "out");
    dragged->setFreeLineEnd({300, 360});
    manager.addComponent(kMode, dragged, true);

    const auto pixels = frame();
    tvk::test::saveScreenshot("node-graph", pixels, kWidth, kHeight);
    EXPECT_EQ(link->points[0], out->socketCentre());
    EXPECT_EQ(link->points[1], in->socketCentre());
    // The connection runs white between the sockets, over the dark background.
    const glm::vec2 middle = (link->points[0] + link->points[1]) / 2.0f;
    EXPECT_EQ(at(pixels, middle.x, middle.y), (std::array<int, 3>{255, 255, 255}));
    // The free line is drawn in the highlight colour.
    const glm::vec2 freeMiddle = (dragged->freeStart + dragged->freeEnd) / 2.0f;
    const auto freePixel = at(pixels, freeMiddle.x, freeMiddle.y);
    EXPECT_GT(freePixel[0], 200);
    EXPECT_GT(freePixel[1], 150);
    // The boxes are orange, their sockets blue.
    EXPECT_EQ(at(pixels, 45, 150), (std::array<int, 3>{255, 128, 0}));
    // (Beside the centre, where the connection's end does not cover the socket.)
    EXPECT_EQ(at(pixels, in->socketCentre().x + 3, in->socketCentre().y), (std::array<int, 3>{0, 128, 179}));

    // A press on the line reaches it even though the screen widget lies under everything.
    bool linkPressed = false;
    link->clickCallback = [&](bool, nodeConnection*) { linkPressed = true; };
    EXPECT_TRUE(press(int(middle.x), int(middle.y) + 20));
    EXPECT_TRUE(linkPressed);
}

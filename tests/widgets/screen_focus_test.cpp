/*
 * Checks where focus, keys, presses and releases go on a screen with windows, and how popups,
 * modal windows and window order follow from that. The tests build widgets under the fixture's
 * screen, drive it with the fixture's helpers and read the result from the screen or from a
 * counting widget. Presses use view points while widget positions count from the parent. Tab
 * switches and the removal of disposed windows take effect in frame(), so checks stand on both
 * sides of that call.
 */
#include "screen_fixture.h"

#include "widgets/button.h"
#include "widgets/layout.h"
#include "widgets/popup.h"
#include "widgets/popupbutton.h"
#include "widgets/textbox.h"
#include "widgets/widget_tab_manager.h"

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

// Counts what reaches it and takes every key.
class KeyCounter : public Widget {
public:
    using Widget::Widget;
    // Returning true ends the key's way up the focus path, so with one counter inside another the
    // outer one stays at 0.
    bool keyboardEvent(int, int, int, int) override
    {
        ++keys;
        return true;
    }
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override
    {
        Widget::mouseButtonEvent(p, button, down, modifiers);
        if (!down)
            lastRelease = p;
        ++buttons;
        return true;
    }
    int keys = 0, buttons = 0;
    Vector2i lastRelease{-1, -1};
};

// The position counts from the parent's corner. A box at (10, 40) in a window at (10, 10) covers
// (20, 50) to (120, 75) in view points, so a press at (30, 60) lands on it.
TextBox* editableBox(Widget* parent, Vector2i pos)
{
    auto* box = new TextBox(parent, "");
    box->setEditable(true);
    box->setPosition(pos);
    box->setSize(Vector2i(100, 25));
    return box;
}

} // namespace

TEST_F(ScreenTest, PressBuildsFocusPathAndEmptySpaceClearsIt)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    TextBox* box = editableBox(w, Vector2i(10, 40));
    press(30, 60);
    release();
    // The path runs from the innermost widget out to the screen itself, so index 0 is the focused
    // widget.
    const std::vector<Widget*> expected{box, w, screen.get()};
    EXPECT_EQ(screen->focusPath(), expected);
    EXPECT_TRUE(box->focused() && w->focused());

    press(600, 500);
    EXPECT_TRUE(screen->focusPath().empty());
    EXPECT_FALSE(box->focused() || w->focused());
}

TEST_F(ScreenTest, KeyReachesTheFocusedWidgetOnceNotEveryWidgetOnThePath)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    auto* outer = new KeyCounter(w);
    outer->setPosition(Vector2i(0, 30));
    outer->setSize(Vector2i(200, 100));
    auto* inner = new KeyCounter(outer);
    inner->setSize(Vector2i(50, 50));
    inner->requestFocus();
    // If outer were not on the path, its count of 0 below would prove nothing.
    ASSERT_TRUE(inner->focused() && outer->focused());

    EXPECT_TRUE(key(key::Left));
    EXPECT_EQ(inner->keys, 1);
    EXPECT_EQ(outer->keys, 0);
}

TEST_F(ScreenTest, UnhandledKeyGoesUpToTheFocusedWidgetsAncestors)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    auto* outer = new KeyCounter(w);
    outer->setSize(Vector2i(200, 100));
    auto* plain = new Widget(outer);
    plain->setSize(Vector2i(50, 50));
    plain->requestFocus();
    EXPECT_TRUE(key(key::Up));
    EXPECT_EQ(outer->keys, 1);
}

TEST_F(ScreenTest, TabRingMovesFocusAtTheNextFrameAndWraps)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(300, 200));
    auto ring = std::make_shared<WidgetTabManager>();
    std::vector<TextBox*> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(editableBox(w, Vector2i(10, 40 + 30 * i)));
        boxes.back()->setTabManager(ring);
        ring->addWidget(boxes.back());
    }
    int switches = 0;
    // The callback refers to a local, so no switch may run after the test body ends.
    ring->onSwitch = [&] { ++switches; };

    // Nothing focused: the first member.
    EXPECT_EQ(ring->nextSwitchWidget(), boxes[0]);
    frame();
    EXPECT_TRUE(boxes[0]->focused());
    EXPECT_EQ(switches, 1);

    EXPECT_TRUE(key(key::Tab));
    EXPECT_TRUE(boxes[0]->focused()) << "the focus moves only at the end of the next frame";
    frame();
    EXPECT_TRUE(boxes[1]->focused());
    // Each Tab gets a frame of its own: the first moves from box 1 to box 2, the second back to
    // box 0.
    key(key::Tab);
    frame();
    key(key::Tab);
    frame();
    EXPECT_TRUE(boxes[0]->focused()) << "from the last member the ring wraps to the first";

    EXPECT_EQ(WidgetTabManager().nextSwitchWidget(), nullptr);
}

TEST_F(ScreenTest, ModalWindowIgnoresPressesAndScrollsOutsideIt)
{
    Window* back = makeWindow("Back", Vector2i(400, 10), Vector2i(200, 150));
    auto* counter = new KeyCounter(back);
    counter->setPosition(Vector2i(0, 30));
    counter->setSize(Vector2i(200, 100));
    Window* modal = makeWindow("Modal", Vector2i(10, 10), Vector2i(200, 150));
    modal->setModal(true);
    modal->requestFocus();

    // (450, 80) lies on the counter, which covers (400, 40) to (600, 140), so the press would be
    // counted if the modal window let it through.
    EXPECT_FALSE(press(450, 80));
    release();
    // The scroll carries no position of its own; the cursor still stands at (450, 80) from the
    // press.
    EXPECT_FALSE(screen->scrollCallbackEvent(0, 1));
    EXPECT_EQ(counter->buttons, 0);
    EXPECT_EQ(screen->focusPath()[0], modal);

    EXPECT_TRUE(press(50, 80)) << "presses inside the modal window are handled";
}

TEST_F(ScreenTest, PressOutsideClosesPopupButNotOnItsOwnButton)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    auto* pb = new PopupButton(w, "More");
    pb->setPosition(Vector2i(10, 40));
    pb->setSize(Vector2i(100, 30));
    screen->performLayout();
    // A layout pass may move or resize the button, so its bounds are set again; the click then
    // lands on its centre, (70, 65).
    pb->setPosition(Vector2i(10, 40));
    pb->setSize(Vector2i(100, 30));

    click(centerOf(pb).x(), centerOf(pb).y());
    frame();
    ASSERT_TRUE(pb->pushed());
    ASSERT_TRUE(pb->popup()->visible());

    press(700, 550);
    release();
    EXPECT_FALSE(pb->pushed());
    EXPECT_FALSE(pb->popup()->visible());
}

// A popup opens on its button's side of the window while it fits there, else on the other side;
// its items then take the clicks.
TEST_F(ScreenTest, APopupThatWouldLeaveTheScreenOpensOnTheWindowsOtherSide)
{
    // The windows are 200 wide, so one at Width - 200 = 600 ends exactly at the screen edge, 800,
    // and one at 0 leaves nothing on its left. side is what the button asks for, shown what must
    // come out.
    struct Case {
        const char* where;
        int windowX;
        Popup::Side side, shown;
    } cases[] = {
        {"room on the right", 10, Popup::Right, Popup::Right},
        {"against the right edge", Width - 200, Popup::Right, Popup::Left},
        {"room on the left", Width - 200, Popup::Left, Popup::Left},
        {"against the left edge", 0, Popup::Left, Popup::Right},
    };
    for (const Case& c : cases) {
        Window* w = makeWindow(c.where, Vector2i(c.windowX, 10), Vector2i(200, 150));
        auto* pb = new PopupButton(w, "More");
        pb->setSide(c.side);
        int chosen = 0;
        auto* item = new Button(pb->popup(), "Item");
        item->setCallback([&] { ++chosen; });
        pb->popup()->setLayout(new GroupLayout());
        screen->performLayout();
        pb->setPosition(Vector2i(10, 40));
        pb->setSize(Vector2i(100, 30));
        click(centerOf(pb).x(), centerOf(pb).y());
        frame();
        ASSERT_TRUE(pb->popup()->visible()) << c.where;
        const Popup& popup = *pb->popup();
        EXPECT_EQ(popup.shownSide(), c.shown) << c.where;
        EXPECT_GE(popup.position().x(), 0) << c.where;
        EXPECT_LE(popup.position().x() + popup.width(), Width) << c.where;
        // The popup is on the right when its left edge is at or past the window's right edge: 210
        // for the window at 10, but 800, already off the screen, for the one at 600.
        const bool right = popup.position().x() >= w->position().x() + w->width();
        EXPECT_EQ(right, c.shown == Popup::Right) << c.where;
        click(centerOf(item).x(), centerOf(item).y());
        EXPECT_EQ(chosen, 1) << c.where;
        // Its popup goes with it.
        w->setVisible(false);
        frame();
    }
}

TEST_F(ScreenTest, OnlyTheLeftButtonStartsADragAndTheReleaseReachesThePressedWidget)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(300, 200));
    auto* pressed = new KeyCounter(w);
    pressed->setPosition(Vector2i(10, 40));
    pressed->setSize(Vector2i(50, 50));

    press(40, 70, 1);
    EXPECT_FALSE(screen->dragActive());
    release(1);

    press(40, 70);
    EXPECT_TRUE(screen->dragActive());
    EXPECT_EQ(screen->dragWidget(), pressed);
    // This point is outside the pressed widget, which covers (20, 50) to (70, 100); the release
    // must still go to it.
    moveTo(250, 150);
    release();
    // Relative to the pressed widget's parent, the window at (10, 10).
    EXPECT_EQ(pressed->lastRelease, Vector2i(240, 140));
    EXPECT_FALSE(screen->dragActive());
}

TEST_F(ScreenTest, DisposingTheFocusedWindowEmptiesTheFocusPathAtTheNextFrame)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    TextBox* box = editableBox(w, Vector2i(10, 40));
    box->requestFocus();
    press(30, 60);
    ASSERT_EQ(screen->dragWidget(), box);
    w->dispose();
    EXPECT_EQ(screen->childCount(), 1);
    frame();
    EXPECT_EQ(screen->childCount(), 0);
    EXPECT_TRUE(screen->focusPath().empty());
    EXPECT_EQ(screen->dragWidget(), nullptr);
    // The release that belongs to the press comes after the box has left the screen, when there is
    // no drag widget to receive it.
    release();
}

TEST_F(ScreenTest, CenterWindowSizesAnEmptyWindowFirst)
{
    Window* w = new Window(screen.get(), "Centred");
    auto* b = new Button(w, "Press");
    b->setFixedSize(Vector2i(120, 40));
    screen->centerWindow(w);
    EXPECT_GT(w->width(), 0);
    EXPECT_EQ(w->position(), (screen->size() - w->size()) / 2);

    // A window larger than the screen is not clamped to 0: (800 - 1000) / 2 = -100 and (600 - 700)
    // / 2 = -50.
    Window* big = makeWindow("Big", Vector2i(0, 0), Vector2i(1000, 700));
    screen->centerWindow(big);
    EXPECT_EQ(big->position(), Vector2i(-100, -50));
}

TEST_F(ScreenTest, FocusRaisesTheWindowAndItsPopupsStayInFront)
{
    Window* a = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    auto* pb = new PopupButton(a, "More");
    Window* b = makeWindow("B", Vector2i(300, 10), Vector2i(200, 150));
    b->requestFocus();
    EXPECT_EQ(screen->children().back(), b);

    // The last child is the one in front. Raising A moves it behind its own popup but ahead of B,
    // giving B, A, popup.
    a->requestFocus();
    const auto& kids = screen->children();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[1], a);
    EXPECT_EQ(kids[2], pb->popup());
}

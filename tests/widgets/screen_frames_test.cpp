/*
 * Checks what a screen does between and during frames: running deferred calls, surviving handlers
 * that throw, and carrying a window from one place to another by drag and drop. Deferred calls,
 * the start of a drag and the disposal of the drag window wait for frame(), so the tests step
 * frames one by one and compare the state before and after. The widgets below either throw or
 * record the calls they get.
 */
#include "screen_fixture.h"
#include "support/report_capture.h"

#include <stdexcept>

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

class Thrower : public Widget {
public:
    using Widget::Widget;
    bool mouseButtonEvent(const Vector2i&, int, bool, int) override { throw std::runtime_error("broken handler"); }
};

// Records the drag-and-drop calls it gets; takes drops when asked.
class DropTarget : public Window {
public:
    DropTarget(Widget* parent, bool accept) : Window(parent, "Target"), accept(accept) {}
    bool dragDropEvent(const Vector2i& p, int, int, Window* dragged, bool released) override
    {
        events.push_back({p, dragged, released});
        return accept;
    }
    void dragDropEnded() override
    {
        ++ended;
        // The base version is still called, so that counting does not replace what a window does
        // at the end of a drag.
        Window::dragDropEnded();
    }
    struct Event {
        // In view points, not relative to the target: a move to (450, 150) over a target at (400,
        // 100) records (450, 150).
        Vector2i p;
        Window* dragged;
        bool released;
    };
    bool accept;
    std::vector<Event> events;
    int ended = 0;
};

class EndCounter : public Widget {
public:
    using Widget::Widget;
    void dragDropEnded() override { ++ended; }
    int ended = 0;
};

} // namespace

TEST_F(ScreenTest, DeferredCallsRunAfterTheirNumberOfFrames)
{
    std::vector<std::string> ran;
    for (int frames : {0, 1, 2, 3})
        screen->addDelayedCall([&ran, frames] { ran.push_back(std::to_string(frames)); }, frames);
    frame();
    // A delay of 0 and a delay of 1 both run in the first frame; from there each extra frame of
    // delay costs one more frame.
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1"}));
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1", "2"}));
    frame();
    EXPECT_EQ(ran.back(), "3");
    EXPECT_EQ(screen->pendingDelayedCalls(), 0u);
}

TEST_F(ScreenTest, CallAddedByADeferredCallWaitsForTheNextFrame)
{
    int inner = 0;
    // The inner call is added while the queue is being run. Were it run in the same frame, a call
    // that adds itself again could keep the frame from ending.
    screen->addDelayedCall([&] { screen->addDelayedCall([&] { ++inner; }, 0); }, 0);
    frame();
    EXPECT_EQ(inner, 0);
    frame();
    EXPECT_EQ(inner, 1);
}

TEST_F(ScreenTest, EmptyOrThrowingDeferredCallIsSkippedAndTheOthersRun)
{
    int after = 0;
    screen->addDelayedCall(nullptr, 0);
    screen->addDelayedCall([] { throw std::runtime_error("deferred fault"); }, 0);
    // Queued behind the empty and the throwing call, so it shows that neither stops the rest of
    // the queue.
    screen->addDelayedCall([&] { ++after; }, 0);
    tvk::test::captureErrorReports();
    frame();
    const std::string err = tvk::test::takeErrorReports();
    EXPECT_EQ(after, 1);
    EXPECT_NE(err.find("deferred fault"), std::string::npos);
    EXPECT_EQ(screen->pendingDelayedCalls(), 0u);
}

TEST_F(ScreenTest, ExceptionInAnEventHandlerIsReportedAndTheScreenGoesOn)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    auto* bad = new Thrower(w);
    bad->setPosition(Vector2i(0, 30));
    bad->setSize(Vector2i(100, 100));
    tvk::test::captureErrorReports();
    EXPECT_FALSE(press(50, 80));
    const std::string err = tvk::test::takeErrorReports();
    EXPECT_NE(err.find("Caught exception in event handler: broken handler"), std::string::npos);
    release();
    // The thrower covers (10, 40) to (110, 140), so this press lands beside it, on the window
    // itself.
    EXPECT_TRUE(press(150, 80)) << "the window still takes presses";
}

TEST_F(ScreenTest, DraggedWindowIsOfferedToTargetsAndEveryWidgetHearsTheEnd)
{
    auto* target = new DropTarget(screen.get(), true);
    target->setPosition(Vector2i(400, 100));
    target->setSize(Vector2i(200, 200));
    auto* other = new DropTarget(screen.get(), true);
    other->setPosition(Vector2i(10, 100));
    other->setSize(Vector2i(200, 200));
    auto* listener = new EndCounter(other);

    Window* made = nullptr;
    const auto makeDragWindow = [&] {
        made = new Window(screen.get(), "");
        made->setSize(Vector2i(40, 20));
        return made;
    };
    press(50, 150);
    screen->startDragDrop(makeDragWindow, {target});
    EXPECT_EQ(screen->dragWindow(), nullptr) << "the drag starts with the next frame";
    // A second request before the frame does not replace the first: the events below reach target,
    // and other gets none.
    screen->startDragDrop(makeDragWindow, {other});
    frame();
    ASSERT_NE(screen->dragWindow(), nullptr);
    EXPECT_EQ(screen->dragWindow(), made);

    moveTo(100, 150); // over a window that is not a target
    EXPECT_TRUE(other->events.empty());
    moveTo(450, 150);
    ASSERT_EQ(target->events.size(), 1u);
    EXPECT_EQ(target->events[0].p, Vector2i(450, 150));
    EXPECT_EQ(target->events[0].dragged, made);
    EXPECT_FALSE(target->events[0].released);
    EXPECT_EQ(made->position(), Vector2i(450, 150));

    // The release reports false even though the target accepts the drop; the drop shows in the
    // target's second event instead.
    EXPECT_FALSE(release());
    ASSERT_EQ(target->events.size(), 2u);
    EXPECT_TRUE(target->events[1].released);
    EXPECT_EQ(target->ended, 1);
    EXPECT_EQ(other->ended, 1);
    EXPECT_EQ(listener->ended, 1);
    EXPECT_EQ(screen->dragWindow(), nullptr);
    frame();
    EXPECT_EQ(screen->childCount(), 2) << "the drag window is disposed at the next frame";
}

TEST_F(ScreenTest, DropOverANonTargetEndsTheDragWithoutADropEvent)
{
    auto* stranger = new DropTarget(screen.get(), true);
    stranger->setPosition(Vector2i(400, 100));
    stranger->setSize(Vector2i(200, 200));
    press(50, 50);
    screen->startDragDrop([&] { return new Window(screen.get(), ""); }, {});
    frame();
    moveTo(450, 150);
    release();
    EXPECT_TRUE(stranger->events.empty());
    // The end of a drag is announced to windows that were not targets too, so they can drop any
    // hover state.
    EXPECT_EQ(stranger->ended, 1);
}

TEST_F(ScreenTest, CancelledDragSendsNoEvents)
{
    auto* target = new DropTarget(screen.get(), true);
    target->setPosition(Vector2i(400, 100));
    target->setSize(Vector2i(200, 200));
    press(450, 150);
    screen->startDragDrop([&] { return new Window(screen.get(), ""); }, {target});
    frame();
    screen->cancelDragDrop();
    // Still over the target, so a drag that had survived the cancel would send it an event here.
    moveTo(460, 160);
    release();
    frame();
    EXPECT_TRUE(target->events.empty());
    EXPECT_EQ(screen->childCount(), 1);
}

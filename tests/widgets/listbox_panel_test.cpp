/*
 * Drives a two-column ListboxPanel through synthetic clicks, keys, wheel turns and drags, and
 * checks the selection, scroll position and callbacks that result. The base fixture builds the
 * window and list, fills rows, and turns row numbers into screen points. Tests call fill first,
 * because rows need a layout before they can be hit. The drag fixture builds on it, switches
 * dragging on and records each drop. The final test compares pixels of a rendered drag with the
 * expected colours.
 */
#include "screen_fixture.h"

#include "render/gl_host.h"
#include "support/assertion_capture.h"
#include "support/screenshot.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox_panel.h"
#include "widgets/theme.h"

#include <array>

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

// The callback counter and the click log start empty for each test and only grow within it, so
// tests compare them with running totals. The raw pointers are not deleted here: nanogui widgets
// belong to their parent.
class ListPanelTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        window = makeWindow("Lists", Vector2i(20, 20), Vector2i(420, 420));
        window->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 10, 0));
        panel = new ListboxPanel(window, 2, 15);
        // The widths 150 and 120 are repeated in the header test, and the screenshot test samples
        // x = 155 because the first column ends at 150. Change them together.
        panel->setClasses({{"Name", 150}, {"Frames", 120}});
        list = panel->mListBox;
        list->setFixedSize(Vector2i(370, 320));
        list->mSelectionCallback = [this] { ++callbacks; };
    }

    // Rows of a name label and a button that counts its clicks.
    void fill(int n)
    {
        // Each row needs one cell per class, label first and button second, since tests reach them
        // as childAt(0) and childAt(1). Row 3 reads "row 3" and its button "30". A second fill
        // starts numbering at 0 again.
        for (int i = 0; i < n; ++i) {
            Widget* row = list->newItem();
            new Label(row, "row " + std::to_string(i), "sans");
            auto* b = new Button(row, std::to_string(i * 10));
            b->setCallback([this, i] { cellClicks.push_back(i); });
            list->commitItem(row);
        }
        // Lays the committed rows out, so that rowPoint and centerOf read real positions and
        // sizes.
        screen->performLayout();
        frame();
    }

    // Gives a point 20 to the right of the row's left edge, inside the name cell and clear of the
    // button; fy runs from 0 at the top of the row to 1 at the bottom. The row must exist, because
    // getItem returns null for a bad index. Ask again after scrolling, as the row's position
    // moves.
    Vector2i rowPoint(int i, float fy = 0.5f)
    {
        const Widget* row = list->getItem(i);
        return row->absolutePosition() + Vector2i(20, int(float(row->height()) * fy));
    }
    void clickRow(int i, int modifiers = 0)
    {
        const Vector2i p = rowPoint(i);
        click(p.x(), p.y(), modifiers);
    }

    Window* window = nullptr;
    ListboxPanel* panel = nullptr;
    ListboxScrollerPanel* list = nullptr;
    int callbacks = 0;
    std::vector<int> cellClicks;
};

} // namespace

TEST_F(ListPanelTest, HeaderHasOneCentredTitlePerClassAndCellsTakeTheClassWidths)
{
    fill(2);
    ASSERT_EQ(panel->mHeader->childCount(), 2);
    auto* title = dynamic_cast<Label*>(panel->mHeader->childAt(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->caption(), "Frames");
    EXPECT_EQ(title->fixedWidth(), 120);
    EXPECT_EQ(title->alignment(), NVG_ALIGN_CENTER);
    EXPECT_EQ(list->getItem(0)->childAt(0)->width(), 150);
    EXPECT_EQ(list->getItem(1)->childAt(1)->width(), 120);
    // An index past either end yields null here, whereas removeItem asserts on one.
    EXPECT_EQ(list->getItem(2), nullptr);
    EXPECT_EQ(list->getItem(-1), nullptr);
}

TEST_F(ListPanelTest, ClicksSelectTogglesAndRangesWithOneCallbackEach)
{
    fill(10);
    struct Step {
        int row;
        int modifiers;
        std::vector<int> expected;
    };
    // Each step starts from the selection the previous one left, so the order matters. The second
    // Shift click finds {2, 7}, adds 2 to 4, and keeps 7 although it lies outside the range.
    // Control then toggles 7 off, and the plain click replaces everything with 5.
    const Step steps[] = {
        {4, key::ShiftModifier, {4}}, // Shift with nothing selected toggles the row on
        {2, 0, {2}},
        {7, key::ControlModifier, {2, 7}},
        {4, key::ShiftModifier, {2, 3, 4, 7}}, // the range runs from the lowest selected row
        {7, key::ControlModifier, {2, 3, 4}},
        {5, 0, {5}},
    };
    int n = 0;
    for (const Step& s : steps) {
        clickRow(s.row, s.modifiers);
        EXPECT_EQ(list->getSelection(), s.expected) << "step " << n;
        // n is both the step number in the message above and, once incremented, the number of
        // callbacks expected so far.
        EXPECT_EQ(callbacks, ++n);
    }
}

TEST_F(ListPanelTest, OnlyAPlainClickOnASelectedRowReachesItsCells)
{
    fill(4);
    const Vector2i button = centerOf(list->getItem(1)->childAt(1));
    click(button.x(), button.y());
    EXPECT_TRUE(cellClicks.empty()) << "the first click selects";
    click(button.x(), button.y());
    EXPECT_EQ(cellClicks, std::vector<int>{1});

    // Without multi-selection both modifiers act like a plain click: the clicks alternate between
    // rows 3 and 1, and each replaces the selection instead of extending it.
    list->mMultiSelect = false;
    for (int modifiers : {key::ShiftModifier, key::ControlModifier}) {
        const Vector2i other = centerOf(list->getItem(3)->childAt(1));
        click(other.x(), other.y(), modifiers);
        EXPECT_EQ(list->getSelection(), std::vector<int>{3});
        click(button.x(), button.y(), modifiers);
        EXPECT_EQ(list->getSelection(), std::vector<int>{1});
    }
    EXPECT_EQ(cellClicks, std::vector<int>{1}) << "modified clicks stop at the selection";
}

TEST_F(ListPanelTest, ArrowKeysMoveASingleSelectionAndScrollItIntoView)
{
    fill(30);
    ASSERT_GT(list->contentHeight(), list->height());
    // The click provides both the keyboard focus and the starting row for the table below.
    clickRow(1);
    ASSERT_TRUE(list->focused());
    struct Case {
        int key;
        int expected;
    };
    // Traced from row 1: Up goes to 0, a second Up stays there, Down goes to 1, End jumps to 29,
    // Down stays there, and Home returns to 0.
    const Case cases[] = {{key::Up, 0}, {key::Up, 0}, {key::Down, 1}, {key::End, 29}, {key::Down, 29}, {key::Home, 0}};
    int before = callbacks;
    for (const Case& c : cases) {
        EXPECT_TRUE(key(c.key));
        EXPECT_EQ(list->getSelection(), std::vector<int>{c.expected});
        EXPECT_EQ(callbacks, ++before) << "the callback runs even when the row stays";
        if (c.key == key::End) {
            EXPECT_FLOAT_EQ(list->scroll(), 1.f);
        }
    }
    EXPECT_FALSE(key(key::Right)) << "other keys are not taken";
    EXPECT_FALSE(screen->keyCallbackEvent(key::Down, 0, key::Release, 0));

    // With two rows selected there is no single row to move from, so the key is refused and the
    // selection stays.
    list->setSelection({3, 4});
    EXPECT_FALSE(key(key::Down));
    EXPECT_EQ(list->getSelection(), (std::vector<int>{3, 4}));
}

TEST_F(ListPanelTest, WheelAndBarScrollOnlyAListThatDoesNotFit)
{
    fill(3);
    const Vector2i inside = list->absolutePosition() + Vector2i(40, 20);
    moveTo(inside.x(), inside.y());
    EXPECT_TRUE(screen->scrollCallbackEvent(0, -5)) << "the wheel is consumed";
    EXPECT_FLOAT_EQ(list->scroll(), 0.f);

    clickRow(2);
    const Vector2i below = list->absolutePosition() + Vector2i(30, list->height() - 10);
    // rowAt expects a point relative to the list's parent, hence the subtraction; -1 means no row
    // lies there.
    ASSERT_EQ(list->rowAt(below - list->parent()->absolutePosition()), -1);
    click(below.x(), below.y());
    EXPECT_EQ(list->getSelection(), std::vector<int>{2}) << "a click below the rows keeps the selection";
    EXPECT_EQ(callbacks, 1);

    list->clearItems();
    fill(40);
    list->mScrollSpeed = 1.f;
    screen->scrollCallbackEvent(0, -1);
    EXPECT_GT(list->scroll(), 0.f);
    // A turn far larger than the content stops at the top instead of going negative.
    screen->scrollCallbackEvent(0, 1000);
    EXPECT_FLOAT_EQ(list->scroll(), 0.f);

    // A press in the right strip jumps to that height.
    const Vector2i bar = list->absolutePosition() + Vector2i(list->width() - 10, list->height() / 4);
    click(bar.x(), bar.y());
    // Scroll is a fraction of the list height: at 320 high the press lands at 80, and 80 / 320 is
    // 0.25.
    EXPECT_FLOAT_EQ(list->scroll(), 0.25f);
    const Vector2i end = list->absolutePosition() + Vector2i(list->width() - 40, list->height() - 1);
    click(end.x(), end.y());
    // The last pixel line gives 319 / 320, so a press on the bar comes close to 1 without reaching
    // it.
    EXPECT_FLOAT_EQ(list->scroll(), float(list->height() - 1) / float(list->height()));
    // Row 2 was selected before clearItems, so this covers both the clearing and the two presses
    // on the bar, which must select nothing.
    EXPECT_TRUE(list->getSelection().empty());

    // The row under the pointer follows the scroll.
    clickRow(39);
    EXPECT_EQ(list->getSelection(), std::vector<int>{39});
}

TEST_F(ListPanelTest, RemovingARowKeepsTheSelectionOnTheSameRows)
{
    fill(6);
    list->setSelection({1, 3, 4});
    // Index 3 leaves the selection and the old index 4 slides down to 3, so {1, 3, 4} becomes {1,
    // 3}.
    list->removeItem(3);
    EXPECT_EQ(list->getItemCount(), 5);
    EXPECT_EQ(list->getSelection(), (std::vector<int>{1, 3}));
    EXPECT_EQ(dynamic_cast<Label*>(list->getItem(3)->childAt(0))->caption(), "row 4");
    // Removes the row behind the last selected one, so no selected index shifts.
    list->removeItem(4);
    EXPECT_EQ(list->getSelection(), (std::vector<int>{1, 3}));
    list->setSelection({3});
    list->removeItem(3);
    EXPECT_TRUE(list->getSelection().empty());
    EXPECT_FALSE(key(key::Down)) << "nothing stale is left to navigate from";

    TVK_SKIP_WITHOUT_ASSERTIONS();
    tvk::test::assertionsThrow throwing;
    try {
        list->removeItem(9);
        FAIL() << "an index past the rows is refused";
    } catch (const tvk::test::assertionFailure& e) {
        // Compares the text of the asserted expression itself, so rewording that condition or
        // renaming mListMainPanel breaks this test.
        EXPECT_STREQ(e.what(), "(idx >= 0) && (idx < mListMainPanel->childCount())");
    }
    EXPECT_THROW(list->commitItem(list->newItem()), tvk::test::assertionFailure);
}

class ListDragTest : public ListPanelTest {
protected:
    void SetUp() override
    {
        ListPanelTest::SetUp();
        list->mDragEnabled = true;
        list->mDropCallback = [this](ListboxScrollerPanel* from, int index, const std::vector<int>& dragged,
                                     bool before) { drops.push_back({from, index, dragged, before}); };
    }

    // Presses on row 1 and moves n times over it.
    void pressAndMove(int n)
    {
        // The point is taken once and each motion goes one pixel further right, staying on the
        // row. The button is still down on return, so the caller has to release it.
        const Vector2i p = rowPoint(1);
        press(p.x(), p.y());
        for (int i = 1; i <= n; ++i)
            moveTo(p.x() + i, p.y());
    }

    // The drop callback fills this by position, so the fields must keep the order of its
    // arguments.
    struct Drop {
        ListboxScrollerPanel* from;
        int index;
        std::vector<int> dragged;
        bool before;
    };
    std::vector<Drop> drops;
};

TEST_F(ListDragTest, TheFourthMotionOverARowStartsTheDrag)
{
    fill(8);
    pressAndMove(3);
    frame();
    EXPECT_EQ(screen->dragWindow(), nullptr);
    release();
    EXPECT_EQ(list->dragCountdown(), list->mDragDelay) << "a release resets the countdown";

    // Three more motions make six in total. They would start a drag if the release had not reset
    // the countdown.
    pressAndMove(3);
    frame();
    EXPECT_EQ(screen->dragWindow(), nullptr);
    moveTo(rowPoint(1).x() + 10, rowPoint(1).y());
    frame();
    auto* item = dynamic_cast<ListboxDragDropItem*>(screen->dragWindow());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->draggedIndices(), std::vector<int>{1});
    auto* caption = dynamic_cast<Button*>(item->childAt(0));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->caption(), "1 items");
    EXPECT_EQ(caption->icon(), 0xE730);
}

TEST_F(ListDragTest, HoverSetsTheDropPlaceAndReleaseHandsItToTheOwner)
{
    fill(8);
    pressAndMove(4);
    frame();
    ASSERT_NE(screen->dragWindow(), nullptr);

    struct Case {
        int row;
        float fy;
        int index;
        bool before;
    };
    // The upper half of a row, its middle included, means before that row, and the lower half
    // means before the next one: row 3 at 0.75 gives 4. Row 7 is the last and has no next row, so
    // its lower half gives 7 with before false.
    const Case cases[] = {{3, 0.25f, 3, true}, {3, 0.75f, 4, true}, {7, 0.75f, 7, false}, {0, 0.5f, 0, true}};
    for (const Case& c : cases) {
        const Vector2i p = rowPoint(c.row, c.fy);
        moveTo(p.x(), p.y());
        EXPECT_EQ(list->dropIndex(), c.index) << "row " << c.row << " at " << c.fy;
        EXPECT_EQ(list->dropBefore(), c.before) << "row " << c.row << " at " << c.fy;
    }
    const Vector2i last = rowPoint(5, 0.75f);
    moveTo(last.x(), last.y());
    frame();
    release();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].from, list);
    EXPECT_EQ(drops[0].index, 6);
    EXPECT_EQ(drops[0].dragged, std::vector<int>{1});
    EXPECT_TRUE(drops[0].before);
    EXPECT_EQ(list->getItemCount(), 8) << "the list never moves rows itself";
    frame();
    EXPECT_EQ(screen->dragWindow(), nullptr);
    EXPECT_EQ(list->dragCountdown(), list->mDragDelay);
}

TEST_F(ListDragTest, HoverNearAnEdgeScrollsByOneRowAFrame)
{
    fill(40);
    pressAndMove(4);
    frame();
    ASSERT_NE(screen->dragWindow(), nullptr);
    const Vector2i bottom = list->absolutePosition() + Vector2i(40, list->height() - 5);
    moveTo(bottom.x(), bottom.y());
    const float step = list->autoScrollStep();
    // Scroll is a fraction of the content, so one row is its height divided by the content height.
    // Each frame adds one such step, which makes two steps after the two frames below.
    EXPECT_NEAR(step, float(list->getItem(0)->height()) / float(list->contentHeight()), 1e-3f);
    frame();
    frame();
    EXPECT_NEAR(list->scroll(), 2.f * step, 1e-4f);
    const Vector2i top = list->absolutePosition() + Vector2i(40, 3);
    moveTo(top.x(), top.y());
    EXPECT_FLOAT_EQ(list->autoScrollStep(), -step);
    const Vector2i middle = list->absolutePosition() + Vector2i(40, list->height() / 2);
    moveTo(middle.x(), middle.y());
    EXPECT_FLOAT_EQ(list->autoScrollStep(), 0.f);
    release();
}

TEST_F(ListDragTest, CaptionCountsTheDraggedRowsUnlessALabelIsSet)
{
    fill(5);
    EXPECT_FALSE(list->startDragDrop()) << "nothing selected";
    list->setSelection({0, 2, 4});
    EXPECT_TRUE(list->startDragDrop());
    frame();
    auto* item = dynamic_cast<ListboxDragDropItem*>(screen->dragWindow());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(dynamic_cast<Button*>(item->childAt(0))->caption(), "3 items");
    EXPECT_FALSE(list->startDragDrop()) << "a drag is running";
    // Only one drag can run at a time, so this one is cancelled before the next start.
    screen->cancelDragDrop();
    frame();

    list->mDragLabel = "Clips";
    EXPECT_TRUE(list->startDragDrop());
    frame();
    EXPECT_EQ(dynamic_cast<Button*>(screen->dragWindow()->childAt(0))->caption(), "Clips");
    screen->cancelDragDrop();
}

TEST_F(ListDragTest, ScreenshotShowsSelectionDropMarkerAndDragWindow)
{
    fill(12);
    list->mDragLabel = "";
    pressAndMove(4);
    frame();
    const Vector2i p = rowPoint(4, 0.3f);
    moveTo(p.x(), p.y());
    tvk::gl::bindHostFramebuffer();
    // Clears to a known grey first, so the sampled colours come from the frame drawn next.
    tvk::gl::clearColorAndDepth(0.2f, 0.2f, 0.2f, 1.f);
    frame();
    const std::vector<uint8_t> pixels = tvk::test::topDownOpaque(gl->readPixels(), Width, Height);
    tvk::test::saveScreenshot("list_panel_drag", pixels, Width, Height);

    // The selected row is filled orange, the drop marker olive (a frame lands two points up
    // and left of the widgets).
    const auto at = [&](const Vector2i& q) {
        // Four bytes per pixel, rows from the top: the point (102, 52) reads pixel 50 * Width +
        // 100. There is no bounds check, so points must lie at least two in from the left and top.
        const uint8_t* px = &pixels[size_t(((q.y() - 2) * Width + (q.x() - 2)) * 4)];
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    // Between the two cells of a row.
    const Vector2i gap(155, 2);
    const Widget* selected = list->getItem(1);
    const auto orange = at(selected->absolutePosition() + gap + Vector2i(0, selected->height() / 2));
    EXPECT_GT(orange[0], 150);
    EXPECT_GT(orange[1], 90);
    EXPECT_LT(orange[2], 60);
    const Widget* target = list->getItem(4);
    // Row 4 was hovered at 0.3, which means before row 4, so the marker is looked for just under
    // that row's top edge.
    const auto marker = at(target->absolutePosition() + gap);
    EXPECT_NEAR(marker[0], 155, 12);
    EXPECT_NEAR(marker[1], 155, 12);
    EXPECT_LT(marker[2], 40);
    release();
}

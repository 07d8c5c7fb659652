/*
 * Tests ListBox, the plain text list, by clicking where its items are drawn and recording the
 * selection at each callback. Clicks are resolved while a frame is drawn, so tests draw one before
 * they check the selection. Scroll positions here run from 0 to 100, not from 0 to 1. Item
 * positions are measured with the same font settings the list uses, so the fixture depends on the
 * sans face and on the list's font size.
 */
#include "screen_fixture.h"

#include "widgets/listbox.h"
#include "widgets/theme.h"

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

class ListBoxTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Window* w = makeWindow("List", Vector2i(0, 0), Vector2i(400, 400));
        list = new ListBox(w, "", "sans");
        list->setPosition(Vector2i(10, 40));
        list->setFixedSize(Vector2i(300, 200));
        // The size is set directly as well as fixed, because the fixture runs no layout of its own
        // after this.
        list->setSize(Vector2i(300, 200));
        // Stores a copy of the selection per callback, so tests can check both how often it ran
        // and what it saw.
        list->mCallback = [this] { selections.push_back(list->getSelection()); };
    }

    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            list->addItem("item " + std::to_string(i));
    }

    // Centre of item i, from the line height the list measures.
    Vector2i itemPoint(int i)
    {
        // NanoVG measures with the current font state, so size, face and alignment must be set
        // before the bounds call.
        nvgFontSize(ctx, float(list->fontSize()));
        nvgFontFace(ctx, "sans");
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        float b[4];
        nvgTextBoxBounds(ctx, 0, 0, 300, "item 0", nullptr, b);
        const float h = b[3] - b[1];
        return list->absolutePosition() + Vector2i(20, int(h * (float(i) + 0.5f)));
    }

    void clickItem(int i)
    {
        const Vector2i p = itemPoint(i);
        click(p.x(), p.y());
        frame();
    }

    ListBox* list = nullptr;
    std::vector<std::vector<int>> selections;
};

} // namespace

TEST_F(ListBoxTest, SingleModeSelectsAndAClickOnTheSelectedItemClearsIt)
{
    fill(3);
    clickItem(1);
    EXPECT_EQ(list->getSelection(), std::vector<int>{1});
    EXPECT_EQ(selections.size(), 1u);
    clickItem(2);
    // One callback each for items 1 and 2, then two for the click that clears item 2, add up to
    // the four checked below.
    EXPECT_EQ(list->getSelectedItems(), std::vector<std::string>{"item 2"});
    clickItem(2);
    EXPECT_TRUE(list->getSelection().empty());
    // Callback with the item selected, then again after the selection was emptied.
    ASSERT_EQ(selections.size(), 4u);
    EXPECT_EQ(selections[2], std::vector<int>{2});
    EXPECT_TRUE(selections[3].empty());
}

TEST_F(ListBoxTest, ToggleModeAddsAndRemovesWithOneCallbackEach)
{
    fill(4);
    list->setSelectionMode(ListBox::Toggle);
    clickItem(0);
    clickItem(3);
    EXPECT_EQ(list->getSelection(), (std::vector<int>{0, 3}));
    clickItem(3);
    EXPECT_EQ(list->getSelection(), std::vector<int>{0});
    clickItem(0);
    EXPECT_TRUE(list->getSelection().empty());
    EXPECT_EQ(selections.size(), 4u);
}

TEST_F(ListBoxTest, ClickBelowTheItemsEmptiesTheSelection)
{
    fill(2);
    list->setSelectedIndex(1);
    const Vector2i p = list->absolutePosition() + Vector2i(20, 190);
    click(p.x(), p.y());
    frame();
    EXPECT_TRUE(list->getSelection().empty());
    // A single callback for the whole test: setting the index and then emptying the selection by
    // click do not each report.
    EXPECT_EQ(selections.size(), 1u);
}

TEST_F(ListBoxTest, ClickOnAnEmptyListWaitsForItems)
{
    // With no items the click stays pending, and the first frame that has items resolves it to
    // item 0.
    clickItem(0);
    EXPECT_TRUE(selections.empty());
    fill(2);
    frame();
    EXPECT_EQ(list->getSelection(), std::vector<int>{0});
}

TEST_F(ListBoxTest, WheelClampsAndTheBarJumps)
{
    fill(40);
    const Vector2i inside = list->absolutePosition() + Vector2i(20, 20);
    moveTo(inside.x(), inside.y());
    list->setScrollSpeed(1.f);
    screen->scrollCallbackEvent(0, -30);
    EXPECT_FLOAT_EQ(list->scroll(), 30.f);
    // Goes far past the end to show the limit of 100; the opposite turn below stops at 0.
    screen->scrollCallbackEvent(0, -500);
    EXPECT_FLOAT_EQ(list->scroll(), 100.f);
    screen->scrollCallbackEvent(0, 500);
    EXPECT_FLOAT_EQ(list->scroll(), 0.f);

    const Vector2i bar = list->absolutePosition() + Vector2i(295, 50);
    click(bar.x(), bar.y());
    // The press is 50 down a list 200 high, which is 25 percent.
    EXPECT_FLOAT_EQ(list->scroll(), 25.f);
    frame();
    EXPECT_TRUE(selections.empty()) << "a press on the bar is no item click";
}

TEST_F(ListBoxTest, ScrolledListHitsTheItemUnderThePointer)
{
    fill(40);
    list->setScrollSpeed(1.f);
    frame();
    const Vector2i inside = list->absolutePosition() + Vector2i(20, 20);
    moveTo(inside.x(), inside.y());
    screen->scrollCallbackEvent(0, -50); // content moves up by half its height
    clickItem(0);
    // Half of 40 items is 20, so the first visible line now holds item 20.
    EXPECT_EQ(list->getSelection(), std::vector<int>{20});
}

TEST_F(ListBoxTest, SelectionCallsCheckTheIndex)
{
    fill(3);
    list->setSelectedIndex(5);
    list->toggleSelection(-1, true);
    list->toggleSelection(3, false);
    EXPECT_TRUE(list->getSelection().empty());
    list->setSelectedIndex(2);
    // With false as second argument, an item that is already selected stays selected.
    list->toggleSelection(2, false);
    EXPECT_EQ(list->getSelection(), std::vector<int>{2});
    list->removeItem(9);
    EXPECT_EQ(list->getSelection(), std::vector<int>{2});
    // Removing a valid index empties the whole selection, even though the selected item 2 was not
    // the one removed.
    list->removeItem(0);
    EXPECT_TRUE(list->getSelection().empty());
    EXPECT_EQ(list->items().size(), 2u);
}

TEST_F(ListBoxTest, HighlightPulsesBetweenThirtyPercentAndFull)
{
    float lo = 1.f, hi = 0.f;
    // lo and hi start at opposite ends, so the first sample already replaces or confirms both.
    for (int phase = 0; phase < 63; ++phase) {
        const Color c = list->pulsedHighlight(float(phase));
        lo = std::min(lo, c.a());
        hi = std::max(hi, c.a());
    }
    EXPECT_NEAR(lo, 0.3f, 0.01f);
    EXPECT_NEAR(hi, 1.0f, 0.01f);
}

TEST_F(ListBoxTest, EmptyListMeasuresTheSampleSentence)
{
    auto* loose = new ListBox(screen.get(), "", "sans");
    nvgFontSize(ctx, float(loose->fontSize()));
    nvgFontFace(ctx, "sans");
    // nvgTextBounds returns the horizontal advance, which the list truncates to a whole number for
    // its preferred width.
    const float advance = nvgTextBounds(ctx, 0, 0, "Hello World. This is a test string.", nullptr, nullptr);
    EXPECT_EQ(loose->preferredSize(ctx).x(), int(advance));
    EXPECT_EQ(loose->preferredSize(ctx).y(), 10 * screen->theme()->mStandardFontSize);
}

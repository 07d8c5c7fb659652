// The skin-swap window driven through its screen: picking and switching swaps, the swap
// commands answered through the bridge's alerts, region commands against its canvas's
// selection, the read-only form and the translated texts.
#include "widgets/screen_fixture.h"

#include "app/canvas/panels/nano_skin_swap_window.h"
#include "foundation/ui_translation.h"
#include "model/skin_swap_collection.h"
#include "platform/dispatch.h"
#include "render/gl_host.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"
#include "support/fake_interface_host.h"
#include "support/picture_compare.h"
#include "support/screenshot.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/listbox_panel.h"

using namespace nanogui;
namespace engine_state = tvk::engine_state;

namespace {

// Fixture for the skin-swap window. The window edits the engine state's collection, which the
// tests also read directly, so a check sees the effect of a click and not just the widgets. The
// canvas is replaced by the four callbacks of the link: one hands out canvasSelection, the others
// record what the window asked for.
class SkinSwapWindow : public widgettest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The collection outlives a test, switch included.
        swaps() = SkinSwapCollection();
        // The read-only test expects this mode back as the argument of rebuildInfoRenders.
        engine_state::setMainMode(engine_state::MAIN_MODE_BODY_PART);
        // The callback reads canvasSelection when it is called, so a test can change the selection
        // after the window is open.
        link.selectedRegionNames = [this] { return canvasSelection; };
        link.selectRegion = [this](const std::string& name) { selectedOnCanvas.push_back(name); };
        link.refreshVisibleRegions = [this] { ++canvasRefreshes; };
        link.rebuildInfoRenders = [this](int mode) { infoRebuilds.push_back(mode); };
        // The undo stacks belong to the engine state and not to the fixture; emptied here,
        // undoSteps() can be compared with absolute numbers.
        engine_state::clearUndoStacks();
    }
    void TearDown() override
    {
        // The window was built on the fixture's ctx and screen, so it goes before the base
        // tear-down.
        window.reset();
        // Language and table are global too; without this the German of the translation test would
        // reach the tests after it.
        setCurrentLanguage("EN");
        loadTranslations("{}");
        ScreenTest::TearDown();
    }

    // Swaps a test needs from the start, and the language, are set before this call, because the
    // window is built here.
    void open(bool editable)
    {
        window = std::make_unique<NanoSkinSwapWindow>(ctx, screen.get(), editable, link);
        window->setVisible(true);
        window->window->setPosition(Vector2i(20, 20));
        frame();
    }
    SkinSwapCollection& swaps() { return *engine_state::getSkinSwapCollection(); }
    // Clicks through the screen at the widget's centre, taken anew at each call since a rebuilt
    // list can move or replace its items.
    void clickOn(const Widget* w)
    {
        const Vector2i p = centerOf(w);
        click(p.x(), p.y());
        frame();
    }
    // Clicks the button, then answers the alert it queues.
    void answer(Button* button, int pressed, const std::string& typed = "")
    {
        // The answer must be waiting before the click sets off the alert. In these tests 0
        // confirms and 1 cancels.
        host.answers.push_back({pressed, typed});
        clickOn(button);
        // The alert sits on the main queue until this drain; the frame after it shows the outcome.
        tvk::dispatch::drainMainQueue();
        frame();
    }
    // The captions in the order shown. The cast is unchecked: the first child of a list item has
    // to be a Button.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        ListboxScrollerPanel* list = window->regionList->mListBox;
        for (int i = 0; i < list->getItemCount(); ++i)
            out.push_back(static_cast<Button*>(list->getItem(i)->childAt(0))->caption());
        return out;
    }

    tvk::test::FakeInterfaceHost host;
    skinSwapCanvasLink link;
    std::unique_ptr<NanoSkinSwapWindow> window;
    std::vector<std::string> canvasSelection;
    std::vector<std::string> selectedOnCanvas;
    std::vector<int> infoRebuilds;
    // Compared before and after a click rather than with a fixed number, since earlier steps may
    // refresh the canvas too.
    int canvasRefreshes = 0;
    // The edits' steps on the rig page's undo, each of which marks the project changed.
    static std::size_t undoSteps() { return engine_state::getUndoStates()[engine_state::UNDO_RIG].size(); }
};

} // namespace

TEST_F(SkinSwapWindow, NewSwapsAreNamedThroughTheBridgeAndRefuseEmptyOrTakenNames)
{
    open(true);
    EXPECT_FALSE(window->removeSwapButton->enabled()) << "one swap cannot be removed";
    EXPECT_EQ(window->swapCombo->items(), std::vector<std::string>{"Default"});

    answer(window->newSwapButton, 0, "Cape");
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, "New Name:");
    EXPECT_EQ(host.alerts[0].fieldText, "Swap0") << "the field offers a free name";
    EXPECT_EQ(swaps().activeSwapName, "Cape");
    // The names are listed in alphabetical order, so the later "Cape" comes ahead of "Default" and
    // has index 0.
    EXPECT_EQ(window->swapCombo->items(), (std::vector<std::string>{"Cape", "Default"}));
    EXPECT_EQ(window->swapCombo->selectedIndex(), 0);
    EXPECT_TRUE(window->removeSwapButton->enabled());
    EXPECT_EQ(undoSteps(), 1u);

    // An empty name and one already in use both leave the two swaps, "Cape" and "Default", as they
    // were.
    for (const std::string& typed : {std::string(), std::string("Default")}) {
        answer(window->newSwapButton, 0, typed);
        EXPECT_EQ(swaps().swaps.size(), 2u) << "\"" << typed << "\"";
    }
    // The name is free, so it is the pressed button alone that stops this swap.
    answer(window->newSwapButton, 1, "Cancelled");
    EXPECT_EQ(swaps().swaps.size(), 2u);
    // Still the step of "Cape": neither the two refusals nor the cancel recorded one.
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(SkinSwapWindow, RegionsAreAddedFromTheCanvasSelectionAndDuplicatedWithTheirSwap)
{
    open(true);
    // "Head" comes twice and out of order; the three names give two sorted rows.
    canvasSelection = {"Head", "Arm", "Head"};
    clickOn(window->addRegionButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Arm", "Head"}));
    EXPECT_EQ(undoSteps(), 1u);
    clickOn(window->addRegionButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Arm", "Head"})) << "a region is listed once";

    EXPECT_FALSE(window->removeRegionButton->enabled());
    EXPECT_FALSE(window->selectRegionButton->enabled());
    // Row 1 is "Head", the name the canvas is then asked to select.
    clickOn(window->regionList->mListBox->getItem(1));
    EXPECT_TRUE(window->removeRegionButton->enabled());
    EXPECT_TRUE(window->selectRegionButton->enabled());
    clickOn(window->selectRegionButton);
    EXPECT_EQ(selectedOnCanvas, std::vector<std::string>{"Head"});

    // The duplicate becomes the active swap and brings both regions along; sorted after "Default",
    // it has index 1.
    answer(window->duplicateSwapButton, 0, "Winter");
    EXPECT_EQ(swaps().activeSwapName, "Winter");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Arm", "Head"}));
    EXPECT_EQ(window->swapCombo->selectedIndex(), 1);

    // Removes "Arm" from "Winter" only, so "Default" must still hold two regions.
    clickOn(window->regionList->mListBox->getItem(0));
    clickOn(window->removeRegionButton);
    EXPECT_EQ(rows(), std::vector<std::string>{"Head"});
    EXPECT_EQ(swaps().getSkinSwap("Default")->swapItems.size(), 2u) << "the copy is its own";
    EXPECT_FALSE(window->removeRegionButton->enabled()) << "the list was rebuilt without a selection";

    answer(window->renameSwapButton, 0, "Snow");
    EXPECT_EQ(swaps().activeSwapName, "Snow");
    EXPECT_EQ(window->swapCombo->items(), (std::vector<std::string>{"Default", "Snow"}));
}

TEST_F(SkinSwapWindow, RemovingASwapAsksFirst)
{
    // Added straight to the collection, which records no undo step, so the count below starts from
    // 0.
    swaps().addSkinSwap("Winter", nullptr);
    swaps().activeSwapName = "Winter";
    open(true);
    answer(window->removeSwapButton, 1);
    EXPECT_EQ(swaps().swaps.size(), 2u);
    EXPECT_EQ(undoSteps(), 0u);
    // This is the second alert, alerts[1]; the cancelled one before it is alerts[0]. Removing the
    // active swap makes the remaining "Default" active.
    answer(window->removeSwapButton, 0);
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[1].message, "Remove SkinSwap");
    EXPECT_EQ(host.alerts[1].informativeText, "Are you sure you want to remove this Skin Swap?");
    EXPECT_EQ(swaps().getSkinSwapNames(), std::vector<std::string>{"Default"});
    EXPECT_EQ(swaps().activeSwapName, "Default");
    EXPECT_FALSE(window->removeSwapButton->enabled());
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(SkinSwapWindow, ReadOnlyWindowsStillPickSwapsAndSwitchSwapping)
{
    swaps().addSkinSwap("Winter", nullptr);
    swaps().getSkinSwap("Winter")->swapItems = {"Cape"};
    open(false);
    // A read-only window leaves the pointers of its editing buttons null, so code using them has
    // to check first.
    for (Button* b : {window->newSwapButton, window->duplicateSwapButton, window->renameSwapButton,
                      window->removeSwapButton, window->selectRegionButton, window->addRegionButton,
                      window->removeRegionButton})
        EXPECT_EQ(b, nullptr);

    // The combo's popup opens on a click; its second item picks "Winter".
    clickOn(window->swapCombo);
    ASSERT_TRUE(window->swapCombo->popup()->visible());
    // Reaches the item container through the popup's nesting; child 1 is "Winter", after
    // "Default".
    Widget* list = window->swapCombo->popup()->childAt(0)->childAt(0);
    clickOn(list->childAt(1));
    EXPECT_EQ(swaps().activeSwapName, "Winter");
    EXPECT_EQ(rows(), std::vector<std::string>{"Cape"});

    const int refreshesBefore = canvasRefreshes;
    clickOn(window->activeCheck);
    EXPECT_TRUE(swaps().enabled);
    // Exactly one rebuild: picking "Winter" caused none, switching swapping on caused this one.
    EXPECT_EQ(infoRebuilds, std::vector<int>{engine_state::MAIN_MODE_BODY_PART});
    EXPECT_GT(canvasRefreshes, refreshesBefore);

    clickOn(window->closeButton);
    EXPECT_FALSE(window->window->visible());
}

TEST_F(SkinSwapWindow, TextsComeThroughTheTranslationTable)
{
    // The English text is the key. "Add Region" has only a French entry, which makes it the case
    // for the fallback.
    ASSERT_TRUE(loadTranslations(R"({"Skin Swap": {"DE": "Hautwechsel"}, "Skins:": {"DE": "Häute:"},
        "Active": {"DE": "Aktiv"}, "Regions": {"DE": "Bereiche"}, "Close": {"DE": "Schließen"},
        "New Skin Swap": {"DE": "Neuer Hautwechsel"}, "New Name:": {"DE": "Neuer Name:"},
        "Add Region": {"FR": "Ajouter"}})"));
    setCurrentLanguage("DE");
    open(true);
    EXPECT_EQ(window->window->title(), "Hautwechsel");
    EXPECT_EQ(window->activeCheck->caption(), "Aktiv");
    EXPECT_EQ(window->closeButton->caption(), "Schließen");
    EXPECT_EQ(window->newSwapButton->tooltip(), "Neuer Hautwechsel");
    EXPECT_EQ(window->addRegionButton->caption(), "Add Region") << "no German entry: the English text";
    EXPECT_EQ(static_cast<Label*>(window->regionList->mHeader->childAt(0))->caption(), "Bereiche");
    // Cancelled, as only the alert's message matters here; it is looked up in the table as well.
    answer(window->newSwapButton, 1);
    EXPECT_EQ(host.alerts.back().message, "Neuer Name:");

    // The screenshot shows the German window with three regions, the second selected; the
    // tear-down switches back to English.
    canvasSelection = {"Arm", "Body", "Cape"};
    clickOn(window->addRegionButton);
    clickOn(window->regionList->mListBox->getItem(1));
    // Clearing to a fixed colour before redrawing gives the picture a known background.
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0.2f, 0.2f, 0.22f, 1.f);
    frame();
    const std::vector<uint8_t> pixels = tvk::test::topDownOpaque(gl->readPixels(), Width, Height);
    // A QImage made from a buffer only borrows it; copy() gives the comparison pixels of its own.
    EXPECT_TRUE(tvk::test::matchesExpectedPicture(
        "skin_swap_window", QImage(pixels.data(), Width, Height, QImage::Format_RGBA8888).copy()));
}

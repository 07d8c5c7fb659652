// The rig canvas's widget panels as a user meets them: opened from the menus, clicked and
// typed into through the canvas, drawn over the character; and the warning read-out for bones
// motors short of bones.
#include "app/app_test_support.h"
#include "app/canvas/panels/nano_anim_ui.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "app/outline_test_support.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "app/shell/holder_views.h"
#include "app/rig_canvas_fixture.h"
#include "model/skin_swap_collection.h"
#include "model/vert_attach_holder.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "render/components/descrip_text_render_component.h"
#include "render/render_text_entity.h"
#include "state/posed_character_mesh.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/listbox_panel.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>

#include <map>
#include <set>
#include <unordered_set>

namespace engine_state = tvk::engine_state;

namespace {

// Fixture for tests that drive the panels with Qt mouse and key events sent to the canvas, then
// read the result from the shared engine_state and from rendered frames. Widgets are reached
// through the panel objects only to find where to click or what they show.
class CanvasWidgets : public tvk::test::rigCanvasScaledProject {
protected:
    // The attachments, the selected index and the swap switch are reached through engine_state,
    // not held by the fixture, so they are reset here or the next test would start with them. The
    // list and the index are reset together, so that the index never refers to a removed
    // attachment.
    void TearDown() override
    {
        engine_state::getVertAttachHolder()->getAttachments().clear();
        engine_state::getVertAttachHolder()->selected_idx = -1;
        engine_state::getSkinSwapCollection()->enabled = false;
        rigCanvasScaledProject::TearDown();
    }
    // A click on a widget of the panels, through the canvas as the user makes it.
    void clickWidget(const nanogui::Widget* widget)
    {
        // The middle of the widget in canvas coordinates: one at (100, 40) sized 20 by 10 is
        // clicked at (110, 45). The widget must have been laid out, or the position means nothing.
        const nanogui::Vector2i p = widget->absolutePosition() + widget->size() / 2;
        const QPointF local(p.x(), p.y());
        // Qt's buttons value is the state after the event, so it holds the left button for the
        // press and nothing for the release, while button names the left one both times.
        for (const auto& [type, button, buttons] :
             {std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
            QMouseEvent event(type, local, canvas->mapToGlobal(local), button, buttons, Qt::NoModifier);
            // sendEvent handles the event before it returns, so an event on the stack is enough.
            // Work the click only queues has not run yet; callers expecting some must run the
            // queue themselves.
            QApplication::sendEvent(canvas, &event);
        }
        drawFrame();
    }
    void trigger(const char* item)
    {
        // A fatal assertion here leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. Validating first makes a disabled item fail by name, where
        // triggering it would silently do nothing.
        QAction* action = window->getMenuItem(item);
        ASSERT_TRUE(window->validateMenuItem(action)) << item;
        action->trigger();
        drawFrame();
    }
    // Lit pixels of the picture inside the rectangle.
    static int lit(const QImage& image, const QRect& area)
    {
        // The inclusive loops match QRect, whose bottom() is top + height - 1: an area 40 high
        // from 0 covers rows 0 to 39. Lightness is the mean of the largest and smallest channel,
        // so white (255) counts and pure red (127) does not. The area must lie inside the image.
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
        return count;
    }
    static std::vector<std::string> selectedRegionNames()
    {
        // Names keep the order and any repeats of the selection, so comparing with a one-name list
        // also proves that nothing else is selected.
        std::vector<std::string> names;
        for (const meshRenderRegion* region : engine_state::getSelectedRegions())
            names.push_back(region->getName());
        return names;
    }
    static QRect rectOf(const nanogui::Widget* widget)
    {
        const nanogui::Vector2i p = widget->absolutePosition();
        return QRect(p.x(), p.y(), widget->width(), widget->height());
    }
};

TEST_F(CanvasWidgets, TheSkinSwapPanelOpensFromTheAnimateMenuTakesClicksFirstAndDrawsOverTheCanvas)
{
    start();
    std::shared_ptr<NanoAnimUI> panels = canvas->getSkinSwapUI();
    ASSERT_TRUE(panels);
    EXPECT_FALSE(canvas->widgetPanelsShown());
    // Taken before the panel opens: it is the reference both for the panel being drawn and for it
    // being gone after closing.
    const QImage before = drawFrame();

    ASSERT_NO_FATAL_FAILURE(trigger("animateSkinSwapItem"));
    ASSERT_TRUE(panels->isSkinSwapWindowVisible());
    EXPECT_TRUE(canvas->widgetPanelsShown());
    NanoSkinSwapWindow& swap = *panels->skinSwapWindow;
    const QImage shown = drawFrame();
    ASSERT_NO_FATAL_FAILURE(saveShot(shown, "canvas_skin_swap_panel.png"));
    const QRect panel = rectOf(swap.window);
    // The same rectangle is later used to read pixels from the frames, so it has to lie within
    // them.
    ASSERT_TRUE(QRect(0, 0, canvas->width(), canvas->height()).contains(panel)) << "kept inside the view";
    EXPECT_NE(before.copy(panel), shown.copy(panel)) << "the panel is drawn over the character";

    // The press on the check box goes to the panel, not to the bones under it.
    engine_state::getSelectedBones().clear();
    // The check box toggles, so the click below proves something only if the swap starts off.
    ASSERT_FALSE(engine_state::getSkinSwapCollection()->enabled);
    clickWidget(swap.activeCheck);
    EXPECT_TRUE(engine_state::getSkinSwapCollection()->enabled);
    EXPECT_TRUE(engine_state::getSelectedBones().empty());
    drawFrame();
    EXPECT_EQ(canvas->getInfoRenders().modeInfoRender->mainText->getText(), "Bone Mode -Skin On");

    clickWidget(swap.closeButton);
    EXPECT_FALSE(canvas->widgetPanelsShown());
    const QImage closed = drawFrame();
    EXPECT_EQ(lit(closed, panel), lit(before, panel)) << "nothing of the panel is left";

    // Outside animate mode the item does nothing.
    engine_state::setMainMode(engine_state::MAIN_MODE_BODY_PART);
    // Called directly on the window, past the validation in trigger(), so the handler itself has
    // to refuse outside animate mode.
    window->myMenuSkinSwap();
    EXPECT_FALSE(panels->isSkinSwapWindowVisible());
}

TEST_F(CanvasWidgets, AddRegionPutsTheRegionPickedOnTheCanvasOrInTheRegionsTabIntoTheSwap)
{
    start();
    PartsView* parts = window->getPartsView();
    RegionPartsView* regionsList = parts->getRegionPartsHolderView()->getRegionPartsView();
    QTabBar* tabs = parts->getTabView()->tabBar();
    // The tab is found by its label, so its position may change. If no label matches, nothing is
    // clicked and the rig mode check below fails.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Regions")
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(canvas->getRigMode(), rigModes::kRegions);
    canvas->showFrameInfoRender(false);
    const QImage whole = drawFrame();
    // These are positions in the character's space, as click() takes them; at() turns them into
    // view positions when pixels are read.
    const glm::vec2 body = posedRegionMiddle("body"), arm = posedRegionMiddle("arm");
    click(body);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(selectedRegionNames(), std::vector<std::string>{"body"});
    // Cleared so that the flag seen after the add comes from the add and not from the steps before
    // it.
    engine_state::setProjectChanged(false);

    ASSERT_NO_FATAL_FAILURE(trigger("animateSkinSwapItem"));
    NanoSkinSwapWindow& swap = *canvas->getSkinSwapUI()->skinSwapWindow;
    SkinSwapCollection& swaps = *engine_state::getSkinSwapCollection();
    ASSERT_EQ(swaps.activeSwapName, "Default");
    const QRect list = rectOf(swap.regionList->mListBox);
    const QImage empty = drawFrame();
    clickWidget(swap.addRegionButton);
    EXPECT_EQ(swaps.getSkinSwap("Default")->swapItems, (std::unordered_set<std::string>{"body"}));
    ASSERT_EQ(swap.regionList->mListBox->getItemCount(), 1);
    EXPECT_TRUE(engine_state::getProjectChanged());
    const QImage listed = drawFrame();
    // The margin of 20 lit pixels keeps a stray pixel or two from passing for a drawn name.
    EXPECT_GT(lit(listed, list), lit(empty, list) + 20) << "the row's name is drawn in the list";

    // A new swap, given the arm picked in the Regions tab while the panel shows.
    tvk::test::clickRow(regionsList, "arm");
    ASSERT_EQ(selectedRegionNames(), std::vector<std::string>{"arm"});
    // The answer has to be in place before the question comes up, so it is set ahead of the click.
    tvk::test::answerNextAlert("OK", "Swap0");
    clickWidget(swap.newSwapButton);
    // The question is asked from the main queue, outside the press.
    tvk::test::runQueued();
    ASSERT_EQ(swaps.activeSwapName, "Swap0");
    drawFrame();
    // The list follows the active swap: the new one is empty, although Default still holds the
    // body.
    EXPECT_EQ(swap.regionList->mListBox->getItemCount(), 0);
    clickWidget(swap.addRegionButton);
    EXPECT_EQ(swaps.getSkinSwap("Swap0")->swapItems, (std::unordered_set<std::string>{"arm"}));
    EXPECT_EQ(swaps.getSkinSwap("Default")->swapItems, (std::unordered_set<std::string>{"body"}));
    ASSERT_EQ(swap.regionList->mListBox->getItemCount(), 1);

    // Swapping on draws the arm alone: the body's place shows the backdrop once the panel goes.
    clickWidget(swap.activeCheck);
    ASSERT_TRUE(swaps.enabled);
    const QImage panelShown = drawFrame();
    // Closed before the picture is taken, since the panel could cover the points sampled below.
    clickWidget(swap.closeButton);
    const QImage swapped = drawFrame();
    const QPoint bodyAt = at(body).toPoint(), armAt = at(arm).toPoint(), corner(3, 3);
    // Without this check the next one could pass on a point where the body was never drawn. The
    // pixel at (3, 3) stands for the backdrop in both pictures.
    EXPECT_NE(whole.pixel(bodyAt), whole.pixel(corner)) << "the body was drawn";
    EXPECT_EQ(swapped.pixel(bodyAt), swapped.pixel(corner)) << "the body is no longer drawn";
    EXPECT_EQ(swapped.pixel(armAt), whole.pixel(armAt));

    // The swap's row picks its region again, on the canvas and in the Regions tab.
    ASSERT_NO_FATAL_FAILURE(trigger("animateSkinSwapItem"));
    // A click near the bottom right corner, off the character, empties the selection, so the arm
    // found selected afterwards must come from the panel's button.
    clickAt(QPointF(canvas->width() - 5, canvas->height() - 5));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(engine_state::getSelectedRegions().empty());
    clickWidget(swap.regionList->mListBox->getItem(0));
    clickWidget(swap.selectRegionButton);
    tvk::test::runQueued();
    EXPECT_EQ(selectedRegionNames(), std::vector<std::string>{"arm"});
    const std::vector<const outlineItem*> rows = regionsList->selectedItems();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->key, "arm");
    ASSERT_NO_FATAL_FAILURE(
        tvk::test::saveScreenshotSheet("canvas_skin_swap_regions.png", {listed, panelShown, swapped}, false));
}

// Adding a region, making a swap and removing a region are each a step of the Animate page's
// undo, taken back by Edit > Undo with the panel open and brought again by Edit > Redo.
TEST_F(CanvasWidgets, EachSkinSwapEditIsAnUndoStepOfTheAnimatePage)
{
    start();
    ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
    click(posedRegionMiddle("body"));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(selectedRegionNames(), std::vector<std::string>{"body"});
    ASSERT_NO_FATAL_FAILURE(trigger("animateSkinSwapItem"));
    NanoSkinSwapWindow& swap = *canvas->getSkinSwapUI()->skinSwapWindow;
    SkinSwapCollection& swaps = *engine_state::getSkinSwapCollection();
    // Copies the swaps into ordered containers, giving a snapshot that compares by content. The
    // swaps reference is read again after each undo and redo, so the test relies on the collection
    // being restored in place.
    const auto state = [&] {
        std::map<std::string, std::set<std::string>> shown;
        for (const auto& [name, kept] : swaps.swaps)
            shown[name] = std::set<std::string>(kept.swapItems.begin(), kept.swapItems.end());
        return shown;
    };
    using swapState = std::map<std::string, std::set<std::string>>;
    // Expects an edit to have just been made, undoes it and redoes it, and leaves the project in
    // the state after the edit, ready for the next one. rowsBefore is the number of rows for the
    // active swap once the edit is undone.
    const auto undoAndRedo = [&](const swapState& before, const swapState& after, int rowsBefore) {
        ASSERT_TRUE(engine_state::getProjectChanged());
        // Lowered so that the check after the undo shows the undo itself marks the project
        // changed.
        engine_state::setProjectChanged(false);
        ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Undo"));
        tvk::test::runQueued();
        drawFrame();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(swap.regionList->mListBox->getItemCount(), rowsBefore) << "the panel lists the swap undone";
        EXPECT_TRUE(engine_state::getProjectChanged());
        ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Redo"));
        tvk::test::runQueued();
        drawFrame();
        EXPECT_EQ(state(), after);
    };

    clickWidget(swap.addRegionButton);
    ASSERT_EQ(state(), (swapState{{"Default", {"body"}}}));
    ASSERT_NO_FATAL_FAILURE(undoAndRedo({{"Default", {}}}, {{"Default", {"body"}}}, 0));

    tvk::test::answerNextAlert("OK", "Cape");
    clickWidget(swap.newSwapButton);
    tvk::test::runQueued();
    ASSERT_EQ(state(), (swapState{{"Cape", {}}, {"Default", {"body"}}}));
    // Undoing the new swap removes Cape, and the list then shows Default again with its single
    // row, the body.
    ASSERT_NO_FATAL_FAILURE(undoAndRedo({{"Default", {"body"}}}, {{"Cape", {}}, {"Default", {"body"}}}, 1));

    // The swap brought back by the redo is not made active again: the Default one stays.
    ASSERT_EQ(swaps.activeSwapName, "Default");
    clickWidget(swap.regionList->mListBox->getItem(0));
    clickWidget(swap.removeRegionButton);
    ASSERT_EQ(state(), (swapState{{"Cape", {}}, {"Default", {}}}));
    // The undo returns the body to Default, hence one row; Cape stays empty throughout.
    ASSERT_NO_FATAL_FAILURE(undoAndRedo({{"Cape", {}}, {"Default", {"body"}}}, {{"Cape", {}}, {"Default", {}}}, 1));
}

TEST_F(CanvasWidgets, TheVertexToolShowsItsPanelWhichTakesTypedNamesWhileClicksElsewherePickPoints)
{
    start();
    ASSERT_NO_FATAL_FAILURE(trigger("animateAnimVertexAttachItem"));
    std::shared_ptr<NanoAnimUI> panels = canvas->getSkinSwapUI();
    ASSERT_TRUE(panels->isVertAttachWindowVisible());
    NanoVertAttachWindow& attach = *panels->vertAttachWindow;
    vertAttachHolder& holder = *engine_state::getVertAttachHolder();

    clickWidget(attach.addButton);
    clickWidget(attach.addButton);
    ASSERT_EQ(holder.getAttachmentNames(), (std::vector<std::string>{"attach_0", "attach_1"}));
    // Rows follow the order of the attachments, so item 1 is attach_1 and the selected index
    // becomes 1.
    clickWidget(attach.list->mListBox->getItem(1));
    EXPECT_EQ(holder.selected_idx, 1);

    // Typed characters go to the focused name box instead of the hot keys and the menu
    // shortcuts (Backspace removes the selected knots).
    clickWidget(attach.nameBox);
    // The click may leave the caret anywhere in the text. Ten Rights bring it to the end and ten
    // Backspaces then clear the name: "attach_1" has eight characters, and the extra presses do
    // nothing.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Backspace})
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(canvas, key);
    QTest::keyClicks(canvas, "hand");
    // The name is checked only after Return, which finishes the typing.
    QTest::keyClick(canvas, Qt::Key_Return);
    drawFrame();
    EXPECT_EQ(holder.getAttachmentNames(), (std::vector<std::string>{"attach_0", "hand"}));
    EXPECT_EQ(attach.nameBox->value(), "hand");

    // A click away from the panel picks the posed point under it for the selected attachment.
    const float* posed = character()->getPosedPoints();
    const QRect view(0, 0, canvas->width(), canvas->height());
    glm::vec2 target(0.0f);
    int targetIndex = -1;
    // Walks back from the last point and stops at the first one that is in view and clear of the
    // panel. target is overwritten on every pass, so it is usable only when targetIndex was set,
    // which the assertion after the loop ensures.
    for (int i = character()->getPointCount() - 1; i >= 0 && targetIndex < 0; --i) {
        target = glm::vec2(posed[3 * i], posed[3 * i + 1]);
        if (view.contains(at(target).toPoint()) && !rectOf(attach.window).contains(at(target).toPoint()))
            targetIndex = i;
    }
    ASSERT_GE(targetIndex, 0) << "a point the panel leaves free";
    click(target);
    ASSERT_NE(holder.getAttachment("hand"), nullptr);
    const int picked = holder.getAttachment("hand")->idx;
    // Positions are compared, not indices, because another point may lie at the same place or very
    // near it and be picked instead.
    EXPECT_LT(glm::distance(glm::vec2(posed[3 * picked], posed[3 * picked + 1]), target), 0.5f);
    EXPECT_TRUE(engine_state::getSelectedBones().empty()) << "the tool took the press";
    ASSERT_NO_FATAL_FAILURE(saveShot(drawFrame(), "canvas_vert_attach_panel.png"));

    clickWidget(attach.closeButton);
    QCoreApplication::sendPostedEvents();
    drawFrame();
    EXPECT_FALSE(panels->isVertAttachWindowVisible());
    EXPECT_FALSE(canvas->widgetPanelsShown());
    click(middle("root"));
    EXPECT_EQ(engine_state::getSelectedBones().size(), 1u) << "the tool is off: clicks pick bones again";
}

TEST_F(CanvasWidgets, TheWarningShowsWhileAMotorLacksBonesUntilTheFixRuns)
{
    start();
    descripTextRenderComponent* warning = canvas->getInfoRenders().invalidBoneMotorsInfoRender;
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->mainText->getText(), "WARNING Run Fix Invalid Bone Motors in Animate Menu");
    // A strip 400 wide and 40 high that ends 20 short of the right edge. It holds no lit pixels at
    // first, so those counted later belong to the warning.
    const QRect corner(canvas->width() - 420, 0, 400, 40);
    const QImage whole = drawFrame();
    EXPECT_FALSE(warning->mainText->visible);
    EXPECT_EQ(lit(whole, corner), 0);

    // An IK motor needs two bones.
    auto* shortMotor = new meshIKMotor();
    shortMotor->setName("short_ik");
    // A chain holding only the root is one bone short, which makes the motor invalid.
    shortMotor->setBoneChain({bone("root")});
    // The motor is added under the draw lock, so no drawing goes on while the manager's motors
    // change.
    canvas->runUnderDrawLock([&] { engine_state::getGlobalBonesMotorManager()->addMotor(shortMotor); });
    drawFrame();
    EXPECT_FALSE(warning->mainText->visible) << "shown from the next full bake";
    // Asks for the full bake that brings the warning up; drawing alone, as just checked, does not.
    canvas->setRecomputeCache(true);
    drawUntilBaked();
    drawFrame();
    const QImage warned = drawFrame();
    EXPECT_TRUE(warning->mainText->visible);
    EXPECT_GT(lit(warned, corner), 100) << "drawn at the top right";
    ASSERT_NO_FATAL_FAILURE(saveShot(warned, "canvas_invalid_motor_warning.png"));

    // Set before the item is triggered, because the fix puts up an alert that has to be answered.
    tvk::test::answerNextAlert("OK");
    ASSERT_NO_FATAL_FAILURE(trigger("animateAnimFixInvalidBoneMotorsItem"));
    drawUntilBaked();
    drawFrame();
    EXPECT_FALSE(warning->mainText->visible);
    EXPECT_EQ(lit(drawFrame(), corner), 0);
}

} // namespace

// The clip compositor as the user meets it on the animating page of a project with the clips
// "walk" and "run": opened from its menu item, clips inserted from its clip menu, the list
// rearranged, a cross-fade generated and previewed, and "Create" making a new clip that the main
// canvas bakes; closing the window puts the clip that was active back.
#include "app/app_test_support.h"
#include "app/compose/anim_compose_window.h"
#include "app/rig_canvas_fixture.h"
#include "document/clip_operations.h"
#include "model/mesh_anim_clip.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/messagedialog.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"

#include <QCursor>
#include <QMenu>

#include <cmath>
#include <typeinfo>

namespace {

namespace engine_state = tvk::engine_state;

class AnimComposeWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
    }
    void TearDown() override
    {
        if (tool && tool->isVisible()) {
            tool->closeOutWindow();
            tvk::test::runQueued();
        }
        rigCanvasScaledProject::TearDown();
    }

    // The window opened from Animate > Motors/Swaps/Effects > "Animation Compositor", with every
    // clip baked and the preview character loaded.
    void openFromMenu()
    {
        QAction* item = window->getMenuItem("animateAnimComposeToolItem");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        tool = qobject_cast<AnimComposeWindowController*>(
            delegate.getControllers().getController("AnimComposeWindowController"));
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
        EXPECT_FALSE(canvas->getDrawActive()) << "the canvases stop while the window is open";
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return module() && module()->computing;
        }));
        banner = frame();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return !module()->computing && module()->previewEntity && module()->pendingTasks.empty();
        })) << module()->statusText;
        ASSERT_EQ(module()->clips.size(), 2u);
        EXPECT_EQ(engine_state::getActiveClipName(), "walk");
    }

    AnimComposeGLView* view() const { return tool->getView(); }
    QVAnimCompose* module() const { return view()->getModule(); }
    QImage frame() { return view()->grabFramebuffer(); }

    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    }
    void clickWidget(nanogui::Widget* widget)
    {
        ASSERT_TRUE(widget->visibleRecursive());
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        const QPointF at(centre.x(), centre.y());
        pointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        // The list changes queued by a click are made by the next frame.
        frame();
        frame();
    }
    void typeInto(nanogui::TextBox* box, const QString& text)
    {
        const nanogui::Vector2i at = box->absolutePosition() + nanogui::Vector2i(box->width() - 3, box->height() / 2);
        pointer(QEvent::MouseButtonPress, QPointF(at.x(), at.y()), Qt::LeftButton, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, QPointF(at.x(), at.y()), Qt::LeftButton, Qt::NoButton);
        frame();
        QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view(), text);
        QTest::keyClick(view(), Qt::Key_Return);
        frame();
        ASSERT_EQ(box->value(), text.toStdString());
    }

    // "Add Animation Clip", then the clip in the submenu of the choice, clicked as the user does.
    void insertClip(const QString& choice, const QString& clip)
    {
        clickWidget(module()->addButton);
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return view()->getClipMenu() && view()->getClipMenu()->isVisible(); }));
        QMenu* menu = view()->getClipMenu();
        QMenu* submenu = nullptr;
        for (QAction* item : menu->actions())
            if (item->text() == choice) submenu = item->menu();
        ASSERT_NE(submenu, nullptr);
        clickMenuItem(menu, submenu->menuAction());
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return submenu->isVisible(); }));
        QAction* chosen = nullptr;
        for (QAction* item : submenu->actions())
            if (item->text() == clip) chosen = item;
        ASSERT_NE(chosen, nullptr);
        clickMenuItem(submenu, chosen);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !menu->isVisible(); }));
        ASSERT_TRUE(tvk::test::pointerOffWindow(tool));
        frame();
        frame();
    }
    // The display's pointer brought onto the item before the click, as the user's hand is: a
    // pointer resting elsewhere reaches the menu late as a leave, which clears the item the
    // press made current before the submenu it opens is up.
    void clickMenuItem(QMenu* menu, QAction* item)
    {
        const QPoint at = menu->actionGeometry(item).center();
        QCursor::setPos(menu->screen(), menu->mapToGlobal(at));
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return menu->underMouse() && menu->activeAction() == item; }));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    }

    std::vector<std::string> listedClips() const
    {
        std::vector<std::string> names;
        for (const BlendNodeWidget* widget : module()->blendNodeWidgets())
            names.push_back(widget->node.clipName);
        return names;
    }

    AnimComposeWindowController* tool = nullptr;
    QImage banner;
};

TEST_F(AnimComposeWindow, TheClipMenuInsertsClipsBeforeAndAfterTheSelectionAndTheListMovesAndRemovesThem)
{
    openFromMenu();
    insertClip("Insert Clip AFTER", "walk");
    ASSERT_EQ(listedClips(), (std::vector<std::string>{"walk"}));
    // Every item of the menu carries its clip: tags 1, 2 before and -1, -2 after.
    QMenu* menu = view()->getClipMenu();
    std::vector<std::pair<std::string, int>> items;
    for (QAction* choice : menu->actions())
        for (QAction* item : choice->menu()->actions())
            items.emplace_back(choice->text().toStdString() + "/" + item->text().toStdString(), item->data().toInt());
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"Insert Clip BEFORE/walk", 1},
                                                              {"Insert Clip BEFORE/run", 2},
                                                              {"Insert Clip AFTER/walk", -1},
                                                              {"Insert Clip AFTER/run", -2}}));

    // Selected first node: BEFORE puts the new one first.
    clickWidget(module()->blendNodeWidgets()[0]->clipButton);
    EXPECT_EQ(module()->getSelectedBlendNodeIndex(), 0);
    EXPECT_TRUE(module()->removeButton->enabled());
    insertClip("Insert Clip BEFORE", "run");
    EXPECT_EQ(listedClips(), (std::vector<std::string>{"run", "walk"}));
    EXPECT_EQ(module()->getSelectedBlendNodeIndex(), -1) << "the reload clears the selection";
    EXPECT_FALSE(module()->removeButton->enabled());

    // The last node down changes nothing; up swaps and keeps it selected.
    clickWidget(module()->blendNodeWidgets()[1]->clipButton);
    clickWidget(module()->downButton);
    EXPECT_EQ(listedClips(), (std::vector<std::string>{"run", "walk"}));
    clickWidget(module()->upButton);
    EXPECT_EQ(listedClips(), (std::vector<std::string>{"walk", "run"}));
    EXPECT_EQ(module()->getSelectedBlendNodeIndex(), 0);
    clickWidget(module()->removeButton);
    EXPECT_EQ(listedClips(), (std::vector<std::string>{"run"}));
    clickWidget(module()->blendNodeWidgets()[0]->clipButton);
    clickWidget(module()->removeButton);
    EXPECT_TRUE(listedClips().empty());
    EXPECT_FALSE(module()->removeButton->enabled());
    EXPECT_FALSE(module()->upButton->enabled());

    // One node: Generate leaves the preview without frames and Create off.
    insertClip("Insert Clip AFTER", "run");
    clickWidget(module()->generateButton);
    EXPECT_FALSE(module()->previewEntity->visible);
    EXPECT_FALSE(module()->createButton->enabled());

    // Closing with the close button puts the clip that was active back.
    tool->close();
    tvk::test::runQueued();
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(engine_state::getActiveClipName(), "walk");
    EXPECT_TRUE(canvas->getDrawActive());
}

TEST_F(AnimComposeWindow, ABlendLongerThanTheNextClipSaysUnderThePreviewWhatToChange)
{
    // run shortened to frames 0..6: walk's default window, 2..12, covers 11 frames.
    engine_state::findAnimClip("run")->end_time = 6;
    openFromMenu();
    insertClip("Insert Clip AFTER", "walk");
    insertClip("Insert Clip AFTER", "run");
    ASSERT_EQ(module()->blendNodeWidgets()[1]->clipButton->caption(), "run [ 0 - 6 ]");
    clickWidget(module()->blendingBox);
    ASSERT_TRUE(module()->blendingBox->checked());
    const QImage before = frame();
    clickWidget(module()->generateButton);

    nanogui::Label* note = module()->previewNote;
    ASSERT_TRUE(note->visibleRecursive());
    EXPECT_EQ(note->caption(), "Nothing to preview: walk's blend frames (2 - 12) cover 11 frames, but run after it "
                               "has 7 frames: set Start to 6 or later, or follow walk with a longer clip.");
    EXPECT_EQ(AnimCompose::frameCount(*module()->previewEntity->getBoneCacheManager()), 0);
    EXPECT_FALSE(module()->createButton->enabled());
    // The note is drawn, wrapped inside the window, where nothing was before.
    const QImage refused = frame();
    const QRect noteArea(note->absolutePosition().x(), note->absolutePosition().y(), note->width(), note->height());
    ASSERT_TRUE(QRect(QPoint(), refused.size()).contains(noteArea));
    const nanogui::Window* clipWindow = module()->newClipWindow;
    EXPECT_LE(noteArea.right(), clipWindow->absolutePosition().x() + clipWindow->width());
    EXPECT_GT(noteArea.height(), 2 * note->fontSize()) << "wrapped over lines";
    int changed = 0;
    for (int y = noteArea.top(); y <= noteArea.bottom(); ++y)
        for (int x = noteArea.left(); x <= noteArea.right(); ++x)
            changed += tvk::test::channelDifference(before.pixel(x, y), refused.pixel(x, y)) > 60;
    EXPECT_GT(changed, 200);

    // Doing what it says gives a preview and takes the note away.
    typeInto(module()->blendNodeWidgets()[0]->startBox, "6");
    clickWidget(module()->generateButton);
    EXPECT_FALSE(note->visible());
    EXPECT_EQ(AnimCompose::frameCount(*module()->previewEntity->getBoneCacheManager()), 6 + 7);
    EXPECT_TRUE(module()->createButton->enabled());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("anim_compose_blend_too_long.png", {refused, frame()}, false));
}

TEST_F(AnimComposeWindow, CreateBakesTheGeneratedCrossFadeIntoANewActiveClip)
{
    openFromMenu();
    insertClip("Insert Clip AFTER", "walk");
    insertClip("Insert Clip AFTER", "run");
    ASSERT_EQ(listedClips(), (std::vector<std::string>{"walk", "run"}));
    // The default window: walk's last ten frames and its last, 2..12.
    EXPECT_EQ(module()->blendNodeWidgets()[0]->startBox->value(), "2");
    EXPECT_EQ(module()->blendNodeWidgets()[0]->endBox->value(), "12");
    EXPECT_EQ(module()->blendNodeWidgets()[0]->clipButton->caption(), "walk [ 0 - 12 ]");
    // The tooltip of the last button pressed goes with the pointer when it leaves the view.
    const QImage tipped = frame();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view(), &leave);
    const QImage listed = frame();
    EXPECT_NE(listed, tipped);
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("anim_compose_window", listed));
    EXPECT_TRUE(tvk::test::displayShowsExpected("anim_compose_window", view()));
    clickWidget(module()->blendingBox);
    ASSERT_TRUE(module()->blendingBox->checked());
    clickWidget(module()->generateButton);
    ASSERT_TRUE(module()->previewEntity->visible);
    EXPECT_EQ(AnimCompose::frameCount(*module()->previewEntity->getBoneCacheManager()), 15);
    EXPECT_TRUE(module()->playing);
    for (int i = 0; i < 5; ++i) frame();
    const QImage preview = frame();

    // A taken name keeps Create off; a free one turns it on.
    typeInto(module()->nameBox, "run");
    EXPECT_FALSE(module()->createButton->enabled());
    typeInto(module()->nameBox, "blend");
    ASSERT_TRUE(module()->createButton->enabled());

    // Preserve FK over the blended preview: the window says why and makes no clip.
    const size_t snapshots = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    clickWidget(module()->preserveFKBox);
    ASSERT_TRUE(module()->preserveFKBox->checked());
    clickWidget(module()->createButton);
    nanogui::MessageDialog* refusal = nullptr;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        for (nanogui::Widget* shown : module()->screen->children())
            if (auto* dialog = dynamic_cast<nanogui::MessageDialog*>(shown)) refusal = dialog;
        return refusal != nullptr;
    }));
    EXPECT_THAT(refusal->messageLabel()->caption(), testing::StartsWith("Preserve FK keeps the clips' own keys"));
    const QImage refused = frame();
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(engine_state::findAnimClip("blend"), nullptr);
    EXPECT_EQ(engine_state::getActiveClipName(), "walk");
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), snapshots);
    nanogui::Button* ok = nullptr;
    for (nanogui::Widget* child : refusal->children())
        for (nanogui::Widget* button : child->children())
            if (auto* found = dynamic_cast<nanogui::Button*>(button); found && found->caption() == "OK") ok = found;
    ASSERT_NE(ok, nullptr);
    clickWidget(ok);
    clickWidget(module()->preserveFKBox);
    ASSERT_FALSE(module()->preserveFKBox->checked());

    EXPECT_TRUE(tvk::test::saveScreenshotSheet("anim_compose_window.png", {banner, preview, refused}, false));
    clickWidget(module()->createButton);

    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !tool->isVisible(); }));
    tvk::test::runQueued();
    EXPECT_EQ(engine_state::getActiveClipName(), "blend");
    EXPECT_TRUE(canvas->getDrawActive());
    const meshAnimClip* clip = engine_state::findAnimClip("blend");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->start_time, 0);
    EXPECT_EQ(clip->end_time, 14);
    // The canvas's next frames bake the composition into the clip's motors, then its caches.
    drawFrame();
    drawUntilBaked();
    const auto& motors = engine_state::getGlobalBonesMotorManager()->getMotors();
    ASSERT_FALSE(motors.empty());
    for (meshBonesMotor* motor : motors)
        EXPECT_EQ(typeid(*motor), typeid(meshFKMotor)) << motor->getName();

    // At the window's middle the bones stand as walk's frame 7 faded into run's frame 5.
    meshBoneCacheManager& walk = module()->clips[0].packet->getBoneCache();
    meshBoneCacheManager& run = module()->clips[1].packet->getBoneCache();
    meshBoneCacheManager& baked = *character()->getBoneCacheManager();
    const float t = 5.0f / 11.0f;
    for (const std::string& bone : AnimCompose::collectBoneNames(walk)) {
        const auto a = walk.interpolateBoneAtTime(bone, 7.0f);
        const auto b = run.interpolateBoneAtTime(bone, 5.0f);
        const glm::vec4 start = (1 - t) * a.first + t * b.first;
        const auto got = baked.interpolateBoneAtTime(bone, 7.0f);
        EXPECT_NEAR(got.first.x, start.x, 0.05f) << bone;
        EXPECT_NEAR(got.first.y, start.y, 0.05f) << bone;
    }
    const QImage posed = showFrame(7);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("anim_compose_new_clip.png", {posed}, false));

    // Undo takes the new clip away and brings "walk" back; redo makes it again, baked.
    const size_t motorCount = motors.size();
    window->getMenuItem("undoMenuItem")->trigger();
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getActiveClipName() == "walk"; }));
    tvk::test::runQueued();
    EXPECT_EQ(engine_state::findAnimClip("blend"), nullptr);
    EXPECT_EQ(engine_state::getAnimClips().size(), 2u);
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->getMotors().size(), 2u) << "walk's own motors";
    window->getMenuItem("redoMenuItem")->trigger();
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getActiveClipName() == "blend"; }));
    tvk::test::runQueued();
    ASSERT_NE(engine_state::findAnimClip("blend"), nullptr);
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->getMotors().size(), motorCount);
}

} // namespace

// The blend frame boxes edit as text fields do: clicked anywhere in the text, End, Backspace and
// typing replace its end; Ctrl+A and Delete empty it; Return keeps the number for the blend.
TEST_F(AnimComposeWindow, TheBlendFrameBoxesTakeTheEditingKeysOfATextField)
{
    openFromMenu();
    insertClip("Insert Clip AFTER", "walk");
    insertClip("Insert Clip AFTER", "run");
    BlendNodeWidget& walk = *module()->blendNodeWidgets()[0];
    ASSERT_EQ(walk.startBox->value(), "2");
    ASSERT_EQ(walk.endBox->value(), "12");
    const auto clickIn = [&](nanogui::TextBox* box) {
        const nanogui::Vector2i at = box->absolutePosition() + box->size() / 2;
        pointer(QEvent::MouseButtonPress, QPointF(at.x(), at.y()), Qt::LeftButton, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, QPointF(at.x(), at.y()), Qt::LeftButton, Qt::NoButton);
        frame();
    };

    clickIn(walk.startBox);
    QTest::keyClick(view(), Qt::Key_End);
    QTest::keyClick(view(), Qt::Key_Backspace);
    QTest::keyClicks(view(), "4");
    QTest::keyClick(view(), Qt::Key_Return);
    frame();
    EXPECT_EQ(walk.startBox->value(), "4");
    EXPECT_EQ(walk.node.blendStart, 4);

    clickIn(walk.endBox);
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Delete);
    QTest::keyClicks(view(), "9");
    QTest::keyClick(view(), Qt::Key_Return);
    frame();
    EXPECT_EQ(walk.endBox->value(), "9");
    EXPECT_EQ(walk.node.blendEnd, 9);
}

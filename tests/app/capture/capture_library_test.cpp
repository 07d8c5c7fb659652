// The pose capture library and the animation capture windows through the main window's
// Animate menu: poses stored from the rig and keyed back into its FK motors at another frame,
// animation captures recorded from the baked bones and picked by name.

#include "app/capture/anim_capture_windows.h"
#include "app/capture/pose_capture_window.h"
#include "app/shell/tool_window_commands.h"
#include "app/window_project_fixture.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_cache_managers.h"
#include "state/posed_character_mesh.h"
#include "support/armed_answers.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <fstream>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextModal;

// Each test starts from a fresh project with a built rig, the Animate page showing, a range of 0
// to 30 and an idle canvas. The tests then work as a user does: an answer is armed for the next
// window or alert, and the click or menu choice that opens it follows. That order matters, because
// the armed callback runs while the window is open, before the opening call returns. Results are
// read afterwards from the capture managers, the turn angle curve and the animation undo stack.
class CaptureLibrary : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        window->resize(1600, 1000);
        ASSERT_TRUE(window->createProjectFromPath(path("capture.tvkProj"), writeBarsImage()));
        buildRig();
        tvk::test::showAnimatePage(*window);
        canvas = window->getRigRenderView();
        engine_state::setGlobalTimeRange(0, 30);
        waitIdle();
    }
    void waitIdle()
    {
        // Raising the flag first makes the wait cover a new bake, so an idle canvas with old
        // caches cannot satisfy it. The wait then needs both the request taken and the run
        // finished.
        canvas->setRecomputeCache(true);
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return !canvas->getRecomputeCache() && !canvas->isRecomputing(); }));
    }
    static meshBone* rootBone() { return engine_state::getGlobalBoneComposition()->getRootBone(); }
    // The curve is read in its own units, so a frame is multiplied by the curve's step: frame 15
    // is asked for as 15 * step.
    static float angleAt(float frame) { return turnAngle()->valueAt(frame * turnAngle()->step); }
    // Counts the animation stack alone; tests compare the count before and after an action rather
    // than expect a fixed number.
    static size_t undoSteps() { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    static void selectRow(QTableWidget* table, int row)
    {
        // The last column's cell must hold an item. Its rectangle is in viewport coordinates, so
        // the click goes to the viewport and not to the table itself.
        const QRect cell = table->visualItemRect(table->item(row, table->columnCount() - 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    RigRenderView* canvas = nullptr;
};

TEST_F(CaptureLibrary, APoseStoredAtOneFrameKeysTheFKMotorsAtAnother)
{
    meshAnimPoseCaptureManager& poses = *engine_state::getPoseCaptureManager();
    // The two seeded poses leave number 1 free, so the first proposed name has to fill the gap
    // instead of counting the rows.
    poses.addCapture(meshAnimPoseCapture("pose_0", "elsewhere.png"));
    poses.addCapture(meshAnimPoseCapture("pose_2", "elsewhere.png"));
    // A picture no capture refers to still takes its number.
    std::ofstream(engine_state::getProjectPath() + "/pose_capture_img0.png") << "taken";
    engine_state::setCurrentTime(0);
    waitIdle();
    // Frame 15 must stand at 90 degrees before the grab. The pose is stored at frame 0, where the
    // angle is 0, so keying it at 15 makes a visible change.
    ASSERT_NEAR(angleAt(15), 90.0f, 1e-3);

    // A failed ASSERT in the callback leaves only the callback. This flag, set near its end, lets
    // the test body stop if the steps were not all run.
    bool ran = false;
    answerNextModal<PoseCaptureWindowController>(
        "the pose library's first opening", [&](PoseCaptureWindowController& w) {
            ASSERT_TRUE(tvk::test::processEventsUntil(
                [&] { return w.grabBtn->isEnabled() && w.doneBtn->isEnabled(); }));
            // Nothing selected: the three operations refuse with the same message.
            auto refused = answerNextAlert("OK", QString(), "Pose Operation Error");
            QTest::mouseClick(w.removeBtn, Qt::LeftButton);
            EXPECT_EQ(refused->informativeText, "You need to select a pose to run this operation!");

            // No name is typed, so the proposed one is kept: with pose_0 and pose_2 present it is
            // pose_1.
            auto asked = answerNextAlert("OK");
            QTest::mouseClick(w.addBtn, Qt::LeftButton);
            EXPECT_EQ(asked->message, "Enter name of new Pose:");
            // The typed name is taken and is not used. The new row gets the next free one, pose_3,
            // as 0, 1 and 2 are now all in use.
            auto taken = answerNextAlert("OK", "pose_0");
            QTest::mouseClick(w.addBtn, Qt::LeftButton);
            ASSERT_EQ(w.poseCaptureList->rowCount(), 4);
            EXPECT_EQ(w.poseCaptureList->item(2, 1)->text(), "pose_1");
            EXPECT_EQ(w.poseCaptureList->item(3, 1)->text(), "pose_3");
            EXPECT_FALSE(w.poseCaptureList->item(2, 0)->icon().isNull());
            EXPECT_TRUE(tvk::test::looksAsExpected("pose_capture_library", &w));

            selectRow(w.poseCaptureList, 3);
            // Renaming to a name that another pose has leaves the row as it was.
            answerNextAlert("OK", "pose_0");
            QTest::mouseClick(w.renameBtn, Qt::LeftButton);
            EXPECT_EQ(w.poseCaptureList->item(3, 1)->text(), "pose_3");
            // The row is selected again so that the removal does not depend on the selection
            // outliving the refused rename.
            selectRow(w.poseCaptureList, 3);
            QTest::mouseClick(w.removeBtn, Qt::LeftButton);
            EXPECT_EQ(w.poseCaptureList->rowCount(), 3);
            ran = true;
            QTest::mouseClick(w.doneBtn, Qt::LeftButton);
        });
    choose("animatePoseCaptureItem");
    ASSERT_TRUE(ran);
    // The pose is looked up by name after the window has closed, which shows that it reached the
    // manager and not just the list.
    const meshAnimPoseCapture* stored = poses.getCapture("pose_1");
    ASSERT_NE(stored, nullptr);
    // Number 0 is passed over because that file is already on disk. The second pose added took
    // number 2.
    EXPECT_EQ(stored->img_filename, "pose_capture_img1.png");
    EXPECT_FALSE(stored->bone_data.empty());
    // The removed capture's picture stays.
    EXPECT_TRUE(std::filesystem::exists(engine_state::getProjectPath() + "/pose_capture_img2.png"));

    // From here the current frame is the one the grabbed pose is keyed at.
    engine_state::setCurrentTime(15);
    const size_t before = undoSteps();
    answerNextModal<PoseCaptureWindowController>(
        "the pose library's grab", [&](PoseCaptureWindowController& w) {
            ASSERT_TRUE(tvk::test::processEventsUntil([&] { return w.grabBtn->isEnabled(); }));
            // With pose_3 removed the rows are pose_0, pose_2, pose_1, so row 2 is the pose that
            // was taken from the rig. The seeded two were added without bone data.
            selectRow(w.poseCaptureList, 2);
            QTest::mouseClick(w.grabBtn, Qt::LeftButton);
        });
    choose("animatePoseCaptureItem");
    EXPECT_FALSE(engine_state::getPoseCaptureManager() == nullptr);
    // The angle at 15 falls from 90 to about 0, the value stored at frame 0. Frame 0 keeps its own
    // value, and the whole grab is one undo step.
    EXPECT_NEAR(angleAt(15), 0.0f, 0.5f);
    EXPECT_NEAR(angleAt(0), 0.0f, 1e-3);
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(CaptureLibrary, AnAnimationCaptureRecordsTheSelectedBonesAndIsPickedByName)
{
    // The selection is made before the window opens, as it decides which bones are recorded.
    engine_state::getSelectedBones() = {rootBone()};
    meshAnimCaptureManager& captures = *engine_state::getAnimCaptureManager();

    answerNextModal<AnimCaptureWindowController>("the capture window", [&](AnimCaptureWindowController& w) {
        // The fields open with a free name and the global range set up by the fixture.
        EXPECT_EQ(w.captureText->text(), "anim_0");
        EXPECT_EQ(w.startText->text(), "0");
        EXPECT_EQ(w.endText->text(), "30");
        // A name made of spaces counts as no name. The refusal keeps the window open, so the same
        // fields are filled in again below.
        w.captureText->setText("   ");
        auto refused = answerNextAlert("Ok", QString(), "Cannot add Animation Capture");
        QTest::mouseClick(w.addBtn, Qt::LeftButton);
        EXPECT_EQ(refused->informativeText, "Invalid name!");
        EXPECT_TRUE(tvk::test::looksAsExpected("anim_capture_window", &w));
        w.captureText->setText("walk");
        w.startText->setText("12");
        QTest::mouseClick(w.addBtn, Qt::LeftButton);
    });
    choose("animateAnimCaptureItem");
    meshAnimDataCapture* walk = captures.getCapture("walk");
    ASSERT_NE(walk, nullptr);

    // Replayed: the capture gives the bone where the bake had it.
    ASSERT_TRUE(walk->initPlayback(rootBone()));
    // The capture keeps the typed start and the untouched default end.
    EXPECT_EQ(walk->getStartFrame(), 12);
    EXPECT_EQ(walk->getEndFrame(), 30);
    meshBoneCacheManager* cache = engine_state::getRenderPoseEntity()->getBoneCacheManager();
    const auto [start, end] = cache->interpolateBoneAtTime(rootBone()->getName(), 12.0f);
    // Capture time counts from the capture's own start, so 0 here is frame 12 of the bake. The
    // bone's start point is in x and y, its end point in z and w.
    const glm::vec4 replayed = walk->getBonePtsAtTime(rootBone()->getTagId(), 0.0f);
    EXPECT_NEAR(replayed.x, start.x, 1e-3);
    EXPECT_NEAR(replayed.y, start.y, 1e-3);
    EXPECT_NEAR(replayed.z, end.x, 1e-3);
    EXPECT_NEAR(replayed.w, end.y, 1e-3);

    // The range typed stays for the next opening; a taken name and an empty selection refuse.
    answerNextModal<AnimCaptureWindowController>("the capture window again", [&](AnimCaptureWindowController& w) {
        EXPECT_EQ(w.startText->text(), "12");
        // The name "walk" uses up no number, so anim_0 is proposed again.
        EXPECT_EQ(w.captureText->text(), "anim_0");
        w.captureText->setText("walk");
        auto taken = answerNextAlert("Ok", QString(), "Cannot add Animation Capture");
        QTest::mouseClick(w.addBtn, Qt::LeftButton);
        EXPECT_EQ(taken->informativeText, "Name already exists!");
        auto unselected = answerNextAlert("Ok", QString(), "Cannot remove Animation Capture");
        QTest::mouseClick(w.removeBtn, Qt::LeftButton);
        EXPECT_EQ(unselected->informativeText, "Invalid selection!");
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
    choose("animateAnimCaptureItem");
    // Neither the refused add nor the refused remove touched the stored capture.
    EXPECT_EQ(captures.getCaptures().size(), 1u);

    answerNextModal<AnimCaptureListWindowController>("the capture list", [&](AnimCaptureListWindowController& w) {
        auto refused = answerNextAlert("Ok", QString(), "Cannot use Animation Capture");
        QTest::mouseClick(w.okBtn, Qt::LeftButton);
        EXPECT_EQ(refused->informativeText, "Nothing selected!");
        // A refusal must leave the list open, otherwise the row could not be picked next.
        EXPECT_TRUE(w.isVisible());
        selectRow(w.animList, 0);
        QTest::mouseClick(w.okBtn, Qt::LeftButton);
    });
    EXPECT_EQ(pickAnimCaptureName(), "walk");
    answerNextModal<AnimCaptureListWindowController>("the capture list's cancel", [&](AnimCaptureListWindowController& w) {
        // Cancelling must not hand back the name picked the time before.
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(pickAnimCaptureName(), "");
}

} // namespace

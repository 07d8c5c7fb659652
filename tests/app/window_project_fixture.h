#pragma once

// The application started through its delegate with no project open, its user defaults in a
// file of the test's own; the window tests make their projects through it.

#include "app/canvas/rig_render_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "document/archiver_doc.h"
#include "document/live_clip_fixture.h"
#include "document/project_restore.h"
#include "foundation/data_serialize.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tvk::test {

namespace engine_state = ::tvk::engine_state;

// The application started with no project, its user defaults in a file of the test's own.
class WindowProject : public AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getFirstTimeRun(); }));
    }
    void TearDown() override
    {
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    // Resizes the window as the user's drag of its corner does (within its limits) and lets its
    // layouts place the new size.
    void resizeWindow(int width, int height)
    {
        const QSize wanted = QSize(width, height).expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
        window->resize(wanted);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->size() == wanted; }))
            << "the window is still " << window->width() << " by " << window->height();
        tvk::test::runQueued();
    }
    // The rig canvas has framed the character and no bake is asked for or running.
    void waitForRigCanvasIdle()
    {
        RigRenderView* canvas = window->getRigRenderView();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return canvas->getPoseAnimRender() != nullptr && !canvas->isRecomputing() && !canvas->getRecomputeCache();
        }));
    }
    // Chooses the menu item as the user does, the rules deciding.
    void choose(const char* item)
    {
        QAction* action = window->getMenuItem(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // The checkpoint dates of the folder's archive.
    static std::vector<std::string> checkpoints(const std::string& folder)
    {
        VersionArchiver::archiverDoc archiver;
        if (!archiver.readFile(folder + "/archive.data")) return {};
        return archiver.getChangeDates();
    }
    std::string writeBarsImage()
    {
        const std::string image = path("bars.png");
        EXPECT_TRUE(tvk::test::writeBarsImage(image));
        return image;
    }
    // What the rig-building page would make: a bone over the picture's regions, weighted to it,
    // and an FK motor turning it over the clip; an edit like any other.
    static void buildRig()
    {
        engine_state::pushUndoState(engine_state::UNDO_RIG, false, true);
        meshBone* root = tvk::test::weightRegionsToOneBone();
        if (!engine_state::getGlobalBonesMotorManager()) {
            // The clip's managers, as the animation page makes them.
            dataExSerialize::baseNode empty(1, "");
            empty.loadString("{}");
            engine_state::readClipSections(empty, engine_state::getActiveClipName());
        }
        auto* turn = new meshFKMotor();
        turn->setName("turn");
        turn->setBoneChain({root});
        auto* angle = new bezierPathSplineInterpolator(0.0f, 0.0f);
        angle->setKey(15.0f, 90.0f);
        turn->setInterpolator("angle", angle);
        turn->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
        turn->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
        engine_state::getGlobalBonesMotorManager()->addMotor(turn);
    }
    static bezierPathSplineInterpolator* turnAngle()
    {
        meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
        meshBonesMotor* turn = motors ? motors->findMotorByName("turn") : nullptr;
        return turn ? dynamic_cast<bezierPathSplineInterpolator*>(turn->getInterpolator("angle")) : nullptr;
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
};

} // namespace tvk::test

// tarvick opened on a project folder shows the project's character in its canvas.
#include "app/canvas/rig_render_view.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/image_file.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace tvk::engine_state;

namespace {

// The centre and count of the pixels near a colour.
struct Blob {
    int count = 0;
    QPointF centre;
};

Blob findColour(const QImage& image, QColor colour)
{
    Blob blob;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) >
                30)
                continue;
            ++blob.count;
            sx += x;
            sy += y;
        }
    if (blob.count) blob.centre = QPointF(sx / blob.count, sy / blob.count);
    return blob;
}

// A project folder whose picture holds a red bar above a blue one, each a region of the rig,
// both weighted to one bone that an FK motor turns a quarter turn over the clip's frames 5 to
// 15.
class ProjectCharacter : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("tvk_app_project_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        setMainMode(MAIN_MODE_TEXTURE);
        resetMotorManagers();
        freeBoneComposition(getGlobalBoneComposition());
        setGlobalBoneComposition(nullptr);
        delete getGlobalMeshGrid();
        setGlobalMeshGrid(nullptr);
        std::filesystem::remove_all(dir);
    }

    void makeProject()
    {
        const std::string image = (dir / "bars.png").string();
        ASSERT_TRUE(tvk::test::writeBarsImage(image));
        createNewProject(dir.string(), image);
        dataExSerialize::baseNode empty(1, "");
        empty.loadString("{}");
        readClipSections(empty, "default");

        ASSERT_EQ(getGlobalMeshGrid()->getGridEntities().size(), 2u);
        meshBone* root = tvk::test::weightRegionsToOneBone();

        auto* turn = new meshFKMotor();
        turn->setName("turn");
        turn->setBoneChain({root});
        auto* angle = new bezierPathSplineInterpolator(0.0f, 0.0f);
        angle->setKey(5.0f, 0.0f);
        angle->setKey(15.0f, 90.0f);
        turn->setInterpolator("angle", angle);
        turn->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
        turn->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
        getGlobalBonesMotorManager()->addMotor(turn);
        getAnimClips() = {meshAnimClip("default", 5, 15)};
        setActiveClipByName("default");
        ASSERT_TRUE(saveCharacterData((dir / "character.csf").string(), "None", true));
    }

    // Frames of the canvas until the character's picture shows, or the deadline passes.
    static QImage waitForCharacter(RigRenderView& canvas)
    {
        QImage frame;
        (void)tvk::test::processEventsUntil([&] {
            frame = canvas.grabFramebuffer();
            return findColour(frame, Qt::red).count > 0 && findColour(frame, Qt::blue).count > 0;
        });
        return frame;
    }

    std::filesystem::path dir;
};

} // namespace

namespace {

// The posed characters among the canvas's entities (its bones and handles are the others).
int characterCount(RigRenderView& canvas)
{
    const auto& entities = canvas.getRenderManager()->entities;
    return int(std::count_if(entities.begin(), entities.end(),
                             [](renderBasicEntity* e) { return dynamic_cast<renderPoseMeshEntity*>(e) != nullptr; }));
}

} // namespace

TEST_F(ProjectCharacter, OpeningAProjectFolderShowsItsCharacterAtTheClipsFirstFrame)
{
    makeProject();
    MainWindowController window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    tvk::test::showAnimatePage(window);
    ASSERT_TRUE(window.loadProjectFromPath(dir.string(), false));

    RigRenderView& canvas = *window.getRigRenderView();
    const QImage frame = waitForCharacter(canvas);
    ASSERT_TRUE(
        frame.save(QString::fromStdString(tvk::test::screenshotPath("project_character.png").string())));
    ASSERT_NE(canvas.getPoseAnimRender(), nullptr);
    EXPECT_EQ(getRenderPoseEntity(), canvas.getPoseAnimRender());
    EXPECT_EQ(characterCount(canvas), 1) << "one character in the scene";
    EXPECT_FLOAT_EQ(canvas.getPoseAnimRender()->getRenderTime(), 5.0f);

    // Upright and framed: the red bar above the blue one, both about the middle, each a
    // good part of the canvas.
    const Blob red = findColour(frame, Qt::red), blue = findColour(frame, Qt::blue);
    const int area = frame.width() * frame.height();
    EXPECT_GT(red.count, area / 20);
    EXPECT_GT(blue.count, area / 20);
    EXPECT_NEAR(red.count, blue.count, red.count / 5);
    EXPECT_LT(red.centre.y(), blue.centre.y() - frame.height() / 8.0);
    EXPECT_NEAR(red.centre.x(), frame.width() / 2.0, frame.width() / 10.0);
    EXPECT_NEAR(blue.centre.x(), frame.width() / 2.0, frame.width() / 10.0);
    EXPECT_NEAR((red.centre.y() + blue.centre.y()) / 2, frame.height() / 2.0, frame.height() / 10.0);

    // Opened again, the new character replaces the old one.
    ASSERT_TRUE(window.loadProjectFromPath(dir.string(), false));
    const QImage again = waitForCharacter(canvas);
    EXPECT_EQ(getRenderPoseEntity(), canvas.getPoseAnimRender());
    EXPECT_EQ(characterCount(canvas), 1);
    EXPECT_NEAR(findColour(again, Qt::red).count, red.count, red.count / 50);
}

TEST_F(ProjectCharacter, AFolderWithoutACharacterIsRefusedWithAnAlert)
{
    MainWindowController window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    const std::string projectBefore = getProjectPath();

    tvk::test::InstalledQtHost bridge;
    auto shown = tvk::test::answerNextAlert("OK");
    EXPECT_FALSE(window.loadProjectFromPath(dir.string(), false));
    EXPECT_EQ(shown->message + " / " + shown->informativeText,
              "Invalid Folder / Could not find valid character.csf in folder.\n" + dir.string());
    EXPECT_EQ(getProjectPath(), projectBefore);
    EXPECT_EQ(window.getRigRenderView()->getPoseAnimRender(), nullptr);
}

// As the desktop starts it: the folder is given before start-up, and the main window opens it
// at its first activation and shows its character.
TEST_F(ProjectCharacter, StartingOnAProjectFolderShowsItsCharacterInTheMainWindow)
{
    makeProject();
    setProjectPath("");
    AppDelegate delegate;
    EXPECT_FALSE(delegate.openFile(dir.string()));
    delegate.applicationDidFinishLaunching();
    MainWindowController& window = *delegate.getMainWindowController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return getProjectPath() == dir.string(); }));
    tvk::test::showAnimatePage(window);
    const QImage frame = waitForCharacter(*window.getRigRenderView());
    EXPECT_EQ(getProjectPath(), dir.string());
    EXPECT_GT(findColour(frame, Qt::red).count, 0);
    EXPECT_GT(findColour(frame, Qt::blue).count, 0);

    // The window as the user sees it once the first bake is over.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !window.getProgressIndicatorShown(); }));
    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(tvk::test::screenshotPath("main_window.png").string())));
    EXPECT_GT(findColour(shot, Qt::red).count, 0) << "the canvas shows in the window";
}

// The conversion of a skeleton tool's export as the user meets it: the Tools menu shows the
// conversion window, the files are picked in its panels, Convert writes the project and shows the
// log, and the converted project then opens in the main window.

#include "app/app_test_support.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "import/ui/sp_convert_window.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextFileDialog;

class SkeletonConvertWindow : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        for (const char* name : {"hero.atlas", "hero.png", "hero.json"})
            std::filesystem::copy_file(tvk::test::dataPath("skeleton") / name, dir / name);
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
    }
    void TearDown() override
    {
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    testing::AssertionResult chooseToolsItem(const QString& title)
    {
        QMenuBar* bar = window->menuBar();
        QAction* tools = nullptr;
        for (QAction* candidate : bar->actions())
            if (QString(candidate->text()).remove('&') == "Tools") tools = candidate;
        if (!tools) return testing::AssertionFailure() << "the menu bar has no Tools menu";
        return tvk::test::chooseFromMenu(
            [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(tools).center()); }, title);
    }

    void pick(QPushButton* button, const std::string& file)
    {
        answerNextFileDialog(QString::fromStdString(file));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
};

TEST_F(SkeletonConvertWindow, TheToolsMenuShowsTheWindowThatConvertsAnExportAndShowsItsLog)
{
    delegate.applicationDidFinishLaunching();
    window = delegate.getMainWindowController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
    ASSERT_TRUE(chooseToolsItem("Spine to Tarvick Project Convert"));
    SPConvertWindowController* convert = delegate.getSpConvertWindow();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return convert->isVisible(); }));
    EXPECT_TRUE(convert->isWindow());
    EXPECT_TRUE(convert->statusTextField->isReadOnly());
    // As it opens: once files are picked it shows their paths, which name the test's folder.
    EXPECT_TRUE(tvk::test::looksAsExpected("sp_convert_window", convert));

    // Convert waits for the atlas, the JSON and the picture, but not for the project.
    EXPECT_FALSE(convert->convertBtn->isEnabled());
    pick(convert->atlasBtn, path("hero.atlas"));
    pick(convert->jsonBtn, path("hero.json"));
    EXPECT_FALSE(convert->convertBtn->isEnabled());
    pick(convert->pngBtn, path("hero.png"));
    ASSERT_TRUE(convert->convertBtn->isEnabled());
    EXPECT_EQ(convert->atlasBtn->toolTip().toStdString(), path("hero.atlas"));

    // Without a project the log ends in the reason and the failure.
    QTest::mouseClick(convert->convertBtn, Qt::LeftButton);
    EXPECT_TRUE(convert->statusTextField->toPlainText().endsWith(
        "ERROR: No project path chosen!\nERROR: Conversion Failed."))
        << convert->statusTextField->toPlainText().toStdString();

    // A frame rate of 0 puts every key on frame 0: the clips end where they start.
    const std::string still = path("still.tvkProj");
    pick(convert->projectBtn, still);
    EXPECT_EQ(convert->projectFilename, still);
    typeInto(convert->gridXText, "40");
    typeInto(convert->gridYText, "40");
    typeInto(convert->fpsText, "0");
    QTest::mouseClick(convert->convertBtn, Qt::LeftButton);
    EXPECT_TRUE(convert->statusTextField->toPlainText().endsWith(QString::fromStdString("SUCCESS: New Project created in: " + still)));
    // The new project is not opened.
    EXPECT_NE(engine_state::getProjectPath(), still);

    // The same files again, at 24 frames a second, into another project: the whole log.
    const std::string project = path("hero.tvkProj");
    pick(convert->projectBtn, project);
    typeInto(convert->fpsText, "24");
    QTest::mouseClick(convert->convertBtn, Qt::LeftButton);
    const QString expected = QString::fromStdString(
        "INFO: Total Regions Read in from Atlas: 4\n"
        "INFO: Total Mesh Regions created: 4\n"
        "WARNING: Mesh attachment not supported, add manually in project when done. Cannot add: cape\n"
        "WARNING: Missing slot name: ghost\n"
        "WARNING: Missing attachment slot name: glow\n"
        "WARNING: Bone not in the rig, its animation is left out: loose in Clip Name: wave\n"
        "WARNING: Slot switching not supported yet. Use Sprite Swapping manually after conversion. Clip Name: wave\n"
        "WARNING: IK conversion not supported yet because Spine's IK is non-standard, add IK Motors manually after "
        "conversion. Clip Name: reach\n"
        "WARNING: No animation data for: reach\n"
        "SUCCESS: New Project created in: " + project);
    EXPECT_EQ(convert->statusTextField->toPlainText(), expected);
    convert->grab().save(QString::fromStdString(tvk::test::screenshotPath("sp_convert_converted.png").string()));

    // Both converted projects open as any other project.
    ASSERT_TRUE(window->loadProjectFromPath(still, false));
    ASSERT_EQ(engine_state::getAnimClips().size(), 2u);
    for (const meshAnimClip& clip : engine_state::getAnimClips()) EXPECT_EQ(clip.end_time, 0) << clip.getName();
    ASSERT_TRUE(window->loadProjectFromPath(project, false));
    ASSERT_EQ(engine_state::getAnimClips().size(), 2u);
    EXPECT_EQ(engine_state::getAnimClips()[0].getName(), "wave");
    EXPECT_EQ(engine_state::getAnimClips()[0].end_time, 24);
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getTriPackageNames().size(), 5u);
    convert->close();
    ASSERT_TRUE(tvk::test::framesShown(window->getTextureRenderView()));
    window->grab().save(QString::fromStdString(tvk::test::screenshotPath("sp_convert_opened.png").string()));
}

} // namespace

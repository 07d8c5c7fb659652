// The guide panel and its install sheet through the main window: an image and a video guide
// installed from files the user picks (each copied into the project folder under a name of
// its own), shown on the canvas, a video guide's time scale set, and a guide removed with its
// file after the user agrees; each change one undo step, read back after saving and opening
// the project again.
#include "../outline_test_support.h"
#include "app/motors/guide_edit_view.h"
#include "app/motors/guide_install_window.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "foundation/image_file.h"
#include "motor_panel_fixture.h"
#include "motors/scene/mesh_guide_motor.h"
#include "support/display_picture.h"
#include "support/event_wait.h"
#include "support/report_capture.h"
#include "support/test_movie.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>
#include <filesystem>

#include <sys/stat.h>

namespace engine_state = tvk::engine_state;

namespace {

class GuidePanel : public tvk::test::motorPanelProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedGuideMotor(nullptr);
        motorPanelProject::TearDown();
        std::filesystem::remove_all(outside);
    }
    GuideEditView* panel() const { return window->getGuideEditView(); }
    GuidePartsView* outline() const { return window->getPartsView()->getGuidePartsHolderView()->getGuidePartsView(); }
    GuideInstallWindowController* sheet() const { return delegate.getGuideInstallWindowController(); }
    static meshGuideMotorManager& guides() { return *engine_state::getGuideMotorManager(); }

    void showGuides()
    {
        QTabBar* tabs = window->getPartsView()->getTabView()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Guides")
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        settle();
        ASSERT_EQ(holder()->getSelectedTab(), 3);
    }
    // A green picture in a folder of the user's, outside the project.
    std::string greenPicture()
    {
        std::filesystem::create_directories(outside);
        std::vector<unsigned char> green(8 * 8 * 4, 0);
        for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
        const std::string picture = (outside / "green.png").string();
        EXPECT_TRUE(saveAppleImage(picture, green.data(), 8, 8, false));
        return picture;
    }
    // Install Guide, the row of that kind, the file picked.
    void install(int row, const std::string& file)
    {
        clickWidget(panel()->installMotorBtn);
        ASSERT_TRUE(sheet()->isVisible());
        tvk::test::answerNextFileDialog(QString::fromStdString(file));
        clickRow(sheet()->guideListView, row);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !sheet()->isVisible(); }));
        settle();
    }
    // The names of the guides' files and whether each is in the project folder with the mode
    // the user's umask gives new files.
    static std::vector<std::string> assetNames(const std::filesystem::path& folder)
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const auto expected = std::filesystem::perms(0666 & ~mask);
        std::vector<std::string> names;
        for (meshGuideMotor* guide : guides().getMotors()) {
            const std::filesystem::path asset = guide->getAssetFilename();
            std::string name = asset.filename().string();
            if (asset.parent_path() != folder) name += " outside the project folder";
            if (!std::filesystem::exists(asset))
                name += " missing";
            else if ((std::filesystem::status(asset).permissions() & std::filesystem::perms::all) != expected)
                name += " of another mode";
            names.push_back(name);
        }
        return names;
    }

    std::filesystem::path outside = std::filesystem::temp_directory_path() /
                                    ("tvk_guide_files_" + std::to_string(::getpid()));
};

TEST_F(GuidePanel, GuidesAreInstalledFromCopiesSetAndRemovedWithTheirFiles)
{
    start();
    showGuides();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->installMotorBtn->geometry(), QRect(5, 10, 156, 45));
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->settingsMotorBtn->isHidden());
    EXPECT_TRUE(panel()->mocapBtn->isHidden());

    // The sheet offers the two kinds; Cancel adds nothing.
    clickWidget(panel()->installMotorBtn);
    ASSERT_TRUE(sheet()->isVisible());
    ASSERT_EQ(sheet()->guideListView->count(), 2);
    ImageTextCell cell;
    const QVariant image = sheet()->guideListView->item(0)->text(), video = sheet()->guideListView->item(1)->text();
    EXPECT_EQ(sheet()->primaryTextForCell(cell, image), "Image Guide");
    EXPECT_EQ(sheet()->secondaryTextForCell(cell, video), "Add a guide displaying a video into the scene.");
    EXPECT_FALSE(sheet()->iconForCell(cell, image).isNull());
    EXPECT_FALSE(sheet()->iconForCell(cell, video).isNull());
    // Active, its list holds the keyboard focus, drawn round the current row.
    EXPECT_TRUE(tvk::test::looksAsExpected("guide_install_window", sheet()));
    clickWidget(sheet()->cancelBtn);
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_TRUE(guides().getMotors().empty());

    // One picture installed twice: two guides, two copies of their own in the project folder.
    const std::string picture = greenPicture();
    size_t undos = animationUndoCount();
    install(0, picture);
    install(0, picture);
    EXPECT_EQ(animationUndoCount(), undos + 2);
    ASSERT_EQ(guides().getMotors().size(), 2u);
    EXPECT_EQ(guides().getMotors()[0]->getName(), "guide_1");
    EXPECT_EQ(guides().getMotors()[1]->getName(), "guide_2");
    EXPECT_EQ(assetNames(folder), (std::vector<std::string>{"green.png", "green 2.png"}));
    for (meshGuideMotor* guide : guides().getMotors())
        EXPECT_EQ(std::filesystem::file_size(guide->getAssetFilename()), std::filesystem::file_size(picture));
    EXPECT_TRUE(std::filesystem::exists(picture)) << "the user's file stays where it was";
    ASSERT_TRUE(outline()->indexOfKey("guide_1", "motorNameData").isValid());
    // The canvas shows the picture.
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    const QImage shown = drawFrame();
    int green = 0;
    for (int y = 0; y < shown.height(); y += 8)
        for (int x = 0; x < shown.width(); x += 8) green += shown.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_GT(green, 100) << "the guide is drawn";

    // A video guide: its time scale is set in Settings, starting from 1.
    const std::filesystem::path movie = outside / "clip.mp4";
    ASSERT_TRUE(tvk::test::writeCounterMovie(movie.string(), 10, 10, 64, 48, 5));
    tvk::test::captureReports();
    const tvk::test::PumpedMainQueue pump;
    install(1, movie.string());
    tvk::test::takeReports();
    ASSERT_EQ(guides().getMotors().size(), 3u);
    auto* clip = dynamic_cast<meshGuideVideo*>(guides().getMotors()[2]);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(assetNames(folder), (std::vector<std::string>{"green.png", "green 2.png", "clip.mp4"}));
    // Its first frame reaches the display once decoded, with no input to draw it: the counter
    // movie's black over much of the canvas, whose own ground is gray.
    const auto videoOnDisplay = [&] {
        const QImage shown = tvk::test::displayedPicture(canvas);
        int black = 0, all = 0;
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4, ++all) {
                const QColor c = shown.pixelColor(x, y);
                black += c.red() < 16 && c.green() < 16 && c.blue() < 16;
            }
        return black * 5 > all;
    };
    EXPECT_TRUE(tvk::test::processEventsUntil(videoOnDisplay)) << "the video guide shows no picture";
    // Square until the movie is known, then as wide as before and as high as the movie's 64 x 48
    // asks, about the same middle.
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return clip->getPictureHeight() < 4.0f; }));
    EXPECT_FLOAT_EQ(clip->getPictureWidth(), 4.0f);
    EXPECT_FLOAT_EQ(clip->getPictureHeight(), 3.0f);
    EXPECT_FLOAT_EQ(clip->getPicturePosition().y, 0.0f);
    // Zoomed out until the whole movie is in view, its black below its red top sixth keeps those
    // proportions on the display: 64 x 40, less the band's coding fringe (a square guide's black
    // would be 6 x 5).
    for (int notch = 0; notch < 40 && (canvas->getCameraWidth() < 8.0f || canvas->getCameraHeight() < 6.0f); ++notch)
        wheel(-120);
    QRect black;
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        const QImage shown = tvk::test::displayedPicture(canvas);
        black = QRect();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() < 16 && c.green() < 16 && c.blue() < 16) black |= QRect(x, y, 1, 1);
            }
        return !black.isEmpty() && black.left() > 0 && black.top() > 0 && black.right() < shown.width() - 1 &&
               black.bottom() < shown.height() - 1 &&
               std::abs(double(black.width()) / black.height() - 64.0 / 38.0) < 0.15;
    })) << "the movie is drawn " << black.width() << " x " << black.height() << " at " << black.x() << ", "
        << black.y();
    tvk::test::clickRow(outline(), clip->getName());
    settle();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return panel()->settingsMotorBtn->isVisible(); }));
    EXPECT_TRUE(panel()->mocapBtn->isVisible());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("guide_panel.png", {window->grab().toImage()}, false));
    undos = animationUndoCount();
    const auto refused = tvk::test::answerNextAlert("OK", "-1");
    auto invalid = tvk::test::answerNextAlert("OK", QString(), "Invalid time scale");
    clickWidget(panel()->settingsMotorBtn);
    EXPECT_EQ(refused->message, "Enter time scale:");
    EXPECT_TRUE(invalid->shown);
    EXPECT_FLOAT_EQ(clip->getTimeScale(), 1.0f) << "a scale that is no positive number is refused";
    QString offered;
    tvk::test::answerNextModal<alertDialog>("the time scale typed", [&](alertDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>("alertTextField");
        offered = field->text();
        field->setText("2");
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    clickWidget(panel()->settingsMotorBtn);
    EXPECT_EQ(offered, "1.000000");
    EXPECT_FLOAT_EQ(clip->getTimeScale(), 2.0f);
    EXPECT_EQ(animationUndoCount(), undos + 1);

    // Saved and opened again, the guides and the time scale read back.
    window->saveDocument();
    ASSERT_TRUE(window->loadProjectFromPath(folder.string(), false));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return character() && !canvas->isRecomputing(); }));
    settle();
    ASSERT_EQ(guides().getMotors().size(), 3u);
    auto* reread = dynamic_cast<meshGuideVideo*>(guides().getMotors()[2]);
    ASSERT_NE(reread, nullptr);
    EXPECT_FLOAT_EQ(reread->getTimeScale(), 2.0f);

    // Removing asks first; declined, nothing changes; agreed, the guide and its copy go.
    showGuides();
    tvk::test::clickRow(outline(), "guide_1");
    settle();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return panel()->removeMotorBtn->isEnabled(); }));
    EXPECT_TRUE(panel()->settingsMotorBtn->isHidden()) << "an image guide has no settings";
    const std::string copy = guides().getMotors()[0]->getAssetFilename();
    auto declined = tvk::test::answerNextAlert("Cancel");
    clickWidget(panel()->removeMotorBtn);
    EXPECT_EQ(declined->message, "Remove this guide?");
    EXPECT_EQ(guides().getMotors().size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(copy));
    undos = animationUndoCount();
    auto agreed = tvk::test::answerNextAlert("OK");
    clickWidget(panel()->removeMotorBtn);
    EXPECT_TRUE(agreed->shown);
    EXPECT_EQ(guides().findMotorByName("guide_1"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(engine_state::getSelectedGuideMotor(), nullptr);
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_EQ(animationUndoCount(), undos + 1);
}

} // namespace

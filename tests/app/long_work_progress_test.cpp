// Long work shows its share and can be cancelled, with nothing stale behind it: a new project
// made from a large picture through the New Project dialog reads and meshes it off the main
// thread while the event loop goes on, the status bar (and, once it lasts, a dialog over any
// window) showing the share done and the canvases nothing of the character about to be
// replaced; the dialog's Cancel writes nothing and leaves the open project as it was.

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/shell/create_project_window.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_grid.h"
#include "support/display_picture.h"
#include "support/file_bytes.h"
#include "support/global_queue_hold.h"
#include "window_project_fixture.h"

#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

// Named: the test files of a unity batch share one translation unit.
namespace long_work_progress_test {

namespace engine_state = tvk::engine_state;

void clickWidget(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// A picture large enough that reading and meshing it take many turns of the event loop: an
// orange disc over transparency, side pixels square.
std::string writeLargePicture(const std::string& file, int side)
{
    QImage picture(side, side, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xcc, 0x66, 0x33));
    painter.drawEllipse(QRect(side / 10, side / 10, side * 8 / 10, side * 8 / 10));
    painter.end();
    EXPECT_TRUE(picture.save(QString::fromStdString(file)));
    return file;
}

// What a canvas that shows nothing shows: its background.
QColor canvasBackground()
{
    const glm::vec4 clear = engine_state::getGLClearColor();
    return QColor::fromRgbF(clear.r, clear.g, clear.b);
}

class LongWorkProgress : public tvk::test::WindowProject {
protected:
    // File > New Project as the user opens it, the folder and the picture chosen in its panels;
    // Create is left to the test.
    CreateProjectWindowController* chooseNewProject(const std::string& folder, const std::string& image)
    {
        QMenuBar* bar = window->menuBar();
        QAction* file = nullptr;
        for (QAction* candidate : bar->actions())
            if (QString(candidate->text()).remove('&') == "File") file = candidate;
        EXPECT_NE(file, nullptr);
        if (!file) return nullptr;
        EXPECT_TRUE(tvk::test::chooseFromMenu(
            [&] {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
            },
            "New Project…"));
        CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
        tvk::test::answerNextFileDialog(QString::fromStdString(folder));
        clickWidget(creator->projDirBtn);
        tvk::test::answerNextFileDialog(QString::fromStdString(image));
        clickWidget(creator->projImgBtn);
        return creator;
    }
    QProgressDialog* progressDialog() const
    {
        return window->findChild<QProgressDialog*>("longOperationProgress");
    }
    // The display shows the canvas drawing something else than its background.
    bool canvasShowsSomething() const
    {
        return tvk::test::processEventsUntil([&] {
            const QImage shown = tvk::test::displayedPicture(window->getTextureRenderView());
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (tvk::test::channelDifference(shown.pixel(x, y), canvasBackground().rgb()) > 2)
                        return true;
            return false;
        });
    }
};

TEST_F(LongWorkProgress, ANewProjectFromALargePictureShowsItsShareWithNothingStaleBehind)
{
    // No project is open: the canvas shows the sample character.
    TextureGridRenderView* canvas = window->getTextureRenderView();
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    ASSERT_TRUE(canvasShowsSomething());

    const std::string image = writeLargePicture(path("large.png"), 3000);
    const std::string folder = path("large.tvkProj");
    CreateProjectWindowController* creator = chooseNewProject(folder, image);
    ASSERT_NE(creator, nullptr);

    // What the window says and shows on each turn of its event loop while the project is made.
    std::set<std::string> saidWhileWorking;
    // In the order shown, an entry for each change.
    std::vector<int> sharesShown;
    bool busyBarShown = false, nothingBehindChecked = false, dialogPictured = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (engine_state::getProjectPath() == folder || !window->getProgressIndicatorShown()) return;
        saidWhileWorking.insert(window->findChild<QLabel*>("progressLabel")->text().toStdString());
        const auto* bar = window->findChild<QProgressBar*>("progressIndicator");
        if (bar->maximum() <= 0)
            busyBarShown = true;
        else if (sharesShown.empty() || sharesShown.back() != bar->value())
            sharesShown.push_back(bar->value());
        QProgressDialog* shown = progressDialog();
        if (!nothingBehindChecked) {
            nothingBehindChecked = true;
            EXPECT_TRUE(tvk::test::displayShowsOnly("long_work_canvas_behind_progress", canvas,
                                                    canvasBackground(), shown))
                << "nothing of the sample character shows behind the progress";
        }
        if (!dialogPictured && shown && shown->isVisible()) {
            dialogPictured = true;
            EXPECT_EQ(shown->maximum(), 1000) << "the dialog shows a share";
            QPushButton* cancel = shown->findChild<QPushButton*>();
            EXPECT_TRUE(cancel && cancel->text() == "Cancel");
            EXPECT_TRUE(tvk::test::saveScreenshotSheet("long_work_progress_dialog.png",
                                                       {tvk::test::displayedPicture(window)}, false));
        }
    });
    probe.start(0);
    clickWidget(creator->createBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == folder; }));
    probe.stop();

    EXPECT_TRUE(saidWhileWorking.count("Meshing the picture…")) << testing::PrintToString(saidWhileWorking);
    EXPECT_TRUE(nothingBehindChecked);
    // Which shares the turns of a busy event loop meet is the machine's to say; that the bar
    // counts the work forward over the whole, never back, is the window's.
    ASSERT_FALSE(sharesShown.empty());
    EXPECT_TRUE(std::is_sorted(sharesShown.begin(), sharesShown.end()) && sharesShown.front() >= 0 &&
                sharesShown.back() <= 1000)
        << "the bar counts the work: " << testing::PrintToString(sharesShown);
    EXPECT_FALSE(busyBarShown) << "the share shows from the start";
    EXPECT_FALSE(window->getProgressIndicatorShown());
    ASSERT_NE(engine_state::getGlobalMeshGrid(), nullptr);
    EXPECT_FALSE(engine_state::getGlobalMeshGrid()->getGridEntities().empty()) << "the disc is meshed";
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return canvas->isVisible() && canvas->getNumRegions() == 1; }));
    // The disc's orange, as the picture the meshing decoded was handed to the canvas.
    int orange = 0;
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        const QImage shown = tvk::test::displayedPicture(canvas);
        orange = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                orange += tvk::test::channelDifference(shown.pixel(x, y), qRgb(0xcc, 0x66, 0x33)) <= 2;
        return orange > shown.width() * shown.height() / 5;
    })) << orange
        << " pixels of the disc are shown";
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("long_work_new_project.png",
                                               {tvk::test::displayedPicture(window)}, false));
}

TEST_F(LongWorkProgress, CancelWritesNothingAndLeavesTheOpenProjectAsItWas)
{
    const std::string open = path("open.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(open, writeBarsImage()));
    TextureGridRenderView* canvas = window->getTextureRenderView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 2; }));
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    ASSERT_TRUE(tvk::test::settledForPicture(window));
    const QImage before = tvk::test::displayedPicture(canvas);
    before.save(QString::fromStdString(tvk::test::screenshotPath("long_work_before_cancel.png").string()));
    // An edit the user does not save before making another project.
    engine_state::addAnimClip(meshAnimClip("unsaved", 0, 10));
    engine_state::setProjectChanged(true);
    const std::string document = tvk::test::fileBytes(open + "/character.csf");
    const meshGrid* grid = engine_state::getGlobalMeshGrid();

    const std::string folder = path("cancelled.tvkProj");
    CreateProjectWindowController* creator =
        chooseNewProject(folder, writeLargePicture(path("large.png"), 1000));
    ASSERT_NE(creator, nullptr);
    // The meshing cannot start before the user has answered the dialog: every worker is held.
    auto hold = std::make_unique<tvk::test::globalQueueHold>();
    ASSERT_TRUE(hold->everyWorkerTaken());
    bool cancelled = false;
    tvk::test::answerWhenOpen(
        "Cancel on the progress dialog",
        [&]() -> QWidget* {
            QProgressDialog* shown = progressDialog();
            return shown && shown->isVisible() ? shown : nullptr;
        },
        [&](QWidget& dialog) {
            EXPECT_EQ(static_cast<QProgressDialog&>(dialog).maximum(), 1000) << "the dialog shows a share";
            EXPECT_TRUE(tvk::test::displayShowsOnly("long_work_canvas_behind_cancel", canvas,
                                                    canvasBackground(), &dialog))
                << "nothing of the open project shows behind the progress";
            EXPECT_TRUE(tvk::test::displayCaughtUp(&dialog));
            EXPECT_TRUE(tvk::test::saveScreenshotSheet("long_work_cancel_dialog.png",
                                                       {tvk::test::displayedPicture(window)}, false));
            QPushButton* cancel = dialog.findChild<QPushButton*>();
            ASSERT_TRUE(cancel && cancel->text() == "Cancel");
            clickWidget(cancel);
            cancelled = true;
            hold->release();
        });
    tvk::test::answerNextAlert("Don't Save");
    clickWidget(creator->createBtn);
    hold.reset();
    ASSERT_TRUE(cancelled);

    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is written";
    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(window->getProgressIndicatorShown());
    EXPECT_EQ(engine_state::getProjectPath(), open);
    EXPECT_EQ(engine_state::getGlobalMeshGrid(), grid);
    EXPECT_TRUE(engine_state::hasAnimClip("unsaved"));
    EXPECT_TRUE(engine_state::getProjectChanged());
    EXPECT_EQ(tvk::test::fileBytes(open + "/character.csf"), document);
    // The canvas shows the open project again.
    QImage after;
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        after = tvk::test::displayedPicture(canvas);
        return bool(tvk::test::picturesMatch(after, before));
    })) << tvk::test::picturesMatch(after, before).message();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("long_work_after_cancel.png", {after}, false));
}

} // namespace long_work_progress_test

// Long work shows progress and leaves the window running: a new project made from a large
// picture through the New Project dialog reads and meshes it off the main thread, the status
// bar saying so, while the event loop goes on (a probe timer keeps ticking meanwhile).

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/shell/create_project_window.h"
#include "model/mesh_grid.h"
#include "window_project_fixture.h"

#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QProgressDialog>

#include <set>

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
// orange disc over transparency.
std::string writeLargePicture(const std::string& file)
{
    QImage picture(3000, 3000, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xcc, 0x66, 0x33));
    painter.drawEllipse(QRect(300, 300, 2400, 2400));
    painter.end();
    EXPECT_TRUE(picture.save(QString::fromStdString(file)));
    return file;
}

class LongWorkProgress : public tvk::test::WindowProject {};

TEST_F(LongWorkProgress, ANewProjectFromALargePictureShowsProgressWhileTheWindowKeepsRunning)
{
    const std::string image = writeLargePicture(path("large.png"));
    const std::string folder = path("large.tvkProj");
    QMenuBar* bar = window->menuBar();
    QAction* file = nullptr;
    for (QAction* candidate : bar->actions())
        if (QString(candidate->text()).remove('&') == "File") file = candidate;
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(tvk::test::chooseFromMenu(
        [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center()); },
        "New Project…"));
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    tvk::test::answerNextFileDialog(QString::fromStdString(folder));
    clickWidget(creator->projDirBtn);
    tvk::test::answerNextFileDialog(QString::fromStdString(image));
    clickWidget(creator->projImgBtn);

    // What the window says on each turn of its event loop while the project is being made.
    std::set<std::string> saidWhileWorking;
    bool dialogPictured = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (engine_state::getProjectPath() == folder || !window->getProgressIndicatorShown()) return;
        saidWhileWorking.insert(window->findChild<QLabel*>("progressLabel")->text().toStdString());
        auto* shown = window->findChild<QProgressDialog*>("longOperationProgress");
        if (!dialogPictured && shown && shown->isVisible()) {
            dialogPictured = true;
            EXPECT_TRUE(tvk::test::saveScreenshotSheet("long_work_progress_dialog.png",
                                                       {shown->grab().toImage()}, false));
        }
    });
    probe.start(0);
    clickWidget(creator->createBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == folder; }));
    probe.stop();

    EXPECT_TRUE(saidWhileWorking.count("Meshing the picture…")) << testing::PrintToString(saidWhileWorking);
    EXPECT_FALSE(window->getProgressIndicatorShown());
    ASSERT_NE(engine_state::getGlobalMeshGrid(), nullptr);
    EXPECT_FALSE(engine_state::getGlobalMeshGrid()->getGridEntities().empty()) << "the disc is meshed";
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getTextureRenderView()->isVisible(); }));
    ASSERT_TRUE(tvk::test::framesShown(window->getTextureRenderView()));
    EXPECT_TRUE(
        tvk::test::saveScreenshotSheet("long_work_new_project.png", {window->grab().toImage()}, false));
}

} // namespace long_work_progress_test

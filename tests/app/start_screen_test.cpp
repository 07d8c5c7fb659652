// The start screen as the user meets it: the program started through its delegate with the
// start screen on, the real window under the virtual display, clicks on its tiles and
// pictures, the dialogs they open, and what closing it does.

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/alert_dialog.h"
#include "app/editing/regions_list_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/create_project_window.h"
#include "app/shell/main_window_controller.h"
#include "app/start/mesh_project_window.h"
#include "app/start/online_content.h"
#include "app/start/splash_screen.h"
#include "app/start/start_screen_window.h"
#include "app_test_support.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/display_picture.h"
#include "support/global_queue_hold.h"
#include "support/picture_compare.h"
#include "support/test_paths.h"
#include "widgets/button.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextFileDialog;

// Takes the pages the program opens instead of a browser.
class pageRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

public:
    std::vector<std::string> opened;
};

class StartScreen : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
        QDesktopServices::setUrlHandler("file", &pages, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    // Start-up as the program does it; the start screen comes up with nothing opened.
    void launch()
    {
        delegate.setShowsStartScreen(true);
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        splash = delegate.getSplashScreenWindow();
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return splash->isVisible() && module(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash, tvk::test::kWaitDeadlineMs));
        frame();
    }
    QVStartScreenModule* module() const { return splash->getView()->getModule(); }
    // One frame drawn by the view, as its timer would.
    QImage frame() { return splash->getView()->grabFramebuffer(); }
    // A click on the middle of a tile, through the view.
    void clickTile(int tile)
    {
        nanogui::Button* button = module()->getTiles()[size_t(tile)];
        const nanogui::Vector2i at = button->absolutePosition() + button->size() / 2;
        QTest::mouseClick(splash->getView(), Qt::LeftButton, {}, QPoint(at.x(), at.y()));
    }
    // The pointer resting at the point, straight to the view: the display's own pointer may be
    // elsewhere, and its moves would take the hover away.
    void hoverAt(const QPoint& point)
    {
        QMouseEvent move(QEvent::MouseMove, point, splash->getView()->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(splash->getView(), &move);
    }
    // The twenty pictures of the online service, each a flat colour, in a folder it serves.
    std::string writeServiceFolder()
    {
        const std::string folder = path("service");
        std::filesystem::create_directories(folder + "/start");
        const std::vector<QVStartOnlineData> entries = [] {
            QVStartScreenModule probe(nullptr);
            probe.buildOnlineItems();
            return probe.getOnlineEntries();
        }();
        for (size_t i = 0; i < entries.size(); ++i) {
            std::vector<unsigned char> pixels(64 * 36 * 4, 255);
            for (size_t p = 0; p < pixels.size(); p += 4)
                pixels[p + 1] = (unsigned char)(i * 12);
            EXPECT_TRUE(saveAppleImage(folder + "/" + entries[i].imageUrl, pixels.data(), 64, 36, false));
        }
        return "file://" + folder + "/";
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    pageRecorder pages;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
    SplashScreenGLController* splash = nullptr;
};

TEST_F(StartScreen, TheProgramStartsOnItAndClosingItWithNoProjectEndsTheProgramWithStatusThree)
{
    launch();
    EXPECT_TRUE(splash->isModal());
    EXPECT_TRUE(splash->isShowing());
    EXPECT_EQ(splash->getDismissCnt(), 0);
    EXPECT_FALSE(window->getAllowMenus());
    ASSERT_EQ(module()->getTiles().size(), 6u);

    // No service address: nothing is fetched, the content says it is offline and the tiles of
    // the online pages are off.
    EXPECT_FALSE(splash->getView()->isLoadingOnlineData());
    EXPECT_TRUE(module()->getLoadedItems().empty());
    for (int tile = 0; tile < 6; ++tile)
        EXPECT_EQ(module()->getTiles()[size_t(tile)]->enabled(), tile < 2) << tile;
    clickTile(4);
    tvk::test::runQueued();
    EXPECT_TRUE(pages.opened.empty());

    const QImage shown = frame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("start_screen", shown));
    EXPECT_TRUE(tvk::test::displayShowsExpected("start_screen", splash->getView()));
    // The ground, the tiles' cards and the white status text.
    EXPECT_EQ(shown.pixelColor(shown.width() - 5, 5), QColor::fromRgbF(0.2f, 0.2f, 0.2f)) << "ground";
    nanogui::Button* create = module()->getTiles()[0];
    const nanogui::Vector2i inside = create->absolutePosition() + create->size() / 2;
    EXPECT_NE(shown.pixelColor(inside.x(), inside.y()), shown.pixelColor(shown.width() - 5, 5));

    QTimer::singleShot(0, splash, [this] { splash->close(); });
    EXPECT_EQ(QApplication::exec(), 3);
}

TEST_F(StartScreen, ItsTilesOpenTheNewProjectMenuAndDialogAndTheOpenDialog)
{
    launch();
    const std::string image = path("bars.png");
    ASSERT_TRUE(tvk::test::writeBarsImage(image));

    // Create: the menu of the three ways.
    clickTile(0);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return splash->getView()->getCreateMenu() && splash->getView()->getCreateMenu()->isVisible();
    }));
    QMenu* menu = splash->getView()->getCreateMenu();
    EXPECT_EQ(menu->title(), "Create Project...");
    const QList<QAction*> ways = menu->actions();
    ASSERT_EQ(ways.size(), 3);
    EXPECT_EQ(ways[0]->text(), "Create from Single Image Atlas");
    EXPECT_EQ(ways[1]->text(), "Create from PSD File");
    EXPECT_EQ(ways[2]->text(), "Create from 3D Mesh File");
    for (QAction* way : ways) EXPECT_TRUE(way->isEnabled()) << way->text().toStdString();
    ways[0]->trigger();
    menu->hide();

    // The new-project dialog over the start screen; the project it makes closes the start
    // screen for good.
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    EXPECT_EQ(creator->parentWidget(), splash);
    answerNextFileDialog(QString::fromStdString(path("made.tvkProj")));
    creator->projDirBtn->click();
    answerNextFileDialog(QString::fromStdString(image));
    creator->projImgBtn->click();
    creator->createBtn->click();
    EXPECT_EQ(engine_state::getProjectPath(), path("made.tvkProj"));
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->isShowing());
    EXPECT_EQ(splash->getDismissCnt(), 1);
    EXPECT_TRUE(window->getAllowMenus());

    // New Project brings it back over the open project.
    window->getMenuItem("createNewDocItem")->trigger();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return splash->isVisible(); }));
    EXPECT_FALSE(window->getAllowMenus());

    // Open, cancelled: the start screen stays.
    auto cancelled = std::make_shared<bool>(false);
    tvk::test::answerNextModal<QFileDialog>("a cancel of the next file dialog", [cancelled](QFileDialog& dialog) {
        *cancelled = true;
        dialog.reject();
    });
    clickTile(1);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return *cancelled; }));
    tvk::test::runQueued();
    EXPECT_TRUE(splash->isVisible());

    // Open, a folder that is no project: refused, the start screen stays.
    std::filesystem::create_directories(path("empty"));
    auto refused = tvk::test::answerNextAlert("OK");
    answerNextFileDialog(QString::fromStdString(path("empty")));
    clickTile(1);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    tvk::test::runQueued();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(engine_state::getProjectPath(), path("made.tvkProj"));

    // Open, a project: it loads and the start screen goes.
    answerNextFileDialog(QString::fromStdString(path("made.tvkProj")));
    clickTile(1);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !splash->isVisible(); }));
    EXPECT_TRUE(window->getAllowMenus());

    // Closing it over an open project only hides it.
    window->getMenuItem("createNewDocItem")->trigger();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return splash->isVisible(); }));
    splash->close();
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(window->getAllowMenus());
}

// New Project from the start screen with a picture that takes a while: the progress shows
// over the start screen with its share and Cancel, while the canvas behind shows nothing of
// the sample character; the project made, the start screen goes.
TEST_F(StartScreen, ANewProjectMadeFromItShowsItsProgressOverItWithNothingStaleBehind)
{
    launch();
    QImage picture(1200, 900, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(200, 150, 800, 600), QColor(0x30, 0x90, 0xd0));
    painter.end();
    const std::string image = path("wide.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));

    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { clickTile(0); }, "Create from Single Image Atlas"));
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    answerNextFileDialog(QString::fromStdString(path("wide.tvkProj")));
    QTest::mouseClick(creator->projDirBtn, Qt::LeftButton);
    answerNextFileDialog(QString::fromStdString(image));
    QTest::mouseClick(creator->projImgBtn, Qt::LeftButton);

    // The meshing waits until the progress has been looked at: every worker is held.
    auto hold = std::make_unique<tvk::test::globalQueueHold>();
    ASSERT_TRUE(hold->everyWorkerTaken());
    bool looked = false;
    tvk::test::answerWhenOpen(
        "a look at the progress dialog",
        [&]() -> QWidget* {
            auto* shown = window->findChild<QProgressDialog*>("longOperationProgress");
            return shown && shown->isVisible() ? shown : nullptr;
        },
        [&](QWidget& dialog) {
            EXPECT_EQ(static_cast<QProgressDialog&>(dialog).maximum(), 1000) << "a share";
            QPushButton* cancel = dialog.findChild<QPushButton*>();
            EXPECT_TRUE(cancel && cancel->text() == "Cancel");
            EXPECT_TRUE(tvk::test::displayCaughtUp(&dialog)) << "the dialog shows over the start screen";
            // What the start screen leaves of the canvas shows its background alone.
            const glm::vec4 clear = engine_state::getGLClearColor();
            QImage shown = tvk::test::displayedPicture(window->getTextureRenderView());
            const QRect canvas(window->getTextureRenderView()->mapToGlobal(QPoint(0, 0)),
                               window->getTextureRenderView()->size());
            int stale = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QPoint at = canvas.topLeft() + QPoint(x, y);
                    if (splash->frameGeometry().contains(at) || dialog.frameGeometry().contains(at)) continue;
                    stale += tvk::test::channelDifference(
                                 shown.pixel(x, y), QColor::fromRgbF(clear.r, clear.g, clear.b).rgb()) > 2;
                }
            EXPECT_EQ(stale, 0) << "pixels of the sample character behind the progress";
            QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(screen.save(QString::fromStdString(
                tvk::test::screenshotPath("start_screen_new_project_progress.png").string())));
            looked = true;
            hold->release();
        });
    QTest::mouseClick(creator->createBtn, Qt::LeftButton);
    hold.reset();
    EXPECT_TRUE(looked);
    EXPECT_EQ(engine_state::getProjectPath(), path("wide.tvkProj"));
    EXPECT_FALSE(splash->isVisible());
}

// With no project open, the window behind the start screen shows nothing of the sample
// character and lists none of its regions, behind the alert for a project cut short too; a
// picture that cannot be read brings the New Project dialog back with both choices kept.
TEST_F(StartScreen, BehindItWithNoProjectTheWindowShowsNoCharacterAndTheDialogKeepsItsChoices)
{
    launch();
    TextureGridRenderView* canvas = window->getTextureRenderView();
    QWidget* regionRows = window->getTextureRegionsView()->viewport();
    const glm::vec4 clear = engine_state::getGLClearColor();
    const QColor background = QColor::fromRgbF(clear.r, clear.g, clear.b);
    EXPECT_TRUE(tvk::test::displayShowsOnly("start_screen_nothing_behind", canvas, background, splash));
    EXPECT_FALSE(regionRows->isVisible()) << "the sample's regions are listed";

    // A project cut short: refused with its alert, and still nothing behind.
    const std::string cut = path("cut.tvkProj");
    std::filesystem::create_directories(cut);
    writeStringToFile(cut + "/character.csf", "{\"MeshGrid\": {\"type\": ");
    bool nothingBehindAlert = false;
    tvk::test::answerNextModal<alertDialog>("the cut project's alert", [&](alertDialog& alert) {
        nothingBehindAlert = !regionRows->isVisible() && canvas->getShowsNothing();
        for (QPushButton* button : alert.findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    answerNextFileDialog(QString::fromStdString(cut));
    clickTile(1);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return nothingBehindAlert; }));
    tvk::test::runQueued();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(regionRows->isVisible());
    // The user goes on once the start screen is in front again, holding the keyboard the alert
    // had.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return splash->isActiveWindow(); }));

    // New Project with a picture that cannot be read: its alert, then the dialog again, as
    // the user left it.
    const std::string broken = path("broken.png"), image = path("bars.png");
    writeStringToFile(broken, "not a picture");
    ASSERT_TRUE(tvk::test::writeBarsImage(image));
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { clickTile(0); }, "Create from Single Image Atlas"));
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    const std::string folder = path("made.tvkProj");
    answerNextFileDialog(QString::fromStdString(folder));
    QTest::mouseClick(creator->projDirBtn, Qt::LeftButton);
    answerNextFileDialog(QString::fromStdString(broken));
    QTest::mouseClick(creator->projImgBtn, Qt::LeftButton);
    auto invalid = tvk::test::answerNextAlert("OK");
    QTest::mouseClick(creator->createBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return invalid->shown; }));
    EXPECT_EQ(invalid->message, "Invalid Image");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); })) << "the dialog comes back";
    EXPECT_EQ(creator->projDirBtn->toolTip().toStdString(), folder);
    EXPECT_EQ(creator->projImgBtn->toolTip().toStdString(), broken);
    EXPECT_TRUE(creator->createBtn->isEnabled());
    EXPECT_TRUE(engine_state::getProjectPath().empty());

    // Another picture, and the project is made: its regions show and are listed.
    answerNextFileDialog(QString::fromStdString(image));
    QTest::mouseClick(creator->projImgBtn, Qt::LeftButton);
    QTest::mouseClick(creator->createBtn, Qt::LeftButton);
    EXPECT_EQ(engine_state::getProjectPath(), folder);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return !splash->isVisible() && regionRows->isVisible() && canvas->getNumRegions() == 2;
    }));
    EXPECT_FALSE(canvas->getShowsNothing());
    EXPECT_EQ(window->getTextureRegionsView()->model()->rowCount(), 2);
}

TEST_F(StartScreen, AProjectOpenedFromTheDesktopClosesItWithoutEndingTheProgram)
{
    launch();
    // A folder that is no project: its alert, and the start screen stays.
    std::filesystem::create_directories(path("empty"));
    auto alert = tvk::test::answerNextAlert("OK");
    EXPECT_TRUE(delegate.openFile(path("empty")));
    EXPECT_TRUE(alert->shown);
    tvk::test::runQueued();
    EXPECT_TRUE(splash->isVisible());

    // A project: loaded, and the start screen goes as one closed over an open project does (a
    // count of 0 would have ended the program and left the window up).
    ASSERT_TRUE(window->createProjectFromPath(path("desk.tvkProj"), ""));
    EXPECT_TRUE(delegate.openFile(path("desk.tvkProj")));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !splash->isVisible(); }));
    EXPECT_EQ(splash->getDismissCnt(), 1);
    EXPECT_TRUE(window->getAllowMenus());
    EXPECT_EQ(engine_state::getProjectPath(), path("desk.tvkProj"));
}

TEST_F(StartScreen, OnlinePicturesComeFromTheServiceFadeInBrightenUnderThePointerAndOpenTheirPage)
{
    settings->setString(onlineContent::kServiceAddressKey, writeServiceFolder());
    launch();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return module()->allOnlineItemsLoaded(); }));
    const std::vector<QVStartOnlineData> items = module()->getLoadedItems();
    ASSERT_EQ(items.size(), 2u);
    // One of the first seventeen entries, then one of the last three.
    const std::vector<QVStartOnlineData>& entries = module()->getOnlineEntries();
    const auto indexOf = [&](const QVStartOnlineData& item) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].imageUrl == item.imageUrl) return int(i);
        return -1;
    };
    EXPECT_GE(indexOf(items[0]), 0);
    EXPECT_LE(indexOf(items[0]), 16);
    EXPECT_GE(indexOf(items[1]), 17);
    EXPECT_EQ(items[0].imageWidth, 64);
    EXPECT_EQ(items[0].imageHeight, 36);
    EXPECT_TRUE(module()->getTiles()[4]->enabled());

    // Each frame takes the fade 30 % closer to 1.
    splash->getView()->stopDrawing();
    frame();
    for (int i = 0; i < 3; ++i) {
        const float before = module()->getFade();
        frame();
        EXPECT_NEAR(module()->getFade(), before + (1.0f - before) * 0.3f, 1e-6f);
    }
    for (int i = 0; i < 12; ++i)
        frame();
    const QVStartOnlineData first = module()->getLoadedItems()[0];
    const QPoint middle(int(first.positionX + first.drawnWidth / 2),
                        int(first.positionY + first.drawnHeight / 2));
    const QImage still = frame();
    // The picture's own colour where it is drawn.
    const QColor drawn = still.pixelColor(middle);
    EXPECT_NEAR(drawn.green(), indexOf(first) * 12, 3);
    EXPECT_EQ(drawn.red(), 255);

    // Hovering grows it towards 1.035 and brightens its description.
    hoverAt(middle);
    ASSERT_TRUE(module()->getLoadedItems()[0].hovered);
    for (int i = 0; i < 10; ++i) {
        hoverAt(middle);
        frame();
    }
    const QVStartOnlineData hovered = module()->getLoadedItems()[0];
    EXPECT_NEAR(hovered.hoverScale, 1.035f, 0.001f);
    EXPECT_GT(hovered.drawnWidth, first.drawnWidth * 1.03f);
    EXPECT_FALSE(module()->getLoadedItems()[1].hovered);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("start_screen_online.png", {frame()}, false));

    // A click opens the page of the loaded item under the pointer.
    hoverAt(middle);
    QTest::mouseClick(splash->getView(), Qt::LeftButton, {}, middle);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !pages.opened.empty(); }));
    EXPECT_EQ(pages.opened.back(), onlineContent::getServiceAddress() + first.link);
    // A link tile opens its page under the same address.
    clickTile(2);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return pages.opened.size() == 2; }));
    EXPECT_EQ(pages.opened.back(), onlineContent::getServiceAddress() + "runtimes");

    splash->setDismissCnt(1);
    splash->close();
}

TEST_F(StartScreen, APictureThatFailsToDownloadLeavesTheContentLoading)
{
    // The service has no pictures at all.
    std::filesystem::create_directories(path("bare"));
    settings->setString(onlineContent::kServiceAddressKey, "file://" + path("bare"));
    launch();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !splash->getView()->isLoadingOnlineData(); }));
    EXPECT_FALSE(module()->allOnlineItemsLoaded());
    EXPECT_TRUE(module()->getLoadedItems().empty());
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("start_screen_loading.png", {frame()}, false));
    splash->setDismissCnt(1);
    splash->close();
}

TEST_F(StartScreen, TheMeshProjectWindowReturnsToTheStartScreenOnlyWithoutAProject)
{
    launch();
    MeshProjectCreateGLWindowController* meshWindow = delegate.getMeshProjectCreateGLWindow();
    ASSERT_NE(meshWindow, nullptr);

    splash->getView()->createFrom3DMeshClick();
    EXPECT_TRUE(meshWindow->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(meshWindow->getReturnToSplash());
    // Closed with no project made: the start screen again, closing it quits.
    meshWindow->close();
    EXPECT_FALSE(meshWindow->isVisible());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->getDismissCnt(), 0);

    // After the tool made a project, or with one open, the start screen stays away.
    splash->getView()->createFrom3DMeshClick();
    meshWindow->setReturnToSplash(false);
    meshWindow->close();
    EXPECT_FALSE(splash->isVisible());
    splash->getView()->createFrom3DMeshClick();
    ASSERT_TRUE(window->createProjectFromPath(path("open.tvkProj"), ""));
    meshWindow->close();
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(StartScreen, ThePlainStartWindowQuitsOrDismissesByItsCount)
{
    launch();
    StartScreenWindowController* plain = delegate.getStartScreenWindowController();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isVisible()) << "nothing opens it";
    EXPECT_EQ(plain->dismissBtn->text(), "Quit");
    EXPECT_TRUE(plain->dismissBtn->isHidden());
    plain->setDismissCnt(1);
    plain->updateDismissTitle();
    EXPECT_EQ(plain->dismissBtn->text(), "Dismiss");
    EXPECT_FALSE(plain->dismissBtn->isHidden());

    plain->show();
    window->setAllowMenus(false);
    plain->dismissBtn->click();
    EXPECT_FALSE(plain->isVisible());
    EXPECT_TRUE(window->getAllowMenus());

    plain->setDismissCnt(0);
    QTimer::singleShot(0, plain, [plain] { plain->dismissClick(); });
    EXPECT_EQ(QApplication::exec(), 3);
    splash->setDismissCnt(1);
    splash->close();
}

} // namespace

#include "start_screen_test.moc"

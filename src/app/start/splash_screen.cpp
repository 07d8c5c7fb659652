/*
 * Runs the start window: its view hosts the start-screen module, carries out the module's clicks
 * and fetches two online pictures on a background thread. A click travels from the module to
 * WinSplashResponse, which queues it back to the view, where it opens a menu, dialog, web page or
 * project. Pictures travel the other way, from the download thread into the module, followed by a
 * request for a new frame. The controller owns the view and decides whether closing hides the
 * window or ends the program, so code that moves on to a project must raise the dismiss count
 * before closing.
 */
#include "app/start/splash_screen.h"

#include "app/controls/interface_helpers.h"
#include "app/start/create_project_psd_window.h"
#include "app/start/mesh_project_window.h"
#include "app/start/online_content.h"
#include "app/start/start_actions.h"
#include "app/start/start_host.h"
#include "foundation/fast_random.h"
#include "platform/report.h"
#include "widgets/screenx.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kWindowWidth = 1200, kWindowHeight = 780;

} // namespace

// --- response ---

void WinSplashResponse::queue(void (SplashScreenGLView::*action)())
{
    // Queued so that the module's mouse handling has returned before a menu or dialog opens. The
    // view is the context object, so Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        view, [v = view, action] { (v->*action)(); }, Qt::QueuedConnection);
}

void WinSplashResponse::createProject()
{
    queue(&SplashScreenGLView::runCreateProj);
}
void WinSplashResponse::openProject()
{
    queue(&SplashScreenGLView::runOpenProj);
}
void WinSplashResponse::showRuntimes()
{
    queue(&SplashScreenGLView::runShowRuntimes);
}
void WinSplashResponse::showSamples()
{
    queue(&SplashScreenGLView::runShowSamples);
}
void WinSplashResponse::showTutorials()
{
    queue(&SplashScreenGLView::runShowTutorials);
}
void WinSplashResponse::showDocumentation()
{
    queue(&SplashScreenGLView::runShowDocs);
}

void WinSplashResponse::openOnlineItem(int index)
{
    // The index is a position in the module's loaded items. Those are only appended to, so it
    // still names the same item when the queued call runs.
    QMetaObject::invokeMethod(
        view, [v = view, index] { v->runOnlineItem(index); }, Qt::QueuedConnection);
}

// --- view ---

SplashScreenGLView::SplashScreenGLView(startHost& host, QWidget* parent) : moduleHostView(parent), host(host)
{
    // The start screen stands still between the user's moves: it draws when something changed.
    drawOnRequest();
}

SplashScreenGLView::~SplashScreenGLView()
{
    // The flag ends the loop between pictures and also cancels a running fetch, which polls it.
    // The join must happen here: the thread uses this view and its module, and destroying a
    // joinable std::thread terminates the program.
    stopDownloads = true;
    if (downloader.joinable()) downloader.join();
}

std::unique_ptr<QVBaseProcessModule> SplashScreenGLView::createModule()
{
    return std::make_unique<QVStartScreenModule>(std::make_shared<WinSplashResponse>(this));
}

void SplashScreenGLView::initializeGL()
{
    // The base goes first, because loadOnlineData gives up when there is no module yet.
    moduleHostView::initializeGL();
    loadOnlineData();
}

void SplashScreenGLView::drawModuleFrame(int width, int height)
{
    getModule()->renderFrame(width, height);
}

bool SplashScreenGLView::keepsDrawing() const
{
    // Animation needs frame after frame, which drawing on request alone would not give.
    return moduleHostView::keepsDrawing() || (isActive() && getModule() && getModule()->isMoving());
}

void SplashScreenGLView::loadOnlineData()
{
    QVStartScreenModule* module = getModule();
    // A thread stays joinable after its work ends, so downloads start at most once per view, even
    // if GL is initialised again.
    if (!module || downloader.joinable()) return;
    const std::string address = onlineContent::getServiceAddress();
    if (address.empty()) {
        module->setContentOffline(true);
        return;
    }
    module->setContentOffline(false);
    const std::vector<QVStartOnlineData>& entries = module->getOnlineEntries();
    const int n = int(entries.size());
    if (n == 0) return;
    // Drawn here: the generator belongs to the main thread.
    const int first = std::min(fastRandomRange(0, n - 3), n - 1);
    // With the module's twenty entries the range is 17 to 20, the demonstrations at the end of its
    // table. The min keeps the index at 19 or below should the range include its upper end.
    const int second = std::min(fastRandomRange(n - 3, n), n - 1);
    std::vector<std::pair<int, std::string>> picks;
    for (int index : {first, second})
        picks.emplace_back(index, address + entries[size_t(index)].imageUrl);

    // Set before the thread starts; set afterwards, it could overwrite the false that a quick
    // thread had already stored.
    downloading = true;
    // The picks are moved into the thread with their full URLs, so it never reads the settings or
    // the random generator.
    downloader = std::thread([this, module, picks = std::move(picks)] {
        for (size_t k = 0; k < picks.size() && !stopDownloads; ++k) {
            const auto& [index, url] = picks[k];
            const onlineContent::fetchResult fetched = onlineContent::fetchDocument(
                url, onlineContent::kRequestTimeout, onlineContent::kMaxImageBytes, &stopDownloads);
            onlineContent::decodedImage image;
            // Holds the fetch's reason; when the fetch worked but the picture is refused, decoding
            // replaces it. Either way the loop goes on to the next pick.
            std::string error = fetched.error;
            if (fetched.ok &&
                onlineContent::decodeDownloadedImage(
                    fetched.data, "Drovane_Splash_0x1_" + std::to_string(k) + "_", image, error)) {
                module->setOnlineItemImage(index, std::move(image.pixels), image.width, image.height);
                // The view draws on request, so without this the new picture would wait for some
                // other event.
                requestFrame();
                tvk::report() << "SplashScreenGLView::loadOnlineData() -  Downloaded file: " << url;
            } else {
                tvk::report() << "SplashScreenGLView::loadOnlineData() -  Failed to Downloaded file: " << url;
                tvk::report() << "SplashScreenGLView::loadOnlineData() -  " << error;
            }
        }
        // The thread's last step: after this it no longer touches the module.
        downloading = false;
    });
}

void SplashScreenGLView::tryNewProject()
{
    // Built on first use and then kept; the view is its parent and deletes it. popup() returns at
    // once, and the chosen action arrives later as a call to one of the slots.
    if (!createMenu) {
        createMenu = new QMenu("Create Project...", this);
        createMenu->setObjectName("createProjectMenu");
        createMenu->addAction("Create from Single Image Atlas", this,
                              &SplashScreenGLView::createFromImageClick);
        createMenu->addAction("Create from PSD File", this, &SplashScreenGLView::createFromPSDClick);
        createMenu->addAction("Create from 3D Mesh File", this, &SplashScreenGLView::createFrom3DMeshClick);
    }
    createMenu->popup(QCursor::pos());
}

void SplashScreenGLView::createFromImageClick()
{
    host.showNewProjectDialog(window());
}

void SplashScreenGLView::createFromPSDClick()
{
    CreateProjectPSDWindowController* dialog = host.psdProjectDialog();
    if (!dialog) return;
    dialog->initUI();
    showAsSheet(dialog, window());
}

void SplashScreenGLView::createFrom3DMeshClick()
{
    MeshProjectCreateGLWindowController* meshWindow = host.meshProjectWindow();
    // Both are checked before anything changes, so the start screen is not closed with no window
    // to follow it.
    if (!meshWindow || !base_window) return;
    meshWindow->startGLRenders();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        meshWindow->setGeometry(screen->availableGeometry());
    // Must come before closeOutWindow, which would end the program at a count of 0.
    base_window->setDismissCnt(1);
    base_window->closeOutWindow();
    meshWindow->showModal();
}

void SplashScreenGLView::tryOpenProject()
{
    if (!openProjectFromStartScreen(host, window()) || !base_window) return;
    // closeOutWindow also does this, but not when the window no longer counts as showing.
    host.allowMenus();
    base_window->setDismissCnt(1);
    base_window->closeOutWindow();
}

void SplashScreenGLView::runShowRuntimes()
{
    openStartPage(startPage::runtimes);
}
void SplashScreenGLView::runShowSamples()
{
    openStartPage(startPage::samples);
}
void SplashScreenGLView::runShowTutorials()
{
    openStartPage(startPage::tutorials);
}
void SplashScreenGLView::runShowDocs()
{
    openStartPage(startPage::documentation);
}

void SplashScreenGLView::runOnlineItem(int index)
{
    QVStartScreenModule* module = getModule();
    if (!module) return;
    // Works on a copy taken under the module's lock, as the download thread may be adding an item.
    const std::vector<QVStartOnlineData> items = module->getLoadedItems();
    if (index >= 0 && size_t(index) < items.size()) openServicePage(items[size_t(index)].link);
}

void SplashScreenGLView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button means anything here.
    if (event->button() == Qt::LeftButton) moduleHostView::mousePressEvent(event);
}

void SplashScreenGLView::moduleMouseDown(const QPointF& point, bool)
{
    getModule()->mouseDown(float(point.x()), float(point.y()));
}

void SplashScreenGLView::mouseMoveEvent(QMouseEvent* event)
{
    // Hover matters here: it brightens the pictures.
    std::lock_guard<std::mutex> hold(draw_lock);
    QVStartScreenModule* module = getModule();
    if (!module || !module->screen) return;
    // Two origins are in play: the screen and the picture rectangles count down from the top,
    // while the world position is worked out from getScreenPos. mouseMoved takes the module's lock
    // inside draw_lock, so code holding the module's lock must not then take draw_lock.
    const QPointF p = event->position();
    module->screen->cursorPosCallbackEvent(p.x(), p.y());
    const QPointF fromBottom = getScreenPos(event);
    const glm::vec2 world = module->screenToWorld({float(fromBottom.x()), float(fromBottom.y())},
                                                  float(width()), float(height()));
    win_mouse_pos = b2Vec2(world.x, world.y);
    module->mouseMoved(float(p.x()), float(p.y()));
}

void SplashScreenGLView::keyPressEvent(QKeyEvent* event)
{
    // Returning without ignoring the event leaves it accepted, so it does not pass on to the
    // parent widget.
    if (event->modifiers() & Qt::ShiftModifier) return;
    moduleHostView::keyPressEvent(event);
}

// --- controller ---

SplashScreenGLController::SplashScreenGLController(startHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host(host)
{
    setObjectName("SplashScreenGLController");
    setWindowTitle("Welcome");
    resize(kWindowWidth, kWindowHeight);
    windowDidLoad();
}

SplashScreenGLController::~SplashScreenGLController()
{
    // QWidget's destructor deletes its children, so child windows are detached first. The view is
    // not a window and stays to be deleted with this one.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow()) child->setParent(nullptr);
}

void SplashScreenGLController::windowDidLoad()
{
    gl_view = new SplashScreenGLView(host, this);
    gl_view->setCoreWindow(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
}

void SplashScreenGLController::showModal()
{
    // Set before show(), since Qt does not apply a change of modality to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        // Centres the current size: 1200 x 780 in a free area of 1920 x 1040 from the origin lands
        // at 360, 130.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    startGLRenders();
    show();
    raise();
    activateWindow();
}

void SplashScreenGLController::startGLRenders()
{
    is_showing = true;
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void SplashScreenGLController::initGLRenders()
{
    if (!is_showing) return;
    // GL work is set up once; later showings just resume the drawing that closeOutWindow stopped.
    if (!gl_done_init) {
        gl_view->initGLWork();
        gl_done_init = true;
    } else {
        gl_view->startDrawing();
    }
}

void SplashScreenGLController::closeOutWindow()
{
    if (dismiss_cnt <= 0) {
        tvk::report() << "SplashScreenGLController::closeOutWindow() - No project is open; quitting.";
        // exit() only asks the event loop to stop and then returns, so the window is left as it
        // is.
        QCoreApplication::exit(SplashScreenGLView::kExitStatus);
        return;
    }
    // A second close does nothing, which keeps the menus and drawing from being switched twice.
    if (!is_showing) return;
    host.allowMenus();
    gl_view->stopDrawing();
    hide();
    is_showing = false;
}

void SplashScreenGLController::closeEvent(QCloseEvent* event)
{
    closeOutWindow();
    // Ending the program leaves the window to go with it.
    if (dismiss_cnt <= 0)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

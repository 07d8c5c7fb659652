#pragma once

// The start screen the user meets at launch, when no project is opened, and after New
// Project: a window whose only content is an OpenGL view hosting the start-screen module.
// The view turns the module's clicks into the new-project menu, the open dialog, web pages
// and closing the window, and downloads the online pictures on a thread of its own.
//
// The window is modal to the application while it is up. Its dismiss count says what closing
// it means: 0 (no project open) ends the program with status 3, above 0 it only goes away.
// Main thread only, except the download thread, which hands pictures to the module under the
// module's lock.

#include "app/start/start_screen_module.h"
#include "widgets/ui/module_host_view.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QMenu;
class SplashScreenGLController;
class startHost;

class SplashScreenGLView : public moduleHostView {
    Q_OBJECT
public:
    static constexpr int kExitStatus = 3;

    explicit SplashScreenGLView(startHost& host, QWidget* parent = nullptr);
    // Stops the downloads and waits for their thread before the module goes.
    ~SplashScreenGLView() override;

    void setCoreWindow(SplashScreenGLController* controller) { base_window = controller; }
    QVStartScreenModule* getModule() const { return static_cast<QVStartScreenModule*>(getStartModule()); }
    const b2Vec2& getWinMousePos() const { return win_mouse_pos; }

    // Two entries, one of the first N − 3 and one of the last 3, downloaded one after the
    // other on the download thread. Without a service address nothing is fetched and the
    // module shows the content as offline.
    void loadOnlineData();
    // Until it is done, the download thread may still hand the module pictures.
    bool isLoadingOnlineData() const { return downloading.load(); }

    void runCreateProj() { tryNewProject(); }
    void runOpenProj() { tryOpenProject(); }
    // The "Create Project..." menu at the pointer.
    void tryNewProject();
    // The open dialog on the start window; a loaded project closes the start screen.
    void tryOpenProject();
    void createFromImageClick();
    void createFromPSDClick();
    void createFrom3DMeshClick();
    void runShowRuntimes();
    void runShowSamples();
    void runShowTutorials();
    void runShowDocs();
    // Opens the page of the module's loaded item of that index.
    void runOnlineItem(int index);

    QMenu* getCreateMenu() const { return createMenu; }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    bool hasUndo() const override { return false; }

    void initializeGL() override;
    // While the content fades in or a tile follows the pointer.
    bool keepsDrawing() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    startHost& host;
    SplashScreenGLController* base_window = nullptr;
    QMenu* createMenu = nullptr;
    std::thread downloader;
    std::atomic<bool> stopDownloads{false};
    std::atomic<bool> downloading{false};
};

// Hands each of the module's clicks to the view on the main thread, after the event that made
// it.
class WinSplashResponse : public QVStartResponse {
public:
    explicit WinSplashResponse(SplashScreenGLView* view) : view(view) {}

    void createProject() override;
    void openProject() override;
    void showRuntimes() override;
    void showSamples() override;
    void showTutorials() override;
    void showDocumentation() override;
    void openOnlineItem(int index) override;

private:
    void queue(void (SplashScreenGLView::*action)());

    SplashScreenGLView* view;
};

class SplashScreenGLController : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreenGLController(startHost& host, QWidget* parent = nullptr);
    // Dialogs attached to the window belong to their own controllers: they are let go.
    ~SplashScreenGLController() override;

    // Makes the view over the whole window.
    void windowDidLoad();
    // Up, modal to the application and centred, with startGLRenders.
    void showModal();
    // The window counts as up; the view draws from its first show on.
    void startGLRenders();
    void initGLRenders();
    // Count 0 or less: the program ends with status 3. Otherwise, when up: menus back on,
    // drawing stopped, the window gone.
    void closeOutWindow();
    void setDismissCnt(int count) { dismiss_cnt = count; }
    int getDismissCnt() const { return dismiss_cnt; }
    bool isShowing() const { return is_showing; }
    SplashScreenGLView* getView() const { return gl_view; }

protected:
    // The window's close button.
    void closeEvent(QCloseEvent* event) override;

private:
    startHost& host;
    SplashScreenGLView* gl_view = nullptr;
    int dismiss_cnt = 0;
    bool gl_done_init = false;
    bool is_showing = false;
};

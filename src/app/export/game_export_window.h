#pragma once

// The game export window: an OpenGL view hosting the game export tool module, which shows every
// export option and plays the last finished update through the runtime player. The view hands
// the module's requests to the main thread: the folder panel of "Export" (a ".TvkExport" folder,
// "defaultOutput.TvkExport" proposed), the two web pages and the frame operations menu. The
// controller stops the project's canvases before the window shows, since update runs switch
// clips, and puts the clip that was active back when it closes. Main thread only.

#include "tools/game_export/qv_game_export_module.h"
#include "widgets/ui/module_host_view.h"

#include <QDialog>

#include <memory>
#include <string>

class GameExportGLView;
class animatePageHost;
class GameExportGLWindowController;
class QMenu;

class WinGameExportCallback : public gameExportUI::GameExportCallback {
public:
    explicit WinGameExportCallback(GameExportGLView* view) : view(view) {}

    void notifyState(int) override {}
    void requestExport() override;
    void runHostAction(int kind) override;

private:
    GameExportGLView* view;
};

class GameExportGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit GameExportGLView(QWidget* parent = nullptr);

    void setParentController(GameExportGLWindowController* controller) { parent_controller = controller; }
    gameExportUI::QVGameExportModule* getModule() const
    {
        return static_cast<gameExportUI::QVGameExportModule*>(getStartModule());
    }

    // The folder panel, then the copy of the finished export into the chosen folder.
    void fileExport();
    // The same without the panel; false, with an alert saying why, when it failed.
    bool exportToFolder(const std::string& folder);
    void webBrowse();
    void webRuntimes();
    // The menu of frame operations at the pointer; its Frame Ranges entry opens the window.
    void showFrameRangesPopupMenu();
    // The composite clip name prompts: "Add Composite Clip" adds one, "Rename Composite Clip"
    // renames the selected one; an empty answer changes nothing.
    void promptAddCompositeClip();
    void promptRenameCompositeClip();
    QMenu* getFrameOperationsMenu() const { return frame_menu; }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    bool hasUndo() const override { return false; }

private:
    GameExportGLWindowController* parent_controller = nullptr;
    std::shared_ptr<WinGameExportCallback> export_callback;
    QMenu* frame_menu = nullptr;
};

class GameExportGLWindowController : public QDialog {
    Q_OBJECT
public:
    explicit GameExportGLWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // Before the window shows: the canvases stop, the active clip is remembered and, when the
    // module exists, a full update starts.
    void prepareToShow();
    // After it closed: the remembered clip back, posed, and the canvases drawing again; the
    // morph targets edited meanwhile become one undo step.
    void restoreFromShow();
    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    void closeOutWindow();

    GameExportGLView* getView() const { return gl_view; }
    // The main window's status bar shows the message.
    void reportToMainWindow(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    animatePageHost& host;
    GameExportGLView* gl_view = nullptr;
    bool gl_done_init = false;
    std::string restore_clip_name;
    // The morph targets as the window opened on them.
    std::string morph_at_open;
};

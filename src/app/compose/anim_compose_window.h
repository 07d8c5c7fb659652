#pragma once

// The clip compositor's window: an OpenGL view hosting the compositor tool module, with the
// "Animation Clips..." menu from which clips are inserted before or after the selected node.
// Showing it stops the project's canvases (the tool's bake switches clips) and bakes every clip
// anew; closing it puts the clip that was active back, while "Create" leaves the new clip
// active, closes the window and lets the main canvas bake the composition into the clip.
// Main thread only.

#include "tools/compositor/qv_anim_compose.h"
#include "widgets/ui/module_host_view.h"

#include <QDialog>

#include <map>
#include <string>

class AnimComposeWindowController;
class QMenu;
class animatePageHost;

class AnimComposeGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimComposeGLView(animatePageHost& host, QWidget* parent = nullptr);

    void setParentController(AnimComposeWindowController* controller) { parent_controller = controller; }
    QVAnimCompose* getModule() const { return static_cast<QVAnimCompose*>(getStartModule()); }
    // The next drawn frame starts the bake of every clip.
    void setReloadChar(bool flag)
    {
        reload_char = flag;
        if (flag) requestFrame();
    }

    // The character picture and the project's atlas picture, when it has one, for the preview.
    void loadRenderChar();
    // "Insert Clip BEFORE" and "Insert Clip AFTER", each listing the baked clips, at the pointer.
    void showNewClipMenu();
    QMenu* getClipMenu() const { return clip_menu; }
    // The tag's clip as a new node before (tag > 0) or after (tag < 0) the selected node.
    void onClipAddClick(int tag);
    // The new clip live with a fresh history, then the window closes.
    void closeAndLoadNewClip(const std::string& name);

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    bool hasUndo() const override { return false; }
    // The bake takes a clip a frame, queued work runs on the next, and the preview plays.
    bool keepsDrawing() const override;
    // Keys wait while the clips are baked.
    void keyPressEvent(QKeyEvent* event) override;

private:
    animatePageHost& host;
    AnimComposeWindowController* parent_controller = nullptr;
    std::map<int, std::string> menu_string_map;
    QMenu* clip_menu = nullptr;
    bool reload_char = false;
};

class AnimComposeWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimComposeWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // Before the window shows: the canvases stop, the active clip is remembered, the preview
    // goes and the clips are baked again on the next frame.
    void prepareToShow();
    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    // Closing without a new clip: the remembered clip back and posed.
    void stopShow();
    void closeOutWindow();
    // "Create" closes the window without taking the remembered clip back.
    void setKeepActiveClip(bool flag) { keep_active_clip = flag; }

    AnimComposeGLView* getView() const { return gl_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    animatePageHost& host;
    AnimComposeGLView* gl_view = nullptr;
    bool gl_done_init = false;
    bool keep_active_clip = false;
    std::string restore_clip_name;
};

#pragma once

// The rig template window of the rig-building page: an OpenGL view hosting the rig template
// tool module, which shows a template over the character's regions, lets its parts be
// defined and assigned, and calls back here to load a ".tvkRig" file, export one, import the
// loaded template as the rig (one rig-building undo step, the window closing after it) and
// open the templates page. A file that is not a template with bones is refused with a message
// and the loaded template stays. Opened modally by the rig-building bones list; a new window
// each time. Main thread only.

#include "tools/rig_template/qv_rig_template_module.h"
#include "widgets/ui/module_host_view.h"

#include <QDialog>

#include <memory>
#include <string>

class RigTemplateViewController;
class RigTemplateGLView;
class projectUndo;

// Hands each of the module's requests to the view on the main thread, after the event that
// made it, outside the view's draw lock.
class WinRigTemplateCallbacks : public CRigTemplateCallbacks {
public:
    explicit WinRigTemplateCallbacks(RigTemplateGLView* view) : view(view) {}

    void webBrowse() override;
    void fileLoad() override;
    void fileExport() override;
    void fileImport() override;

private:
    void queue(void (RigTemplateGLView::*action)());

    RigTemplateGLView* view;
};

class RigTemplateGLView : public moduleHostView {
    Q_OBJECT
public:
    // The templates page under the online service's address.
    static constexpr const char* kTemplatesPage = "rig-templates";

    // The import is restored through the undo.
    explicit RigTemplateGLView(projectUndo& undo, QWidget* parent = nullptr);

    void setParentController(RigTemplateViewController* controller) { parent_controller = controller; }
    QVRigTemplateModule* getModule() const { return static_cast<QVRigTemplateModule*>(getStartModule()); }

    // Ask for a file, then load or export; import the loaded template; open the page.
    void fileLoad();
    void fileExport();
    void fileImport();
    void webBrowse();
    // The same without the file panels; false (with a message shown) when it failed.
    bool loadTemplateFile(const std::string& path);
    bool exportTemplateFile(const std::string& path);
    bool importLoadedTemplate();

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    // The project's undo would replace the rig's bones under the Export tab.
    bool hasUndo() const override { return false; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    projectUndo& undo;
    RigTemplateViewController* parent_controller = nullptr;
    std::shared_ptr<WinRigTemplateCallbacks> template_callbacks;
    // Control held at the last press: picks add to the selection.
    bool additive_press = false;
};

class RigTemplateViewController : public QDialog {
    Q_OBJECT
public:
    explicit RigTemplateViewController(projectUndo& undo, QWidget* parent = nullptr);

    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    void closeOutWindow();

    RigTemplateGLView* getView() const { return gl_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    RigTemplateGLView* gl_view = nullptr;
    bool gl_done_init = false;
};

#pragma once

// The window in which a new project is made from a textured 3D mesh: an OpenGL view hosting
// the projection tool (tools/mesh_project), whose file panels, notices and finishing step are
// the view's. The start screen opens it ("Create from 3D Mesh File"); closed without a project
// made (and none open), it brings the start screen back with a dismiss count of 0.
// Main thread only.

#include "state/qt/picker_folders.h"
#include "tools/mesh_project/qv_mesh_project_module.h"
#include "widgets/ui/module_host_window.h"

#include <memory>
#include <string>

class MeshProjectCreateGLWindowController;
class startHost;

class MeshProjectCreateGLView : public moduleHostView {
    Q_OBJECT
public:
    // The author-set files the save and open panels offer.
    static constexpr const char* kAuthorSetExtension = "tvkMeshSet";

    explicit MeshProjectCreateGLView(QWidget* parent = nullptr);

    meshProjectUI::QVMeshProjectModule* getModule() const
    {
        return static_cast<meshProjectUI::QVMeshProjectModule*>(getStartModule());
    }
    void setParentController(MeshProjectCreateGLWindowController* controller)
    {
        parent_controller = controller;
    }

    // The panels; a chosen file goes to the module.
    void importMesh();
    void importTexture();
    void importNormalTexture();
    void saveAuthorset();
    void loadAuthorset();
    void createNewProjectPopup();
    // The notices.
    void cannotCreatePopup();
    void showErrPopup(const std::string& text);
    // The projection's end: the project from the atlas and the layout, the normal atlas in its
    // "Data3D" folder, then the window closes for good.
    void createNewProject(const std::string& projectPath, const std::string& atlasPath,
                          const std::string& layoutFilename, const std::string& rigFilename,
                          const std::string& normalAtlasPath);

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    bool hasUndo() const override { return false; }

    void mousePressEvent(QMouseEvent* event) override;
    // The wheel acts where the pointer is: over one of the tool's windows it scrolls that
    // window, elsewhere it zooms.
    void wheelEvent(QWheelEvent* event) override;
    // Ctrl+Z and Ctrl+Shift+Z step through the region list's history.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs on the main thread after the current event or frame.
    void later(std::function<void()> work);
    // The chosen file of an open panel for that filter, starting where files of the kind were
    // picked last; empty when cancelled.
    QString pickFile(const QString& title, const QString& filter, pickedFile kind);
    // What the user made the project from, as the status bar names it: the painted regions and
    // the mesh file, not the pictures packed in the temporary folder.
    std::string projectedFrom();
    // The view's context current around work that frees GL objects.
    void withContext(const std::function<void(meshProjectUI::QVMeshProjectModule&)>& work);

    MeshProjectCreateGLWindowController* parent_controller = nullptr;
    Qt::KeyboardModifiers pressModifiers;
    // The right button's press and drag keep the platform's upward y.
    bool right_drag = false;
};

class MeshProjectCreateGLWindowController : public moduleHostWindow {
    Q_OBJECT
public:
    explicit MeshProjectCreateGLWindowController(startHost& host, QWidget* parent = nullptr);

    void windowDidLoad();
    MeshProjectCreateGLView* getView() const { return static_cast<MeshProjectCreateGLView*>(getHostView()); }
    // Closing shows the start screen again (when no project is open) until told otherwise;
    // the view draws from its first show on, and again each time the window is shown again.
    void startGLRenders() override;
    // Up and modal to the application.
    void showModal();
    // Cleared by the tool once it has made a project.
    void setReturnToSplash(bool flag) { return_to_splash = flag; }
    bool getReturnToSplash() const { return return_to_splash; }
    // Drawing stops and the window goes; the start screen comes back when it should.
    void closeOutWindow() override;

private:
    startHost& host;
    bool return_to_splash = false;
};

/*
 * Hosts the mesh projection tool in an OpenGL view and does the parts that need the desktop: file
 * panels, alerts and making the project. The tool asks for these through callbacks, which the view
 * queues and runs afterwards on the main thread; the answers go back to the module under
 * draw_lock, with the GL context current where files are loaded or saved. When the tool delivers
 * its atlas files, createNewProject makes the project and closes the window. The controller
 * decides at closing whether the start screen returns, from a flag that must be cleared before the
 * close and from whether a project is open.
 */
#include "app/start/mesh_project_window.h"

#include "app/controls/interface_helpers.h"
#include "app/start/splash_screen.h"
#include "app/start/start_host.h"
#include "document/ui_bridge_edits.h"
#include "foundation/file_util.h"
#include "platform/ui_bridge.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "state/engine_state.h"
#include "widgets/screenx.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

// ---- View ----

MeshProjectCreateGLView::MeshProjectCreateGLView(QWidget* parent) : moduleHostView(parent)
{
    setObjectName("MeshProjectCreateGLView");
}

// Queued even when called from the main thread, so the work never runs inside the caller. That
// matters because much of it takes draw_lock, a plain mutex that its holder cannot lock again, or
// opens a panel with its own event loop. Work still queued when the view is destroyed is dropped
// with it.
void MeshProjectCreateGLView::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<QVBaseProcessModule> MeshProjectCreateGLView::createModule()
{
    auto module = std::make_unique<meshProjectUI::QVMeshProjectModule>();
    module->importMeshCallback = [this] { later([this] { importMesh(); }); };
    module->importTextureCallback = [this] { later([this] { importTexture(); }); };
    module->importNormalMapCallback = [this] { later([this] { importNormalTexture(); }); };
    module->askProjectPathCallback = [this] { later([this] { createNewProjectPopup(); }); };
    module->loadAuthorSetCallback = [this] { later([this] { loadAuthorset(); }); };
    module->saveAuthorSetCallback = [this] { later([this] { saveAuthorset(); }); };
    // The arguments are passed on by position under other names: sheet arrives in createNewProject
    // as layoutFilename, and layout as rigFilename.
    module->createProjectCallback = [this](const std::string& project, const std::string& atlas,
                                           const std::string& sheet, const std::string& layout,
                                           const std::string& normalAtlas) {
        // Copies the strings, since the references may be gone by the time the queued work runs.
        later([=, this] { createNewProject(project, atlas, sheet, layout, normalAtlas); });
    };
    module->showErrorCallback = [this](const std::string& text) {
        later([this, text] { showErrPopup(text); });
    };
    module->packingFailedCallback = [this] { later([this] { cannotCreatePopup(); }); };
    return module;
}

void MeshProjectCreateGLView::drawModuleFrame(int width, int height)
{
    // A height of 0 is taken as 1 so that the aspect ratio is never a division by zero; 1200 by
    // 800 gives 1.5.
    getModule()->renderFrame(width, height, float(width) / float(std::max(height, 1)));
}

void MeshProjectCreateGLView::mousePressEvent(QMouseEvent* event)
{
    // Kept before the base handler runs, because moduleMouseDown is handed only a point and a
    // button and reads the modifiers from here.
    pressModifiers = event->modifiers();
    moduleHostView::mousePressEvent(event);
}

void MeshProjectCreateGLView::wheelEvent(QWheelEvent* event)
{
    {
        // The lock covers only the cursor update. Its scope ends before the base handler is
        // called, which leaves that handler free to lock draw_lock itself.
        std::lock_guard<std::mutex> hold(draw_lock);
        meshProjectUI::QVMeshProjectModule* module = getModule();
        if (!module || !module->screen) return;
        // moduleScroll receives an amount without a position, so the screen must learn where the
        // pointer is before the scroll reaches it.
        module->screen->cursorPosCallbackEvent(event->position().x(), event->position().y());
    }
    moduleHostView::wheelEvent(event);
}

void MeshProjectCreateGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    meshProjectUI::QVMeshProjectModule* module = getModule();
    module->commandHeld = pressModifiers.testFlag(Qt::ControlModifier);
    // A right press leaves optionHeld as the last left press set it, while commandHeld follows
    // both buttons.
    if (!rightButton) module->optionHeld = pressModifiers.testFlag(Qt::AltModifier);
    right_drag = rightButton;
    // Qt counts y downwards from the top. In a view 800 high, a right press at y 100 is passed on
    // as 700, a left press as 100.
    const float y = rightButton ? float(height() - point.y()) : float(point.y());
    module->onMouseDown(b2Vec2(float(point.x()), y), rightButton);
}

void MeshProjectCreateGLView::moduleMouseDragged(const QPointF& point)
{
    // A drag does not say which button is down, so right_drag, set at the press, picks the same y
    // direction; otherwise the first move would jump away from the pressed point.
    const float y = right_drag ? float(height() - point.y()) : float(point.y());
    getModule()->onMouseDrag(b2Vec2(float(point.x()), y));
}

void MeshProjectCreateGLView::moduleMouseUp(const QPointF&)
{
    right_drag = false;
    getModule()->onMouseUp();
}

void MeshProjectCreateGLView::moduleScroll(int amount)
{
    getModule()->onScroll(amount);
}

void MeshProjectCreateGLView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is ignored, but the other modifiers must match exactly: Ctrl+Alt+Z is not
    // taken here and goes to the base handler.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Z &&
        (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        std::lock_guard<std::mutex> hold(draw_lock);
        if (meshProjectUI::QVMeshProjectModule* module = getModule())
            modifiers.testFlag(Qt::ShiftModifier) ? module->redoRegions() : module->undoRegions();
        // The shortcut is used up even when there is no module yet to undo in.
        return;
    }
    moduleHostView::keyPressEvent(event);
}

QString MeshProjectCreateGLView::pickFile(const QString& title, const QString& filter, pickedFile kind)
{
    QFileDialog panel(window(), title);
    panel.setObjectName("meshProjectOpenPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(filter);
    panel.setDirectory(pickerStartFolder(kind));
    // An empty answer means nothing was picked, and callers stop on it. The remembered folder
    // changes only after a file is accepted.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    const QString chosen = panel.selectedFiles().front();
    rememberPickedPath(chosen, kind);
    return chosen;
}

// Locks draw_lock itself, so it must not be called from withContext work or elsewhere under that
// lock. Without a module or an author set the answer is empty.
std::string MeshProjectCreateGLView::projectedFrom()
{
    std::lock_guard<std::mutex> hold(draw_lock);
    const meshProjectUI::QVMeshProjectModule* module = getModule();
    const meshProjectUI::authorObj* author = module ? module->getAuthorSet() : nullptr;
    if (!author) return {};
    // A region without triangles made no picture, nor a region of the project.
    const auto regions =
        std::count_if(author->regions.begin(), author->regions.end(),
                      [](const meshProjectUI::regionObj& region) { return !region.triangles.empty(); });
    // With three regions of which one has no triangles, the text starts "2 regions painted on the
    // 3D mesh"; exactly one gives "1 region", and none gives "0 regions".
    return std::to_string(regions) + (regions == 1 ? " region" : " regions") + " painted on the 3D mesh " +
           author->mesh_filename;
}

void MeshProjectCreateGLView::withContext(
    const std::function<void(meshProjectUI::QVMeshProjectModule&)>& work)
{
    // Held until the work is done, so the work must not call anything that locks draw_lock again.
    // Without a module the work is skipped silently.
    std::lock_guard<std::mutex> hold(draw_lock);
    meshProjectUI::QVMeshProjectModule* module = getModule();
    if (!module) return;
    makeCurrent();
    work(*module);
    doneCurrent();
}

void MeshProjectCreateGLView::importMesh()
{
    // The panel is finished before withContext takes draw_lock. Holding the lock while the panel's
    // event loop runs would block whatever that loop calls that needs it.
    const QString path = pickFile("Import a .obj mesh", "Meshes (*.obj *.OBJ)", pickedFile::mesh);
    if (path.isEmpty()) return;
    withContext([&](meshProjectUI::QVMeshProjectModule& module) { module.loadMesh(path.toStdString()); });
}

void MeshProjectCreateGLView::importTexture()
{
    const QString path = pickFile("Import a .png texture image", "Pictures (*.png *.PNG)", pickedFile::picture);
    if (path.isEmpty()) return;
    withContext([&](meshProjectUI::QVMeshProjectModule& module) {
        // The second argument is what sets this call apart from importNormalTexture, which passes
        // true for it.
        module.loadTexture(path.toStdString(), false, true);
    });
}

void MeshProjectCreateGLView::importNormalTexture()
{
    const QString path =
        pickFile("Import a .png normal map texture", "Pictures (*.png *.PNG)", pickedFile::picture);
    if (path.isEmpty()) return;
    withContext([&](meshProjectUI::QVMeshProjectModule& module) {
        module.loadTexture(path.toStdString(), true, true);
    });
}

void MeshProjectCreateGLView::saveAuthorset()
{
    QFileDialog panel(window(), "Save Author Set");
    panel.setObjectName("meshProjectSavePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setOption(QFileDialog::ShowDirsOnly, false);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(QString("Author sets (*.%1)").arg(kAuthorSetExtension));
    // A name typed without an extension gets this one: "crate" becomes "crate.tvkMeshSet".
    panel.setDefaultSuffix(kAuthorSetExtension);
    panel.setDirectory(pickerStartFolder(pickedFile::data));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::data);
    const std::string path = panel.selectedFiles().front().toStdString();
    withContext([&](meshProjectUI::QVMeshProjectModule& module) { module.saveAuthorSet(path); });
}

void MeshProjectCreateGLView::loadAuthorset()
{
    const QString path =
        pickFile("Load Author Set", QString("Author sets (*.%1)").arg(kAuthorSetExtension), pickedFile::data);
    if (path.isEmpty()) return;
    tvk::report() << "Loading Import Author set: " << path.toStdString();
    withContext(
        [&](meshProjectUI::QVMeshProjectModule& module) { module.loadAuthorSet(path.toStdString()); });
}

void MeshProjectCreateGLView::createNewProjectPopup()
{
    QFileDialog panel(window(), "Pick file where project should save to");
    panel.setObjectName("meshProjectProjectPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setLabelText(QFileDialog::Accept, "Save to File");
    panel.setNameFilter("Tarvick projects (*.tvkProj)");
    panel.setDefaultSuffix("tvkProj");
    panel.setDirectory(pickerStartFolder(pickedFile::project));
    panel.selectFile("default.tvkProj");
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    const QString chosen = panel.selectedFiles().front();
    rememberPickedPath(chosen, pickedFile::project);
    // Taken only after the panel has closed. This only starts the work: the finished files come
    // back through createProjectCallback, which leads to createNewProject.
    std::lock_guard<std::mutex> hold(draw_lock);
    if (meshProjectUI::QVMeshProjectModule* module = getModule())
        module->startCreateProject(chosen.toStdString());
}

void MeshProjectCreateGLView::cannotCreatePopup()
{
    tvk::ui_bridge::showErrorAlert("Could not Pack Images!", "Please pick a larger resolution");
}

void MeshProjectCreateGLView::showErrPopup(const std::string& text)
{
    tvk::ui_bridge::showErrorAlert("Error Processing", text);
}

void MeshProjectCreateGLView::createNewProject(const std::string& projectPath, const std::string& atlasPath,
                                               const std::string& layoutFilename,
                                               const std::string& rigFilename,
                                               const std::string& normalAtlasPath)
{
    // The empty fourth argument is where the PSD window passes its PSD path; there is none here.
    // projectedFrom has released draw_lock by the time the project is made. On failure nothing
    // below runs, so the window stays open.
    if (!tvk::ui_bridge::createNewProjectFromPSD(projectPath, atlasPath, layoutFilename, "", rigFilename,
                                                 projectedFrom()))
        return;
    const std::string data3D = projectPath + "/Data3D";
    // The project path is used as a folder, and Data3D must exist in it before the normal map is
    // copied. A failed copy is only reported: the project is already made and is kept.
    createDirector(data3D);
    if (!normalAtlasPath.empty() && !fileCopy(normalAtlasPath, data3D + "/normal_map.png"))
        tvk::report() << "The normal map atlas could not be copied into " << data3D;
    if (!parent_controller) return;
    // Must come before closeOutWindow, which reads the flag to decide about the start screen.
    parent_controller->setReturnToSplash(false);
    parent_controller->closeOutWindow();
}

// ---- Controller ----

MeshProjectCreateGLWindowController::MeshProjectCreateGLWindowController(startHost& host, QWidget* parent)
    : moduleHostWindow(new MeshProjectCreateGLView, "MeshProjectCreateGLWindowController",
                       "Create from 3D Mesh File", QSize(1200, 800), parent),
      host(host)
{
    windowDidLoad();
}

void MeshProjectCreateGLWindowController::windowDidLoad()
{
    // Gives the view its way back to this window; without it createNewProject would make the
    // project but close nothing.
    getView()->setParentController(this);
    getView()->setActive(false);
    return_to_splash = true;
}

void MeshProjectCreateGLWindowController::startGLRenders()
{
    // Set anew at each start, because createNewProject clears it and the same window can be shown
    // again.
    return_to_splash = true;
    // Shown again: the timer stopped when the window closed.
    if (getView()->getModule()) getView()->startDrawing();
    moduleHostWindow::startGLRenders();
}

void MeshProjectCreateGLWindowController::showModal()
{
    // Set before show, since Qt applies a change of modality to a visible window only once it is
    // hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void MeshProjectCreateGLWindowController::closeOutWindow()
{
    getView()->stopDrawing();
    moduleHostWindow::closeOutWindow();
    // Closed without a project while none is open, the start screen returns. Closed over an open
    // project, or after createNewProject cleared the flag, it stays away.
    if (!return_to_splash || !tvk::engine_state::getProjectPath().empty()) return;
    SplashScreenGLController* splash = host.splashScreen();
    if (!splash) return;
    splash->setDismissCnt(0);
    splash->showModal();
}

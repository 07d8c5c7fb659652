/*
 * Runs the rig template tool as a modal dialog around an OpenGL view that hosts the tool module.
 * The module's requests go through queued callbacks to the view, whose load and export actions ask
 * for a path and then call methods that take it directly. Those methods and the import work on the
 * module under draw_lock and release it before showing an alert. An import stages the template's
 * bones and weights, stops drawing, has the undo restore the staged step, and then the window
 * closes.
 */
#include "app/outline/rig_template_window.h"

#include "app/outline/outline_hosts.h"
#include "app/start/online_content.h"
#include "app/start/start_actions.h"
#include "document/rig_template_import.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_template.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

// Runs the panel; the chosen path, empty when cancelled.
std::string runFilePanel(QWidget* parent, bool saving)
{
    QFileDialog panel(parent,
                      saving ? "Pick file where Tarvick Rig Template should save to" : "Pick Rig Template");
    panel.setObjectName(saving ? "exportRigTemplatePanel" : "loadRigTemplatePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setNameFilter("Rig Templates (*.tvkRig)");
    // Completes a name typed without an extension: "hero" comes back as "hero.tvkRig".
    panel.setDefaultSuffix("tvkRig");
    if (saving) {
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setLabelText(QFileDialog::Accept, "Save to File");
        panel.selectFile("default.tvkRig");
    } else {
        panel.setFileMode(QFileDialog::ExistingFile);
    }
    panel.setDirectory(pickerStartFolder(pickedFile::rigTemplate));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    // Reached only with an accepted path, so cancelling leaves the remembered folder as it was.
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::rigTemplate);
    return panel.selectedFiles().front().toStdString();
}

glm::vec2 toVec(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

// ---- Callbacks ----

void WinRigTemplateCallbacks::queue(void (RigTemplateGLView::*action)())
{
    // Queued even when the call comes from the view's own thread, so the module's handler returns
    // before the action starts. The actions lock draw_lock, a non-recursive std::mutex, and would
    // hang if run while this thread already held it. With the view as context object, Qt drops the
    // pending call if the view is destroyed first.
    QMetaObject::invokeMethod(view, [v = view, action] { (v->*action)(); }, Qt::QueuedConnection);
}

void WinRigTemplateCallbacks::webBrowse() { queue(&RigTemplateGLView::webBrowse); }
void WinRigTemplateCallbacks::fileLoad() { queue(&RigTemplateGLView::fileLoad); }
void WinRigTemplateCallbacks::fileExport() { queue(&RigTemplateGLView::fileExport); }
void WinRigTemplateCallbacks::fileImport() { queue(&RigTemplateGLView::fileImport); }

// ---- View ----

RigTemplateGLView::RigTemplateGLView(projectUndo& undo, QWidget* parent) : moduleHostView(parent), undo(undo)
{
    // Drawing starts with the controller's initGLRenders.
    setActive(false);
}

std::unique_ptr<QVBaseProcessModule> RigTemplateGLView::createModule()
{
    auto module = std::make_unique<QVRigTemplateModule>();
    template_callbacks = std::make_shared<WinRigTemplateCallbacks>(this);
    module->callbacks = template_callbacks;
    // Without a rig the module gets no region packets and a null root.
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (rig) module->setTriPackets(rig->getTriPackages());
    module->setReloadTexture(true);
    module->setRigRoot(rig ? rig->getRootBone() : nullptr);
    // Downloads are offered only while a service address is configured.
    module->setDownloadAvailable(!onlineContent::getServiceAddress().empty());
    return module;
}

void RigTemplateGLView::drawModuleFrame(int width, int height)
{
    // The casts come before the division: 1200 by 800 gives 1.5, where integers would give 1.
    getModule()->renderFrame(width, height, float(width) / float(height));
}

void RigTemplateGLView::mousePressEvent(QMouseEvent* event)
{
    // Recorded before the base handler runs, because moduleMouseDown gets only a point and a
    // button and reads the Control state from this flag.
    additive_press = event->modifiers() & Qt::ControlModifier;
    moduleHostView::mousePressEvent(event);
}

void RigTemplateGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    // Set ahead of mouseDown so that this press, not the next one, picks with the right mode.
    getModule()->additiveSelect = additive_press;
    getModule()->mouseDown(toVec(point), rightButton);
}

void RigTemplateGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDrag(toVec(point));
}

void RigTemplateGLView::moduleMouseUp(const QPointF& point)
{
    getModule()->mouseUp(toVec(point));
}

void RigTemplateGLView::moduleScroll(int amount)
{
    getModule()->scrollZoom(amount);
}

void RigTemplateGLView::fileLoad()
{
    const std::string path = runFilePanel(window(), false);
    if (!path.empty()) loadTemplateFile(path);
}

void RigTemplateGLView::fileExport()
{
    const std::string path = runFilePanel(window(), true);
    if (!path.empty()) exportTemplateFile(path);
}

void RigTemplateGLView::fileImport()
{
    // A refused import leaves the window open, so another template can be loaded.
    if (importLoadedTemplate() && parent_controller) parent_controller->closeOutWindow();
}

void RigTemplateGLView::webBrowse()
{
    openServicePage(kTemplatesPage);
}

bool RigTemplateGLView::loadTemplateFile(const std::string& path)
{
    bool loaded = false;
    {
        // The inner braces end the lock before the alert, so nothing that needs it waits for the
        // user to dismiss a message.
        std::lock_guard<std::mutex> hold(draw_lock);
        // A module that does not exist yet counts as a failed load.
        loaded = getModule() && getModule()->loadTemplate(path);
    }
    if (!loaded)
        tvk::ui_bridge::showErrorAlert("Invalid Rig Template", "The file holds no rig template with bones.");
    return loaded;
}

bool RigTemplateGLView::exportTemplateFile(const std::string& path)
{
    bool written = false;
    {
        std::lock_guard<std::mutex> hold(draw_lock);
        written = getModule() && getModule()->exportTemplateFile(path);
    }
    if (written)
        tvk::ui_bridge::showInfoAlert("Rig Template Exported", "The rig template was written to " + path + ".");
    else
        tvk::ui_bridge::showErrorAlert("Unable to Save", "The rig template could not be written to " + path + ".");
    return written;
}

bool RigTemplateGLView::importLoadedTemplate()
{
    QVRigTemplateModule* module = getModule();
    // The import needs a loaded template with a root bone and the body part mode; otherwise it
    // stops here with nothing staged and the view still drawing.
    if (!module || !module->importTemplate || !module->importTemplate->getRoot() ||
        engine_state::getMainMode() != engine_state::MAIN_MODE_BODY_PART)
        return false;
    bool staged = false;
    bool weighted = false;
    std::size_t bones = 0;
    {
        // Counting, reading the weights and staging share one lock, so all three see the same
        // template.
        std::lock_guard<std::mutex> hold(draw_lock);
        bones = module->importTemplate->getRoot()->getAllBoneNames().size();
        const auto weights = module->importTemplate->getBoneRegionsMap();
        // An entry with no regions does not count: a map whose entries are all empty gives false,
        // just as an empty map does, and one filled entry is enough for true.
        weighted = std::any_of(weights.begin(), weights.end(),
                               [](const auto& entry) { return !entry.second.empty(); });
        staged = engine_state::stageRigTemplateImport(module->importTemplate->getRoot(), weights);
    }
    if (!staged) {
        tvk::ui_bridge::showErrorAlert("Unable to Import", "The rig template could not be imported.");
        return false;
    }
    // The module shows the rig's bones in Export: it stops drawing before they are replaced.
    setActive(false);
    // Restored as Undo restores a snapshot; the step before stays on the undo list.
    // Every weight is replaced by the regions assigned to the parts: with none, no bone is weighted.
    const std::string weighting = weighted ? "" : " without weights, no region being assigned to its parts";
    // Must follow the staging, since it restores the newest step. The text varies with the
    // template: one weighted bone reads "1 bone;", twelve unweighted ones "12 bones without
    // weights, ...".
    undo.restoreNewestStep("Imported the rig template's " + std::to_string(bones) +
                           (bones == 1 ? " bone" : " bones") + weighting +
                           "; Edit > Undo brings back the rig as it was");
    // Steps undone before the import belong to the replaced rig, so redoing them over the new
    // bones must not be possible.
    engine_state::clearRedoStack(engine_state::UNDO_RIG);
    return true;
}

// ---- Controller ----

RigTemplateViewController::RigTemplateViewController(projectUndo& undo, QWidget* parent) : QDialog(parent)
{
    setObjectName("RigTemplateViewController");
    setWindowTitle("Rig Template");
    // Blocks input to the application's other windows, so the rig cannot be edited there while the
    // module shows its bones.
    setWindowModality(Qt::ApplicationModal);
    // The dialog is the view's Qt parent and deletes it, which keeps the view's pointer back to
    // its controller valid for as long as the view is in use.
    gl_view = new RigTemplateGLView(undo, this);
    gl_view->setParentController(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1200, 800);
}

void RigTemplateViewController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void RigTemplateViewController::initGLRenders()
{
    // Activation happens on every call, while the GL work below is requested once at most.
    gl_view->setActive(true);
    if (gl_done_init) return;
    // Set even when the view is not ready; in that case the GL is made by the view's first show
    // instead.
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void RigTemplateViewController::closeOutWindow()
{
    // Drawing ends before done() hides the dialog and returns control to whoever opened it.
    gl_view->stopDrawing();
    gl_view->setActive(false);
    done(QDialog::Accepted);
}

void RigTemplateViewController::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar does not pass through closeOutWindow, so drawing is stopped here
    // too.
    gl_view->stopDrawing();
    gl_view->setActive(false);
    QDialog::closeEvent(event);
}

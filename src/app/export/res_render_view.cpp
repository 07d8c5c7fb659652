/*
 * Shows a character from temporary export files, makes a reduced copy of it on request and exports
 * that as JSON with its picture or as an FBX scene. setRefreshData just stores the file names; a
 * later frame builds the display module from them, because that needs the render manager.
 * runRemesh writes the reduced file and either loads it into the module or leaves it in
 * pending_reduced for the frame that builds one. Refreshes, remeshes and camera moves take
 * draw_lock to stay out of a frame in progress. The JSON export moves its files instead of copying
 * them, so both must exist when it starts.
 */
#include "app/export/res_render_view.h"

#include "app/controls/interface_helpers.h"
#include "app/export/export_json_window.h"
#include "document/engine_values.h"
#include "export/swap_res_export.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "render/gl_host.h"
#include "render/render_manager.h"
#include "scene/body_manager.h"
#include "tools/game_export/res_display_module.h"
#include "state/qt/picker_folders.h"

#include <QApplication>
#include <QFileDialog>
#include <QMouseEvent>
#include <QWheelEvent>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

ResRenderView::ResRenderView(QWidget* parent) : EditingCanvasView(parent)
{
    setObjectName("renderView");
    setFocusPolicy(Qt::ClickFocus);
    // Moves are wanted with no button held too, so the panel can follow a hovering pointer.
    setMouseTracking(true);
}

ResRenderView::~ResRenderView()
{
    // Drawing stops first, so no timer frame meets half-freed objects. With no render manager
    // there is no engine set to release; otherwise the context has to be current while the GL
    // objects go.
    stopDrawing();
    if (!render_manager) return;
    makeCurrent();
    shutDownCore();
    doneCurrent();
}

void ResRenderView::shutDownCore()
{
    // The module was built on a plain pointer to the render manager, so it goes before the engine
    // set is released.
    display_module.reset();
    releaseEngineSet();
}

// Gives a name and does not create the folder. The trailing slash is part of the result, since
// callers append a file name directly: process 4711 gets a path ending in tarvick_folder_4711/.
std::string ResRenderView::tempExportFolder()
{
    // One folder per running program, so two of them never overwrite each other's files.
    return (fs::temp_directory_path() / ("tarvick_folder_" + std::to_string(::getpid()))).string() + "/";
}

void ResRenderView::setRefreshData(const std::string& jsonFilename, const std::string& textureFilename,
                                   bool flipIndicesOrder)
{
    std::lock_guard<std::mutex> lock(draw_lock);
    json_filename = jsonFilename;
    texture_filename = textureFilename;
    flip_indices_order = flipIndicesOrder;
    // The reduced copy belongs to the former character. With its name cleared, exportJSONInto
    // refuses until the new character has been remeshed.
    output_json_filename.clear();
    pending_reduced.clear();
    refresh_data = true;
}

void ResRenderView::setDrawActive(bool active)
{
    // Remembered as well as acted on: initializeGL reads it to start the timer, and wheelEvent
    // ignores the wheel while it is false.
    draw_active = active;
    if (active)
        startDrawing(2 * kDisplayIntervalMs);
    else
        stopDrawing();
}

void ResRenderView::initializeGL()
{
    EditingCanvasView::initializeGL();
    std::lock_guard<std::mutex> lock(draw_lock);
    createEngineSet(kWorldScale, kWorldScale, programRowCanvas, 0.01f);
    createScene({.plain = programs.plain});
    resetCamera();
    if (draw_active) startDrawing(2 * kDisplayIntervalMs);
}

void ResRenderView::resetCamera()
{
    setCameraDimensions(30.0f, 30.0f);
    setCameraPos(b2Vec2(0.5f, -2.0f));
    updateCameraWithFrameSize(float(width()), float(height()));
}

void ResRenderView::drawView()
{
    render_manager->setViewportOffset(b2Vec2(0.0f, 0.0f));
    render_manager->applyViewport();
    // Opaque: the widget's frame is composed over the window with its alpha.
    tvk::gl::clearColorAndDepth(0.15f, 0.15f, 0.15f, 1.0f);
    body_manager->update();
    render_manager->drawFrame(body_manager.get(), 0);
    // This step may drop the display module and build another, so it comes after the scene has
    // been drawn. Marked entities and bodies are cleared away after it, at the end of the frame.
    updateState();
    render_manager->removeMarkedEntities();
    body_manager->cleanupBodies();
}

void ResRenderView::updateState()
{
    processRefreshData();
    if (!display_module) return;
    if (IMGuiManager::manager* panel = display_module->getPanelHost()) {
        panel->setDisplaySize(float(width()), float(height()));
        // A click that begins and ends between two frames leaves panel_left_down false but
        // panel_press_pending true. The panel then sees the button down for this one frame and up
        // in the next, and the click is not lost.
        panel->setMouse(float(panel_pointer.x()), float(panel_pointer.y()), panel_left_down || panel_press_pending);
        panel_press_pending = false;
    }
    display_module->update();
}

void ResRenderView::processRefreshData()
{
    // Without a render manager the flag stays set, so the request waits for a later frame.
    if (!refresh_data || !render_manager) return;
    refresh_data = false;
    // Destroyed before the next one is made. The assignment alone would build the new module
    // first, and for a moment both would use the same render manager.
    display_module.reset();
    display_module = std::make_shared<ResDisplayModule>(render_manager.get(), programs.plain, json_filename,
                                                        texture_filename, flip_indices_order);
    display_module->createPanel(tvk::engine_state::getUIScale(2.0f));
    // Loads a remesh that was finished before this module existed. If it cannot be read, the mode
    // is left alone and the new module stays on the unreduced character.
    if (!pending_reduced.empty() && display_module->loadReduced(pending_reduced)) {
        display_module->setMode(1);
        display_module->resetPanelClip();
    }
    pending_reduced.clear();
    // A pan or zoom made for the former character does not carry over to this one.
    resetCamera();
}

bool ResRenderView::runRemesh(int percent, int minTris, const std::map<int, float>& resData, std::string& why)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Held through the conversion and the loading, so the file names and the module cannot change
    // under them.
    std::lock_guard<std::mutex> lock(draw_lock);
    // Starts from the unreduced file each time, so remeshes do not add up: 50 after an earlier 80
    // gives a share of 0.5 of the original, not 0.4.
    const SwapObject reduced(json_filename, minTris, &resData, float(percent) / 100.0f);
    const std::string output = tempExportFolder() + "res_output.json";
    std::error_code error;
    // The former result goes first, so it is not taken for the new one if the write fails. A file
    // that does not exist is no error here.
    fs::remove(output, error);
    const bool ok = reduced.writeToFile(output);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        why = reduced.getError().empty() ? "The reduced character could not be written to " + output + "."
                                         : reduced.getError();
        return false;
    }
    output_json_filename = output;
    // While a refresh is waiting, display_module still belongs to the former character, and the
    // reduced copy must not be loaded into it. The file is set aside and processRefreshData loads
    // it into the new module; the remesh counts as done.
    if (!display_module || refresh_data) {
        pending_reduced = output;
        return true;
    }
    if (!display_module->loadReduced(output)) {
        why = "The reduced character in " + output + " could not be read back.";
        return false;
    }
    display_module->setMode(1);
    display_module->resetPanelClip();
    return true;
}

bool ResRenderView::doExportJSON()
{
    const std::string folder = pickExportFolder(window(), "exportSavePanel");
    return !folder.empty() && exportJSONInto(folder);
}

bool ResRenderView::exportJSONInto(const std::string& folder)
{
    // An export moves both files away, so a stored name does not prove that there is anything to
    // export; the files themselves are looked for.
    if (output_json_filename.empty() || !fileExists(output_json_filename) || !fileExists(texture_filename)) {
        tvk::ui_bridge::showErrorAlert("Error in Export",
                                        "There is no reduced character to export: remesh it first (an export "
                                        "takes the reduced files with it).");
        return false;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // An existing folder is no error for create_directories. The second test catches a path that
    // leads to something other than a folder.
    if (error || !fs::is_directory(folder)) {
        tvk::ui_bridge::showErrorAlert("Error in Export", "Data export failed. Could not create export folder");
        return false;
    }
    const exportFileNames files = ExportJSONWindowController::exportFilesIn(folder);
    const auto moved = [](const std::string& from, const std::string& to) {
        std::error_code code;
        fs::rename(from, to, code);
        // Across file systems a rename fails: copy, then let go of the original.
        if (code && fileCopy(from, to)) fs::remove(from, code);
        // Judged by the outcome and not by the error codes: the target is there and the source is
        // gone. A copy whose original could not be removed counts as a failure.
        return fileExists(to) && !fileExists(from);
    };
    std::string failure;
    // Stops at the first failure: if the JSON file cannot be moved, the picture stays where it is.
    // The picture is premultiplied at its destination, after both moves.
    if (!moved(output_json_filename, files.json) || !moved(texture_filename, files.image))
        failure = "The reduced files could not be moved into " + folder + ".";
    // The reduced set says its picture is premultiplied, so the picture is made so.
    else if (!premultiplyImageFile(files.image))
        failure = "The picture could not be premultiplied by its alpha.";
    std::vector<std::string> written;
    if (failure.empty()) failure = ExportJSONWindowController::writeRuntimeCompanions(files, true, written);
    if (!failure.empty()) {
        tvk::ui_bridge::showErrorAlert("Error in Export", failure);
        return false;
    }
    return true;
}

bool ResRenderView::doExportFBX()
{
    QFileDialog panel(parent_window ? parent_window : window(), "Export FBX");
    panel.setObjectName("fbxSavePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter("FBX scenes (*.fbx)");
    panel.setDefaultSuffix("fbx");
    panel.setDirectory(pickerStartFolder(pickedFile::exported));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return false;
    const QString chosen = panel.selectedFiles().front();
    // Remembered only after the panel was accepted, so a cancel leaves the start folder as it was.
    rememberPickedPath(chosen, pickedFile::exported);
    return exportFBXTo(chosen.toStdString());
}

bool ResRenderView::exportFBXTo(const std::string& path)
{
    // The message for the case that no display module exists; exportFBX receives the same string
    // for reasons of its own.
    std::string why = "The preview has not loaded the character yet.";
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        if (display_module) ok = display_module->exportFBX(path, kFbxScale, why);
    }
    if (!ok) tvk::ui_bridge::showErrorAlert("Error in Export", why);
    return ok;
}

void ResRenderView::mousePressEvent(QMouseEvent* event)
{
    panel_pointer = event->position();
    if (event->button() == Qt::LeftButton) panel_left_down = panel_press_pending = true;
    if (event->button() == Qt::RightButton) {
        // A pan starts here, in the same coordinates that mouseMoveEvent reads, so its first step
        // has no jump.
        const QPointF at = getScreenPos(event);
        drag_from = b2Vec2(float(at.x()), float(at.y()));
    }
}

void ResRenderView::mouseMoveEvent(QMouseEvent* event)
{
    panel_pointer = event->position();
    if (!render_manager || !event->buttons().testFlag(Qt::RightButton)) return;
    const QPointF at = getScreenPos(event);
    const b2Vec2 now(float(at.x()), float(at.y()));
    // Each step counts from the last move and not from the press. 50 points to the right, in
    // however many steps, move the camera by -0.5 in x.
    const b2Vec2 delta = now - drag_from;
    drag_from = now;
    std::lock_guard<std::mutex> lock(draw_lock);
    // View points count y up here: the character follows the pointer.
    moveCamera(b2Vec2(-kPanPerPoint * delta.x, -kPanPerPoint * delta.y));
}

void ResRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    panel_pointer = event->position();
    if (event->button() == Qt::LeftButton) panel_left_down = false;
}

void ResRenderView::wheelEvent(QWheelEvent* event)
{
    if (!render_manager || !draw_active) return;
    const int delta = event->angleDelta().y();
    // A purely sideways turn gives 0 and changes nothing. Otherwise just the sign counts: one
    // event zooms by 1.1 or 0.9 however far the wheel went.
    if (delta == 0) return;
    std::lock_guard<std::mutex> lock(draw_lock);
    zoomCamera(delta > 0 ? 1.1f : 0.9f);
}

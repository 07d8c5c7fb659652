/*
 * Carries requests from the animate outline, the path dialogs, the rig-building page, the export
 * chooser and undo over to the main window, its canvases and its timeline. The path and
 * rig-building hosts hold functions that look the canvas up at each call, so they can exist before
 * it and give a neutral answer while it is absent; the others use the window they hold directly.
 * Deleted regions and bones are also counted and reported to the user. The application functions
 * hand out the shared hosts and find dialogs by class name in the delegate's registry.
 */
#include "app/shell/window_hosts.h"

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/canvas/anchor_point_window.h"
#include "app/canvas/guide_canvas_dialog.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/outline/affected_regions_window.h"
#include "app/outline/rig_bones_debug_window.h"
#include "app/outline/transform_dialog.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "model/mesh_tri_package.h"
#include "platform/notification_center.h"


#include <mutex>

// ---- The animate page ----

void windowAnimateOutlineHost::renameBone(meshBone* bone, const std::string& name)
{
    window.getRigRenderView()->renameBone(bone, name);
}

void windowAnimateOutlineHost::renameRegion(meshRenderRegion* region, const std::string& name)
{
    window.getRigRenderView()->renameMeshRegion(region, name);
}

void windowAnimateOutlineHost::underDrawLock(const std::function<void()>& work)
{
    // Locals are destroyed in reverse order, so the draw lock is released before the deferral
    // ends. Swapping the two lines would end the deferral with the lock still held.
    tvk::NotificationDeferral deferral;
    std::lock_guard<std::mutex> lock(*window.getRigRenderView()->getDrawLock());
    // The work must not take the draw lock itself: a std::mutex cannot be locked twice by the same
    // thread.
    work();
}

void windowAnimateOutlineHost::showPaths()
{
    window.getRigRenderView()->showPathRenders(true);
}

void windowAnimateOutlineHost::showSelectedPath()
{
    window.getRigRenderView()->showPathRenderSelected();
}

void windowAnimateOutlineHost::showGuides()
{
    window.getRigRenderView()->updateGuideRendersVis();
}

void windowAnimateOutlineHost::showSelectedGuide()
{
    window.getRigRenderView()->updateGuideSelectionChange();
}

void windowAnimateOutlineHost::setRigMode(int mode)
{
    window.getRigRenderView()->setRigMode(mode);
}

void windowAnimateOutlineHost::showInKeysEditor(const std::vector<interpolatorManager*>& motors,
                                                const std::string& highlight)
{
    TimelineView* timeline = window.getTimelineView();
    KnotEditorHolderView* keys = timeline ? timeline->getKnotHolderView() : nullptr;
    if (!keys) return;
    for (interpolatorManager* motor : motors)
        if (keys->addInterpolateManager(motor)) keys->createEditorViews();
    keys->highlightSelectedMotor(highlight);
    keys->refreshEditorViews();
}

void windowAnimateOutlineHost::showMotorPage(int page)
{
    if (MotorEditHolderView* editors = window.getMotorEditHolderView()) editors->setTab(page);
}

// ---- The path dialogs ----

void rigCanvasPathDialogs::showOnlyPath(const std::string& name)
{
    if (RigRenderView* view = canvas()) view->showPathRenderByName(name);
}

void rigCanvasPathDialogs::transferPath(int32_t kind, bool angle, bool position, float timeOffset,
                                        const b2Vec2& distanceOffset, float angleOffset, const std::string& path)
{
    if (RigRenderView* view = canvas())
        view->doPathTransfer(kind, angle, position, timeOffset, distanceOffset, angleOffset, path);
}

bool rigCanvasPathDialogs::importPath(const std::string& file, int32_t mapX, int32_t mapY, float scale)
{
    RigRenderView* view = canvas();
    // False means either that there is no canvas or that the import failed.
    return view && view->importPathRender(file, mapX, mapY, scale);
}

// ---- The rig-building page ----

rigBuildCanvasHost::rigBuildCanvasHost(std::function<BoneRenderView*()> canvas, std::function<QWidget*()> window)
    : canvas(std::move(canvas)), window(std::move(window))
{
}

meshBone* rigBuildCanvasHost::selectedBone() const
{
    BoneRenderView* view = canvas();
    return view ? view->getSelectedBone() : nullptr;
}

void rigBuildCanvasHost::selectBone(meshBone* bone)
{
    if (BoneRenderView* view = canvas()) view->delaySelectBone(bone, false);
}

bool rigBuildCanvasHost::boneGroupEmpty() const
{
    BoneRenderView* view = canvas();
    // A missing canvas counts as an empty group.
    return !view || view->areGroupBonesEmpty();
}

int rigBuildCanvasHost::selectedRegion() const
{
    BoneRenderView* view = canvas();
    // -1 stands for no region when there is no canvas.
    return view ? view->getSelectTriDataIndex() : -1;
}

std::vector<int> rigBuildCanvasHost::groupRegions() const
{
    BoneRenderView* view = canvas();
    return view ? view->getGroupSelectMeshIds() : std::vector<int>{};
}

void rigBuildCanvasHost::selectRegions(const std::vector<int>& indexes)
{
    BoneRenderView* view = canvas();
    // An empty list leaves the present selection as it is instead of clearing it.
    if (!view || indexes.empty()) return;
    // For {4, 7, 9} all three go in as a group and 4 is then passed on as the single selection;
    // for {4} the group step is skipped.
    if (indexes.size() > 1) view->addGroupSelectMeshRender(indexes, true);
    view->delayInitSelectMeshRender(indexes.front());
}

meshTriPackage* rigBuildCanvasHost::targetRegion() const
{
    BoneRenderView* view = canvas();
    return view ? view->getTargetPackage() : nullptr;
}

int rigBuildCanvasHost::regionCount() const
{
    BoneRenderView* view = canvas();
    // The size is cast to int so that callers can compare it with signed indexes and subtract one
    // count from another.
    return view ? int(view->getTriPackages()->size()) : 0;
}

std::string rigBuildCanvasHost::regionName(int index) const
{
    BoneRenderView* view = canvas();
    // With three regions the indexes 0 to 2 are accepted; any other gives an empty name, which
    // keeps the lookup below inside the list.
    if (!view || index < 0 || index >= int(view->getTriPackages()->size())) return {};
    return (*view->getTriPackages())[std::size_t(index)].package->getName();
}

bool rigBuildCanvasHost::hasRegion(const std::string& name) const
{
    BoneRenderView* view = canvas();
    return view && view->getTriPackageByName(name) != nullptr;
}

void rigBuildCanvasHost::renameRegion(const std::string& oldName, const std::string& newName)
{
    if (BoneRenderView* view = canvas()) view->renameTriPackage(oldName, newName);
}

void rigBuildCanvasHost::renameBoneInWeights(const std::string& oldName, const std::string& newName)
{
    if (BoneRenderView* view = canvas()) view->renameTriPackagesBone(oldName, newName);
}

void rigBuildCanvasHost::removeRegion(const std::string& name)
{
    BoneRenderView* view = canvas();
    if (!view) return;
    // The number removed is taken from the count before and after. A name that matches nothing
    // leaves a difference of 0, and no message is shown.
    const int before = regionCount();
    view->removeTriPackage(name);
    tellRegionsRemoved(before - regionCount());
}

void rigBuildCanvasHost::removeRegions(const std::set<int>& indexes)
{
    BoneRenderView* view = canvas();
    if (!view) return;
    const int before = regionCount();
    // Counted as in removeRegion, so indexes that remove nothing do not inflate the message: going
    // from 5 regions to 3 reports 2.
    view->removeAllTriPackages(indexes);
    tellRegionsRemoved(before - regionCount());
}

void rigBuildCanvasHost::tellRegionsRemoved(int removed) const
{
    // Both an unset window function and a window of another class end up as null here, and the
    // deletion then goes unreported.
    auto* shown = qobject_cast<MainWindowController*>(window ? window() : nullptr);
    if (!shown || removed <= 0) return;
    shown->tellUser(regionsDeletedMessage(removed, " from the rig"));
}

bool rigBuildCanvasHost::moveRegion(const std::string& name, bool up)
{
    BoneRenderView* view = canvas();
    return view && view->moveTriPackage(name, up);
}

void rigBuildCanvasHost::duplicateRegion(int index)
{
    if (BoneRenderView* view = canvas()) view->duplicateTriPackage(index);
}

void rigBuildCanvasHost::filterRegionsByName(const std::string& text)
{
    if (BoneRenderView* view = canvas()) view->setRegionNameFilter(text);
}

void rigBuildCanvasHost::scaleAllRegions(float factor)
{
    // One factor goes to both axes, so proportions are kept.
    if (BoneRenderView* view = canvas()) view->globalScaleAllPackages(b2Vec2(factor, factor));
}

void rigBuildCanvasHost::transformTargetRegion(const b2Vec2& position, float angle, const b2Vec2& scale)
{
    if (BoneRenderView* view = canvas()) view->transformTargetPackage(position, angle, scale);
}

void rigBuildCanvasHost::removeBone(const std::string& name)
{
    // The name may be the bone's own, which goes with it.
    const QString bone = QString::fromStdString(name);
    BoneRenderView* view = canvas();
    // The count includes the named bone itself as well as those removed with it; 0 also stands for
    // no canvas.
    const int removed = view ? view->removeBone(name) : 0;
    auto* shown = qobject_cast<MainWindowController*>(window ? window() : nullptr);
    if (!shown || removed <= 0) return;
    // With 1 removed the message names the bone alone; with 4 it names the bone and the 3 below
    // it, hence the removed - 1.
    shown->tellUser(removed == 1 ? QString("Deleted the bone \"%1\"; Edit > Undo brings it back").arg(bone)
                                 : QString("Deleted the bone \"%1\" and the %2 below it; Edit > Undo brings them back")
                                       .arg(bone)
                                       .arg(removed - 1));
}

void rigBuildCanvasHost::setNewBoneRegion(const std::string& name)
{
    if (BoneRenderView* view = canvas()) view->setCreateBoneRegionName(name);
}

void rigBuildCanvasHost::setAffectedRegions(const std::vector<meshTriPackage*>& regions)
{
    BoneRenderView* view = canvas();
    if (!view) return;
    // The canvas stops drawing while the weights are recomputed.
    const bool wasActive = view->getDrawActive();
    view->setDrawActive(false);
    {
        // The lock lives in its own block so that it is released before drawing is switched back
        // on.
        std::lock_guard<std::mutex> lock(*view->getDrawLock());
        view->setAndUpdateRegionAffectTriPackages(regions);
    }
    // Puts back the earlier state rather than true, so a canvas that was already stopped stays
    // stopped.
    view->setDrawActive(wasActive);
}

void rigBuildCanvasHost::openTransformDialog()
{
    TransformDialog* dialog = applicationTransformDialog();
    QWidget* shownOn = window();
    if (!dialog || !shownOn) return;
    // The dialog's fields are refreshed before it appears, because the same dialog is found in the
    // registry each time and would otherwise show earlier values.
    dialog->refreshUI();
    showAsSheet(dialog, shownOn);
}

rigCanvasPathDialogs& applicationPathDialogs()
{
    // Made at the first call and shared from then on. The lambda asks for the canvas at each use,
    // so the host keeps no pointer that could go stale.
    static rigCanvasPathDialogs host([] { return getMainRigRenderView(); });
    return host;
}

rigBuildCanvasHost& applicationRigBuildCanvas()
{
    // The explicit QWidget* return type turns the main window's pointer into the type the host
    // expects; tellRegionsRemoved and removeBone cast it back to reach tellUser.
    static rigBuildCanvasHost host([] { return getMainBoneRenderView(); },
                                   []() -> QWidget* { return getMainWindowController(); });
    return host;
}

void windowExportChoices::closeChooser()
{
    window.showExportModePopover(false);
}

void windowExportChoices::exportVideo()
{
    window.showVideoExportWindow();
}

void windowExportChoices::exportForGameEngine()
{
    // The window is passed as an argument to its own method, so the export window is given the
    // main window explicitly.
    window.showGameEngineExportWindow(true, &window);
}

void windowExportChoices::openGameExportTool()
{
    window.showGameExportToolWindow();
}

void windowUndo::restoreNewestStep(const std::string& done)
{
    window.undoOrRedoOperation(true, QString::fromStdString(done));
}

namespace {

// The class name is the registry key, and the cast checks that the object found really is a
// Dialog. Null means no delegate, no such entry or an object of another class, so callers of the
// functions below must test the result.
template <typename Dialog> Dialog* delegateDialog(const char* className)
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? qobject_cast<Dialog*>(delegate->getControllers().getController(className)) : nullptr;
}

} // namespace

TransformDialog* applicationTransformDialog()
{
    return delegateDialog<TransformDialog>("TransformDialog");
}

AffectedRegionsWindowController* applicationAffectedRegionsWindow()
{
    return delegateDialog<AffectedRegionsWindowController>("AffectedRegionsWindowController");
}

RigBonesDebugWindowController* applicationRigBonesDebugWindow()
{
    return delegateDialog<RigBonesDebugWindowController>("RigBonesDebugWindowController");
}

GuideCanvasDialog* applicationGuideCanvasDialog()
{
    return delegateDialog<GuideCanvasDialog>("GuideCanvasDialog");
}

AnchorPointWindowController* applicationAnchorPointWindow()
{
    return delegateDialog<AnchorPointWindowController>("AnchorPointWindowController");
}

/*
 * Keeps the auxiliary window controllers by class name. A fixed table lists the controllers the
 * program knows, registerAuxiliaryControllers supplies a factory for each one that no other
 * controller owns, and createControllers runs those factories in table order. Lookups go first to
 * the controllers made here, then to the child widgets of an owner. Registration has to come
 * before creation, and getMissingControllers tells afterwards which table entries have no widget.
 */
#include "app/shell/controller_registry.h"

#include "app/animate/anim_clip_manager.h"
#include "app/animate/anim_ease_window.h"
#include "app/animate/anim_range_windows.h"
#include "app/animate/expression_window_controller.h"
#include "app/animate/ghosting_window_controller.h"
#include "app/animate/lighting_window.h"
#include "app/animate/sound_asset_window.h"
#include "app/canvas/anchor_point_window.h"
#include "app/canvas/guide_canvas_dialog.h"
#include "app/capture/anim_capture_windows.h"
#include "app/capture/anim_mocap_window.h"
#include "app/capture/motion_capture_window.h"
#include "app/capture/pose_capture_window.h"
#include "app/capture/track_bone_dialog.h"
#include "app/compose/anim_compose_window.h"
#include "app/controller/anim_controller_window.h"
#include "app/controls/data_input_window.h"
#include "app/editing/add_region_window.h"
#include "app/editing/lip_sync_window.h"
#include "app/editing/psd_window.h"
#include "app/editing/remesh_window.h"
#include "app/editing/repack_atlas_window.h"
#include "app/editing/sprite_size_window.h"
#include "app/editing/sprite_swap_window.h"
#include "app/editing/swap_image_window.h"
#include "app/export/export_json_window.h"
#include "app/export/export_video_window.h"
#include "app/export/game_export_window.h"
#include "app/export/video_post_process_window.h"
#include "app/graphs/anim_layer_order_window.h"
#include "app/graphs/anim_layout_window.h"
#include "app/graphs/anim_region_node_window.h"
#include "app/motors/anim_loop_motor_window.h"
#include "app/motors/convert_fk_window.h"
#include "app/motors/curve_import_window.h"
#include "app/motors/deform_motor_window.h"
#include "app/motors/force_field_windows.h"
#include "app/motors/guide_install_window.h"
#include "app/motors/motor_install_window.h"
#include "app/motors/path_transfer_windows.h"
#include "app/outline/affected_regions_window.h"
#include "app/outline/rig_bones_debug_window.h"
#include "app/outline/transform_dialog.h"
#include "app/particles/particle_gl_window.h"
#include "app/shell/animate_host_adapter.h"
#include "app/shell/app_access.h"
#include "app/shell/canvas_host_adapter.h"
#include "app/shell/create_project_window.h"
#include "app/shell/editing_host_adapter.h"
#include "app/shell/motor_hosts_adapter.h"
#include "app/shell/restore_previous_window.h"
#include "app/shell/start_host_adapter.h"
#include "app/shell/window_hosts.h"
#include "app/start/create_project_psd_window.h"
#include "app/start/mesh_project_window.h"
#include "app/start/splash_screen.h"
#include "app/start/start_screen_window.h"
#include "import/ui/sp_convert_window.h"
#include "video/ui/imager_packer_window.h"

#include <algorithm>

namespace {

// Each row holds the class name, which is the lookup key, the name of its getter and, for a window
// that lives inside another, the class name of its owner. The getter name can't be derived from
// the class name: PartsTransferWindowController, for example, goes with
// getPathTransferWindowController. Row order is also the order of creation. An owner must itself
// be a row, and following owners must end at a row without one, because getController climbs that
// chain by recursion.
const auxiliaryControllerSlot kSlots[] = {
    {"MotorInstallWindowController", "getMotorInstallWindowController"},
    {"DeformMotorWindowController", "getDeformMotorInstallWindowController"},
    {"ConvertFKViewController", "getConvertFKWindowController"},
    {"RemeshWindowController", "getRemeshWindowController"},
    {"AddRegionWindowController", "getAddRegionWindowController"},
    {"AffectedRegionsWindowController", "getAffectedRegionsWindowController"},
    {"SwapImageWindowController", "getSwapImageWindowController"},
    {"AnimClipManagerWindowController", "getAnimClipManagerWindowController"},
    {"ExportVideoWindowController", "getExportVideoWindowController"},
    {"ExportJSONWindowController", "getExportJSONWindowController"},
    {"GhostingWindowController", "getGhostingWindowController"},
    {"PartsTransferWindowController", "getPathTransferWindowController"},
    {"ExpressionWindowController", "getExpressionWindowController"},
    {"GuideInstallWindowController", "getGuideInstallWindowController"},
    {"MotionCaptureWindowController", "getMotionCaptureWindowController"},
    {"MocapProgressWindowController", "getMocapProgressWindowController", "MotionCaptureWindowController"},
    {"StartScreenWindowController", "getStartScreenWindowController"},
    {"CreateProjectWindowController", "getCreateProjectWindowController"},
    {"CreateProjectPSDWindowController", "getCreateProjectPSDWindowController"},
    {"RestorePreviousWindowController", "getRestorePreviousWindowController"},
    {"SpriteSwapWindowController", "getSpriteSwapWindowController"},
    {"TransformDialog", "getTransformWindow"},
    {"PSDWindowController", "getPSDWindow"},
    {"ResWindowController", "getResWindow", "ExportJSONWindowController"},
    {"DataInputWindowController", "getDataInputWindow"},
    {"RigBonesDebugWindowController", "getRigBonesDebugWindow"},
    {"PoseCaptureWindowController", "getPoseCaptureWindow"},
    {"RangeInputWindowController", "getRangeInputWindow"},
    {"TrackBoneDialog", "getTrackBoneWindow"},
    {"ReductionWindowController", "getReductionWindow", "ResWindowController"},
    {"ImagerPackerWindowController", "getImagerPackerWindow"},
    {"AnimFrameRangeWindowController", "getFrameRangeWindow"},
    {"AnimCaptureWindowController", "getAnimCaptureWindow"},
    {"AnimCaptureListWindowController", "getAnimCaptureListWindow"},
    {"SoundAssetWindowController", "getSoundAssetWindow"},
    {"LipSyncwindowController", "getLipSyncWindow"},
    {"FieldInstallMotorWindowController", "getFieldInstallWindow"},
    {"FieldAssignWindowController", "getFieldAssignWindow"},
    {"VideoPostProcessWindowController", "getVideoPostProcessWindow"},
    {"PathBonesListWindowController", "getPathBonesMotorWindow"},
    {"GuideCanvasDialog", "getGuideCanvasWindow"},
    {"AnchorPointWindowController", "getAnchorPointWindow"},
    {"LightingWindowController", "getLightingWindow"},
    {"SplashScreenGLController", "getSplashScreenWindow"},
    {"AnimLayoutWindowController", "getAnimLayoutWindow"},
    {"AnimLayerOrderWindowController", "getAnimLayerOrderWindow"},
    {"AnimMocapWindowController", "getAnimMocapWindow"},
    {"CurveImportWIndowController", "getCurveImportWindow"},
    {"AnimLoopWindowController", "getAnimLoopWindow"},
    {"RepackAtlasWindowController", "getRepackAtlasWindow"},
    {"SPConvertWindowController", "getSpConvertWindow"},
    {"SpriteSizeWindowController", "getSpriteAutoSizeWindow"},
    {"MeshProjectCreateGLWindowController", "getMeshProjectCreateGLWindow"},
    {"GameExportGLWindowController", "getGameExportGLWindow"},
    {"AnimControllerWindowController", "getAnimControllerGLWindow"},
    {"AnimLoopMotorWindowController", "getAnimLoopMotorWindow"},
    {"AnimRegionNodeWindowController", "getAnimRegionNodeWindow"},
    {"ParticleGLWindowController", "getParticleGLWindow"},
    {"AnimComposeWindowController", "getAnimComposeWindow"},
    {"AnimEaseGLViewController", "getAnimEaseGLWindow"},
};

} // namespace

std::span<const auxiliaryControllerSlot> getAuxiliaryControllerSlots()
{
    // The table has static storage, so the span and the slots in it stay valid for the whole run.
    return kSlots;
}

namespace {

const auxiliaryControllerSlot* findControllerSlot(const std::string& className)
{
    // The comparison is by text, since className is a std::string, and it is case-sensitive. A
    // linear scan is enough for a table of this size.
    const auto found = std::find_if(std::begin(kSlots), std::end(kSlots),
                                    [&](const auxiliaryControllerSlot& slot) { return className == slot.className; });
    // An iterator into a plain array is already a pointer, so the caller gets the table's own row,
    // or null for an unknown name.
    return found == std::end(kSlots) ? nullptr : found;
}

} // namespace

// Takes a factory only for a table row without an owner, and only if the factory is callable;
// otherwise it answers false and stores nothing. An owned window is refused because its owner
// makes it, and a second one made here would hide it from getController, which looks at its own
// controllers first.
bool controllerRegistry::registerFactory(const std::string& className, factory make)
{
    const auxiliaryControllerSlot* slot = findControllerSlot(className);
    if (!slot || slot->owner || !make) return false;
    // Registering a name again replaces its factory. That matters only before createControllers
    // has made the controller, since an existing one is kept.
    factories[className] = std::move(make);
    return true;
}

// Walks the table rather than the factories, so creation follows row order however the
// registrations were arranged. Rows without a factory, the owned ones among them, are passed over.
void controllerRegistry::createControllers()
{
    for (const auxiliaryControllerSlot& slot : kSlots) {
        const auto made = factories.find(slot.className);
        // The second test makes a repeated call harmless to existing windows: it makes only
        // controllers whose factory was registered since, and pointers already handed out stay
        // valid. The factory runs before its entry is added to the map, so a constructor that asks
        // the registry finds the controllers of earlier rows but not itself or later ones.
        if (made != factories.end() && !controllers.count(slot.className))
            controllers[slot.className] = made->second();
    }
}

// Finds a controller made here directly, and an owned one through its owner. For
// ReductionWindowController the owner is ResWindowController, whose owner is
// ExportJSONWindowController: the last is found in the map, then ResWindowController among its
// children, then ReductionWindowController among the children of that. The result is null if any
// link is absent, and the registry or the owner keeps ownership.
QWidget* controllerRegistry::getController(const std::string& className) const
{
    // A factory that returned null leaves an entry holding null, and the search ends here with
    // that null.
    if (const auto found = controllers.find(className); found != controllers.end()) return found->second.get();
    const auxiliaryControllerSlot* slot = findControllerSlot(className);
    QWidget* owner = slot && slot->owner ? getController(slot->owner) : nullptr;
    // The child is matched by its Qt object name, so an owned window must carry its class name as
    // object name and have the owner as its direct parent. A change to either makes the lookup
    // answer null.
    return owner ? owner->findChild<QWidget*>(QString::fromLatin1(slot->className), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// Lists in table order the class names that getController can't resolve. Before createControllers
// that is the whole table; later an owned window still counts as missing until its owner has made
// the child.
std::vector<std::string> controllerRegistry::getMissingControllers() const
{
    std::vector<std::string> missing;
    for (const auxiliaryControllerSlot& slot : kSlots)
        if (!getController(slot.className)) missing.push_back(slot.className);
    return missing;
}

// Only stores factories; no window is built until createControllers runs them. The application
// hosts are likewise asked for inside the lambdas, so registering needs none of them. Each name
// must match its table row letter for letter: the answers of registerFactory are not read here,
// and a refused name shows up only in getMissingControllers. The three rows with an owner have no
// factory here.
void registerAuxiliaryControllers(controllerRegistry& registry)
{
    registry.registerFactory("CreateProjectWindowController",
                             [] { return std::make_unique<CreateProjectWindowController>(); });
    registry.registerFactory("CreateProjectPSDWindowController", [] {
        return std::make_unique<CreateProjectPSDWindowController>(applicationStartHost());
    });
    // The address of the function is passed, not its result, so the window can ask for the bone
    // view when it needs it instead of being tied to the one present at creation.
    registry.registerFactory("PSDWindowController",
                             [] { return std::make_unique<PSDWindowController>(&getMainBoneRenderView); });
    registry.registerFactory("RestorePreviousWindowController",
                             [] { return std::make_unique<RestorePreviousWindowController>(); });
    registry.registerFactory("DataInputWindowController", [] { return std::make_unique<DataInputWindowController>(); });
    // The motor hosts are passed twice because the constructor takes two host parameters and the
    // same provider serves both. The deform motor and field install windows below follow the same
    // pattern.
    registry.registerFactory("MotorInstallWindowController", [] {
        return std::make_unique<MotorInstallWindowController>(applicationMotorHosts(),
                                                              applicationMotorHosts());
    });
    registry.registerFactory("DeformMotorWindowController", [] {
        return std::make_unique<DeformMotorWindowController>(applicationMotorHosts(),
                                                             applicationMotorHosts());
    });
    registry.registerFactory("ConvertFKViewController", [] {
        return std::make_unique<ConvertFKViewController>(applicationMotorHosts());
    });
    registry.registerFactory("AnimLoopMotorWindowController", [] {
        return std::make_unique<AnimLoopMotorWindowController>(applicationMotorHosts());
    });
    // Takes the path dialogs host, which the curve import window below also uses, rather than the
    // motor hosts its neighbours take.
    registry.registerFactory("PartsTransferWindowController",
                             [] { return std::make_unique<PartsTransferWindowController>(applicationPathDialogs()); });
    registry.registerFactory("PathBonesListWindowController",
                             [] { return std::make_unique<PathBonesListWindowController>(); });
    registry.registerFactory("GuideInstallWindowController", [] {
        return std::make_unique<GuideInstallWindowController>(applicationMotorHosts());
    });
    registry.registerFactory("FieldInstallMotorWindowController", [] {
        return std::make_unique<FieldInstallMotorWindowController>(applicationMotorHosts(),
                                                                   applicationMotorHosts());
    });
    registry.registerFactory("FieldAssignWindowController", [] {
        return std::make_unique<FieldAssignWindowController>(applicationMotorHosts());
    });
    registry.registerFactory("CurveImportWIndowController",
                             [] { return std::make_unique<CurveImportWIndowController>(applicationPathDialogs()); });
    registry.registerFactory("RemeshWindowController", [] {
        return std::make_unique<RemeshWindowController>(applicationMeshingHost());
    });
    registry.registerFactory("ExportVideoWindowController", [] {
        return std::make_unique<ExportVideoWindowController>(applicationAnimateHost());
    });
    // This window is also the root of an owner chain: without it neither ResWindowController nor
    // ReductionWindowController can be found.
    registry.registerFactory("ExportJSONWindowController", [] {
        return std::make_unique<ExportJSONWindowController>(applicationAnimateHost());
    });
    registry.registerFactory("AnimControllerWindowController", [] {
        return std::make_unique<AnimControllerWindowController>(applicationAnimateHost());
    });
    // Gets a function that fetches the playback bar, so the bar is looked up at each use and not
    // fixed when the window is made.
    registry.registerFactory("AnimLayerOrderWindowController", [] {
        return std::make_unique<AnimLayerOrderWindowController>(
            [] { return applicationAnimateHost().playbackBar(); });
    });
    // The canvas is passed as a function for the same reason, here and for the particle and mocap
    // windows, so these windows can be made before a canvas exists.
    registry.registerFactory("AnimLayoutWindowController", [] {
        return std::make_unique<AnimLayoutWindowController>([] { return applicationAnimateHost().canvas(); });
    });
    registry.registerFactory("AnimRegionNodeWindowController",
                             [] { return std::make_unique<AnimRegionNodeWindowController>(); });
    registry.registerFactory("ParticleGLWindowController", [] {
        return std::make_unique<ParticleGLWindowController>([] { return applicationAnimateHost().canvas(); });
    });
    registry.registerFactory("AnimComposeWindowController", [] {
        return std::make_unique<AnimComposeWindowController>(applicationAnimateHost());
    });
    // Takes two different hosts, motor first and animate second. The loop window further down uses
    // the same order.
    registry.registerFactory("PoseCaptureWindowController", [] {
        return std::make_unique<PoseCaptureWindowController>(applicationMotorHosts(),
                                                             applicationAnimateHost());
    });
    registry.registerFactory("AnimCaptureWindowController",
                             [] { return std::make_unique<AnimCaptureWindowController>(); });
    registry.registerFactory("AnimCaptureListWindowController",
                             [] { return std::make_unique<AnimCaptureListWindowController>(); });
    registry.registerFactory("TrackBoneDialog",
                             [] { return std::make_unique<TrackBoneDialog>(applicationMotorHosts()); });
    // Owner of MocapProgressWindowController, which getController looks for among this window's
    // direct children.
    registry.registerFactory("MotionCaptureWindowController", [] {
        return std::make_unique<MotionCaptureWindowController>(applicationAnimateHost());
    });
    registry.registerFactory("VideoPostProcessWindowController",
                             [] { return std::make_unique<VideoPostProcessWindowController>(); });
    registry.registerFactory("AnimMocapWindowController", [] {
        return std::make_unique<AnimMocapWindowController>([] { return applicationAnimateHost().canvas(); });
    });
    registry.registerFactory("GameExportGLWindowController", [] {
        return std::make_unique<GameExportGLWindowController>(applicationAnimateHost());
    });
    registry.registerFactory("AddRegionWindowController",
                             [] { return std::make_unique<AddRegionWindowController>(); });
    // The sprite swap, sprite size and swap image windows all work through the swap sheet host.
    registry.registerFactory("SpriteSwapWindowController", [] {
        return std::make_unique<SpriteSwapWindowController>(applicationSwapSheetHost());
    });
    // The lower-case w in the class name belongs to the key and must match the table row.
    registry.registerFactory("LipSyncwindowController", [] { return std::make_unique<LipSyncwindowController>(); });
    registry.registerFactory("LightingWindowController", [] {
        return std::make_unique<LightingWindowController>(applicationAnimateHost());
    });
    registry.registerFactory("SoundAssetWindowController",
                             [] { return std::make_unique<SoundAssetWindowController>(); });
    // This is the window that the bridge's showSpriteAutoSizeWindow runs as a modal dialog; if it
    // was not made, that request does nothing.
    registry.registerFactory("SpriteSizeWindowController", [] {
        return std::make_unique<SpriteSizeWindowController>(applicationSwapSheetHost());
    });
    registry.registerFactory("SwapImageWindowController", [] {
        return std::make_unique<SwapImageWindowController>(applicationSwapSheetHost());
    });
    registry.registerFactory("RepackAtlasWindowController",
                             [] { return std::make_unique<RepackAtlasWindowController>(); });
    registry.registerFactory("ImagerPackerWindowController",
                             [] { return std::make_unique<ImagerPackerWindowController>(); });
    registry.registerFactory("SPConvertWindowController", [] { return std::make_unique<SPConvertWindowController>(); });
    registry.registerFactory("AffectedRegionsWindowController",
                             [] {
                                 // One host object fills both constructor parameters, so it is
                                 // fetched once and passed twice by reference. TransformDialog
                                 // below does the same.
                                 rigBuildCanvasHost& canvas = applicationRigBuildCanvas();
                                 return std::make_unique<AffectedRegionsWindowController>(canvas, canvas);
                             });
    registry.registerFactory("TransformDialog", [] {
        rigBuildCanvasHost& canvas = applicationRigBuildCanvas();
        return std::make_unique<TransformDialog>(canvas, canvas);
    });
    registry.registerFactory("RigBonesDebugWindowController",
                             [] { return std::make_unique<RigBonesDebugWindowController>(); });
    // The canvas tools look up the main canvas and window on each call, so this dialog and the
    // anchor point window can be built ahead of both.
    registry.registerFactory("GuideCanvasDialog",
                             [] { return std::make_unique<GuideCanvasDialog>(applicationRigCanvasTools()); });
    registry.registerFactory("AnchorPointWindowController", [] {
        return std::make_unique<AnchorPointWindowController>(applicationRigCanvasTools());
    });
    registry.registerFactory("ExpressionWindowController", [] {
        return std::make_unique<ExpressionWindowController>(applicationAnimateHost());
    });
    registry.registerFactory("AnimFrameRangeWindowController",
                             [] { return std::make_unique<AnimFrameRangeWindowController>(); });
    // Needs the motor hosts as well as the animate host, in that order. It is a different window
    // from AnimLoopMotorWindowController above, which takes the motor hosts alone.
    registry.registerFactory("AnimLoopWindowController", [] {
        return std::make_unique<AnimLoopWindowController>(applicationMotorHosts(), applicationAnimateHost());
    });
    registry.registerFactory("RangeInputWindowController",
                             [] { return std::make_unique<RangeInputWindowController>(); });
    registry.registerFactory("GhostingWindowController", [] {
        return std::make_unique<GhostingWindowController>(applicationAnimateHost());
    });
    registry.registerFactory("AnimEaseGLViewController", [] {
        return std::make_unique<AnimEaseGLViewController>(applicationAnimateHost());
    });
    registry.registerFactory("AnimClipManagerWindowController", [] {
        return std::make_unique<AnimClipManagerWindowController>(applicationAnimateHost());
    });
    // Made whether or not the program shows a start screen, as creation does not look at the
    // delegate's showsStartScreen flag.
    registry.registerFactory("StartScreenWindowController", [] {
        return std::make_unique<StartScreenWindowController>(applicationStartHost());
    });
    // This is the controller that AppDelegate::getStartScreen hands out while the start screen is
    // turned on, not the StartScreenWindowController registered just above.
    registry.registerFactory("SplashScreenGLController", [] {
        return std::make_unique<SplashScreenGLController>(applicationStartHost());
    });
    registry.registerFactory("MeshProjectCreateGLWindowController", [] {
        return std::make_unique<MeshProjectCreateGLWindowController>(applicationStartHost());
    });
}

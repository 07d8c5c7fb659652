#pragma once

// The rig-building canvas: the character's regions placed as packets of the rig, the bone
// tree over them, and the weights of the regions' points to the bones. It owns its engine set
// (body, render and texture managers, the "ui" scene group, the programs, a vector context,
// the widget panels) and loads its own copy of the character picture: textures are never
// handed to another canvas's context. The rig, the grid and the motor managers are the
// engine state's.
//
// Edit modes (the engine state's bone edit mode): 1 regions, 2 bones, 3 test posing. In bone
// mode the submode says what a click does: 8 add, 9 edit, 10 weight; in weight submode the
// style picks the tool: 11 brush, 12 automatic, 13 smart. Region transform tools: 1 move,
// 2 turn, 3 scale.
//
// Requests (the delay... and setShould... calls) are plain values served by the next frame
// under the draw lock, in a fixed order. Every frame, input handler and locked operation
// holds the draw lock; notifications posted meanwhile reach their observers after it is
// released. Main thread only.

#include "app/canvas/editing_canvas_view.h"
#include "app/canvas/rig_build/rig_build_captions.h"
#include "app/canvas/rig_build/rig_build_handles.h"
#include "app/canvas/rig_build/rig_build_packet.h"
#include "foundation/single_bounce_value.h"
#include "render/rig_display_module.h"

#include <box2d/b2_math.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class bodyManager;
class boneRenderComponent;
class boneWeightCircleRender;
class boundControlNodes;
class canvasCamera;
class localGame;
class groupBoxRenderComponent;
class meshBone;
class meshBoneComposition;
class meshTriPackage;
class renderCurveEntity;
class renderManager;
class renderPoseMeshEntity;
class shaderProgram;
class textureManager;
class textureObject;
struct NVGcontext;
class QDragEnterEvent;
class QDropEvent;
class RigOverlayImage;
class SwapImageWidget;
class NanoAnimUI;
class canvasWidgetLayer;

namespace IMGuiManager {
class manager;
}

namespace AppSideUtil {
class rigRegionsController;
}

class BoneRenderView : public EditingCanvasView {
    Q_OBJECT
public:
    enum : int { kRegionRigMode = 1, kBoneRigMode = 2, kTestRigMode = 3 };
    enum : int { kAddBones = 8, kEditBones = 9, kWeightBones = 10 };
    enum : int { kBrushWeight = 11, kAutoWeight = 12, kSmartWeight = 13 };
    // Chains are laid along a drawn curve; more bones than this are refused.
    static constexpr int kMaxChainBones = 200;
    // A new region's scale: grid units to world units.
    static constexpr float kNewRegionScale = 20.0f;

    explicit BoneRenderView(QWidget* parent = nullptr);
    ~BoneRenderView() override;

    bool getInitReady() const { return init_ready; }
    // Frames drawn so far.
    int getDrawnFrames() const { return drawn_frames; }
    renderManager* getRenderManager() const { return render_manager.get(); }
    void setRefreshVisible(bool flag)
    {
        refresh_visible = flag;
        requestFrame();
    }

    // ---- Camera ----
    // Fits the view around every region with a margin of 1.35; it stays fitted as the canvas
    // is resized until the user zooms or pans.
    void centerCameraOnPose();
    // The same at the next frame, once the regions are built.
    void fitOnNextFrame()
    {
        center_on_pose = true;
        requestFrame();
    }
    // Every region's picture mesh lies inside the camera's view.
    bool viewHoldsAllRegions() const;

    // ---- Regions ----
    std::vector<AppSideUtil::triPacketData>* getTriPackages() { return &tri_packages; }
    AppSideUtil::triPacketData* getTriPackageByName(const std::string& name);
    // The name itself when no region has it; else base_0, base_1 ... (base "region" for an
    // empty name), the first no region has.
    std::string getUniqueTriPackageName(const std::string& name) const;
    // Queued: the grid region of that name added at the world point, then selected.
    void delayAddTriPackageByName(const std::string& name, const b2Vec2& position);
    // Queued: the grid regions added at the camera centre.
    void setDelayAddMeshStrings(const std::vector<std::string>& names);
    // Queued: the grid regions added around the camera centre as they lie in the picture.
    void setDelayAddMeshStringsAsDrawn(const std::vector<std::string>& names);
    // undoStepTaken: the caller has already recorded the step the additions belong to.
    void setDelayAddMeshStringsAndPositions(const std::vector<std::string>& names,
                                            const std::vector<b2Vec2>& positions, bool undoStepTaken = false);
    void duplicateTriPackage(int index);
    // Under the lock; false when the region is at that end or absent.
    bool moveTriPackage(const std::string& name, bool up);
    void removeTriPackage(const std::string& name);
    // An empty set removes every region.
    void removeAllTriPackages(const std::set<int>& indices);
    void renameTriPackage(const std::string& oldName, const std::string& newName);
    void renameTriPackagesBone(const std::string& oldName, const std::string& newName);
    // What it did, in a sentence for the status bar.
    std::string syncUpMeshingToRegions();

    // Asks the next frame to reload the rig, refresh the picture and fit the camera, or keep
    // what the user was doing (after an undo or redo): the camera where it was and, while
    // weighting, the bone remembered before the rig was replaced, picked again by its name.
    enum class viewOnReload { fit, keep };
    void setShouldUpdateWithNewData(viewOnReload view = viewOnReload::fit);
    // Notes the selected bone, while the rig it belongs to is still there, for the next reload
    // that keeps the view.
    void rememberSelectedBone();
    // The bone a reload that keeps the view will pick again: the one of that name in the
    // engine's rig now; null when none.
    meshBone* boneToReselect() const;
    void setShouldRefreshTexture(bool flag)
    {
        should_refresh_texture = flag;
        requestFrame();
    }
    textureObject* getPackageTexture();

    // ---- Region selection and transforms ----
    int getSelectTriDataIndex() const { return select_tri_data_index; }
    meshTriPackage* getTargetPackage() const;
    void delayInitSelectMeshRender(int index);
    void addGroupSelectMeshRender(const std::vector<int>& indices, bool lock);
    int getGroupSelectMeshCount() const;
    std::vector<int> getGroupSelectMeshIds() const;
    void setTransformMode(int mode);
    int getTransformMode() const { return transform_mode; }
    int getTransformSubmode() const { return transform_submode; }
    void nudgeTargetPackage(float dx, float dy, int submode, const b2Vec2& eventWorldPoint);
    void nudgeRotate(float x, float y);
    void transformTargetPackage(const b2Vec2& translate, float angle, const b2Vec2& scale);
    void globalScaleAllPackages(const b2Vec2& factors);
    // The regions whose names do not hold the text show dimmed (see AppSideUtil's filter).
    void setRegionNameFilter(const std::string& text);
    b2Vec2 getRigRegionsBBoxSize() const;
    AppSideUtil::rigRegionsController* getRigRegionsController() const { return rig_regions_controller.get(); }
    const rigTransformHandles& getTransformHandles() const { return transform_handles; }
    // The height or width dialog; the answer scales every region about the common centre.
    void runGlobalScaleDialog(bool byHeight);

    // ---- Bones ----
    int getBoneSubmode() const { return bone_submode; }
    // Leaving the weight submode puts the brush away.
    void setBoneSubmode(int submode);
    meshBone* getSelectedBone() const { return selected_bone; }
    boneRenderComponent* getSelectedBoneRender() const;
    const std::vector<boneRenderComponent*>& getBoneRenders() const { return bone_renders; }
    void showBoneRenders(bool show);
    void delayAddBone(const b2Vec2& position);
    meshBone* addBone(const b2Vec2& position, meshBone* baseBone);
    void setCreateBoneRegionName(const std::string& name) { create_bone_region_name = name; }
    void delaySelectBone(meshBone* bone, bool refresh);
    void clearBoneSelection();
    void addGroupBone(meshBone* bone);
    void clearGroupBones();
    bool areGroupBonesEmpty() const { return group_select_bones.empty(); }
    std::vector<meshBone*> getGroupBones() const { return group_select_bones; }
    void setShowBoneSizer(bool show);
    // The bone and the bones below it go, in one undo step; answers how many went.
    int removeBone(const std::string& name);
    // Asks first; true when the bone moved under the new parent.
    bool runReparentBone(meshBone* newParent);
    void setCanBoneRigCurve(bool flag)
    {
        can_bone_rig_curve = flag;
        requestFrame();
    }
    // Asks how many bones and lays them along the curve's points under the selected bone;
    // the number of bones made.
    int runBoneChainDialog(const std::vector<b2Vec2>& curve);
    void setShowEditRenders(bool show);
    // The character posed by the rig's bones, for test posing; an alert says so when no region
    // is weighted yet.
    void createPoseTestRender();
    void removePoseTestRender();
    renderPoseMeshEntity* getPoseTestRender() const { return render_test_pose; }

    // ---- Weighting ----
    boneWeightCircleRender* getBoneWeightCircle() const { return bone_weight_circle_render; }
    void setBoneWeightStyle(int style);
    int getBoneWeightStyle() const { return bone_weight_style; }
    void setBoneWeightVis(bool show);
    void updateBoneWeightVis();
    void selectWeightBone(meshBone* bone);
    std::vector<meshTriPackage*> getVisibleValidWeightPackages(meshBone* bone) const;
    // Each weighting answers the number of bones it weighted (one undo step when any); the
    // smoothing answers the smoothed bone's name, empty when no bone is selected.
    int runAutoWeightingForBones(const std::vector<meshBone*>& bones, float radius, int iterations, float influence);
    int runAutoWeightingForAllBones(float radius, int iterations, float influence);
    int runAutoWeightingForActiveBone(float radius, int iterations, float influence);
    int runSmartWeightingForAllBones(int iterations);
    std::string runSmoothWeightsForActiveBone(float influence);
    void setAndUpdateRegionAffectTriPackages(const std::vector<meshTriPackage*>& packages);
    // Gives each bone below the root the regions it overlaps; answers the number of bones.
    int autoAssignBoneRegions();
    // The text naming the selected bone's regions, as the weighting panel shows it; the corner
    // text of the weight sub-mode shows the same.
    std::string updateRigDisplayModuleData();
    const std::string& getRigDisplayText() const { return rig_display_text; }
    RigDisplayModule& getRigDisplayModule() { return rig_display_module; }
    // The mode caption and the bone tools' hints; the mode controls set the caption here.
    AppSideUtil::boneFrameInfoRender& getInfoRenders() { return info_renders; }

    // ---- Tool windows ----
    // The reference image overlay, made once (registered as "rig overlay"); shown or hidden.
    void createRigOverlayWidget();
    void showRigOverlayWidget(bool show);
    RigOverlayImage* getRigOverlayWidget() const { return rig_overlay.get(); }
    // The swap image preview window, made once (registered as "swap image"); shown or hidden.
    // Its picture, cropped, is drawn on the region it was built for, following it and pulsing.
    void createSwapImageWidget();
    void showSwapImageWidget(bool show);
    SwapImageWidget* getSwapImageWidget() const { return swap_image_widget.get(); }
    // The preview of the picture on the window's target region; lock takes the draw lock.
    // Nothing without the window, a target region or a readable picture.
    void createSwapMeshRender(const std::string& path, bool lock);
    void removeSwapMeshRender();
    renderGeneralTrianglesEntity* getSwapMeshRender() const { return swap_mesh_render; }

    // ---- Widget panels (rig_build_widgets.cpp) ----
    // The skin-swap panel on the widget screen, opened from the Rig menu; null before set-up.
    std::shared_ptr<NanoAnimUI> getSkinSwapUI() const;
    // While a panel shows, the widget screen draws over the frame.
    bool widgetPanelsShown() const;
    // The regions the skin-swap panel adds: the region group, or else the selected region
    // (-1 when none).
    std::vector<int> getSelectedRegionIds() const;

signals:
    // The weighting tab of the bone toolbar is enabled when a bone is selected.
    void boneWeightModeEnabled(bool enabled);
    // Regions were added to the rig (dropped, picked in the add-region sheet or placed from a
    // layout), from inside a frame.
    void regionsAdded(int count);
    // The Create tool added the bones under the parent (empty for the root): one from a click,
    // inside a frame, or a chain, each the next one's parent, along a drawn curve.
    void bonesAdded(const QStringList& bones, const QString& parent);

protected:
    void initializeGL() override;
    void drawView() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    // Also while the corner text waits out its frames after a change, so that it shows
    // without further input.
    bool keepsDrawing() const override;

private:
    // What a mouse handler needs of its event.
    struct pointerEvent {
        b2Vec2 world{0.0f, 0.0f};
        // View points, y up, and the move since the last event of the gesture.
        b2Vec2 view{0.0f, 0.0f};
        b2Vec2 delta{0.0f, 0.0f};
        bool shift = false;
        bool command = false;
        bool option = false;
    };
    pointerEvent makePointerEvent(const QMouseEvent* event);

    void initCore(float worldXScaling, float worldYScaling);
    void shutDownCore();
    void initPickerComponents();
    void initBoneComposition();
    void updateState();
    // The tool windows drawn over the frame; a picture asked for is chosen after the frame.
    void updateImManager();
    void askForOverlayImage();
    void askForSwapImage();
    void serveSwapImageWidget();
    void updateSwapMeshRender();
    // The pointer is over a tool window.
    bool toolWindowHasMouse() const;
    void createWidgetUI();
    void updateVisible();
    void prepUndoSave() { undo_saved = false; }
    void tryUndoSave();
    static void pushRigUndo();
    // The base's locked work, with this canvas's context current: the work makes GL objects.
    bool withDrawLock(const std::function<void()>& work);
    void post(const char* name);

    // Packets (rig_build_packets.cpp).
    // Adds the grid regions of these names at their positions (the camera's centre for a
    // name without one) as one undo step, and says how many came (regionsAdded); false
    // (adding, posting and keeping nothing) when the grid holds none of them.
    bool addTriPackagesByName(const std::vector<std::string>& names, const std::vector<b2Vec2>& positions,
                              bool undoStepTaken = false);
    // Adds the grid region; false (adding and posting nothing) without a grid or a grid
    // region of that name.
    bool addTriPackageByName(const std::string& name, const b2Vec2& position);
    void createTriPackage(meshTriPackage* package);
    AppSideUtil::triPacketData makePacket(meshTriPackage* package);
    void rebuildAllPackets();
    void clearAllData();
    void updateWithNewData();
    void refreshPackageTexture();

    // Region mode (rig_build_regions.cpp).
    void initSelectMeshRender(int index);
    void showPickerComponent();
    void hidePickerComponent();
    void updatePickerComponent();
    void determineTransformSubmode(const b2Vec2& point);
    void processTransformSubmode(const pointerEvent& event);
    void refillTarget();
    bool isRegionShown(const meshTriPackage& package) const;
    void mouseDownBoneRegionMode(const pointerEvent& event);
    void mouseDraggedBoneRegionMode(const pointerEvent& event);
    void mouseUpBoneRegionMode(const pointerEvent& event);

    // Bones (rig_build_bones.cpp).
    void createBoneRenders();
    void clearBoneRenders();
    void updateBoneRenders();
    void doSelectBone(meshBone* bone);
    void trySelectNewBone(const b2Vec2& point);
    meshBone* canTapNewBone(const b2Vec2& point) const;
    void refreshGroupBones();
    // The first selected bone's end handle under the point becomes the grabbed one.
    bool grabSelectedBoneHandle(const b2Vec2& point);
    void updateBoneRigCurve();
    void mouseDownBoneEditMode(const pointerEvent& event);
    void mouseDraggedBoneEditMode(const pointerEvent& event);
    void mouseUpBoneEditMode(const pointerEvent& event);
    void mouseMovedBoneEditMode(const pointerEvent& event);
    void mouseDraggedBoneRigCurve(const pointerEvent& event);
    void mouseUpBoneRigCurve();
    void mouseMovedReparentMode(const pointerEvent& event);
    void mouseDownBoneTestMode(const pointerEvent& event);
    void mouseDraggedBoneTestMode(const pointerEvent& event);
    void releaseBoneHandle();

    // Weighting (rig_build_weighting.cpp).
    void initBoneWeightCircle();
    void hideBoneAutoWeightRadius();
    void paintWeights(const pointerEvent& event);
    // The edge of what a dab of the brush paints, over the frame.
    void drawBrushEdge(float viewWidth, float viewHeight);
    void updateRegionAffectTriPackages();
    void postWeightChanges(bool association, bool group);

    NVGcontext* ctx = nullptr;
    std::unique_ptr<IMGuiManager::manager> im_manager;
    std::shared_ptr<RigOverlayImage> rig_overlay;
    std::shared_ptr<SwapImageWidget> swap_image_widget;
    // Owned by the render manager; its picture is swap_texture.
    renderGeneralTrianglesEntity* swap_mesh_render = nullptr;
    std::unique_ptr<textureObject> swap_texture;
    // The region's UVs stretched over the unit square.
    std::vector<glm::vec2> cache_swap_uvs;
    // Offered every pointer event first; drawn last in each frame while a panel shows.
    std::unique_ptr<canvasWidgetLayer> widget_layer;
    // Owned by the texture manager.
    textureObject* package_texture = nullptr;

    meshBoneComposition* bone_composition = nullptr;
    std::vector<AppSideUtil::triPacketData> tri_packages;
    int select_tri_data_index = -1;
    // Owned by the render manager.
    renderGeneralTrianglesEntity* select_mesh_render = nullptr;
    std::shared_ptr<AppSideUtil::rigRegionsController> rig_regions_controller;
    rigTransformHandles transform_handles;
    int transform_mode = rigTransformHandles::kMoveTool;
    int transform_submode = 0;
    b2Vec2 transform_rotate_start_point{0.0f, 0.0f};
    float transform_scale_x_start = 0.0f;
    float transform_scale_y_start = 0.0f;

    // Owned by the "ui" group.
    std::vector<boneRenderComponent*> bone_renders;
    boundControlNodes* bone_sizer = nullptr;
    groupBoxRenderComponent* group_box = nullptr;
    boneWeightCircleRender* bone_weight_circle_render = nullptr;
    int bone_submode = kEditBones;
    meshBone* selected_bone = nullptr;
    int bone_handle_select = -1;
    std::vector<meshBone*> group_select_bones;
    meshBone* try_parent_bone = nullptr;
    singleBounceValue try_parent_bounce{0.0f, 1.5f, 0.05f};
    bool show_bone_renders = true;
    // Owned by the render manager.
    renderCurveEntity* bone_rig_curve_render = nullptr;
    std::vector<b2Vec2> bone_rig_curve_points;
    float bone_rig_curve_alpha = 0.0f;
    bool bone_rig_curve_drawing = false;
    bool can_bone_rig_curve = false;
    std::string create_bone_region_name;
    std::vector<meshTriPackage*> region_affect_tri_packages;
    int bone_weight_style = kBrushWeight;
    // Owned by the render manager.
    renderPoseMeshEntity* render_test_pose = nullptr;
    bool weight_vis_shown = false;
    singleBounceValue fade_value{0.2f, 1.0f, 0.01f};
    std::string rig_display_text;
    RigDisplayModule rig_display_module;
    AppSideUtil::boneFrameInfoRender info_renders;

    b2Vec2 last_left_pos{0.0f, 0.0f};
    bool init_ready = false;
    bool first_size_set = false;
    bool undo_saved = false;
    int drawn_frames = 0;

    // Requests.
    bool should_add_tri_data = false;
    std::string add_tri_data_name;
    b2Vec2 add_tri_data_pos{0.0f, 0.0f};
    std::vector<std::string> delay_add_mesh_strings;
    std::vector<b2Vec2> delay_add_mesh_positions;
    bool delay_add_undo_step_taken = false;
    bool should_select_tri_data = false;
    bool should_add_bone = false;
    b2Vec2 delay_tap_pos{0.0f, 0.0f};
    meshBone* delay_select_bone = nullptr;
    bool delay_select_refresh = false;
    bool delay_group_select_refresh = false;
    bool should_refresh_texture = false;
    bool should_update_with_new_data = false;
    // The bone picked before a reload that keeps the view.
    std::string reselect_bone_name;
    bool center_on_pose = false;
    bool refresh_visible = false;
};

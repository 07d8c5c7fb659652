/*
 * Keeps one process-wide set of state for an animation project: mesh, rig, motor managers,
 * selection, clips, time range and display settings. Other code reaches these variables through
 * the free functions here; no lock guards them, and each public function begins with a main-thread
 * assertion instead. Some managers must be installed by a setter, while others are built by their
 * getter on first use. Selecting a clip feeds its range into the global time range, which in turn
 * bounds the current frame. Teardown runs from the motor managers to the mesh and rig and then the
 * project lists, since selections and managers hold raw pointers to one another's objects.
 */
#include "state/engine_state.h"

#include <algorithm>

#include "model/anchor_point_holder.h"
#include "model/bone_region_group.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/morph_shape.h"
#include "model/node_list.h"
#include "model/skin_swap_collection.h"
#include "model/vert_attach_holder.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_guide_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/sound_motor.h"
#include "motors/scene/sound_motor_manager.h"
#include "particles/particles_manager.h"
#include "platform/assertion.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state_undo.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

// Owned through raw pointers: releaseEngineState deletes both, but the setters only overwrite the
// pointer. Code that replaces a live object has to free the old one itself.
meshGrid* globalMeshGrid = nullptr;
meshBoneComposition* globalBoneComposition = nullptr;

// These five have no getter that builds them, so they stay null until a setter installs one, and
// they are null again after resetMotorManagers. Callers must be ready for null.
meshBonesMotorManager* bonesMotorManager = nullptr;
meshDeformMotorManager* deformMotorManager = nullptr;
meshUVMotorManager* uvMotorManager = nullptr;
meshOpacityMotorManager* opacityMotorManager = nullptr;
forceFieldMotorManager* forceFieldManager = nullptr;
// Made by their getters on first use.
meshWarpMotorManager* warpMotorManager = nullptr;
meshPathMotorManager* pathMotorManager = nullptr;
meshGuideMotorManager* guideMotorManager = nullptr;
// Shared ownership means a reset here only drops this reference: a caller still holding the
// pointer keeps the old manager alive and no longer sees the current one.
std::shared_ptr<meshControllerMotorManager> controllerMotorManager;
std::shared_ptr<meshLayerMotorManager> layerMotorManager;
std::shared_ptr<meshEventsMotorManager> eventsMotorManager;
soundMotorManager* soundManager = nullptr;
soundAssetManager* soundAssets = nullptr;
std::shared_ptr<ParticleEngine::ParticlesManager> particlesManager;

// Borrowed: releaseEngineState sets this to null without deleting it.
posedCharacterMesh* renderPoseEntity = nullptr;

// The selection holds plain addresses and owns nothing. Whoever deletes a region, bone or motor
// must also take it out of here, or the entry dangles.
std::vector<meshRenderRegion*> selectedRegions;
std::vector<meshBone*> selectedBones;
meshBonesMotor* selectedBoneMotor = nullptr;
interpolatorManager* selectedControllerMotor = nullptr;
meshPathMotor* selectedPathMotor = nullptr;
meshWarpMotor* selectedWarpMotor = nullptr;
meshGuideMotor* selectedGuideMotor = nullptr;
forceFieldMotor* selectedForceField = nullptr;

int32_t mainMode = MAIN_MODE_TEXTURE;
int32_t boneEditMode = 1;

// Frame range shared by playback state and clips. setGlobalTimeRange keeps timeStart below
// timeEnd, and setCurrentTime keeps currentTime within both ends, inclusive.
int32_t timeStart = 0;
int32_t timeEnd = 280;
int32_t currentTime = 0;

// Starts with one clip covering the same 0 to 280 as the initial global range, so the active index
// 0 is valid from the start.
std::vector<meshAnimClip> animClips{meshAnimClip("default", 0, 280)};
int32_t activeClipIndex = 0;

exportFrameRangeMap exportFrameRanges;
compositeClipMap compositeClips;

std::string projectPath;

glm::vec4 glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
glm::vec3 ghostPrevColor(1.0f, 0.0f, 0.0f);
glm::vec3 ghostNextColor(0.0f, 1.0f, 1.0f);
glm::vec3 extraColor(1.0f, 1.0f, 1.0f);
float boneDrawSize = 1.0f;
int32_t playbackSpeed = 0;
bool videoSuperSample = true;
bool videoRecord = false;

} // namespace

meshGrid* getGlobalMeshGrid()
{
    TVK_ASSERT_MAIN_THREAD();
    return globalMeshGrid;
}
// Does not free the grid it replaces.
void setGlobalMeshGrid(meshGrid* grid)
{
    TVK_ASSERT_MAIN_THREAD();
    globalMeshGrid = grid;
}
meshBoneComposition* getGlobalBoneComposition()
{
    TVK_ASSERT_MAIN_THREAD();
    return globalBoneComposition;
}
// Does not free the rig it replaces; freeBoneComposition does that, and has to be called while the
// old pointer is still known.
void setGlobalBoneComposition(meshBoneComposition* composition)
{
    TVK_ASSERT_MAIN_THREAD();
    globalBoneComposition = composition;
}

meshBonesMotorManager* getGlobalBonesMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    return bonesMotorManager;
}
void setGlobalBonesMotorManager(meshBonesMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    bonesMotorManager = manager;
}
meshDeformMotorManager* getGlobalDeformMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    return deformMotorManager;
}
void setGlobalDeformMotorManager(meshDeformMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    deformMotorManager = manager;
}
meshUVMotorManager* getGlobalUVMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    return uvMotorManager;
}
void setGlobalUVMotorManager(meshUVMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    uvMotorManager = manager;
}
meshOpacityMotorManager* getGlobalOpacityMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    return opacityMotorManager;
}
void setGlobalOpacityMotorManager(meshOpacityMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    opacityMotorManager = manager;
}
forceFieldMotorManager* getGlobalForceFieldMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    return forceFieldManager;
}
void setGlobalForceFieldMotorManager(forceFieldMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    forceFieldManager = manager;
}

// Only the first selected region counts when several are selected. Gives null when nothing is
// selected or no opacity manager is installed.
meshOpacityMotor* getSelectedRegionOpacityMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!opacityMotorManager || selectedRegions.empty()) return nullptr;
    return opacityMotorManager->getMotorForRegion(selectedRegions.front());
}

meshWarpMotorManager* getWarpMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!warpMotorManager) warpMotorManager = new meshWarpMotorManager();
    return warpMotorManager;
}
// Passing null is how a reset is done: the next getWarpMotorManager call then builds an empty
// manager. The previous one must already have been deleted by the caller.
void setWarpMotorManager(meshWarpMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    warpMotorManager = manager;
}

meshPathMotorManager* getPathMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!pathMotorManager) pathMotorManager = new meshPathMotorManager();
    return pathMotorManager;
}
void setPathMotorManager(meshPathMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    pathMotorManager = manager;
}

meshGuideMotorManager* getGuideMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!guideMotorManager) guideMotorManager = new meshGuideMotorManager();
    return guideMotorManager;
}
void setGuideMotorManager(meshGuideMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    guideMotorManager = manager;
}

// Hands over the bones and deform managers on every call, not just on creation, because either may
// have been replaced or set to null since the last one. Reading the variable directly would skip
// that refresh.
std::shared_ptr<meshControllerMotorManager> getControllerMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!controllerMotorManager) controllerMotorManager = std::make_shared<meshControllerMotorManager>();
    controllerMotorManager->setMotorManagers(bonesMotorManager, deformMotorManager);
    return controllerMotorManager;
}

// The selected controller motor is dropped together with the manager, so the selection can't point
// into the one just replaced. The new manager gets its bones and deform managers at the next
// getControllerMotorManager call.
void resetControllerMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    controllerMotorManager = std::make_shared<meshControllerMotorManager>();
    selectedControllerMotor = nullptr;
}

std::shared_ptr<meshLayerMotorManager> getLayerMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!layerMotorManager) resetLayerMotorManager();
    return layerMotorManager;
}
// Always builds a new manager, so it serves both as the first-use path of the getter and as the
// way to discard all current layer motors.
void resetLayerMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    layerMotorManager = std::make_shared<meshLayerMotorManager>();
}

std::shared_ptr<meshEventsMotorManager> getEventsMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!eventsMotorManager) resetEventsMotorManager();
    return eventsMotorManager;
}
void resetEventsMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    eventsMotorManager = std::make_shared<meshEventsMotorManager>();
}

// A newly built manager gets one sound motor and the shared asset manager before it is returned,
// so callers never see it half set up. The asset manager is itself built here if it doesn't exist
// yet.
soundMotorManager* getSoundMotorManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!soundManager) {
        soundManager = new soundMotorManager();
        soundManager->addMotor(new soundMotor());
        soundManager->setSoundAssets(getSoundAssetManager());
    }
    return soundManager;
}
void setSoundMotorManager(soundMotorManager* manager)
{
    TVK_ASSERT_MAIN_THREAD();
    soundManager = manager;
}

soundAssetManager* getSoundAssetManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!soundAssets) soundAssets = new soundAssetManager();
    return soundAssets;
}

std::shared_ptr<ParticleEngine::ParticlesManager> getParticlesManager()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!particlesManager) particlesManager = std::make_shared<ParticleEngine::ParticlesManager>();
    return particlesManager;
}
// Leaves the pointer empty rather than making a replacement; the next getParticlesManager call
// builds one.
void releaseParticlesManager()
{
    TVK_ASSERT_MAIN_THREAD();
    particlesManager.reset();
}

posedCharacterMesh* getRenderPoseEntity()
{
    TVK_ASSERT_MAIN_THREAD();
    return renderPoseEntity;
}
void setRenderPoseEntity(posedCharacterMesh* entity)
{
    TVK_ASSERT_MAIN_THREAD();
    renderPoseEntity = entity;
}

// Returns the live list, so callers change the selection by editing it in place. Nothing else is
// updated by such an edit.
std::vector<meshRenderRegion*>& getSelectedRegions()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedRegions;
}
// Also the live list. The selected bone motor does not follow changes made here until
// updateSelectedBoneMotor is called.
std::vector<meshBone*>& getSelectedBones()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedBones;
}
meshBonesMotor* getSelectedBoneMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedBoneMotor;
}
void setSelectedBoneMotor(meshBonesMotor* motor)
{
    TVK_ASSERT_MAIN_THREAD();
    selectedBoneMotor = motor;
}
interpolatorManager* getSelectedControllerMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedControllerMotor;
}
void setSelectedControllerMotor(interpolatorManager* motor)
{
    TVK_ASSERT_MAIN_THREAD();
    selectedControllerMotor = motor;
}
meshPathMotor* getSelectedPathMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedPathMotor;
}
void setSelectedPathMotor(meshPathMotor* motor)
{
    TVK_ASSERT_MAIN_THREAD();
    selectedPathMotor = motor;
}
meshWarpMotor* getSelectedWarpMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedWarpMotor;
}
void setSelectedWarpMotor(meshWarpMotor* motor)
{
    TVK_ASSERT_MAIN_THREAD();
    selectedWarpMotor = motor;
}
meshGuideMotor* getSelectedGuideMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedGuideMotor;
}
void setSelectedGuideMotor(meshGuideMotor* motor)
{
    TVK_ASSERT_MAIN_THREAD();
    selectedGuideMotor = motor;
}
forceFieldMotor* getSelectedForceField()
{
    TVK_ASSERT_MAIN_THREAD();
    return selectedForceField;
}
void setSelectedForceField(forceFieldMotor* field)
{
    TVK_ASSERT_MAIN_THREAD();
    selectedForceField = field;
}

// Like the opacity lookup, uses the first selected region alone and gives null without a selection
// or a deform manager.
meshDeformMotor* getSelectedRegionDeformMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!deformMotorManager || selectedRegions.empty()) return nullptr;
    return deformMotorManager->findMotorForRegion(selectedRegions.front());
}

// Gives an empty list when no bones manager is installed. The result may name a motor more than
// once, which is why updateSelectedBoneMotor puts it through a set.
std::vector<meshBonesMotor*> getMotorsOfSelectedBones()
{
    TVK_ASSERT_MAIN_THREAD();
    if (!bonesMotorManager) return {};
    return bonesMotorManager->getMotorsForBones(selectedBones);
}

// Derives the selected motor from the selected bones and returns every distinct motor found, so
// the caller can tell "none" from "several".
std::set<meshBonesMotor*> updateSelectedBoneMotor()
{
    TVK_ASSERT_MAIN_THREAD();
    const std::vector<meshBonesMotor*> motors = getMotorsOfSelectedBones();
    const std::set<meshBonesMotor*> found(motors.begin(), motors.end());
    // One motor is selected only when it is unambiguous. Two bones driven by the same motor
    // collapse to one entry and select it; two bones with different motors give a set of 2, and no
    // bones give 0, and both cases clear the selection.
    selectedBoneMotor = found.size() == 1 ? *found.begin() : nullptr;
    return found;
}

int32_t getMainMode()
{
    TVK_ASSERT_MAIN_THREAD();
    return mainMode;
}
void setMainMode(int32_t mode)
{
    TVK_ASSERT_MAIN_THREAD();
    mainMode = mode;
}
int32_t getBoneEditMode()
{
    TVK_ASSERT_MAIN_THREAD();
    return boneEditMode;
}
void setBoneEditMode(int32_t mode)
{
    TVK_ASSERT_MAIN_THREAD();
    boneEditMode = mode;
}

std::pair<int32_t, int32_t> getGlobalTimeRange()
{
    TVK_ASSERT_MAIN_THREAD();
    return {timeStart, timeEnd};
}

// An empty or reversed range is ignored and the old one stays, for example 50 to 50 or 80 to 20.
// The current frame is not moved, so it may lie outside the new range until setCurrentTime is
// called.
void setGlobalTimeRange(int32_t start, int32_t end)
{
    TVK_ASSERT_MAIN_THREAD();
    if (start >= end) return;
    timeStart = start;
    timeEnd = end;
}

int32_t getCurrentTime()
{
    TVK_ASSERT_MAIN_THREAD();
    return currentTime;
}
// Out-of-range frames are pulled to the nearest end rather than refused.
void setCurrentTime(int32_t frame)
{
    TVK_ASSERT_MAIN_THREAD();
    currentTime = clampToGlobalTimeRange(frame);
}
// Both ends are valid frames. With the range 0 to 280, 300 becomes 280, -5 becomes 0 and 280 stays
// as it is.
int32_t clampToGlobalTimeRange(int32_t frame)
{
    TVK_ASSERT_MAIN_THREAD();
    return std::min(std::max(frame, timeStart), timeEnd);
}

// Gives the live list, so callers can add or remove clips without the active index being adjusted.
// That is why activeClip checks the index each time.
std::vector<meshAnimClip>& getAnimClips()
{
    TVK_ASSERT_MAIN_THREAD();
    return animClips;
}
int32_t getActiveClipIndex()
{
    TVK_ASSERT_MAIN_THREAD();
    return activeClipIndex;
}

namespace {

// Null when the index doesn't fit the list, including an empty list. The pointer leads into the
// vector, so it must not be kept across anything that adds or removes clips. Has no thread
// assertion of its own; its callers have already made it.
meshAnimClip* activeClip()
{
    if (activeClipIndex < 0 || activeClipIndex >= int32_t(animClips.size())) return nullptr;
    return &animClips[std::size_t(activeClipIndex)];
}

} // namespace

// An empty string means there is no active clip.
std::string getActiveClipName()
{
    TVK_ASSERT_MAIN_THREAD();
    const meshAnimClip* clip = activeClip();
    return clip ? clip->name : std::string();
}

bool hasAnimClip(const std::string& name)
{
    TVK_ASSERT_MAIN_THREAD();
    return findAnimClip(name) != nullptr;
}

// Returns null when no clip matches. The pointer refers to the element inside animClips and goes
// stale once the list grows or shrinks.
meshAnimClip* findAnimClip(const std::string& name)
{
    TVK_ASSERT_MAIN_THREAD();
    return nodeList::find(animClips, name);
}

std::string makeUniqueClipName()
{
    TVK_ASSERT_MAIN_THREAD();
    return nodeList::uniqueName(animClips, "default");
}

// An unknown name leaves the active clip and the time range untouched. On a match the clip's range
// becomes the global one and the current frame jumps to its start.
void setActiveClipByName(const std::string& name)
{
    TVK_ASSERT_MAIN_THREAD();
    const meshAnimClip* clip = findAnimClip(name);
    if (!clip) return;
    // The index comes from the distance between the found element and the start of the vector: an
    // element at data() + 2 gives index 2. This holds only because findAnimClip returns a pointer
    // into animClips itself and not a copy.
    activeClipIndex = int32_t(clip - animClips.data());
    applyActiveClipRange();
}

// Copies the active clip's range into the global state; storeRangeInActiveClip goes the other way.
// Must be called again after setActiveClipRange if the change is to show.
void applyActiveClipRange()
{
    TVK_ASSERT_MAIN_THREAD();
    const meshAnimClip* clip = activeClip();
    if (!clip) return;
    // The range has to be set before the frame, since setCurrentTime clamps to the range in force.
    // Going from 0 to 280 to a clip of 300 to 400, this order lands on 300; the reverse would
    // clamp to 280. A clip whose start is not below its end keeps the old range, and its start is
    // clamped to that.
    if (clip->start_time < clip->end_time) setGlobalTimeRange(clip->start_time, clip->end_time);
    setCurrentTime(clip->start_time);
}

// Writes the values into the clip unchecked and leaves the global range alone.
void setActiveClipRange(int32_t start, int32_t end)
{
    TVK_ASSERT_MAIN_THREAD();
    meshAnimClip* clip = activeClip();
    if (!clip) return;
    clip->start_time = start;
    clip->end_time = end;
}

void storeRangeInActiveClip()
{
    TVK_ASSERT_MAIN_THREAD();
    setActiveClipRange(timeStart, timeEnd);
}

// The new default clip takes the current global range, not the initial 0 to 280. With a range of
// 10 to 90 in force, it spans 10 to 90.
void resetAnimClips()
{
    TVK_ASSERT_MAIN_THREAD();
    animClips.clear();
    animClips.emplace_back("default", timeStart, timeEnd);
    activeClipIndex = 0;
}

// Appends a copy without checking for a duplicate name and without making it active. Growth may
// move the vector, so clip pointers obtained earlier must be fetched again.
void addAnimClip(const meshAnimClip& clip)
{
    TVK_ASSERT_MAIN_THREAD();
    animClips.push_back(clip);
}

exportFrameRangeMap& getExportFrameRangeMap()
{
    TVK_ASSERT_MAIN_THREAD();
    return exportFrameRanges;
}
compositeClipMap& getCompositeClipMap()
{
    TVK_ASSERT_MAIN_THREAD();
    return compositeClips;
}

// The object is a function-local static: built on the first call and kept until the program exits.
// Its address never changes, so a project change empties its contents instead of replacing it. The
// capture, anchor, attachment and skin swap getters below work the same way.
meshAnimPoseCaptureManager* getPoseCaptureManager()
{
    TVK_ASSERT_MAIN_THREAD();
    static meshAnimPoseCaptureManager manager;
    return &manager;
}

meshAnimCaptureManager* getAnimCaptureManager()
{
    TVK_ASSERT_MAIN_THREAD();
    static meshAnimCaptureManager manager;
    return &manager;
}

MorphCoordsEncode::MorphShape* getMorphShape()
{
    TVK_ASSERT_MAIN_THREAD();
    static MorphCoordsEncode::MorphShape shape;
    // Checked on every call and not just the first, because releaseEngineState empties the target
    // list. The next call then sets up the 3 default targets again.
    if (shape.getTargets().size() < 3) shape.setupDefaultTargets(3);
    return &shape;
}

anchorPointHolder* getAnchorPointHolder()
{
    TVK_ASSERT_MAIN_THREAD();
    static anchorPointHolder holder;
    return &holder;
}

vertAttachHolder* getVertAttachHolder()
{
    TVK_ASSERT_MAIN_THREAD();
    static vertAttachHolder holder;
    return &holder;
}

SkinSwapCollection* getSkinSwapCollection()
{
    TVK_ASSERT_MAIN_THREAD();
    static SkinSwapCollection swaps;
    return &swaps;
}

std::string getProjectPath()
{
    TVK_ASSERT_MAIN_THREAD();
    return projectPath;
}
void setProjectPath(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    projectPath = path;
}

glm::vec4 getGLClearColor()
{
    TVK_ASSERT_MAIN_THREAD();
    return glClearColor;
}
void setGLClearColor(float r, float g, float b, float a)
{
    TVK_ASSERT_MAIN_THREAD();
    glClearColor = glm::vec4(r, g, b, a);
}
glm::vec3 getGhostPrevColor()
{
    TVK_ASSERT_MAIN_THREAD();
    return ghostPrevColor;
}
void setGhostPrevColor(float r, float g, float b)
{
    TVK_ASSERT_MAIN_THREAD();
    ghostPrevColor = glm::vec3(r, g, b);
}
glm::vec3 getGhostNextColor()
{
    TVK_ASSERT_MAIN_THREAD();
    return ghostNextColor;
}
void setGhostNextColor(float r, float g, float b)
{
    TVK_ASSERT_MAIN_THREAD();
    ghostNextColor = glm::vec3(r, g, b);
}
glm::vec3 getExtraColor()
{
    TVK_ASSERT_MAIN_THREAD();
    return extraColor;
}
void setExtraColor(float r, float g, float b)
{
    TVK_ASSERT_MAIN_THREAD();
    extraColor = glm::vec3(r, g, b);
}
float getBoneDrawSize()
{
    TVK_ASSERT_MAIN_THREAD();
    return boneDrawSize;
}
void setBoneDrawSize(float size)
{
    TVK_ASSERT_MAIN_THREAD();
    boneDrawSize = size;
}
int32_t getPlaybackSpeed()
{
    TVK_ASSERT_MAIN_THREAD();
    return playbackSpeed;
}
void setPlaybackSpeed(int32_t speed)
{
    TVK_ASSERT_MAIN_THREAD();
    playbackSpeed = speed;
}
bool getVideoSuperSample()
{
    TVK_ASSERT_MAIN_THREAD();
    return videoSuperSample;
}
void setVideoSuperSample(bool flag)
{
    TVK_ASSERT_MAIN_THREAD();
    videoSuperSample = flag;
}
// Run this after the rig or its motors have changed and before the selection is used again. If rig
// bones A and C remain while A and B are selected, B is dropped and the result is true. With no
// rig or no bones manager the comparison list is empty, so everything selected on that side goes.
// Selected regions are not looked at.
bool deselectPartsGoneFromRig()
{
    TVK_ASSERT_MAIN_THREAD();
    // Compared by address only: what went is not read.
    const std::vector<meshBone*> bones =
        globalBoneComposition ? globalBoneComposition->getAllBonesList() : std::vector<meshBone*>{};
    const bool bonesWent =
        std::erase_if(selectedBones, [&](meshBone* bone) { return std::ranges::find(bones, bone) == bones.end(); }) > 0;
    const std::vector<meshBonesMotor*> motors =
        bonesMotorManager ? bonesMotorManager->getMotors() : std::vector<meshBonesMotor*>{};
    const bool motorWent = selectedBoneMotor && std::ranges::find(motors, selectedBoneMotor) == motors.end();
    if (motorWent) selectedBoneMotor = nullptr;
    return bonesWent || motorWent;
}

bool getVideoRecord()
{
    TVK_ASSERT_MAIN_THREAD();
    return videoRecord;
}
void setVideoRecord(bool flag)
{
    TVK_ASSERT_MAIN_THREAD();
    videoRecord = flag;
}

// Brings all motor managers back to an empty state while the mesh and rig stay. The setters don't
// free anything, so each delete is paired with a set to null; otherwise the next getter would
// return a deleted manager.
void resetMotorManagers()
{
    TVK_ASSERT_MAIN_THREAD();
    // Comes first so that the bakes are cancelled while the motors and managers still exist.
    meshBoneUtil::cancelCacheBakes();
    setSelectedBoneMotor(nullptr);
    delete getGlobalBonesMotorManager();
    setGlobalBonesMotorManager(nullptr);
    delete getGlobalDeformMotorManager();
    setGlobalDeformMotorManager(nullptr);
    delete getGlobalUVMotorManager();
    setGlobalUVMotorManager(nullptr);
    delete getGlobalOpacityMotorManager();
    setGlobalOpacityMotorManager(nullptr);
    // The path and guide managers are emptied and kept, unlike the others, so their addresses
    // survive a reset. releaseEngineState deletes them separately.
    getPathMotorManager()->clearMotors();
    setSelectedPathMotor(nullptr);
    setSelectedGuideMotor(nullptr);
    getGuideMotorManager()->clearMotors();
    setSelectedWarpMotor(nullptr);
    delete getWarpMotorManager();
    setWarpMotorManager(nullptr);
    setSelectedForceField(nullptr);
    delete getGlobalForceFieldMotorManager();
    setGlobalForceFieldMotorManager(nullptr);
    // Its motors play sounds of the project open before; the getter makes a fresh one.
    delete getSoundMotorManager();
    setSoundMotorManager(nullptr);
    // These three are replaced at once by new managers instead of being left empty. The controller
    // reset also clears the selected controller motor.
    resetLayerMotorManager();
    resetEventsMotorManager();
    resetControllerMotorManager();
    releaseParticlesManager();
}

// Accepts null. The triangle packages and the root bone are released through the rig's own methods
// before the rig itself is deleted. The global pointer is not touched, so a caller that passes the
// global rig must set it to null afterwards.
void freeBoneComposition(meshBoneComposition* rig)
{
    TVK_ASSERT_MAIN_THREAD();
    if (!rig) return;
    rig->clearTriPackages(true);
    rig->deleteRootBone();
    delete rig;
}

// Empties the per-project lists and points the sound assets at the given folder. Clips, the time
// range and morph targets are left alone, as are the motor managers.
void clearProjectLists(const std::string& folder)
{
    TVK_ASSERT_MAIN_THREAD();
    getPoseCaptureManager()->getCaptures().clear();
    getAnimCaptureManager()->getCaptures().clear();
    getAnchorPointHolder()->getAnchors().clear();
    getVertAttachHolder()->getAttachments().clear();
    SkinSwapCollection* swaps = getSkinSwapCollection();
    // The enabled flag is carried over the reset, so clearing a project's swaps doesn't change
    // whether swapping is on. Assigning into the existing object keeps pointers from
    // getSkinSwapCollection valid.
    const bool swapping = swaps->enabled;
    *swaps = SkinSwapCollection();
    swaps->enabled = swapping;
    boneRegionGroups.clear();
    getCompositeClipMap().clear();
    getExportFrameRangeMap().clear();
    releaseDroppedSoundFiles();
    getSoundAssetManager()->clearSounds();
    getSoundAssetManager()->setFolder(folder);
}

// Full teardown. State stays usable afterwards, since getters that build on demand will do so
// again, so nothing should call those getters once this has returned unless new objects are
// wanted.
void releaseEngineState()
{
    TVK_ASSERT_MAIN_THREAD();
    resetMotorManagers();
    // Has to follow resetMotorManagers, which goes through the creating getters and makes new
    // layer, events and controller managers. The variables are used directly here because a getter
    // would build what is about to be freed.
    delete pathMotorManager;
    pathMotorManager = nullptr;
    delete guideMotorManager;
    guideMotorManager = nullptr;
    controllerMotorManager.reset();
    layerMotorManager.reset();
    eventsMotorManager.reset();
    selectedControllerMotor = nullptr;

    // Selections are emptied before the mesh and rig are deleted, so no list is left holding
    // addresses of freed regions or bones.
    selectedRegions.clear();
    selectedBones.clear();
    renderPoseEntity = nullptr;
    delete globalMeshGrid;
    globalMeshGrid = nullptr;
    freeBoneComposition(globalBoneComposition);
    globalBoneComposition = nullptr;

    clearProjectLists("");
    // Must come after clearProjectLists, which reaches the asset manager through its getter and
    // would build a new one if it were already gone. The sound motor manager that was given this
    // pointer was deleted earlier by resetMotorManagers.
    delete soundAssets;
    soundAssets = nullptr;
    getMorphShape()->getTargets().clear();
    resetAnimClips();
    clearCopiedKeys();

    // Undo states, their time ranges and the redo stacks are emptied together, so that no history
    // of the released project remains to be stepped into.
    getUndoStates().clear();
    getUndoTimeRanges().clear();
    clearRedoStacks();
    // Swapped out rather than set null: a document keeps its allocator's blocks until it goes.
    rapidjson::Document().Swap(getBaseDocument());
    clearClipSnapshot();
    setComments("");
    setCharacterFilePath("");
    resetCharacterImageName();
    setProjectPath("");
}

} // namespace tvk::engine_state

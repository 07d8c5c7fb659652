/*
 * Holds the editor's program-wide state in file-local variables: the open grid and rig, the motor
 * managers, the selections, the clips with the time range, and display settings. Other code
 * reaches it through plain accessors; some managers are made on first request, others are null
 * until a setter supplies them. Raw-pointer setters only store, so whoever replaces an object must
 * dispose of the old one. resetMotorManagers drops the motors of a project, clearProjectLists its
 * lists, and releaseEngineState runs both and frees the rest, clearing pointers to objects before
 * the objects themselves go.
 */
#include "state/drovane_utilities.h"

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
#include "sound/sound_asset_manager.h"
#include "state/drovane_undo.h"
#include "state/project_state.h"

namespace DrovaneUtilities {

namespace {

// Stored by plain setters but freed by releaseEngineState, so an object set here must be on the
// heap and must not be deleted elsewhere while still set.
meshGrid* globalMeshGrid = nullptr;
meshBoneComposition* globalBoneComposition = nullptr;

// Down to the force field manager these are not made on demand: their getters return null until a
// setter has run, and again after resetMotorManagers has deleted them.
meshBonesMotorManager* bonesMotorManager = nullptr;
meshDeformMotorManager* deformMotorManager = nullptr;
meshUVMotorManager* uvMotorManager = nullptr;
meshOpacityMotorManager* opacityMotorManager = nullptr;
forceFieldMotorManager* forceFieldManager = nullptr;
// Made by their getters on first use.
meshWarpMotorManager* warpMotorManager = nullptr;
// The path and guide managers outlive resetMotorManagers, which only clears their motors;
// releaseEngineState deletes them.
meshPathMotorManager* pathMotorManager = nullptr;
meshGuideMotorManager* guideMotorManager = nullptr;
// Shared managers are replaced, not deleted: code still holding the old pointer keeps the old
// manager alive and does not see the new one, so ask the getter again after a reset.
std::shared_ptr<meshControllerMotorManager> controllerMotorManager;
std::shared_ptr<meshLayerMotorManager> layerMotorManager;
std::shared_ptr<meshEventsMotorManager> eventsMotorManager;
soundMotorManager* soundManager = nullptr;
soundAssetManager* soundAssets = nullptr;
std::shared_ptr<ParticleEngine::ParticlesManager> particlesManager;

// Borrowed: releaseEngineState sets it to null without deleting it.
posedCharacterMesh* renderPoseEntity = nullptr;

// Selections point into the grid, the rig and the managers and own nothing, so they have to be
// cleared before those are deleted.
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

// Both ends belong to the range, and start stays below end because setGlobalTimeRange, the only
// writer, refuses anything else.
int32_t timeStart = 0;
int32_t timeEnd = 280;
int32_t currentTime = 0;

// The first clip covers the same frames as the starting time range above, so the two agree before
// any project is loaded.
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
    return globalMeshGrid;
}
void setGlobalMeshGrid(meshGrid* grid)
{
    globalMeshGrid = grid;
}
meshBoneComposition* getGlobalBoneComposition()
{
    return globalBoneComposition;
}
void setGlobalBoneComposition(meshBoneComposition* composition)
{
    globalBoneComposition = composition;
}

meshBonesMotorManager* getGlobalBonesMotorManager()
{
    return bonesMotorManager;
}
void setGlobalBonesMotorManager(meshBonesMotorManager* manager)
{
    bonesMotorManager = manager;
}
meshDeformMotorManager* getGlobalDeformMotorManager()
{
    return deformMotorManager;
}
void setGlobalDeformMotorManager(meshDeformMotorManager* manager)
{
    deformMotorManager = manager;
}
meshUVMotorManager* getGlobalUVMotorManager()
{
    return uvMotorManager;
}
void setGlobalUVMotorManager(meshUVMotorManager* manager)
{
    uvMotorManager = manager;
}
meshOpacityMotorManager* getGlobalOpacityMotorManager()
{
    return opacityMotorManager;
}
void setGlobalOpacityMotorManager(meshOpacityMotorManager* manager)
{
    opacityMotorManager = manager;
}
forceFieldMotorManager* getGlobalForceFieldMotorManager()
{
    return forceFieldManager;
}
void setGlobalForceFieldMotorManager(forceFieldMotorManager* manager)
{
    forceFieldManager = manager;
}

meshOpacityMotor* getSelectedRegionOpacityMotor()
{
    // With several regions selected only the first one counts.
    if (!opacityMotorManager || selectedRegions.empty()) return nullptr;
    return opacityMotorManager->getMotorForRegion(selectedRegions.front());
}

meshWarpMotorManager* getWarpMotorManager()
{
    if (!warpMotorManager) warpMotorManager = new meshWarpMotorManager();
    return warpMotorManager;
}
void setWarpMotorManager(meshWarpMotorManager* manager)
{
    warpMotorManager = manager;
}

meshPathMotorManager* getPathMotorManager()
{
    if (!pathMotorManager) pathMotorManager = new meshPathMotorManager();
    return pathMotorManager;
}
void setPathMotorManager(meshPathMotorManager* manager)
{
    pathMotorManager = manager;
}

meshGuideMotorManager* getGuideMotorManager()
{
    if (!guideMotorManager) guideMotorManager = new meshGuideMotorManager();
    return guideMotorManager;
}
void setGuideMotorManager(meshGuideMotorManager* manager)
{
    guideMotorManager = manager;
}

std::shared_ptr<meshControllerMotorManager> getControllerMotorManager()
{
    if (!controllerMotorManager) controllerMotorManager = std::make_shared<meshControllerMotorManager>();
    // Linked again on each call, since the bones and deform managers may have been replaced in the
    // meantime. A manager kept from an earlier call holds the links of that time until the getter
    // runs again.
    controllerMotorManager->setMotorManagers(bonesMotorManager, deformMotorManager);
    return controllerMotorManager;
}

void resetControllerMotorManager()
{
    // The new manager has no links to the motor managers until getControllerMotorManager is next
    // called. The selection is dropped with the old one, whose controllers it may point to.
    controllerMotorManager = std::make_shared<meshControllerMotorManager>();
    selectedControllerMotor = nullptr;
}

std::shared_ptr<meshLayerMotorManager> getLayerMotorManager()
{
    if (!layerMotorManager) resetLayerMotorManager();
    return layerMotorManager;
}
void resetLayerMotorManager()
{
    layerMotorManager = std::make_shared<meshLayerMotorManager>();
}

std::shared_ptr<meshEventsMotorManager> getEventsMotorManager()
{
    if (!eventsMotorManager) resetEventsMotorManager();
    return eventsMotorManager;
}
void resetEventsMotorManager()
{
    eventsMotorManager = std::make_shared<meshEventsMotorManager>();
}

soundMotorManager* getSoundMotorManager()
{
    // A new manager is given one motor and the project's sound assets before anyone sees it. After
    // setSoundMotorManager(nullptr) the next call builds another in the same way.
    if (!soundManager) {
        soundManager = new soundMotorManager();
        soundManager->addMotor(new soundMotor());
        soundManager->setSoundAssets(getSoundAssetManager());
    }
    return soundManager;
}
void setSoundMotorManager(soundMotorManager* manager)
{
    soundManager = manager;
}

soundAssetManager* getSoundAssetManager()
{
    if (!soundAssets) soundAssets = new soundAssetManager();
    return soundAssets;
}

std::shared_ptr<ParticleEngine::ParticlesManager> getParticlesManager()
{
    if (!particlesManager) particlesManager = std::make_shared<ParticleEngine::ParticlesManager>();
    return particlesManager;
}
void releaseParticlesManager()
{
    particlesManager.reset();
}

posedCharacterMesh* getRenderPoseEntity()
{
    return renderPoseEntity;
}
void setRenderPoseEntity(posedCharacterMesh* entity)
{
    renderPoseEntity = entity;
}

std::vector<meshRenderRegion*>& getSelectedRegions()
{
    return selectedRegions;
}
std::vector<meshBone*>& getSelectedBones()
{
    return selectedBones;
}
meshBonesMotor* getSelectedBoneMotor()
{
    return selectedBoneMotor;
}
void setSelectedBoneMotor(meshBonesMotor* motor)
{
    selectedBoneMotor = motor;
}
interpolatorManager* getSelectedControllerMotor()
{
    return selectedControllerMotor;
}
void setSelectedControllerMotor(interpolatorManager* motor)
{
    selectedControllerMotor = motor;
}
meshPathMotor* getSelectedPathMotor()
{
    return selectedPathMotor;
}
void setSelectedPathMotor(meshPathMotor* motor)
{
    selectedPathMotor = motor;
}
meshWarpMotor* getSelectedWarpMotor()
{
    return selectedWarpMotor;
}
void setSelectedWarpMotor(meshWarpMotor* motor)
{
    selectedWarpMotor = motor;
}
meshGuideMotor* getSelectedGuideMotor()
{
    return selectedGuideMotor;
}
void setSelectedGuideMotor(meshGuideMotor* motor)
{
    selectedGuideMotor = motor;
}
forceFieldMotor* getSelectedForceField()
{
    return selectedForceField;
}
void setSelectedForceField(forceFieldMotor* field)
{
    selectedForceField = field;
}

meshDeformMotor* getSelectedRegionDeformMotor()
{
    // As for opacity, the first selected region decides; no manager or no selection gives null.
    if (!deformMotorManager || selectedRegions.empty()) return nullptr;
    return deformMotorManager->findMotorForRegion(selectedRegions.front());
}

std::vector<meshBonesMotor*> getMotorsOfSelectedBones()
{
    if (!bonesMotorManager) return {};
    return bonesMotorManager->getMotorsForBones(selectedBones);
}

std::set<meshBonesMotor*> updateSelectedBoneMotor()
{
    const std::vector<meshBonesMotor*> motors = getMotorsOfSelectedBones();
    // The set counts a motor once even if it drives several of the selected bones: two bones on
    // one motor select that motor, two bones on different motors select none. The whole set is
    // returned so that a caller can tell none from several.
    const std::set<meshBonesMotor*> found(motors.begin(), motors.end());
    selectedBoneMotor = found.size() == 1 ? *found.begin() : nullptr;
    return found;
}

int32_t getMainMode()
{
    return mainMode;
}
void setMainMode(int32_t mode)
{
    mainMode = mode;
}
int32_t getBoneEditMode()
{
    return boneEditMode;
}
void setBoneEditMode(int32_t mode)
{
    boneEditMode = mode;
}

std::pair<int32_t, int32_t> getGlobalTimeRange()
{
    return {timeStart, timeEnd};
}

void setGlobalTimeRange(int32_t start, int32_t end)
{
    // A range such as 10 to 10 is ignored without notice and the old one stays. The current time
    // is not clamped again here, so a caller that narrows the range should set the time
    // afterwards, as applyActiveClipRange does.
    if (start >= end) return;
    timeStart = start;
    timeEnd = end;
}

int32_t getCurrentTime()
{
    return currentTime;
}
void setCurrentTime(int32_t frame)
{
    // Frames outside the range are pulled to the nearer end: with 0 to 280, 300 becomes 280 and -5
    // becomes 0.
    currentTime = clampToGlobalTimeRange(frame);
}
int32_t clampToGlobalTimeRange(int32_t frame)
{
    return std::min(std::max(frame, timeStart), timeEnd);
}

std::vector<meshAnimClip>& getAnimClips()
{
    return animClips;
}
int32_t getActiveClipIndex()
{
    return activeClipIndex;
}

namespace {

meshAnimClip* activeClip()
{
    // getAnimClips lets callers change the list directly without touching the index, so the index
    // is checked on each use.
    if (activeClipIndex < 0 || activeClipIndex >= int32_t(animClips.size())) return nullptr;
    return &animClips[std::size_t(activeClipIndex)];
}

} // namespace

std::string getActiveClipName()
{
    const meshAnimClip* clip = activeClip();
    return clip ? clip->name : std::string();
}

bool hasAnimClip(const std::string& name)
{
    return findAnimClip(name) != nullptr;
}

meshAnimClip* findAnimClip(const std::string& name)
{
    // The result points into the clip vector, so adding or removing clips can make it invalid.
    return nodeList::find(animClips, name);
}

std::string makeUniqueClipName()
{
    return nodeList::uniqueName(animClips, "default");
}

void setActiveClipByName(const std::string& name)
{
    const meshAnimClip* clip = findAnimClip(name);
    if (!clip) return;
    // The distance from the start of the vector is the clip's index. An unknown name returns
    // above, leaving the active clip, range and time as they were.
    activeClipIndex = int32_t(clip - animClips.data());
    applyActiveClipRange();
}

void applyActiveClipRange()
{
    const meshAnimClip* clip = activeClip();
    if (!clip) return;
    // The range has to change before the time, because setCurrentTime clamps to it: going from 0
    // to 280 to a clip of 300 to 400, the other order would leave the time at 280. A clip whose
    // start is not below its end leaves the range alone, and its start is then clamped to the old
    // one.
    if (clip->start_time < clip->end_time) setGlobalTimeRange(clip->start_time, clip->end_time);
    setCurrentTime(clip->start_time);
}

void setActiveClipRange(int32_t start, int32_t end)
{
    meshAnimClip* clip = activeClip();
    if (!clip) return;
    // Stored unchecked and without touching the global range, so a clip can hold a start at or
    // past its end; applyActiveClipRange allows for that.
    clip->start_time = start;
    clip->end_time = end;
}

void storeRangeInActiveClip()
{
    setActiveClipRange(timeStart, timeEnd);
}

void resetAnimClips()
{
    // Leaves one clip that takes over the current time range, not the initial 0 to 280. Pointers
    // to earlier clips are invalid from here on.
    animClips.clear();
    animClips.emplace_back("default", timeStart, timeEnd);
    activeClipIndex = 0;
}

void addAnimClip(const meshAnimClip& clip)
{
    // Neither the name nor the active index is looked at: a caller wanting unique names checks
    // hasAnimClip or uses makeUniqueClipName first.
    animClips.push_back(clip);
}

exportFrameRangeMap& getExportFrameRangeMap()
{
    return exportFrameRanges;
}
compositeClipMap& getCompositeClipMap()
{
    return compositeClips;
}

meshAnimPoseCaptureManager* getPoseCaptureManager()
{
    // Built on the first call and kept until the program ends, like the holders below, so closing
    // a project empties it instead of deleting it.
    static meshAnimPoseCaptureManager manager;
    return &manager;
}

meshAnimCaptureManager* getAnimCaptureManager()
{
    static meshAnimCaptureManager manager;
    return &manager;
}

MorphCoordsEncode::MorphShape* getMorphShape()
{
    static MorphCoordsEncode::MorphShape shape;
    // Checked on each call, not only the first: after releaseEngineState has cleared the targets,
    // the next caller gets the default ones back.
    if (shape.getTargets().size() < 3) shape.setupDefaultTargets(3);
    return &shape;
}

anchorPointHolder* getAnchorPointHolder()
{
    static anchorPointHolder holder;
    return &holder;
}

vertAttachHolder* getVertAttachHolder()
{
    static vertAttachHolder holder;
    return &holder;
}

SkinSwapCollection* getSkinSwapCollection()
{
    static SkinSwapCollection swaps;
    return &swaps;
}

std::string getProjectPath()
{
    return projectPath;
}
void setProjectPath(const std::string& path)
{
    projectPath = path;
}

glm::vec4 getGLClearColor()
{
    return glClearColor;
}
void setGLClearColor(float r, float g, float b, float a)
{
    glClearColor = glm::vec4(r, g, b, a);
}
glm::vec3 getGhostPrevColor()
{
    return ghostPrevColor;
}
void setGhostPrevColor(float r, float g, float b)
{
    ghostPrevColor = glm::vec3(r, g, b);
}
glm::vec3 getGhostNextColor()
{
    return ghostNextColor;
}
void setGhostNextColor(float r, float g, float b)
{
    ghostNextColor = glm::vec3(r, g, b);
}
glm::vec3 getExtraColor()
{
    return extraColor;
}
void setExtraColor(float r, float g, float b)
{
    extraColor = glm::vec3(r, g, b);
}
float getBoneDrawSize()
{
    return boneDrawSize;
}
void setBoneDrawSize(float size)
{
    boneDrawSize = size;
}
int32_t getPlaybackSpeed()
{
    return playbackSpeed;
}
void setPlaybackSpeed(int32_t speed)
{
    playbackSpeed = speed;
}
bool getVideoSuperSample()
{
    return videoSuperSample;
}
void setVideoSuperSample(bool flag)
{
    videoSuperSample = flag;
}
bool getVideoRecord()
{
    return videoRecord;
}
void setVideoRecord(bool flag)
{
    videoRecord = flag;
}

void resetMotorManagers()
{
    // Comes first because bakes work with the managers deleted below.
    meshBoneUtil::cancelCacheBakes();
    // Selected motors are cleared along with their managers so that no getter hands out a deleted
    // motor. The selected regions and bones are left alone, as they belong to the grid and the
    // rig.
    setSelectedBoneMotor(nullptr);
    delete getGlobalBonesMotorManager();
    // Set to null right after the delete, so the getter reports no manager instead of a dead one
    // and a second reset deletes nothing twice.
    setGlobalBonesMotorManager(nullptr);
    delete getGlobalDeformMotorManager();
    setGlobalDeformMotorManager(nullptr);
    delete getGlobalUVMotorManager();
    setGlobalUVMotorManager(nullptr);
    delete getGlobalOpacityMotorManager();
    setGlobalOpacityMotorManager(nullptr);
    // This getter makes a manager if there is none, so the call is valid at any time. The object
    // itself stays, and pointers to it remain good.
    getPathMotorManager()->clearMotors();
    setSelectedPathMotor(nullptr);
    setSelectedGuideMotor(nullptr);
    getGuideMotorManager()->clearMotors();
    setSelectedWarpMotor(nullptr);
    // If no warp manager exists, the getter makes one that is deleted at once. Setting null lets
    // the next request start with an empty one.
    delete getWarpMotorManager();
    setWarpMotorManager(nullptr);
    setSelectedForceField(nullptr);
    delete getGlobalForceFieldMotorManager();
    setGlobalForceFieldMotorManager(nullptr);
    // Its motors play sounds of the project open before; the getter makes a fresh one.
    delete getSoundMotorManager();
    setSoundMotorManager(nullptr);
    // These three are replaced by empty managers straight away, while the particles manager is
    // only let go and made again when asked for.
    resetLayerMotorManager();
    resetEventsMotorManager();
    resetControllerMotorManager();
    releaseParticlesManager();
}

void freeBoneComposition(meshBoneComposition* rig)
{
    if (!rig) return;
    // The triangle packages and the root bone are released while the composition still exists,
    // since both calls go through it.
    rig->clearTriPackages(true);
    rig->deleteRootBone();
    delete rig;
}

void clearProjectLists(const std::string& folder)
{
    // The lists live in objects that outlast the project, so they are emptied in place and
    // pointers to the holders stay valid.
    getPoseCaptureManager()->getCaptures().clear();
    getAnimCaptureManager()->getCaptures().clear();
    getAnchorPointHolder()->getAnchors().clear();
    getVertAttachHolder()->getAttachments().clear();
    SkinSwapCollection* swaps = getSkinSwapCollection();
    // The fresh collection assigned below would also reset this switch, so it is carried across:
    // the swaps go, the on or off state stays.
    const bool swapping = swaps->enabled;
    *swaps = SkinSwapCollection();
    swaps->enabled = swapping;
    boneRegionGroups.clear();
    getCompositeClipMap().clear();
    getExportFrameRangeMap().clear();
    // Only the list is emptied; the sound files remain in the old folder. The new folder is set
    // afterwards, ready for the next project's sounds.
    getSoundAssetManager()->clearSounds();
    getSoundAssetManager()->setFolder(folder);
}

void releaseEngineState()
{
    // Motors go before the rig and grid deleted further down, and the sound manager goes before
    // the sound assets it was given.
    resetMotorManagers();
    // Nulling the pointer after the delete lets the getter make a new manager if the program goes
    // on.
    delete pathMotorManager;
    pathMotorManager = nullptr;
    delete guideMotorManager;
    guideMotorManager = nullptr;
    // resetMotorManagers has just put empty managers in these three, so they are released here
    // once more.
    controllerMotorManager.reset();
    layerMotorManager.reset();
    eventsMotorManager.reset();
    selectedControllerMotor = nullptr;

    // Cleared before the grid and the rig are deleted, because the entries point to their regions
    // and bones.
    selectedRegions.clear();
    selectedBones.clear();
    renderPoseEntity = nullptr;
    delete globalMeshGrid;
    globalMeshGrid = nullptr;
    freeBoneComposition(globalBoneComposition);
    globalBoneComposition = nullptr;

    // Has to run before the sound assets are deleted: it calls their getter, which would otherwise
    // make a new manager that stays behind.
    clearProjectLists("");
    delete soundAssets;
    soundAssets = nullptr;
    // The call may first fill in the default targets, which are then cleared with the rest.
    getMorphShape()->getTargets().clear();
    // The new default clip takes the time range still in force; that range, the edit modes and the
    // display settings are not reset here.
    resetAnimClips();
    clearCopiedKeys();

    // Undo and redo history belongs to the project being released, so it goes together with the
    // time ranges stored beside it.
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

} // namespace DrovaneUtilities

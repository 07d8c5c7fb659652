/*
 * Keeps shared editor state in variables private to this source and reaches it through free
 * functions. The mesh grid, the bone composition, the managers and the selected motors are raw
 * pointers, which their setters replace without deleting the old object. The selection lists and
 * the export and composite maps are handed out by reference, so callers edit them in place and
 * nothing here is notified. For that reason updateSelectedBoneMotor has to be called after the
 * bone selection changes. A new current time is clamped to the global range before it is stored.
 * No access is locked.
 */
#include "model/drovane_utilities.h"

#include <algorithm>

#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "runtime/morph_shape.h"

namespace DrovaneUtilities {

namespace {

meshGrid* globalMeshGrid = nullptr;
meshBoneComposition* globalBoneComposition = nullptr;

// These stay null until their setters run, so the selection helpers below test the manager they
// need before using it.
meshBonesMotorManager* bonesMotorManager = nullptr;
meshDeformMotorManager* deformMotorManager = nullptr;
meshUVMotorManager* uvMotorManager = nullptr;
meshOpacityMotorManager* opacityMotorManager = nullptr;
forceFieldMotorManager* forceFieldManager = nullptr;
// Made by its getter on first use.
meshWarpMotorManager* warpMotorManager = nullptr;

renderPoseMeshEntity* renderPoseEntity = nullptr;

// Both lists hold plain pointers, and nothing here drops an entry when its region or bone is
// destroyed; the code that destroys one has to take it out first.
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

// The range includes both ends, and setGlobalTimeRange keeps timeStart below timeEnd, which
// clampToGlobalTimeRange relies on.
int32_t timeStart = 0;
int32_t timeEnd = 280;
int32_t currentTime = 0;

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

// Does not return null: the manager is built on the first call, and again on the first call after
// a null was set.
meshWarpMotorManager* getWarpMotorManager()
{
    if (!warpMotorManager) warpMotorManager = new meshWarpMotorManager();
    return warpMotorManager;
}
void setWarpMotorManager(meshWarpMotorManager* manager)
{
    warpMotorManager = manager;
}

renderPoseMeshEntity* getRenderPoseEntity()
{
    return renderPoseEntity;
}
void setRenderPoseEntity(renderPoseMeshEntity* entity)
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

// Only the first selected region counts, so the order of the selection decides which motor is
// returned. The result is null without a manager or a selection.
meshDeformMotor* getSelectedRegionDeformMotor()
{
    if (!deformMotorManager || selectedRegions.empty()) return nullptr;
    return deformMotorManager->findMotorForRegion(selectedRegions.front());
}

// Without a manager the result is empty; otherwise the whole selection, even an empty one, is
// passed on to the manager.
std::vector<meshBonesMotor*> getMotorsOfSelectedBones()
{
    if (!bonesMotorManager) return {};
    return bonesMotorManager->getMotorsForBones(selectedBones);
}

// Collects the motors that act on at least one selected bone and makes the motor selection follow
// from them. With bones A and B selected, one motor on A and another on B, both are returned and
// the selected motor becomes null; with only A selected, the first motor becomes the selected one.
// The set is ordered by pointer, so its order carries no meaning.
std::set<meshBonesMotor*> updateSelectedBoneMotor()
{
    std::set<meshBonesMotor*> found;
    if (bonesMotorManager && !selectedBones.empty()) {
        for (meshBonesMotor* motor : bonesMotorManager->getMotors()) {
            const std::vector<meshBone*>& bones = motor->getBones();
            // One shared bone is enough for a match. Each test searches the selection from its
            // start, so the cost grows with the motor's bones times the selected bones.
            const bool actsOnSelection = std::any_of(bones.begin(), bones.end(), [](meshBone* bone) {
                return std::find(selectedBones.begin(), selectedBones.end(), bone) != selectedBones.end();
            });
            if (actsOnSelection) found.insert(motor);
        }
    }
    // Runs even when nothing was searched, so an empty selection or a missing manager also clears
    // the selected motor. The size test comes before the dereference because begin() of an empty
    // set must not be read.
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

// An empty or reversed range is ignored without notice and the old one stays: 10 to 10 changes
// nothing. The current time is not touched here; setCurrentTime clamps against the range in force
// when it is called.
void setGlobalTimeRange(int32_t start, int32_t end)
{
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
    currentTime = clampToGlobalTimeRange(frame);
}
// With the default range of 0 to 280, -5 gives 0, 300 gives 280, and 280 itself is kept.
int32_t clampToGlobalTimeRange(int32_t frame)
{
    return std::min(std::max(frame, timeStart), timeEnd);
}

// This is the live map, not a copy: what a caller inserts or erases is seen by the next caller.
exportFrameRangeMap& getExportFrameRangeMap()
{
    return exportFrameRanges;
}
compositeClipMap& getCompositeClipMap()
{
    return compositeClips;
}

// The shape is a local static, built on the first call and shared by all callers, who must not
// delete it. The target count is tested on each call, not just the first, so a shape left with
// fewer than three targets is set up again before it is handed out.
MorphCoordsEncode::MorphShape* getMorphShape()
{
    static MorphCoordsEncode::MorphShape shape;
    if (shape.getTargets().size() < 3) shape.setupDefaultTargets(3);
    return &shape;
}

// Returned by value, so a caller's string does not change when the path is set later.
std::string getProjectPath()
{
    return projectPath;
}
void setProjectPath(const std::string& path)
{
    projectPath = path;
}

// This colour and those below are returned as copies; changing the result has no effect until it
// is passed to the setter. The setters store components as given, without clamping.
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

} // namespace DrovaneUtilities

#pragma once

// The engine state: the open character and the editor's current choices, which every
// subsystem reads and replaces through these functions.
//
// Threads: everything here belongs to the main thread and nothing is locked (each function
// asserts it). No function of this namespace may be called from a worker (bakes, exports, particle runs, deform passes):
// the main thread hands a worker the managers and caches it needs before starting it, and
// the worker uses only those. A worker must not even read a value through these getters,
// since the main thread may replace it at any time.
//
// Pointers handed out are borrowed. The engine state owns only what it creates itself (the
// managers its getters make on first use, the process-wide documents); a setter does not
// delete the pointer it replaces, its caller does. releaseEngineState frees all of it, and
// what was handed in, at the end of a run.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class SkinSwapCollection;
class anchorPointHolder;
class forceFieldMotor;
class forceFieldMotorManager;
class interpolatorManager;
class meshAnimCaptureManager;
class meshAnimClip;
class meshAnimPoseCaptureManager;
class meshBone;
class meshBoneComposition;
class meshBonesMotor;
class meshBonesMotorManager;
class meshDeformMotor;
class meshControllerMotorManager;
class meshDeformMotorManager;
class meshEventsMotorManager;
class meshGrid;
class meshGuideMotor;
class meshGuideMotorManager;
class meshLayerMotorManager;
class meshOpacityMotor;
class meshOpacityMotorManager;
class meshPathMotor;
class meshPathMotorManager;
class meshRenderRegion;
class meshUVMotorManager;
class meshWarpMotor;
class meshWarpMotorManager;
class posedCharacterMesh;
class soundAssetManager;
class soundMotorManager;
class vertAttachHolder;
namespace ParticleEngine {
class ParticlesManager;
}
namespace MorphCoordsEncode {
class MorphShape;
}

namespace tvk::engine_state {

// The main modes; they also name the undo contexts.
enum : int32_t { MAIN_MODE_TEXTURE = 0, MAIN_MODE_BODY_PART = 1, MAIN_MODE_FULL_BODY = 2 };

// One part of a composite clip: a frame range of a clip.
struct compositeClipEntry {
    std::string clip;
    int32_t start = 0;
    int32_t end = 0;
    // Position within the composite when it was loaded.
    int32_t order = 0;
};
using compositeClipMap = std::map<std::string, std::vector<compositeClipEntry>>;
// Per clip name, the frame range an export uses instead of the clip's own.
using exportFrameRangeMap = std::map<std::string, std::pair<int32_t, int32_t>>;

// The character. Null until set.
meshGrid* getGlobalMeshGrid();
// The caller deletes the grid it replaces.
void setGlobalMeshGrid(meshGrid* grid);
meshBoneComposition* getGlobalBoneComposition();
void setGlobalBoneComposition(meshBoneComposition* composition);

// The active clip's managers, installed by the clip switch. Null until set.
meshBonesMotorManager* getGlobalBonesMotorManager();
void setGlobalBonesMotorManager(meshBonesMotorManager* manager);
meshDeformMotorManager* getGlobalDeformMotorManager();
void setGlobalDeformMotorManager(meshDeformMotorManager* manager);
meshUVMotorManager* getGlobalUVMotorManager();
void setGlobalUVMotorManager(meshUVMotorManager* manager);
meshOpacityMotorManager* getGlobalOpacityMotorManager();
void setGlobalOpacityMotorManager(meshOpacityMotorManager* manager);
forceFieldMotorManager* getGlobalForceFieldMotorManager();
void setGlobalForceFieldMotorManager(forceFieldMotorManager* manager);

// Made empty on first use, so these never return null.
meshWarpMotorManager* getWarpMotorManager();
void setWarpMotorManager(meshWarpMotorManager* manager);
meshPathMotorManager* getPathMotorManager();
void setPathMotorManager(meshPathMotorManager* manager);
meshGuideMotorManager* getGuideMotorManager();
void setGuideMotorManager(meshGuideMotorManager* manager);
// Linked to the current bones and deform managers on every call.
std::shared_ptr<meshControllerMotorManager> getControllerMotorManager();
// A new empty manager; the selected controller motor is cleared.
void resetControllerMotorManager();
std::shared_ptr<meshLayerMotorManager> getLayerMotorManager();
void resetLayerMotorManager();
std::shared_ptr<meshEventsMotorManager> getEventsMotorManager();
void resetEventsMotorManager();
// Made with one sound motor playing from getSoundAssetManager().
soundMotorManager* getSoundMotorManager();
void setSoundMotorManager(soundMotorManager* manager);
soundAssetManager* getSoundAssetManager();
std::shared_ptr<ParticleEngine::ParticlesManager> getParticlesManager();
// The next getParticlesManager makes a new one.
void releaseParticlesManager();

// The rig canvas's posed character (its render entity, seen without its drawing); null when
// there is none.
posedCharacterMesh* getRenderPoseEntity();
void setRenderPoseEntity(posedCharacterMesh* entity);

// Selections. Region 0 is the one the region panels edit.
std::vector<meshRenderRegion*>& getSelectedRegions();
std::vector<meshBone*>& getSelectedBones();
meshBonesMotor* getSelectedBoneMotor();
void setSelectedBoneMotor(meshBonesMotor* motor);
interpolatorManager* getSelectedControllerMotor();
void setSelectedControllerMotor(interpolatorManager* motor);
meshPathMotor* getSelectedPathMotor();
void setSelectedPathMotor(meshPathMotor* motor);
meshWarpMotor* getSelectedWarpMotor();
void setSelectedWarpMotor(meshWarpMotor* motor);
meshGuideMotor* getSelectedGuideMotor();
void setSelectedGuideMotor(meshGuideMotor* motor);
forceFieldMotor* getSelectedForceField();
void setSelectedForceField(forceFieldMotor* field);
// The motors of selected region 0; null without the manager or a selected region.
meshDeformMotor* getSelectedRegionDeformMotor();
meshOpacityMotor* getSelectedRegionOpacityMotor();
// The bones manager's motors acting on any selected bone, each once.
std::vector<meshBonesMotor*> getMotorsOfSelectedBones();
// The motors acting on any selected bone; the selected bone motor becomes the one found
// when there is exactly one, and is cleared otherwise.
std::set<meshBonesMotor*> updateSelectedBoneMotor();
// After an edit of the rig's bones: the selected bones the rig no longer holds and a selected
// bone motor the clip's manager no longer holds are deselected (they were deleted). True when
// any was.
bool deselectPartsGoneFromRig();

// Modes.
int32_t getMainMode();
void setMainMode(int32_t mode);
// 1, 2 or 3: the segments of the bone mode control.
int32_t getBoneEditMode();
void setBoneEditMode(int32_t mode);

// Time: inclusive frames; the current frame always lies in the range.
std::pair<int32_t, int32_t> getGlobalTimeRange();
// Applied only when start < end.
void setGlobalTimeRange(int32_t start, int32_t end);
int32_t getCurrentTime();
// Stores the frame clamped into the range.
void setCurrentTime(int32_t frame);
int32_t clampToGlobalTimeRange(int32_t frame);

// Clips. Operations on the active clip do nothing while the active index lies outside the list.
std::vector<meshAnimClip>& getAnimClips();
int32_t getActiveClipIndex();
// Empty while the active index lies outside the list.
std::string getActiveClipName();
bool hasAnimClip(const std::string& name);
meshAnimClip* findAnimClip(const std::string& name);
// "default0", "default1", ...: the first that no clip has.
std::string makeUniqueClipName();
// The first clip of that name becomes active and its range is applied; an unknown name
// changes nothing.
void setActiveClipByName(const std::string& name);
// The active clip's range becomes the time range when it is a proper range; the current frame
// goes to the clip's start either way.
void applyActiveClipRange();
void setActiveClipRange(int32_t start, int32_t end);
void storeRangeInActiveClip();
// One clip "default" over the current range, active.
void resetAnimClips();
void addAnimClip(const meshAnimClip& clip);

exportFrameRangeMap& getExportFrameRangeMap();
compositeClipMap& getCompositeClipMap();

// Process-wide documents, alive for the whole run.
meshAnimPoseCaptureManager* getPoseCaptureManager();
meshAnimCaptureManager* getAnimCaptureManager();
// Holds at least its three default targets.
MorphCoordsEncode::MorphShape* getMorphShape();
anchorPointHolder* getAnchorPointHolder();
vertAttachHolder* getVertAttachHolder();
SkinSwapCollection* getSkinSwapCollection();

// Copy and paste of the curve values at a frame. Target 0: the selected bone motor; target 1:
// the deform and opacity motors of selected region 0. Other targets do nothing. Both return
// how many values were copied or curves keyed. The paste takes an animation undo snapshot
// first and keys each motor from the first copied motor of its own class.
int32_t copyKeysAtFrame(int32_t target, int32_t frame);
int32_t pasteKeysAtFrame(int32_t target, int32_t frame);
// Forgets the copied values.
void clearCopiedKeys();

// The open project's folder, set by the project document.
std::string getProjectPath();
void setProjectPath(const std::string& path);

// Teardown.
// Destroys the live clip's motor managers, leaving the bones, deform, UV, opacity, warp and
// force-field slots empty; paths and guides lose their motors; layer, events and controller
// managers start anew; the sound and particles managers are made again on first use.
void resetMotorManagers();
// Frees a rig with its regions and bone tree; null does nothing.
void freeBoneComposition(meshBoneComposition* rig);
// Empties the project's captures, anchors, attachments, bone groups, composite clips and
// frame-range overrides; skin swaps start anew (keeping whether swapping is on); the sounds
// are forgotten and their folder becomes folder.
void clearProjectLists(const std::string& folder);
// Frees everything the engine state made or was handed: the character (grid and rig), every
// motor manager, the sound and particle managers, the documents' contents, the undo data,
// the clip snapshot and the copied keys; selections are emptied and the clips go back to the
// one "default" clip. Waits for a background bake first. Modes, time and preference mirrors
// keep their values. Each test touching the engine state ends with it, and so does the program.
void releaseEngineState();

// Preference mirrors, copied in from the user defaults by the application.
glm::vec4 getGLClearColor();
void setGLClearColor(float r, float g, float b, float a);
glm::vec3 getGhostPrevColor();
void setGhostPrevColor(float r, float g, float b);
glm::vec3 getGhostNextColor();
void setGhostNextColor(float r, float g, float b);
// A spare colour nothing in the editor sets.
glm::vec3 getExtraColor();
void setExtraColor(float r, float g, float b);
float getBoneDrawSize();
void setBoneDrawSize(float size);
int32_t getPlaybackSpeed();
void setPlaybackSpeed(int32_t speed);
bool getVideoSuperSample();
void setVideoSuperSample(bool flag);
// Makes the video post-process read the second frame buffer.
bool getVideoRecord();
void setVideoRecord(bool flag);

} // namespace tvk::engine_state

#include "document/clip_operations.h"

#include <algorithm>
#include <vector>

#include "document/clip_sections.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/string_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/sound_motor_manager.h"
#include "particles/particles_manager.h"
#include "platform/assertion.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

// The whole live project becomes the clip snapshot; the live clip lands in it under its
// managers' name.
void storeLiveClip()
{
    dataExSerialize::baseNode node(1, getComments());
    node.setCopyKeptText(true);
    writeProjectSections(node, false);
    setClipSnapshot(node.getJsonString());
}

void addClipOverGlobalRange(const std::string& name)
{
    const auto [start, end] = getGlobalTimeRange();
    addAnimClip(meshAnimClip(name, start, end));
}

template <typename Manager> void renameIfPresent(Manager* manager, const std::string& name)
{
    if (manager) manager->setName(name);
}

// Every live manager of the clip takes the name; the warp, sound, layer, events, controller and
// particles managers are made when missing.
void renameLiveManagers(const std::string& name)
{
    renameIfPresent(getGlobalBonesMotorManager(), name);
    renameIfPresent(getGlobalDeformMotorManager(), name);
    renameIfPresent(getGlobalUVMotorManager(), name);
    renameIfPresent(getGlobalOpacityMotorManager(), name);
    getWarpMotorManager()->setName(name);
    renameIfPresent(getGlobalForceFieldMotorManager(), name);
    getSoundMotorManager()->setName(name);
    getLayerMotorManager()->setName(name);
    getEventsMotorManager()->setName(name);
    // The getter links the controllers to the bones and deform managers again.
    getControllerMotorManager()->setName(name);
    getParticlesManager()->setManagerName(name);
}

template <typename Manager> Manager* freshManager(Manager* old, const std::string& name)
{
    delete old;
    auto* manager = new Manager();
    manager->setName(name);
    return manager;
}

} // namespace

bool createAnimClip(const std::string& name)
{
    TVK_ASSERT_MAIN_THREAD();
    if (hasAnimClip(name)) return false;
    addClipOverGlobalRange(name);
    storeLiveClip();

    meshBoneUtil::cancelCacheBakes();
    // The selected motors belong to the managers about to be destroyed.
    setSelectedBoneMotor(nullptr);
    setSelectedWarpMotor(nullptr);
    setSelectedForceField(nullptr);
    setSelectedControllerMotor(nullptr);

    setGlobalBonesMotorManager(freshManager(getGlobalBonesMotorManager(), name));
    setGlobalDeformMotorManager(freshManager(getGlobalDeformMotorManager(), name));
    setGlobalUVMotorManager(freshManager(getGlobalUVMotorManager(), name));
    setGlobalOpacityMotorManager(freshManager(getGlobalOpacityMotorManager(), name));
    setWarpMotorManager(freshManager(getWarpMotorManager(), name));
    setGlobalForceFieldMotorManager(freshManager(getGlobalForceFieldMotorManager(), name));

    delete getSoundMotorManager();
    setSoundMotorManager(nullptr);
    getSoundMotorManager()->setName(name);
    resetLayerMotorManager();
    getLayerMotorManager()->setName(name);
    resetEventsMotorManager();
    getEventsMotorManager()->setName(name);
    resetControllerMotorManager();
    getControllerMotorManager()->setName(name);

    releaseParticlesManager();
    getParticlesManager()->setManagerName(name);
    return true;
}

bool duplicateAnimClip(const std::string& newName)
{
    TVK_ASSERT_MAIN_THREAD();
    if (hasAnimClip(newName)) return false;
    addClipOverGlobalRange(newName);
    storeLiveClip();
    meshBoneUtil::cancelCacheBakes();
    renameLiveManagers(newName);
    return true;
}

bool deleteAnimClip(const std::string& name)
{
    TVK_ASSERT_MAIN_THREAD();
    std::vector<meshAnimClip>& clips = getAnimClips();
    if (clips.size() <= 1 || !hasAnimClip(name)) return false;
    // The caller switches away without saving, reading the rig, grid, paths and guides from
    // the clip snapshot: it must hold them as they are now, not as when it was last written.
    if (name != getActiveClipName())
        switchAnimClip(name, true);
    else
        storeLiveClip();

    clips.erase(std::remove_if(clips.begin(), clips.end(),
                               [&](const meshAnimClip& clip) { return clip.name == name; }),
                clips.end());

    // Every section of the deleted clip goes, so none lingers for a later clip of that name.
    dataExSerialize::baseNode node(1, getComments());
    node.setRawText(getClipSnapshot());
    meshAnimClipHolder holder;
    holder.getClips() = clips;
    node.addDataNode("AnimClips", &holder);
    const std::vector<std::string> dropNames{"AnimClips"};
    node.prepareWrite(true, &dropNames);
    removeClipSections(node.getDoc(), name);
    node.writeNodes();
    setClipSnapshot(node.getJsonString());
    return true;
}

bool switchAnimClip(const std::string& name, bool saveCurrent)
{
    TVK_ASSERT_MAIN_THREAD();
    dataExSerialize::baseNode node(1, getComments());
    if (saveCurrent) {
        writeProjectSections(node, false);
        setClipSnapshot(node.getJsonString());
    } else {
        node.loadString(getClipSnapshot());
    }
    return readClipSections(node, name);
}

bool renameAnimClip(const std::string& oldName, const std::string& newName)
{
    TVK_ASSERT_MAIN_THREAD();
    std::string from = oldName;
    std::string to = newName;
    trimString(from);
    trimString(to);
    if (from.empty() || to.empty() || from == to) return false;

    const meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    if (!bones || bones->getName() != from || getAnimClips().empty()) return false;
    meshAnimClip* clip = findAnimClip(from);
    if (!clip || hasAnimClip(to)) return false;

    meshBoneUtil::cancelCacheBakes();
    clip->name = to;
    renameLiveManagers(to);
    for (anchorPoint& anchor : getAnchorPointHolder()->getAnchors()) {
        if (anchor.anim_clip == from) anchor.anim_clip = to;
    }

    // The live managers now carry the clip; its old-name sections would otherwise linger and
    // be picked up by a later clip of that name.
    dataExSerialize::baseNode node(1, getComments());
    if (node.loadString(getClipSnapshot())) {
        removeClipSections(node.getDoc(), from);
        setClipSnapshot(node.getJsonString());
    }
    return true;
}

} // namespace tvk::engine_state

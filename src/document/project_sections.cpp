#include "document/project_sections.h"

#include <vector>

#include "document/project_save.h"
#include "document/undo_snapshots.h"
#include "foundation/data_serialize.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/skin_swap_collection.h"
#include "model/vert_attach_holder.h"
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
#include "motors/scene/sound_motor_manager.h"
#include "particles/particles_manager.h"
#include "platform/assertion.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

// Registers the live project's sections with the node and lists the names they replace. A
// per-clip manager is keyed by its own name, which is the active clip's. A name is dropped only
// together with the section that replaces it, so a section this build cannot write is carried
// over from the snapshot untouched.
void registerSections(dataExSerialize::baseNode& node, bool partial, meshAnimClipHolder& clips,
                      std::vector<std::string>& dropNames)
{
    auto add = [&](const std::string& key, dataExSerialize::dataNode* section) {
        node.addDataNode(key, section);
        dropNames.push_back(key);
    };

    clips.getClips() = getAnimClips();
    add("AnimClips", &clips);
    add("PoseCaptureManager", getPoseCaptureManager());
    add("AnimCaptureManager", getAnimCaptureManager());
    soundMotorManager* sound = getSoundMotorManager();
    add("soundMotorManager." + sound->getName(), sound);
    add("AnchorHolder", getAnchorPointHolder());
    add("VertAttachHolder", getVertAttachHolder());

    if (!partial) {
        if (meshGrid* grid = getGlobalMeshGrid()) add("MeshGrid", grid);
        if (meshBoneComposition* rig = getGlobalBoneComposition()) add("MeshBoneComposition", rig);
    }
    if (meshBonesMotorManager* bones = getGlobalBonesMotorManager()) {
        const std::string key = "BonesMotorManager." + bones->getName();
        // An empty manager writes nothing but still removes the clip's old section.
        if (!bones->isEmpty()) node.addDataNode(key, bones);
        dropNames.push_back(key);
    }
    if (meshDeformMotorManager* deform = getGlobalDeformMotorManager())
        add("DeformMotorManager." + deform->getName(), deform);
    if (meshUVMotorManager* uv = getGlobalUVMotorManager()) add("UVMotorManager." + uv->getName(), uv);
    if (meshOpacityMotorManager* opacity = getGlobalOpacityMotorManager())
        add("OpacityMotorManager." + opacity->getName(), opacity);

    add("MeshPathMotorManager", getPathMotorManager());
    add("MeshGuideMotorManager", getGuideMotorManager());

    meshWarpMotorManager* warp = getWarpMotorManager();
    add("WarpMotorManager." + warp->getName(), warp);
    if (forceFieldMotorManager* fields = getGlobalForceFieldMotorManager())
        add("ForceFieldMotorManager." + fields->getName(), fields);

    meshLayerMotorManager* layer = getLayerMotorManager().get();
    add("LayerMotorManager." + layer->getName(), layer);
    meshEventsMotorManager* events = getEventsMotorManager().get();
    add("EventsMotorManager." + events->getName(), events);

    meshControllerMotorManager* controller = getControllerMotorManager().get();
    add("ControllerMotorManager." + controller->getName(), controller);
    ParticleEngine::ParticlesManager* particles = getParticlesManager().get();
    // A graph made on first use after the clip was read has no name yet: it is the active clip's.
    if (particles->getManagerName().empty()) particles->setManagerName(getActiveClipName());
    add("ParticlesManager." + particles->getManagerName(), particles);

    dropNames.push_back("skinSwapList");
}

} // namespace

void writeProjectSections(dataExSerialize::baseNode& node, bool partial)
{
    TVK_ASSERT_MAIN_THREAD();
    node.setCharacterImgBaseFilename(getCharacterImageName());
    node.setRawText(getClipSnapshot());

    meshAnimClipHolder clips;
    std::vector<std::string> dropNames;
    registerSections(node, partial, clips, dropNames);

    if (partial)
        node.prepareNodes(&dropNames);
    else
        node.prepareWrite(true, &dropNames);
    // The prepare step removes one copy of each; a file with a repeated section would keep a
    // stale copy, which readers would find before the one written now.
    rapidjson::Document& doc = node.getDoc();
    for (const std::string& name : dropNames) {
        while (doc.EraseMember(rapidjson::StringRef(name.data(), name.size()))) {
        }
    }
    node.writeNodes();

    const SkinSwapCollection* skins = getSkinSwapCollection();
    if (!skins->swaps.empty()) skins->writeData(node.getDoc());
}

// The engine state's undo snapshots hold what this writer writes.
[[maybe_unused]] const bool sectionsWriterInstalled = (setProjectSectionsWriter(&writeUndoSnapshotSections), true);

bool writeCharacterDocument(const std::string& path, const std::string& comments, const std::string& generation,
                            std::string* why)
{
    TVK_ASSERT_MAIN_THREAD();
    dataExSerialize::baseNode node(characterDocumentVersion, comments);
    // The other clips' kept sections go into the file as they stand, unparsed.
    node.setCopyKeptText(true);
    writeProjectSections(node, false);
    // The kept clip snapshot brings its own comments; the ones passed in are the current ones.
    rapidjson::Document& doc = node.getDoc();
    const auto setString = [&doc](const char* key, const std::string& value) {
        auto stored = doc.FindMember(key);
        if (stored != doc.MemberEnd())
            stored->value.SetString(value.data(), rapidjson::SizeType(value.size()), doc.GetAllocator());
        else
            dataExSerialize::writeString(doc, doc, key, value);
    };
    setString("comments", comments);
    if (!generation.empty() && !doc.HasMember(kSaveGenerationKey)) {
        // Into the header, after "version", where a document saved again from this one keeps it.
        dataExSerialize::writeString(doc, doc, kSaveGenerationKey, generation);
        const auto version = doc.FindMember("version");
        if (version != doc.MemberEnd())
            for (auto at = doc.MemberEnd() - 1; at > version + 1; --at) {
                at->name.Swap((at - 1)->name);
                at->value.Swap((at - 1)->value);
            }
    } else if (!generation.empty()) {
        setString(kSaveGenerationKey, generation);
    }
    return node.saveFile(path, why);
}

bool saveCharacterData(const std::string& path, const std::string& comments, bool writeExtras)
{
    if (!writeExtras) return writeCharacterDocument(path, comments, "");
    PendingSave save(path, comments);
    if (!save.commit()) return false;
    // Deleted sounds kept their files for an undo or a project closed unsaved; once the saved
    // list no longer names them, only a snapshot that could bring one back keeps its file.
    soundAssetManager* sounds = getSoundAssetManager();
    if (!getProjectPath().empty() && sounds->getFolder() == getProjectPath())
        sounds->deleteDroppedFiles(soundIdsInSnapshots());
    return true;
}

} // namespace tvk::engine_state

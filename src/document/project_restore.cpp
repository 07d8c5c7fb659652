#include "document/project_restore.h"
#include "platform/report.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "document/clip_sections.h"
#include "document/mocap_bind_store.h"
#include "document/project_files.h"
#include "document/project_logger.h"
#include "document/project_save.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/bone_region_group.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/morph_shape.h"
#include "model/skin_swap_collection.h"
#include "model/vert_attach_holder.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_factories.h"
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
#include "state/engine_state_side_files.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

const char* const sharedSections[] = {
    "AnimClips", "PoseCaptureManager",  "AnimCaptureManager",   "AnchorHolder",          "VertAttachHolder",
    "MeshGrid",  "MeshBoneComposition", "MeshPathMotorManager", "MeshGuideMotorManager", "skinSwapList"};

const rapidjson::Value* findSection(const rapidjson::Value& doc, const std::string& key)
{
    auto found = doc.FindMember(key);
    return found == doc.MemberEnd() ? nullptr : &found->value;
}

// The first of the keys that is present but no object; empty when there is none. Checked
// before anything changes, so a damaged file leaves the open project whole.
std::string findDamaged(const rapidjson::Value& doc, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        const rapidjson::Value* section = findSection(doc, key);
        if (section && !section->IsObject()) return key;
    }
    return "";
}

std::string findDamagedSection(const rapidjson::Value& doc, const std::string& clipName)
{
    std::vector<std::string> keys(std::begin(sharedSections), std::end(sharedSections));
    for (std::string& key : clipSectionKeys(clipName))
        keys.push_back(std::move(key));
    return findDamaged(doc, keys);
}

// Reads a section into an object of its own that is thrown away after: only the damage the
// readers report counts.
template <class Section> void readAside(const rapidjson::Value& doc, const rapidjson::Value& section)
{
    auto scratch = std::make_unique<Section>();
    if constexpr (requires { scratch->dataReadBack(doc, section); })
        scratch->dataReadBack(doc, section);
    else if constexpr (requires { scratch->readData(doc, section); })
        scratch->readData(doc, section);
    else
        scratch->dataRead(doc, section);
}

using ownedRig = std::unique_ptr<meshBoneComposition, void (*)(meshBoneComposition*)>;

// Reads every section of the document (or only the one of that key) the way opening the
// project will, into objects of its own; the first damage the readers report, or empty. Run
// before anything changes, so a file with an element of the wrong type, a count its data does
// not hold or a frame out of range is refused whole, and the sections of every clip are checked,
// not only the one opened first. The rig it read goes to `keepRig` when given: opening the
// project then installs it rather than reading the bone tree a second time.
std::string findDamagedContent(const rapidjson::Value& doc, const std::string& onlyKey = "",
                               ownedRig* keepRig = nullptr)
{
    dataExSerialize::damageWatch watch;
    ownedRig rig(nullptr, freeBoneComposition);
    using reader = void (*)(const rapidjson::Value&, const rapidjson::Value&);
    const std::pair<const char*, reader> perClip[] = {
        {"DeformMotorManager.", readAside<meshDeformMotorManager>},
        {"UVMotorManager.", readAside<meshUVMotorManager>},
        {"OpacityMotorManager.", readAside<meshOpacityMotorManager>},
        {"WarpMotorManager.", readAside<meshWarpMotorManager>},
        {"ForceFieldMotorManager.", readAside<forceFieldMotorManager>},
        {"LayerMotorManager.", readAside<meshLayerMotorManager>},
        {"EventsMotorManager.", readAside<meshEventsMotorManager>},
        {"soundMotorManager.", readAside<soundMotorManager>},
        {"ControllerMotorManager.", readAside<meshControllerMotorManager>},
        {"ParticlesManager.", readAside<ParticleEngine::ParticlesManager>},
    };
    const std::pair<const char*, reader> shared[] = {
        {"AnimClips", readAside<meshAnimClipHolder>},
        {"PoseCaptureManager", readAside<meshAnimPoseCaptureManager>},
        {"AnimCaptureManager", readAside<meshAnimCaptureManager>},
        {"AnchorHolder", readAside<anchorPointHolder>},
        {"VertAttachHolder", readAside<vertAttachHolder>},
        {"MeshGrid", readAside<meshGrid>},
        {"MeshPathMotorManager", readAside<meshPathMotorManager>},
        {"MeshGuideMotorManager", readAside<meshGuideMotorManager>},
    };

    // The rig first: the bone motors are read against its bones.
    if (const rapidjson::Value* section = findSection(doc, "MeshBoneComposition");
        section && (onlyKey.empty() || onlyKey == "MeshBoneComposition")) {
        rig.reset(new meshBoneComposition());
        rig->dataRead(doc, *section);
    }
    const meshBoneComposition* bonesOf = rig ? rig.get() : getGlobalBoneComposition();
    for (const auto& member : doc.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (!onlyKey.empty() && key != onlyKey) continue;
        if (!member.value.IsObject()) continue; // the caller refuses those by name
        for (const auto& [name, read] : shared) {
            if (key == name) read(doc, member.value);
        }
        for (const auto& [prefix, read] : perClip) {
            if (key.starts_with(prefix)) read(doc, member.value);
        }
        if (key.starts_with("BonesMotorManager.")) {
            meshBonesMotorManager bones;
            bones.dataReadBack(doc, member.value,
                               bonesOf ? bonesOf->getAllBonesList() : std::vector<meshBone*>(),
                               meshBoneUtil::createBonesMotor);
        }
    }
    if (onlyKey.empty() || onlyKey == "skinSwapList") SkinSwapCollection().readData(doc);
    if (keepRig) *keepRig = std::move(rig);
    return watch.first();
}

bool refuse(const char* caller, const std::string& why)
{
    tvk::report() << "engine_state::" << caller << " - ERROR! " << why << "; nothing was read.";
    return false;
}

// The side files of a project folder and the most each can be. Each is checked when the project
// opens, before anything reads it (the sprite atlas is read when the Animate page first draws,
// the particle caches' list when the particles are shown).
const std::pair<const char*, std::int64_t> kSideFileLimits[] = {
    {"project_meta.json", fileLimits::kProjectMeta},     {"sounds.data", fileLimits::kSoundList},
    {"guide_canvas.data", fileLimits::kGuideCanvas},     {"particles_meta.json", fileLimits::kParticlesMeta},
    {"atlas.json", fileLimits::kLayout}};

// Renames the folder's side files that are larger than they can be out of the way of the next
// save, which would replace them; one line for the user about each.
std::vector<std::string> setAsideOversizedSideFiles(const std::string& folder)
{
    std::vector<std::string> notes;
    if (folder.empty()) return notes;
    for (const auto& [name, limit] : kSideFileLimits) {
        const std::string path = folder + "/" + name;
        const std::int64_t size = std::streamoff(getFileSize(path));
        if (size <= limit) continue;
        std::string error;
        const std::string aside = setFileAside(path, &error);
        const std::string note = tooLargeReason(path, size, limit) +
                                 (aside.empty() ? " and could not be set aside (" + error + "); it was not read"
                                                : "; it was set aside as " + aside);
        tvk::report() << "engine_state::restoreProject() - ERROR! " << note << ".";
        notes.push_back(note);
    }
    return notes;
}

// A manager the engine state has just made anew takes the clip's name and section.
template <class Manager>
void readIntoManager(const rapidjson::Value& doc, const std::string& prefix, const std::string& clipName,
                     Manager& manager)
{
    manager.setName(clipName);
    if (const rapidjson::Value* section = findSection(doc, prefix + clipName))
        manager.dataReadBack(doc, *section);
}

// A new manager of the clip, installed, reading its section when the document has one.
template <class Manager, class Install>
void installClipManager(const rapidjson::Value& doc, const std::string& prefix, const std::string& clipName,
                        Install install)
{
    auto* manager = new Manager();
    install(manager);
    readIntoManager(doc, prefix, clipName, *manager);
}

// The clips of the document's "AnimClips"; false when it has none.
bool readClipList(const rapidjson::Value& doc, std::vector<meshAnimClip>& clips)
{
    const rapidjson::Value* section = findSection(doc, "AnimClips");
    if (!section) return false;
    meshAnimClipHolder holder;
    holder.dataRead(doc, *section);
    clips = holder.getClips();
    return true;
}

// The pose or animation captures, emptied and read from the document's section when it has one.
template <class Captures> void readCaptures(const rapidjson::Value& doc, const char* key, Captures& captures)
{
    captures.getCaptures().clear();
    if (const rapidjson::Value* section = findSection(doc, key)) captures.dataRead(doc, *section);
}

// A document written by a newer program may hold what this one would lose on the next save:
// the reason it is refused, or empty.
std::string newerVersion(const std::string& path, const dataExSerialize::baseNode& node)
{
    if (node.getVersion() <= characterDocumentVersion) return "";
    return path + " is of format version " + std::to_string(node.getVersion()) + ", newer than this program reads (" +
           std::to_string(characterDocumentVersion) + ")";
}

// Loads a document of its own for one of the single-section readers; false, with a message,
// when it cannot be read, is of a newer format or the section is damaged.
bool loadForSection(const char* caller, const std::string& path, const char* key,
                    dataExSerialize::baseNode& node)
{
    if (!node.loadFile(path)) return refuse(caller, node.getLoadError());
    if (const std::string newer = newerVersion(path, node); !newer.empty()) return refuse(caller, newer);
    if (!findDamaged(node.getDoc(), {key}).empty())
        return refuse(caller, std::string("the section ") + key + " of " + path + " is not an object");
    const std::string damage = findDamagedContent(node.getDoc(), key);
    if (!damage.empty()) return refuse(caller, path + " is damaged: " + dataExSerialize::withoutReaderName(damage));
    return true;
}

// readClipSections, installing `readRig` (the document's rig as read by the damage check,
// or null to read it here) when the document has a rig.
bool readClipSectionsWithRig(dataExSerialize::baseNode& node, const std::string& clipName, ownedRig readRig)
{
    const rapidjson::Value& doc = node.getDoc();
    const std::string damaged = findDamagedSection(doc, clipName);
    if (!damaged.empty()) return refuse("readClipSections()", "the section " + damaged + " is not an object");

    setComments(dataExSerialize::readString(doc, "comments"));
    setCharacterImageName(dataExSerialize::readString(doc, "character_img_base_filename"));

    // The managers that name regions or bones of the rig go before the rig does; this also
    // cancels a background bake that may be reading them or the rig.
    resetMotorManagers();

    if (const rapidjson::Value* section = findSection(doc, "MeshGrid")) {
        delete getGlobalMeshGrid();
        auto* grid = new meshGrid();
        grid->dataRead(doc, *section);
        grid->setTextureFolder(getProjectPath());
        setGlobalMeshGrid(grid);
    }

    if (const rapidjson::Value* section = findSection(doc, "MeshBoneComposition")) {
        getSelectedBones().clear();
        getSelectedRegions().clear();
        freeBoneComposition(getGlobalBoneComposition());
        if (readRig) {
            setGlobalBoneComposition(readRig.release());
        } else {
            auto* rig = new meshBoneComposition();
            setGlobalBoneComposition(rig);
            rig->dataRead(doc, *section);
        }
    }

    auto* bones = new meshBonesMotorManager();
    bones->setName(clipName);
    setGlobalBonesMotorManager(bones);
    if (const rapidjson::Value* section = findSection(doc, "BonesMotorManager." + clipName)) {
        // Every bone of the rig: the root and its descendants, depth first.
        const meshBoneComposition* rig = getGlobalBoneComposition();
        bones->dataReadBack(doc, *section, rig ? rig->getAllBonesList() : std::vector<meshBone*>(),
                            meshBoneUtil::createBonesMotor);
    }

    auto* deform = new meshDeformMotorManager();
    deform->setName(clipName);
    setGlobalDeformMotorManager(deform);
    if (const rapidjson::Value* section = findSection(doc, "DeformMotorManager." + clipName))
        deform->dataReadBack(doc, *section, meshBoneUtil::createDeformMotor);
    installClipManager<meshUVMotorManager>(doc, "UVMotorManager.", clipName, setGlobalUVMotorManager);
    installClipManager<meshOpacityMotorManager>(doc, "OpacityMotorManager.", clipName,
                                                setGlobalOpacityMotorManager);

    if (const rapidjson::Value* section = findSection(doc, "MeshPathMotorManager"))
        getPathMotorManager()->dataReadBack(doc, *section);
    if (const rapidjson::Value* section = findSection(doc, "MeshGuideMotorManager"))
        getGuideMotorManager()->dataReadBack(doc, *section);

    installClipManager<meshWarpMotorManager>(doc, "WarpMotorManager.", clipName, setWarpMotorManager);
    installClipManager<forceFieldMotorManager>(doc, "ForceFieldMotorManager.", clipName,
                                               setGlobalForceFieldMotorManager);

    readIntoManager(doc, "LayerMotorManager.", clipName, *getLayerMotorManager());
    readIntoManager(doc, "EventsMotorManager.", clipName, *getEventsMotorManager());
    readIntoManager(doc, "soundMotorManager.", clipName, *getSoundMotorManager());
    readIntoManager(doc, "ControllerMotorManager.", clipName, *getControllerMotorManager());

    ParticleEngine::ParticlesManager& particles = *getParticlesManager();
    particles.setManagerName(clipName);
    if (const rapidjson::Value* section = findSection(doc, "ParticlesManager." + clipName))
        particles.readData(doc, *section);
    return true;
}

} // namespace

bool readClipSections(dataExSerialize::baseNode& node, const std::string& clipName)
{
    return readClipSectionsWithRig(node, clipName, ownedRig(nullptr, freeBoneComposition));
}

bool restoreProject(const std::string& path, std::string& clipName, projectOpenNotes* notes)
{
    TVK_ASSERT_MAIN_THREAD();
    const auto refuseOpen = [notes](const std::string& why) {
        if (notes) notes->refusal = why;
        return refuse("restoreProject()", why);
    };
    // The file is parsed once and checked whole before the open project is touched.
    dataExSerialize::baseNode node(1, "");
    if (!node.loadFile(path)) return refuseOpen(node.getLoadError());
    if (const std::string newer = newerVersion(path, node); !newer.empty()) return refuseOpen(newer);
    const rapidjson::Value& doc = node.getDoc();
    std::string damaged = findDamaged(doc, {"AnimClips"});

    // The named clip when the clip list has it, else the first clip.
    std::vector<meshAnimClip> clips;
    const bool hasClips = damaged.empty() && readClipList(doc, clips);
    const std::vector<meshAnimClip>& list = hasClips ? clips : getAnimClips();
    std::string chosen = clipName;
    bool named = false;
    for (const meshAnimClip& clip : list)
        named = named || clip.getName() == clipName;
    if (!named && !list.empty()) chosen = list.front().getName();

    if (damaged.empty()) damaged = findDamagedSection(doc, chosen);
    if (!damaged.empty()) return refuseOpen("the section " + damaged + " of " + path + " is not an object");
    ownedRig rig(nullptr, freeBoneComposition);
    const std::string damage = findDamagedContent(doc, "", &rig);
    if (!damage.empty()) return refuseOpen(path + " is damaged: " + dataExSerialize::withoutReaderName(damage));

    removeStaleTemporaries(getProjectPath());
    // A save killed part-way is finished, or its pending files dropped, before the side files
    // are read: they then belong to the document read.
    if (path == getProjectPath() + "/" + kCharacterDocumentName)
        settleInterruptedSave(getProjectPath(), dataExSerialize::readString(doc, kSaveGenerationKey));
    std::vector<std::string> setAside = setAsideOversizedSideFiles(getProjectPath());
    if (notes) notes->setAside = std::move(setAside);
    createProjectLogger(getProjectPath());
    if (hasClips) getAnimClips() = std::move(clips);
    readCaptures(doc, "PoseCaptureManager", *getPoseCaptureManager());
    readCaptures(doc, "AnimCaptureManager", *getAnimCaptureManager());
    loadSoundAssets(getProjectPath() + "/sounds.data");
    if (const rapidjson::Value* section = findSection(doc, "AnchorHolder"))
        getAnchorPointHolder()->dataRead(doc, *section);
    if (const rapidjson::Value* section = findSection(doc, "VertAttachHolder"))
        getVertAttachHolder()->dataRead(doc, *section);

    setClipSnapshot(node.getRawText());
    clipName = chosen;
    loadGuideCanvas(chosen);
    readClipSectionsWithRig(node, chosen, std::move(rig));
    setActiveClipByName(chosen);
    getSkinSwapCollection()->readData(doc);
    setCharacterFilePath(path);
    readProjectMeta();
    return true;
}

bool readAnimClipsFromFile(const std::string& path)
{
    dataExSerialize::baseNode node(1, "");
    if (!loadForSection("readAnimClipsFromFile()", path, "AnimClips", node)) return false;
    std::vector<meshAnimClip> clips;
    if (readClipList(node.getDoc(), clips)) getAnimClips() = std::move(clips);
    return true;
}

bool readPoseCapturesFromFile(const std::string& path)
{
    dataExSerialize::baseNode node(1, "");
    if (!loadForSection("readPoseCapturesFromFile()", path, "PoseCaptureManager", node)) return false;
    readCaptures(node.getDoc(), "PoseCaptureManager", *getPoseCaptureManager());
    return true;
}

bool readAnimCapturesFromFile(const std::string& path)
{
    dataExSerialize::baseNode node(1, "");
    if (!loadForSection("readAnimCapturesFromFile()", path, "AnimCaptureManager", node)) return false;
    readCaptures(node.getDoc(), "AnimCaptureManager", *getAnimCaptureManager());
    return true;
}

bool readProjectMeta()
{
    const std::string path = getProjectMetaPath();
    if (!fileExists(path)) return true;
    rapidjson::Document doc;
    std::string unread;
    const std::string text = readFileToString(path, fileLimits::kProjectMeta, &unread);
    if (!unread.empty()) return refuse("readProjectMeta()", unread);
    if (!dataExSerialize::parseJson(doc, text) || !doc.IsObject())
        return refuse("readProjectMeta()", path + " is not a JSON object");

    auto ranges = doc.FindMember("override_frame_ranges");
    if (ranges != doc.MemberEnd() && ranges->value.IsObject()) {
        exportFrameRangeMap& map = getExportFrameRangeMap();
        map.clear();
        for (const auto& member : ranges->value.GetObject()) {
            const rapidjson::Value& range = member.value;
            if (!range.IsObject() || !range.HasMember("start") || !range.HasMember("end")) continue;
            if (!range["start"].IsInt() || !range["end"].IsInt()) continue;
            const int start = range["start"].GetInt();
            const int end = range["end"].GetInt();
            // An export sizes its caches from the range.
            if (std::abs(start) > kFrameLimit || std::abs(end) > kFrameLimit) {
                tvk::report() << "engine_state::readProjectMeta() - ERROR! The frame range of "
                              << member.name.GetString() << " lies beyond " << kFrameLimit
                              << " frames; it is skipped.";
                continue;
            }
            map[member.name.GetString()] = {start, end};
        }
    }

    auto composites = doc.FindMember("composite_clips");
    if (composites != doc.MemberEnd() && composites->value.IsObject()) {
        compositeClipMap& map = getCompositeClipMap();
        map.clear();
        for (const auto& member : composites->value.GetObject()) {
            if (!member.value.IsArray()) continue;
            std::vector<compositeClipEntry> parts;
            for (const rapidjson::Value& element : member.value.GetArray()) {
                if (!element.IsObject()) continue;
                auto clip = element.FindMember("clip");
                auto start = element.FindMember("start");
                auto end = element.FindMember("end");
                if (clip == element.MemberEnd() || start == element.MemberEnd() || end == element.MemberEnd())
                    continue;
                if (!clip->value.IsString() || !start->value.IsInt() || !end->value.IsInt()) continue;
                parts.push_back({clip->value.GetString(), start->value.GetInt(), end->value.GetInt(),
                                 static_cast<int32_t>(parts.size())});
            }
            map[member.name.GetString()] = std::move(parts);
        }
    }
    readBoneRegionGroups(doc);
    const bool morphRead = getMorphShape()->readFromFile(path);
    MocapUtil::loadBindStore(path);
    return morphRead;
}

void storeBaseDocument()
{
    dataExSerialize::baseNode node(1, "");
    writeProjectSections(node, false);
    // Copied into a document of its own and swapped in, so the previous copy's memory goes
    // with it rather than staying in the base document's pool.
    rapidjson::Document fresh;
    fresh.CopyFrom(node.getDoc(), fresh.GetAllocator());
    getBaseDocument().Swap(fresh);
}

} // namespace tvk::engine_state

#include "document/project_restore.h"

#include <iostream>
#include <vector>

#include "document/clip_sections.h"
#include "document/project_files.h"
#include "document/project_logger.h"
#include "document/project_sections.h"
#include "document/project_state.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/drovane_undo.h"
#include "model/drovane_utilities.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "motors/framework/animation_cache_bake.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"

namespace DrovaneUtilities {

namespace {

const char* const sharedSections[] = {"AnimClips",           "PoseCaptureManager",   "AnimCaptureManager",
                                      "AnchorHolder",        "VertAttachHolder",     "MeshGrid",
                                      "MeshBoneComposition", "MeshPathMotorManager", "MeshGuideMotorManager"};

const rapidjson::Value* findSection(const rapidjson::Value& doc, const std::string& key)
{
    auto found = doc.FindMember(key);
    return found == doc.MemberEnd() ? nullptr : &found->value;
}

// The first section a restore of the clip would read that is present but no object; empty
// when there is none. Checked before anything changes, so a damaged file leaves the open
// project whole.
std::string findDamagedSection(const rapidjson::Value& doc, const std::string& clipName)
{
    std::vector<std::string> keys(std::begin(sharedSections), std::end(sharedSections));
    for (std::string& key : clipSectionKeys(clipName))
        keys.push_back(std::move(key));
    for (const std::string& key : keys) {
        const rapidjson::Value* section = findSection(doc, key);
        if (section && !section->IsObject()) return key;
    }
    return "";
}

bool refuse(const char* caller, const std::string& why)
{
    std::cout << "DrovaneUtilities::" << caller << " - ERROR! " << why << "; nothing was read.\n";
    return false;
}

} // namespace

bool readClipSections(dataExSerialize::baseNode& node, const std::string& clipName)
{
    const rapidjson::Value& doc = node.getDoc();
    const std::string damaged = findDamagedSection(doc, clipName);
    if (!damaged.empty()) return refuse("readClipSections()", "the section " + damaged + " is not an object");

    // A background bake may be reading the managers and the rig about to be replaced.
    meshBoneUtil::cancelCacheBakes();

    setComments(dataExSerialize::readString(doc, "comments"));
    setCharacterImageName(dataExSerialize::readString(doc, "character_img_base_filename"));

    if (const rapidjson::Value* section = findSection(doc, "MeshGrid")) {
        delete getGlobalMeshGrid();
        auto* grid = new meshGrid();
        grid->dataRead(doc, *section);
        grid->setTextureFolder(getProjectPath());
        setGlobalMeshGrid(grid);
    }

    setSelectedBoneMotor(nullptr);
    delete getGlobalBonesMotorManager();
    auto* bones = new meshBonesMotorManager();
    bones->setName(clipName);
    setGlobalBonesMotorManager(bones);
    if (const rapidjson::Value* section = findSection(doc, "BonesMotorManager." + clipName)) {
        const meshBoneComposition* rig = getGlobalBoneComposition();
        bones->dataReadBack(doc, *section, rig ? rig->getAllBonesList() : std::vector<meshBone*>());
    }

    delete getGlobalDeformMotorManager();
    auto* deform = new meshDeformMotorManager();
    deform->setName(clipName);
    setGlobalDeformMotorManager(deform);
    if (const rapidjson::Value* section = findSection(doc, "DeformMotorManager." + clipName))
        deform->dataReadBack(doc, *section);
    return true;
}

bool restoreProject(const std::string& path, std::string& clipName)
{
    // The file is parsed once and checked whole before the open project is touched.
    dataExSerialize::baseNode node(1, "");
    if (!node.loadFile(path))
        return refuse("restoreProject()", path + " is not a readable character document");
    const std::string damaged = findDamagedSection(node.getDoc(), clipName);
    if (!damaged.empty())
        return refuse("restoreProject()", "the section " + damaged + " of " + path + " is not an object");

    createProjectLogger(getProjectPath());
    setClipSnapshot(node.getRawText());
    readClipSections(node, clipName);
    setCharacterFilePath(path);
    readProjectMeta();
    return true;
}

bool readProjectMeta()
{
    const std::string path = getProjectMetaPath();
    if (!fileExists(path)) return true;
    rapidjson::Document doc;
    const std::string text = readFileToString(path);
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject())
        return refuse("readProjectMeta()", path + " is not a JSON object");

    auto ranges = doc.FindMember("override_frame_ranges");
    if (ranges != doc.MemberEnd() && ranges->value.IsObject()) {
        exportFrameRangeMap& map = getExportFrameRangeMap();
        map.clear();
        for (const auto& member : ranges->value.GetObject()) {
            const rapidjson::Value& range = member.value;
            if (!range.IsObject() || !range.HasMember("start") || !range.HasMember("end")) continue;
            if (!range["start"].IsInt() || !range["end"].IsInt()) continue;
            map[member.name.GetString()] = {range["start"].GetInt(), range["end"].GetInt()};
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
    return true;
}

void storeBaseDocument()
{
    dataExSerialize::baseNode node(1, "");
    writeProjectSections(node, false);
    rapidjson::Document& base = getBaseDocument();
    base.CopyFrom(node.getDoc(), base.GetAllocator());
}

} // namespace DrovaneUtilities

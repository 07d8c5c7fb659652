#include "document/project_sections.h"

#include <vector>

#include "document/project_files.h"
#include "document/project_state.h"
#include "foundation/data_serialize.h"
#include "model/drovane_utilities.h"
#include "model/mesh_grid.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"

namespace DrovaneUtilities {

namespace {

// Registers the live project's sections with the node and lists the names they replace. A
// per-clip manager is keyed by its own name, which is the active clip's. A name is dropped only
// together with the section that replaces it, so a section this build cannot write is carried
// over from the snapshot untouched.
void registerSections(dataExSerialize::baseNode& node, bool partial, std::vector<std::string>& dropNames)
{
    auto add = [&](const std::string& key, dataExSerialize::dataNode* section) {
        node.addDataNode(key, section);
        dropNames.push_back(key);
    };

    if (!partial) {
        if (meshGrid* grid = getGlobalMeshGrid()) add("MeshGrid", grid);
    }
    if (meshBonesMotorManager* bones = getGlobalBonesMotorManager()) {
        const std::string key = "BonesMotorManager." + bones->getName();
        // An empty manager writes nothing but still removes the clip's old section.
        if (!bones->isEmpty()) node.addDataNode(key, bones);
        dropNames.push_back(key);
    }
    if (meshDeformMotorManager* deform = getGlobalDeformMotorManager())
        add("DeformMotorManager." + deform->getName(), deform);
}

} // namespace

void writeProjectSections(dataExSerialize::baseNode& node, bool partial)
{
    node.setCharacterImgBaseFilename(getCharacterImageName());
    node.setRawText(getClipSnapshot());

    std::vector<std::string> dropNames;
    registerSections(node, partial, dropNames);

    if (partial)
        node.prepareNodes(&dropNames);
    else
        node.prepareWrite(true, &dropNames);
    node.writeNodes();
}

bool saveCharacterData(const std::string& path, const std::string& comments, bool writeExtras)
{
    dataExSerialize::baseNode node(1, comments);
    writeProjectSections(node, false);
    bool saved = node.saveFile(path);
    if (writeExtras) saved = writeProjectMeta() && saved;
    return saved;
}

bool writeProjectMeta()
{
    rapidjson::Document doc;
    doc.SetObject();
    auto& alloc = doc.GetAllocator();

    rapidjson::Value ranges(rapidjson::kObjectType);
    for (const auto& [clip, range] : getExportFrameRangeMap()) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("start", range.first, alloc);
        entry.AddMember("end", range.second, alloc);
        ranges.AddMember(rapidjson::Value(clip, alloc), entry, alloc);
    }
    doc.AddMember("override_frame_ranges", ranges, alloc);

    rapidjson::Value composites(rapidjson::kObjectType);
    for (const auto& [name, parts] : getCompositeClipMap()) {
        rapidjson::Value list(rapidjson::kArrayType);
        for (const compositeClipEntry& part : parts) {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("clip", rapidjson::Value(part.clip, alloc), alloc);
            entry.AddMember("start", part.start, alloc);
            entry.AddMember("end", part.end, alloc);
            list.PushBack(entry, alloc);
        }
        composites.AddMember(rapidjson::Value(name, alloc), list, alloc);
    }
    doc.AddMember("composite_clips", composites, alloc);

    return writeJsonToFile(getProjectMetaPath(), doc);
}

} // namespace DrovaneUtilities

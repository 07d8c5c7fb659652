/*
 * Adds clip-related members to a JSON metadata file shared with other writers. Both public
 * functions take the same path: loadSources gathers the runtime character, the project data and
 * the current metadata into one metadataSources, the function builds new values clip by clip with
 * the metadata document's allocator, and the file is written as the very last step. Each clip's
 * motors are found under a key joined from a manager prefix and the clip name. A failure before
 * the last step goes through fail and leaves the file untouched.
 */
#include "runtime/clip_metadata.h"
#include "platform/report.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_factories.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"

namespace TarvickModule {

namespace {

using rapidjson::Value;

// Returns false in every case, so a caller can report and leave with a single return statement.
bool fail(const char* writer, const std::string& why)
{
    tvk::reportError() << writer << " - ERROR! " << why << "; the metadata file was not written.";
    return false;
}

// The metadata file as it stands, or an empty object when it is missing or holds no object.
void readMetadata(const std::string& path, rapidjson::Document& doc)
{
    // Broken text and valid text of another kind, such as [1, 2], both end as {}. The writers set
    // members on this document, which only an object can take.
    if (!dataExSerialize::parseJson(doc, readFileToString(path, fileLimits::kExportMetadata)) || !doc.IsObject()) {
        doc.SetObject();
    }
}

// The clip's section of the project data, or null when there is none. False when the section
// is there but not an object.
bool findClipSection(const Value& project, const std::string& prefix, const std::string& clipName,
                     const Value*& section, std::string& damaged)
{
    // Cleared first, so that null together with a true result means "no section", while a false
    // result means "damaged".
    section = nullptr;
    // The prefix already carries its dot: "LayerMotorManager." and clip "walk" give
    // "LayerMotorManager.walk".
    const std::string key = prefix + clipName;
    const auto found = project.FindMember(key.c_str());
    if (found == project.MemberEnd()) {
        return true;
    }
    if (!found->value.IsObject()) {
        damaged = key;
        return false;
    }
    // Points into the project document, so it is usable only while that document lives unchanged.
    section = &found->value;
    return true;
}

// The clip's manager of the project data, read from its section when there is one. False
// when the section is there but not an object.
template <class Manager>
bool readManager(const Value& project, const std::string& prefix, const std::string& clipName, Manager& manager,
                 std::string& damaged)
{
    // The name is set even when the clip has no section; nothing is then read into the manager,
    // and true is returned.
    manager.setName(clipName);
    const Value* section = nullptr;
    if (!findClipSection(project, prefix, clipName, section, damaged)) {
        return false;
    }
    if (section) {
        manager.dataReadBack(project, *section);
    }
    return true;
}

// What every writer starts from: the runtime character, the project data (empty when there
// is no file) and the metadata file as it stands.
struct metadataSources {
    // Declared before the character built from it, so it is destroyed after it.
    TarvickJSONData data;
    std::unique_ptr<Tarvick> character;
    dataExSerialize::baseNode project{0, ""};
    // Its allocator holds the memory of the values both writers build, so those values must not
    // outlive this struct.
    rapidjson::Document meta;
};

bool loadSources(const char* writer, const std::string& runtimeJsonPath, const std::string& metadataPath,
                 const std::string& projectDataPath, metadataSources& out)
{
    if (!LoadTarvickJSONData(runtimeJsonPath, out.data)) {
        return fail(writer, runtimeJsonPath + " cannot be loaded");
    }
    // The constructor reports bad data by throwing; it is turned into a false result here, so that
    // callers have one way of failing to handle.
    try {
        out.character = std::make_unique<Tarvick>(out.data);
    } catch (const TarvickLoadError& error) {
        return fail(writer, error.what());
    }
    std::error_code error;
    // The error_code overload keeps exists from throwing. When it returns false, loadFile is not
    // called and project stays as constructed, in which no clip section is found.
    if (std::filesystem::exists(projectDataPath, error) && !out.project.loadFile(projectDataPath)) {
        return fail(writer, projectDataPath + " is not a character document");
    }
    readMetadata(metadataPath, out.meta);
    return true;
}

// A bend-physics chain a game engine can simulate: no bone but the last branches, and the
// last ends the rig.
bool isSimplePhysicsChain(const meshBonesMotor& motor)
{
    // The cast also accepts classes derived from meshBendPhysicsMotor.
    if (!dynamic_cast<const meshBendPhysicsMotor*>(&motor)) {
        return false;
    }
    const std::vector<meshBone*>& bones = motor.getBones();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // Three bones are allowed 1, 1 and 0 children in turn. Writing i + 1 < size avoids
        // subtracting from an unsigned size. Only the number of children is checked, not whether
        // the child is the next bone in the list, and an empty list passes.
        const std::size_t allowed = i + 1 < bones.size() ? 1 : 0;
        if (bones[i]->getChildren().size() > allowed) {
            return false;
        }
    }
    return true;
}

} // namespace

bool writeClipMetadata(const std::string& runtimeJsonPath, const std::string& metadataPath,
                       const std::string& projectDataPath)
{
    const char* const writer = "writeClipMetadata()";
    metadataSources sources;
    if (!loadSources(writer, runtimeJsonPath, metadataPath, projectDataPath, sources)) {
        return false;
    }
    Tarvick* character = sources.character.get();
    const Value& projectDoc = sources.project.getDoc();
    rapidjson::Document& meta = sources.meta;
    // rapidjson's AddMember and PushBack move their argument and leave it null, so each value
    // below is filled completely before it is added to its parent and is not used afterwards.
    auto& alloc = meta.GetAllocator();

    Value meshes(rapidjson::kObjectType);
    for (const meshRenderRegion* region : character->GetRenderComposition().getRegions()) {
        Value range(rapidjson::kObjectType);
        range.AddMember("id", region->getTagId(), alloc);
        range.AddMember("startIndex", region->getStartIndex(), alloc);
        range.AddMember("endIndex", region->getEndIndex(), alloc);
        // AddMember does not look for an existing name. Removing the name first means that of two
        // regions with the same name, the later one is kept.
        meshes.RemoveMember(region->getName().c_str());
        meshes.AddMember(Value(region->getName().c_str(), alloc), range, alloc);
    }

    Value regionOrders(rapidjson::kObjectType);
    Value eventTriggers(rapidjson::kObjectType);
    std::string damaged;
    for (const std::string& clipName : character->GetAnimationNames()) {
        meshLayerMotorManager layers;
        meshEventsMotorManager events;
        // The two reads share one damaged string: the second is skipped when the first fails, so
        // the message names the section that stopped the run.
        if (!readManager(projectDoc, "LayerMotorManager.", clipName, layers, damaged) ||
            !readManager(projectDoc, "EventsMotorManager.", clipName, events, damaged)) {
            return fail(writer, projectDataPath + ": section \"" + damaged + "\" is not an object");
        }
        Value switches(rapidjson::kArrayType);
        for (const auto& motor : layers.getMotors()) {
            Value order(rapidjson::kArrayType);
            for (const int id : motor->getOrder()) {
                order.PushBack(id, alloc);
            }
            Value entry(rapidjson::kObjectType);
            entry.AddMember("switch_time", motor->getSwitchTime(), alloc);
            entry.AddMember("switch_order", order, alloc);
            switches.PushBack(entry, alloc);
        }
        // Added for a clip without layer motors too, as an empty array. The clip name is copied
        // into the document's allocator, whereas literal keys such as "switch_time" are only
        // referenced.
        regionOrders.AddMember(Value(clipName.c_str(), alloc), switches, alloc);

        Value triggers(rapidjson::kArrayType);
        for (const auto& motor : events.getMotors()) {
            Value entry(rapidjson::kObjectType);
            entry.AddMember("switch_time", motor->getSwitchTime(), alloc);
            entry.AddMember("event_name", Value(motor->getName().c_str(), alloc), alloc);
            triggers.PushBack(entry, alloc);
        }
        eventTriggers.AddMember(Value(clipName.c_str(), alloc), triggers, alloc);
    }

    // Reached only when every clip has been read, so a damaged section in the last clip still
    // leaves all three members unset.
    dataExSerialize::putMember(meta, meta, "meshes", meshes);
    dataExSerialize::putMember(meta, meta, "regionOrders", regionOrders);
    dataExSerialize::putMember(meta, meta, "eventTriggers", eventTriggers);
    return writeJsonToFile(metadataPath, meta);
}

bool writePhysicsData(const std::string& runtimeJsonPath, const std::string& metadataPath,
                      const std::string& projectDataPath)
{
    const char* const writer = "writePhysicsData()";
    metadataSources sources;
    if (!loadSources(writer, runtimeJsonPath, metadataPath, projectDataPath, sources)) {
        return false;
    }
    const Value& projectDoc = sources.project.getDoc();
    rapidjson::Document& meta = sources.meta;
    auto& alloc = meta.GetAllocator();
    meshBone* root = sources.character->GetRenderComposition().getRootBone();
    // A character without a root bone gives an empty list instead of a null dereference. The list
    // is built once and serves every clip.
    const std::vector<meshBone*> bones = root ? root->getAllChildren() : std::vector<meshBone*>();

    Value physics(rapidjson::kObjectType);
    for (const std::string& clipName : sources.character->GetAnimationNames()) {
        meshBonesMotorManager motors;
        motors.setName(clipName);
        const Value* section = nullptr;
        std::string damaged;
        // readManager does not fit here, because this manager's dataReadBack also needs the bones
        // and a factory for the motors.
        if (!findClipSection(projectDoc, "BonesMotorManager.", clipName, section, damaged)) {
            return fail(writer, projectDataPath + ": section \"" + damaged + "\" is not an object");
        }
        if (section) {
            motors.dataReadBack(projectDoc, *section, bones, meshBoneUtil::createBonesMotor);
        }
        Value chains(rapidjson::kObjectType);
        for (const meshBonesMotor* motor : motors.getMotors()) {
            // A skipped motor leaves no entry, but its clip is still added below, if need be with
            // an empty object.
            if (!isSimplePhysicsChain(*motor)) {
                continue;
            }
            Value names(rapidjson::kArrayType);
            for (const meshBone* bone : motor->getBones()) {
                names.PushBack(Value(bone->getName().c_str(), alloc), alloc);
            }
            // The motor's name is copied because the manager is local to this pass of the loop,
            // while the value lives on in the metadata document.
            chains.AddMember(Value(motor->getName().c_str(), alloc), names, alloc);
        }
        physics.AddMember(Value(clipName.c_str(), alloc), chains, alloc);
    }
    dataExSerialize::putMember(meta, meta, "physicsData", physics);
    return writeJsonToFile(metadataPath, meta);
}

} // namespace TarvickModule

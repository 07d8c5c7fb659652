#include "runtime/clip_metadata.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"

namespace TarvickModule {

namespace {

using rapidjson::Value;

bool fail(const std::string& why)
{
    std::cerr << "writeClipMetadata() - ERROR! " << why << "; the metadata file was not written.\n";
    return false;
}

// The metadata file as it stands, or an empty object when it is missing or holds no object.
void readMetadata(const std::string& path, rapidjson::Document& doc)
{
    if (!dataExSerialize::parseJson(doc, readFileToString(path)) || !doc.IsObject()) {
        doc.SetObject();
    }
}

// The clip's manager of the project data, read from its section when there is one. False
// when the section is there but not an object.
template <class Manager>
bool readManager(const Value& project, const std::string& prefix, const std::string& clipName, Manager& manager,
                 std::string& damaged)
{
    manager.setName(clipName);
    const std::string key = prefix + clipName;
    const auto section = project.FindMember(key.c_str());
    if (section == project.MemberEnd()) {
        return true;
    }
    if (!section->value.IsObject()) {
        damaged = key;
        return false;
    }
    manager.dataReadBack(project, section->value);
    return true;
}

} // namespace

bool writeClipMetadata(const std::string& runtimeJsonPath, const std::string& metadataPath,
                       const std::string& projectDataPath)
{
    TarvickJSONData data;
    if (!LoadTarvickJSONData(runtimeJsonPath, data)) {
        return fail(runtimeJsonPath + " cannot be loaded");
    }
    std::unique_ptr<Tarvick> character;
    try {
        character = std::make_unique<Tarvick>(data);
    } catch (const TarvickLoadError& error) {
        return fail(error.what());
    }

    dataExSerialize::baseNode project(0, "");
    std::error_code error;
    if (std::filesystem::exists(projectDataPath, error) && !project.loadFile(projectDataPath)) {
        return fail(projectDataPath + " is not a character document");
    }
    const Value& projectDoc = project.getDoc();

    rapidjson::Document meta;
    readMetadata(metadataPath, meta);
    auto& alloc = meta.GetAllocator();

    Value meshes(rapidjson::kObjectType);
    for (const meshRenderRegion* region : character->GetRenderComposition().getRegions()) {
        Value range(rapidjson::kObjectType);
        range.AddMember("id", region->getTagId(), alloc);
        range.AddMember("startIndex", region->getStartIndex(), alloc);
        range.AddMember("endIndex", region->getEndIndex(), alloc);
        meshes.RemoveMember(region->getName().c_str());
        meshes.AddMember(Value(region->getName().c_str(), alloc), range, alloc);
    }

    Value regionOrders(rapidjson::kObjectType);
    Value eventTriggers(rapidjson::kObjectType);
    std::string damaged;
    for (const std::string& clipName : character->GetAnimationNames()) {
        meshLayerMotorManager layers;
        meshEventsMotorManager events;
        if (!readManager(projectDoc, "LayerMotorManager.", clipName, layers, damaged) ||
            !readManager(projectDoc, "EventsMotorManager.", clipName, events, damaged)) {
            return fail(projectDataPath + ": section \"" + damaged + "\" is not an object");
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

    dataExSerialize::putMember(meta, meta, "meshes", meshes);
    dataExSerialize::putMember(meta, meta, "regionOrders", regionOrders);
    dataExSerialize::putMember(meta, meta, "eventTriggers", eventTriggers);
    return writeJsonToFile(metadataPath, meta);
}

} // namespace TarvickModule

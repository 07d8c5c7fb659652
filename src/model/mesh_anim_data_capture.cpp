/*
 * Records where a rig's bones are at each frame, stores the poses as JSON and replays them as a
 * repeating cycle. Capturing fills capture_data from the bone cache, which is asked by bone name
 * while the poses are keyed by tag id. Playback uses a frame range and bone list that initPlayback
 * derives from that map, so it must run after capturing or reading and before sampling. The
 * manager keeps captures in one vector and works on it through nodeList.
 */
#include "model/mesh_anim_data_capture.h"

#include <cmath>

#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_cache_managers.h"
#include "model/node_list.h"

using namespace dataExSerialize;

meshAnimDataCapture::meshAnimDataCapture(const std::string& name) : name(name) {}

meshAnimDataCapture::meshAnimDataCapture(const meshAnimDataCapture& other)
    : dataNode(), name(other.name), capture_data(other.capture_data)
{
}

meshAnimDataCapture& meshAnimDataCapture::operator=(const meshAnimDataCapture& other)
{
    name = other.name;
    capture_data = other.capture_data;
    return *this;
}

void meshAnimDataCapture::dataPrepareWrite(rapidjson::Document& doc)
{
    setName(name);
    setType("meshAnimDataCapture");
    for (auto& [frame, pose] : capture_data)
        runPrepareWrite(&pose, doc);
}

void meshAnimDataCapture::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value frames(rapidjson::kObjectType);
    for (auto& [frame, pose] : capture_data)
        writeDataNode(doc, frames, intToString(frame), &pose);
    getValue().AddMember("capture_data", frames, doc.GetAllocator());
}

void meshAnimDataCapture::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    name = readString(obj, "name");
    // Cleared before the checks, so malformed input leaves an empty capture instead of frames from
    // an earlier read.
    capture_data.clear();
    if (!obj.IsObject()) return;
    auto found = obj.FindMember("capture_data");
    if (found == obj.MemberEnd() || !found->value.IsObject()) return;
    for (const auto& member : found->value.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (!isObjectElement(member.value, "meshAnimDataCapture::dataRead()", "frame " + key)) continue;
        const int frame = stringToInt(key);
        capture_data[frame].dataRead(root, member.value);
    }
}

void meshAnimDataCapture::captureFrame(meshBoneCacheManager& boneCache, const std::vector<meshBone*>& bones,
                                       int frame)
{
    meshAnimPoseCapture pose;
    std::vector<std::string> names;
    for (const meshBone* bone : bones) {
        names.push_back(bone->getName());
    }
    const auto posed = boneCache.interpolateBonesAtTime(names, float(frame));
    for (size_t i = 0; i < bones.size(); ++i) {
        pose.setBoneData(bones[i]->getTagId(), glm::vec2(posed[i].first), glm::vec2(posed[i].second));
    }
    // Replaces the whole pose if the frame was captured before; its old bones are not merged in.
    capture_data[frame] = pose;
}

void meshAnimDataCapture::captureFrameRange(meshBoneCacheManager& boneCache,
                                            const std::vector<meshBone*>& bones, int start, int end)
{
    // The wider counter lets the loop finish when end is the largest int, where an int would
    // overflow on the last increment.
    for (long long frame = start; frame <= end; ++frame)
        captureFrame(boneCache, bones, int(frame));
}

bool meshAnimDataCapture::initPlayback(meshBone* root)
{
    if (capture_data.empty()) return false;
    start_frame = capture_data.begin()->first;
    end_frame = capture_data.rbegin()->first;
    // The first frame alone decides which bones play. They arrive in hash-map order, hence the
    // sort before the chain test. The pointers belong to the rig, so the list is valid only while
    // those bones live.
    playback_bones = meshBoneUtil::getSortedBones(capture_data.begin()->second.getCapturedBones(root));
    return meshBoneUtil::isBoneChain(playback_bones);
}

glm::vec4 meshAnimDataCapture::framePts(int frame, int tagId) const
{
    auto pose = capture_data.find(frame);
    if (pose == capture_data.end()) return glm::vec4(0.0f);
    auto pts = pose->second.bone_data.find(tagId);
    if (pts == pose->second.bone_data.end()) return glm::vec4(0.0f);
    return glm::vec4(pts->second.first, pts->second.second);
}

glm::vec4 meshAnimDataCapture::getBonePtsAtTime(int tagId, float t) const
{
    // floor makes negative times wrap too: -0.25 gives 0.75, while 1.0 gives 0, the start frame.
    float cycle = t - std::floor(t);
    // Keeps the frame number below finite (a NaN frame cannot become an int).
    if (!std::isfinite(cycle)) cycle = 0.0f;
    // With frames 10 to 20 and t = 1.25, cycle is 0.25 and f is 12.5, so frames 12 and 13 are
    // blended half and half.
    const float f = cycle * float(end_frame - start_frame) + float(start_frame);
    const float a = std::floor(f);
    const float u = f - a;
    const int frame = int(a);
    // In a one-frame capture frame + 1 is absent and reads as zeros, but u is 0, so they add
    // nothing.
    return (1.0f - u) * framePts(frame, tagId) + u * framePts(frame + 1, tagId);
}

glm::vec2 meshAnimDataCapture::getAverageBoneMidPoint(int tagId) const
{
    // 100 samples over the cycle, both ends included, divided by 99: stored motor data was
    // made with this average, so it stays.
    glm::vec2 sum(0.0f);
    for (int i = 0; i < 100; ++i) {
        // The last sample has t = 1, which wraps to the start frame, so that frame counts twice.
        const glm::vec4 pts = getBonePtsAtTime(tagId, float(i) / 99.0f);
        sum += (glm::vec2(pts.x, pts.y) + glm::vec2(pts.z, pts.w)) * 0.5f;
    }
    // With this factor a still bone whose midpoint is at x = 99 averages to about 100.
    return sum * 0.01010101f;
}

int meshAnimDataCapture::getFirstFrame() const
{
    return capture_data.empty() ? 0 : capture_data.begin()->first;
}

void meshAnimCaptureManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Anim Captures");
    setType("meshAnimCaptureManager");
    nodeList::prepare(captures, doc);
}

void meshAnimCaptureManager::dataWrite(rapidjson::Document& doc)
{
    nodeList::write(doc, getValue(), "anim_captures", captures);
}

void meshAnimCaptureManager::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    nodeList::readAll(root, obj, "anim_captures", "meshAnimCaptureManager::dataRead()", captures);
}

std::string meshAnimCaptureManager::getUniqueCaptureName() const
{
    return nodeList::uniqueName(captures, "anim_");
}

std::vector<std::string> meshAnimCaptureManager::getCaptureNames() const
{
    return nodeList::names(captures);
}

void meshAnimCaptureManager::addCapture(const meshAnimDataCapture& capture)
{
    // Growing the vector copies its captures, which drops their playback state and invalidates
    // pointers obtained from getCapture.
    if (!nodeList::find(captures, capture.getName())) captures.push_back(capture);
}

meshAnimDataCapture* meshAnimCaptureManager::getCapture(const std::string& name)
{
    return nodeList::find(captures, name);
}

void meshAnimCaptureManager::removeCapture(const std::string& name)
{
    nodeList::removeNamed(captures, name);
}

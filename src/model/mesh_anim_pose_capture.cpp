/*
 * Takes a snapshot of a posed skeleton as two 2D points per bone tag id, saves and loads it, and
 * matches it back to a rig. captureBones walks the tree and hands each bone to captureBone, which
 * stores through setBoneData; the animation capture calls that last step directly. World points
 * are copied as they stand, so the skeleton must be posed beforehand. The manager keeps named
 * poses in a vector and works on it through nodeList.
 */
#include "model/mesh_anim_pose_capture.h"

#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/node_list.h"

using namespace dataExSerialize;

meshAnimPoseCapture::meshAnimPoseCapture(const std::string& name, const std::string& imgFilename)
    : name(name), img_filename(imgFilename)
{
}

meshAnimPoseCapture::meshAnimPoseCapture(const meshAnimPoseCapture& other)
    : dataNode(), name(other.name), img_filename(other.img_filename), bone_data(other.bone_data)
{
}

meshAnimPoseCapture& meshAnimPoseCapture::operator=(const meshAnimPoseCapture& other)
{
    name = other.name;
    img_filename = other.img_filename;
    bone_data = other.bone_data;
    return *this;
}

void meshAnimPoseCapture::dataPrepareWrite(rapidjson::Document&)
{
    // Qualified because this class's own setName hides the base one and would only assign name to
    // itself, leaving the node's name unset.
    dataNode::setName(name);
    setType("meshAnimPoseCapture");
}

void meshAnimPoseCapture::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    writeString(doc, getValue(), "img_filename", img_filename);
    rapidjson::Value bones(rapidjson::kObjectType);
    for (const auto& [tagId, pts] : bone_data) {
        rapidjson::Value entry(rapidjson::kObjectType);
        writeGlmVec2(doc, entry, "start_point", pts.first);
        writeGlmVec2(doc, entry, "end_point", pts.second);
        // The key is copied into the document's allocator because the text made from the tag id is
        // temporary. AddMember then takes over the contents of entry.
        bones.AddMember(rapidjson::Value(intToString(tagId), alloc), entry, alloc);
    }
    getValue().AddMember("bone_data", bones, alloc);
}

void meshAnimPoseCapture::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    name = readString(obj, "name");
    img_filename = readString(obj, "img_filename");
    bone_data.clear();
    if (!obj.IsObject()) return;
    auto found = obj.FindMember("bone_data");
    if (found == obj.MemberEnd() || !found->value.IsObject()) return;
    for (const auto& member : found->value.GetObject()) {
        // A malformed bone is skipped on its own and the rest still load.
        if (!isObjectElement(member.value, "meshAnimPoseCapture::dataRead()",
                             "bone " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        const int tagId = stringToInt(std::string(member.name.GetString(), member.name.GetStringLength()));
        bone_data[tagId] = {readGlmVec2(member.value, "start_point"), readGlmVec2(member.value, "end_point")};
    }
}

void meshAnimPoseCapture::captureBone(meshBone* bone)
{
    const glm::vec4 start = bone->getWorldStartPt();
    const glm::vec4 end = bone->getWorldEndPt();
    setBoneData(bone->getTagId(), glm::vec2(start), glm::vec2(end));
}

void meshAnimPoseCapture::captureBones(meshBone* root)
{
    // Earlier entries are not cleared: bones outside this tree stay in the pose, and a repeated
    // tag id keeps the bone visited last.
    for (meshBone* bone : root->getAllChildren())
        captureBone(bone);
}

std::vector<meshBone*> meshAnimPoseCapture::getCapturedBones(meshBone* root) const
{
    std::vector<meshBone*> out;
    if (!root) return out;
    const std::vector<meshBone*> rigBones = root->getAllChildren();
    // bone_data is unordered, so a caller that needs chain order must sort the result, as
    // initPlayback does. With ids 3, 7 and 9 captured and a rig holding only 3 and 9, two bones
    // come back.
    for (const auto& entry : bone_data) {
        for (meshBone* bone : rigBones) {
            if (bone->getTagId() == entry.first) {
                out.push_back(bone);
                // If rig bones share a tag id, the first one in the parents-first walk is taken.
                break;
            }
        }
    }
    return out;
}

void meshAnimPoseCapture::setBoneData(int tagId, const glm::vec2& start, const glm::vec2& end)
{
    bone_data[tagId] = {start, end};
}

void meshAnimPoseCaptureManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Pose Captures");
    setType("meshAnimPoseCaptureManager");
    nodeList::prepare(captures, doc);
}

void meshAnimPoseCaptureManager::dataWrite(rapidjson::Document& doc)
{
    nodeList::write(doc, getValue(), "pose_captures", captures);
}

void meshAnimPoseCaptureManager::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    nodeList::readAll(root, obj, "pose_captures", "meshAnimPoseCaptureManager::dataRead()", captures);
}

std::string meshAnimPoseCaptureManager::getUniqueCaptureName() const
{
    return nodeList::uniqueName(captures, "pose_");
}

std::vector<std::string> meshAnimPoseCaptureManager::getCaptureNames() const
{
    return nodeList::names(captures);
}

void meshAnimPoseCaptureManager::addCapture(const meshAnimPoseCapture& capture)
{
    // A taken name is skipped without a signal to the caller. An append may reallocate the vector
    // and so invalidate pointers from getCapture.
    if (!nodeList::find(captures, capture.getName())) captures.push_back(capture);
}

meshAnimPoseCapture* meshAnimPoseCaptureManager::getCapture(const std::string& name)
{
    return nodeList::find(captures, name);
}

void meshAnimPoseCaptureManager::removeCapture(const std::string& name)
{
    nodeList::removeNamed(captures, name);
}

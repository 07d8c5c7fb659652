#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/data_serialize.h"

class meshBone;

// A named snapshot of the posed skeleton: each captured bone's posed world start and end
// points, keyed by its tag id, with the file name of a preview picture. Also the per-frame
// record of an animation capture.
class meshAnimPoseCapture : public dataExSerialize::dataNode {
public:
    // (start point, end point) of one bone.
    using bonePoints = std::pair<glm::vec2, glm::vec2>;

    meshAnimPoseCapture() = default;
    meshAnimPoseCapture(const std::string& name, const std::string& imgFilename);
    meshAnimPoseCapture(const meshAnimPoseCapture& other);
    meshAnimPoseCapture& operator=(const meshAnimPoseCapture& other);
    ~meshAnimPoseCapture() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    void captureBone(meshBone* bone);
    // The root and all its descendants.
    void captureBones(meshBone* root);
    // The rig's bones for the captured tag ids, in the map's order; ids the rig lost are skipped.
    std::vector<meshBone*> getCapturedBones(meshBone* root) const;

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    void setBoneData(int tagId, const glm::vec2& start, const glm::vec2& end);

    std::string name;
    std::string img_filename;
    std::unordered_map<int, bonePoints> bone_data;
};

// The project's pose captures, in the order added or read.
class meshAnimPoseCaptureManager : public dataExSerialize::dataNode {
public:
    meshAnimPoseCaptureManager() = default;
    ~meshAnimPoseCaptureManager() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::string getUniqueCaptureName() const;
    std::vector<std::string> getCaptureNames() const;
    // Appends a copy unless a capture of that name exists.
    void addCapture(const meshAnimPoseCapture& capture);
    meshAnimPoseCapture* getCapture(const std::string& name);
    // Removes every capture of that name.
    void removeCapture(const std::string& name);
    std::vector<meshAnimPoseCapture>& getCaptures() { return captures; }

private:
    std::vector<meshAnimPoseCapture> captures;
};

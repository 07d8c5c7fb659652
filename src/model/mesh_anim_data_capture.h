#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "foundation/data_serialize.h"
#include "model/mesh_anim_pose_capture.h"

class meshBone;
class meshBoneCacheManager;

// How a set of bones moved over a range of frames, one pose per frame, so the motion can be
// replayed as a cycle on the same rig.
class meshAnimDataCapture : public dataExSerialize::dataNode {
public:
    explicit meshAnimDataCapture(const std::string& name = "");
    // Copies take the name and the frames only: a copy needs initPlayback before it plays.
    meshAnimDataCapture(const meshAnimDataCapture& other);
    meshAnimDataCapture& operator=(const meshAnimDataCapture& other);
    ~meshAnimDataCapture() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    // The bones' points at the frame from the baked cache (zeros where it has none).
    void captureFrame(meshBoneCacheManager& boneCache, const std::vector<meshBone*>& bones, int frame);
    // Both ends included; nothing when end < start.
    void captureFrameRange(meshBoneCacheManager& boneCache, const std::vector<meshBone*>& bones, int start,
                           int end);

    // Finds the frame range and the captured bones of the rig in chain order. False for an
    // empty capture, or (after the chain test's message) when the bones are no single chain.
    bool initPlayback(meshBone* root);
    // (start x, y, end x, y) at the cycle parameter t, of which only the fractional part counts.
    glm::vec4 getBonePtsAtTime(int tagId, float t) const;
    glm::vec2 getAverageBoneMidPoint(int tagId) const;
    // 0 for an empty capture.
    int getFirstFrame() const;

    const std::string& getName() const { return name; }
    int getStartFrame() const { return start_frame; }
    int getEndFrame() const { return end_frame; }
    const std::vector<meshBone*>& getPlaybackBones() const { return playback_bones; }

    std::string name;
    std::map<int, meshAnimPoseCapture> capture_data;

private:
    // A frame or bone the capture lacks counts as zeros.
    glm::vec4 framePts(int frame, int tagId) const;

    int start_frame = 0;
    int end_frame = 0;
    std::vector<meshBone*> playback_bones;
};

// The project's animation captures, in the order added or read.
class meshAnimCaptureManager : public dataExSerialize::dataNode {
public:
    meshAnimCaptureManager() = default;
    ~meshAnimCaptureManager() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::string getUniqueCaptureName() const;
    std::vector<std::string> getCaptureNames() const;
    // Appends a copy unless a capture of that name exists.
    void addCapture(const meshAnimDataCapture& capture);
    meshAnimDataCapture* getCapture(const std::string& name);
    // Removes every capture of that name.
    void removeCapture(const std::string& name);
    std::vector<meshAnimDataCapture>& getCaptures() { return captures; }

    // The root of the posed rig that captures are replayed on; not owned.
    void setRigRoot(meshBone* root) { rig_root = root; }
    meshBone* getRigRoot() const { return rig_root; }

private:
    std::vector<meshAnimDataCapture> captures;
    meshBone* rig_root = nullptr;
};

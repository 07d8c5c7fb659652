#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/data_serialize.h"

// One 2D point attached to an animation clip by the clip's name.
class anchorPoint : public dataExSerialize::dataNode {
public:
    anchorPoint() = default;
    anchorPoint(const std::string& animClip, const glm::vec2& point);
    // The export scale belongs to a running export, so copies start at 1.
    anchorPoint(const anchorPoint& other);
    anchorPoint& operator=(const anchorPoint& other);
    ~anchorPoint() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::string anim_clip;
    glm::vec2 point{0.0f};
    // Applied to the point when written; 1 except while a runtime export writes.
    float export_scale = 1.0f;
};

// The project's anchors, at most one per clip.
class anchorPointHolder : public dataExSerialize::dataNode {
public:
    anchorPointHolder() = default;
    ~anchorPointHolder() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    anchorPoint* getAnchor(const std::string& clipName);
    // Adds the clip's anchor when it has none.
    void setAnchor(const std::string& clipName, const glm::vec2& point);
    std::vector<anchorPoint>& getAnchors() { return anchors; }
    const std::vector<anchorPoint>& getAnchors() const { return anchors; }

    // Puts the anchors, scaled, into the exported runtime JSON file at path as "AnchorPoints"
    // (replacing an earlier member of that name). False, with a message and the file left as it
    // was, when the file is there but holds no JSON object or cannot be written.
    bool writeRuntimeData(const std::string& path, float scale);

private:
    std::vector<anchorPoint> anchors;
};

#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

// One 2D point tied to an animation clip by the clip's name.
class anchorPoint {
public:
    anchorPoint() = default;
    anchorPoint(const std::string& clipName, const glm::vec2& pt) : anim_clip(clipName), point(pt) {}

    std::string anim_clip;
    glm::vec2 point{0.0f, 0.0f};
};

// The character's anchor points, at most one per clip, in the order they were added.
class anchorPointHolder {
public:
    // Null when the clip has no anchor.
    anchorPoint* getAnchor(const std::string& clipName);
    // Adds the clip's anchor when it has none, then moves it to the point.
    void setAnchor(const std::string& clipName, const glm::vec2& point);

    const std::vector<anchorPoint>& getAnchors() const { return anchors; }

private:
    std::vector<anchorPoint> anchors;
};

#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

// What the path bone motor asks of the project's paths, which sit above the bone motors: a
// path's key frames and its position at a path time, found by the path's id. The project's
// path manager answers it.
class bonePathSource {
public:
    virtual ~bonePathSource() = default;

    // False, leaving times as they are, when no path has the id.
    virtual bool getPathTimes(int pathId, std::vector<int>& times) const = 0;
    // The position at path time t, blended between the whole frames on either side and held
    // to the path's key range; (0, 0) when no path has the id.
    virtual glm::vec2 getPathPosAt(int pathId, float t) const = 0;
    // Empty when no path has the id.
    virtual std::string getPathName(int pathId) const = 0;
    // -1 when no path has the name.
    virtual int findPathIdByName(const std::string& pathName) const = 0;
};

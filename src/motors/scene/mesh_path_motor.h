#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/bone_path_source.h"

// A named 2D path laid out in time: knots joined by cubic Bezier segments. The keys, sorted by
// frame, run knot, handle, handle, knot, ...: key 3i is knot i, keys 3i + 1 and 3i + 2 the
// handles of the segment from knot i to knot i + 1. Bone motors follow a path by its id.
class meshPathMotor : public dataExSerialize::dataNode {
public:
    meshPathMotor();
    ~meshPathMotor() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    // No uniqueness check: the paths panel renames only to a free name.
    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    int getId() const { return id; }
    void setId(int newId) { id = newId; }

    std::map<int, glm::vec2>& getPoints() { return points; }
    const std::map<int, glm::vec2>& getPoints() const { return points; }
    std::vector<int> getTimes() const;
    // First and last key time; (0, 0) for a path without keys.
    std::pair<int, int> getTimeRange() const;
    std::vector<int> getKnotTimes() const;
    std::set<int> getKnotTimeSet() const;
    static bool isKnotIndex(int k) { return k % 3 == 0; }
    static int knotToKeyIndex(int i) { return 3 * i; }
    static int keyToKnotIndex(int k) { return k / 3; }

    // The stored position of a key (knot or handle), editable in place, or null.
    glm::vec2* findPointAtTime(int t);
    // The same for knot times only.
    glm::vec2* findKnotAtTime(int t);
    // (greatest key before t or t, smallest key after t or t).
    std::pair<int, int> getNeighbourTimes(int t) const;

    // A key with no handle bookkeeping, for building a path from a ready key list.
    void setPoint(int t, const glm::vec2& pos) { points[t] = pos; }
    // Inserts a knot (new segments start straight) or moves the knot already at t. False,
    // changing nothing, when a segment it makes would be shorter than 4 frames: its handles
    // would land on a knot.
    bool addKnot(int t, const glm::vec2& pos);
    // Whether t keeps 5 frames from the neighbouring knots (the editor's add button).
    bool canAddKnotAt(int t) const;
    // Removes knot i with its handles, joining its neighbours by a straight segment.
    void removeKnot(int i);
    // (0, 0) for the first knot, (1, 1) for the last, the allowed frames for a middle knot,
    // (-1, -1) when it cannot move.
    std::pair<int, int> getShiftRange(int i) const;
    // Moves knot i to frame t and re-spaces the handles beside it. False when it may not move
    // there; the first and last knot must stay 4 frames inside their neighbour.
    bool shiftKnotTime(int i, int t);
    // Moves keys from old to new times at once, so keys can trade places.
    void remapKeyTimes(const std::vector<std::pair<int, int>>& pairs);
    void removeKeysBetween(int a, int b);
    bool moveKeyTime(int from, int to);

    void translatePoints(float dx, float dy);
    void scalePoints(float sx, float sy);
    void rotatePoints(float angle);
    glm::vec2 getCentroid() const;

    // Replaces the knots by a curve sampled in 3D by another tool (a JSON object with "numPts"
    // and entries "data0", "data1", ... holding "distance", "posX/Y/Z" and "tangentX/Y/Z"):
    // axis 0, 1 or 2 of each point becomes x and y (any other axis gives 0), knots are spread
    // over start to end by distance, positions scaled by scale percent and the handles laid
    // along the tangents. False, with a message and the path unchanged, for a file that is not
    // such an object or holds no entry.
    bool importCurveData(const std::string& path, int xAxis, int yAxis, int start, int end, float scale);
    // The width and height, in the file's units, of the curve file's points on the two axes;
    // nullopt for a file importCurveData would refuse.
    static std::optional<glm::vec2> curveFileExtent(const std::string& path, int xAxis, int yAxis);

    // The position at frame t; times must be this path's getTimes().
    glm::vec2 getPosAtTime(int t, const std::vector<int>& times) const;
    glm::vec2 getPosAtTimeFloat(float t, const std::vector<int>& times) const;

private:
    glm::vec2 pointAt(int t) const;
    // Straight handles of the segment from time a to time b.
    void setStraightHandles(int a, const glm::vec2& pa, int b, const glm::vec2& pb);

    std::map<int, glm::vec2> points;
    std::string name;
    // Given by the manager; never saved.
    int id = -1;
};

// The project's paths, in the order added or read; owned. One manager for the whole project.
// The path bone motors read the paths through it by id.
class meshPathMotorManager : public dataExSerialize::dataNode, public bonePathSource {
public:
    meshPathMotorManager();
    ~meshPathMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    std::vector<meshPathMotor*>& getMotors() { return motors; }
    meshPathMotor* findMotorByName(const std::string& motorName) const;
    meshPathMotor* findMotorById(int motorId) const;
    // Takes the path over and gives it a unique name and the next id.
    void addMotor(meshPathMotor* motor);
    // A new path with a copy of the source's keys, named and numbered like addMotor.
    meshPathMotor* duplicateMotor(const meshPathMotor& source);
    // Deletes every path of that name.
    void removeMotor(const std::string& motorName);
    void clearMotors();
    // "path_1", else "path_" and the smallest number from 2 that no path has.
    std::string makeUniqueName() const;
    int nextFreeId() const;
    void assignMissingIds();

    bool getPathTimes(int pathId, std::vector<int>& times) const override;
    glm::vec2 getPathPosAt(int pathId, float t) const override;
    std::string getPathName(int pathId) const override;
    int findPathIdByName(const std::string& pathName) const override;

private:
    std::vector<meshPathMotor*> motors;
};

/*
 * Blends stored poses of bone and deform motors according to where a handle sits in a line or
 * polygon of points. A pose is a snapshot of the driven motors' curve values, attached to one
 * point of the shape. computeWeights turns the handle position posX, posY into one weight per
 * point, and blendValue sums the pose values by those weights. registerOverrideFunc installs a
 * callback on the driven motors that returns the blend in place of their curves. The shape has to
 * be built before the weights, and the weights computed before a blend is meaningful.
 */
#include "motors/scene/mesh_controller_motor.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>

#include "foundation/json_read_write.h"
#include "foundation/mesh_coords.h"
#include "foundation/string_util.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"

namespace {

// Distance of polygon corners from the centre. The line branch of rebuildShape spans the same -10
// to 10 with its own literals, so a change here needs one there too.
constexpr float shapeRadius = 10.0f;

// An empty result means no manager or no such motor; the writers below treat it as a motor that is
// gone.
template <class Manager> std::string motorNameOf(Manager* motors, int id)
{
    if (!motors) return "";
    auto* motor = motors->findMotorById(id);
    return motor ? motor->getName() : "";
}

// The reverse lookup, with -1 for no manager or an unknown name.
template <class Manager> int motorIdOf(Manager* motors, const std::string& motorName)
{
    if (!motors) return -1;
    auto* motor = motors->findMotorByName(motorName);
    return motor ? motor->id : -1;
}

// Motors are saved under their names, not their ids, so a file still matches when the ids differ
// at load time. Values {3: {"x": 1.5}} for a motor named "arm" become {"arm": {"x": 1.5}}.
template <class Manager>
void writeValueMap(rapidjson::Document& doc, rapidjson::Value& obj, const char* key,
                   const meshControllerMotor::nodePose::valueMap& values, Manager* motors)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value map(rapidjson::kObjectType);
    for (const auto& [id, curves] : values) {
        const std::string motorName = motorNameOf(motors, id);
        // Values of a motor that no longer exists are dropped, as there is no name to save them
        // under. With a null manager that goes for every entry, and an empty object is written.
        if (motorName.empty()) continue;
        rapidjson::Value curveObj(rapidjson::kObjectType);
        for (const auto& [curveName, value] : curves)
            curveObj.AddMember(rapidjson::Value(curveName, alloc), rapidjson::Value(double(value)), alloc);
        map.AddMember(rapidjson::Value(motorName, alloc), curveObj, alloc);
    }
    // AddMember does not look for an existing key, so without the removal a second save would
    // leave the key twice.
    obj.RemoveMember(key);
    // StringRef stores the pointer without copying the text, so key must outlive the document; the
    // callers here pass literals.
    obj.AddMember(rapidjson::StringRef(key), map, alloc);
}

template <class Manager>
void readValueMap(const rapidjson::Value& obj, const char* key,
                  meshControllerMotor::nodePose::valueMap& values, Manager* motors)
{
    // Cleared before the lookup, so a missing or malformed key leaves an empty map and not the old
    // values.
    values.clear();
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd() || !it->value.IsObject()) return;
    for (const auto& member : it->value.GetObject()) {
        const int id = motorIdOf(motors, std::string(member.name.GetString(), member.name.GetStringLength()));
        if (id < 0 || !dataExSerialize::isObjectElement(member.value, "meshControllerMotor::readMotorData()",
                                                        "the values of motor " + std::to_string(id)))
            continue;
        // Creates the motor's entry even if all its curves are then skipped; validatePoses
        // compares the ids held here with the controller's own.
        auto& curves = values[id];
        for (const auto& curve : member.value.GetObject()) {
            if (!curve.value.IsNumber()) continue;
            const std::string name(curve.name.GetString(), curve.name.GetStringLength());
            float value = 0.0f;
            // A JSON number is a double and may not fit a float. Such a value is reported and
            // skipped while the other curves are still read.
            if (dataExSerialize::numberAsFloat(curve.value, value))
                curves[name] = value;
            else
                dataExSerialize::reportDamage("meshControllerMotor::readMotorData() - ERROR! The value " + name +
                                              " of motor " + std::to_string(id) +
                                              " is more than the largest number a value can have; it is left out.");
        }
    }
}

// The names of the motors of an id set; none at all when one id lost its motor.
template <class Manager> std::vector<std::string> motorNames(const std::set<int>& ids, Manager* motors)
{
    std::vector<std::string> names;
    for (int id : ids) {
        std::string motorName = motorNameOf(motors, id);
        // One missing motor empties the whole list: ids {1, 2, 3} with 2 gone give no names, and a
        // later load then finds no motors of this kind for the controller.
        if (motorName.empty()) return {};
        names.push_back(std::move(motorName));
    }
    return names;
}

// Unlike motorNames, this skips just the names that cannot be resolved and keeps the others.
// Repeated names collapse in the set.
template <class Manager> std::set<int> motorIds(const std::vector<std::string>& names, Manager* motors)
{
    std::set<int> ids;
    for (const std::string& motorName : names) {
        const int id = motorIdOf(motors, motorName);
        if (id >= 0) ids.insert(id);
    }
    return ids;
}

template <class Motor> void captureCurves(Motor* motor, float step, std::map<std::string, float>& out)
{
    // Other kinds of curve are passed over, so the pose has no entry for them and blendValue gets
    // no contribution from them.
    for (const auto& [curveName, curve] : motor->interpolators)
        if (dynamic_cast<bezierPathSplineInterpolator*>(curve)) out[curveName] = curve->valueAtStep(step);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Poses

meshControllerMotor::nodePose::nodePose() = default;
meshControllerMotor::nodePose::~nodePose() = default;

void meshControllerMotor::nodePose::writeData(rapidjson::Document& doc, rapidjson::Value& obj,
                                              meshBonesMotorManager* bones,
                                              meshDeformMotorManager* deforms) const
{
    writeValueMap(doc, obj, "bone_motors_map", boneValues, bones);
    writeValueMap(doc, obj, "mesh_motors_map", meshValues, deforms);
    dataExSerialize::writeBool(doc, obj, "is_rest_pt", is_rest_pt);
    dataExSerialize::writeString(doc, obj, "name", name);
}

void meshControllerMotor::nodePose::readData(const rapidjson::Value& obj, meshBonesMotorManager* bones,
                                             meshDeformMotorManager* deforms)
{
    readValueMap(obj, "bone_motors_map", boneValues, bones);
    readValueMap(obj, "mesh_motors_map", meshValues, deforms);
    is_rest_pt = dataExSerialize::readBool(obj, "is_rest_pt");
    name = dataExSerialize::readString(obj, "name");
}

// ---------------------------------------------------------------------------------------------
// Controller

meshControllerMotor::meshControllerMotor() : self(std::make_shared<meshControllerMotor*>(this))
{
    // The member self, made in the initialiser above, is a shared pointer to this object's
    // address. Overrides hold it weakly and can tell by it whether the controller still exists.
    setTypeName("meshControllerMotor");
    updateCallbacks["posX"] = [this](basicInterpolator* c) { posX = c->value; };
    updateCallbacks["posY"] = [this](basicInterpolator* c) { posY = c->value; };
}

// Destroying self expires the weak pointers inside installed overrides, so a driven motor that
// outlives the controller gets false from its override instead of a call into a dead object.
meshControllerMotor::~meshControllerMotor() = default;

void meshControllerMotor::makeDefaultInterpolators(float t)
{
    // Zero on both axes is the middle of a line and the centre of a polygon.
    setInterpolator("posX", new bezierPathSplineInterpolator(t, 0.0f));
    setInterpolator("posY", new bezierPathSplineInterpolator(t, 0.0f));
}

// Empty because the controller acts through the overrides that registerOverrideFunc installs.
void meshControllerMotor::apply(meshControllerMotorManager&) {}

void meshControllerMotor::setShapeType(int type)
{
    shapeType = type;
    // Passing the present count through again applies the new type's minimum and rebuilds the
    // points: a line of 2 turned into a polygon gets 3.
    setShapePointCount(shapePointCount);
}

// The minimum depends on the type, 2 for a line and 3 for a polygon, and the maximum is applied
// afterwards. Other types have no minimum here, so a negative count can be stored; rebuildShape
// reads it as zero.
void meshControllerMotor::setShapePointCount(int n)
{
    if (shapeType == shapeLine) n = std::max(n, 2);
    if (shapeType == shapePolygon) n = std::max(n, 3);
    shapePointCount = std::min(n, kMaxShapePoints);
    rebuildShape();
}

void meshControllerMotor::setHasRestPoint(bool flag)
{
    // Only a polygon gets an extra point from this flag. Turning it off removes the last point,
    // and a pose attached there becomes unassigned.
    hasRestPoint = flag;
    rebuildShape();
}

// Counts the corners without the rest point: a polygon of 5 with a rest point has 6 shape points,
// and this returns 5.
int meshControllerMotor::getVertexCount() const
{
    const int n = int(shapePoints.size());
    return shapeType == shapePolygon && hasRestPoint && n > 0 ? n - 1 : n;
}

void meshControllerMotor::rebuildShape()
{
    // A negative count makes no points.
    const int n = std::max(shapePointCount, 0);
    if (shapeType == shapePolygon) {
        shapePoints.clear();
        for (int i = 0; i < n; ++i) {
            // Spreads the corners evenly, starting at (10, 0): with n = 4 they are 90 degrees
            // apart. Dividing by n and not n - 1 keeps the last corner from falling on the first.
            const float angle = float(i) / float(n) * 360.0f * VectorUtil::degToRadFactor;
            shapePoints.push_back(VectorUtil::rotateVec2(glm::vec2(shapeRadius, 0.0f), angle));
        }
        // The rest point must stay last: getVertexCount and ringPoints strip the final element,
        // and computeWeights puts its weight in weights.back().
        if (hasRestPoint) shapePoints.emplace_back(0.0f, 0.0f);
    } else if (shapeType == shapeLine) {
        shapePoints.clear();
        // Spaces the points evenly from -10 to 10: five points fall at -10, -5, 0, 5 and 10.
        for (int i = 0; i < n; ++i) {
            // A one-point line sits at its start instead of dividing by zero.
            const float x = n > 1 ? float(i) / float(n - 1) * 20.0f - 10.0f : -10.0f;
            shapePoints.emplace_back(x, 0.0f);
        }
    } else {
        // Other shape types keep their existing points; only the number changes.
        shapePoints.resize(std::size_t(n));
    }
    // The shape may have shrunk, so pose indices have to be checked against the new size before
    // anything uses them.
    dropVerticesOutsideShape();
}

void meshControllerMotor::dropVerticesOutsideShape()
{
    // The pose survives with its values and is merely detached: going from 6 points to 4 sets
    // poses on 4 and 5 to -1, and growing back does not reattach them.
    for (auto& entry : poses)
        if (entry.first >= int(shapePoints.size())) entry.first = -1;
}

std::vector<glm::vec2> meshControllerMotor::ringPoints() const
{
    // Meant for polygons, where the flag really adds a point; a line has none to strip. The empty
    // check prevents the size from wrapping below zero.
    const std::size_t n = shapePoints.size() - (hasRestPoint && !shapePoints.empty() ? 1 : 0);
    return std::vector<glm::vec2>(shapePoints.begin(), shapePoints.begin() + std::ptrdiff_t(n));
}

// Gives the nearest allowed handle position: x limited to the line's extent with y forced to 0, or
// the point clamped to the polygon. Shapes of another type or without points give the origin.
glm::vec2 meshControllerMotor::clampPointToShape(float x, float y)
{
    if (shapeType == shapeLine) {
        if (shapePoints.empty()) return glm::vec2(0.0f);
        float lo = shapePoints.front().x;
        float hi = lo;
        for (const glm::vec2& p : shapePoints) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        return glm::vec2(std::clamp(x, lo, hi), 0.0f);
    }
    if (shapeType == shapePolygon) {
        // Also refills the member ring, which computeWeights reads right after calling this
        // method.
        ring = ringPoints();
        if (ring.empty()) return glm::vec2(0.0f);
        return VectorUtil::clampPtToPolygon(glm::vec2(x, y), ring);
    }
    return glm::vec2(0.0f);
}

void meshControllerMotor::computeWeights()
{
    if (shapePoints.empty()) return;
    // Starts from zero so that points the branches below do not set, such as those away from the
    // handle on a line, weigh nothing.
    weights.assign(shapePoints.size(), 0.0f);
    if (shapeType == shapeLine) {
        float t = 0.0f;
        int i0 = -1;
        int i1 = -1;
        // Finds the two neighbouring points around the handle and how far it is between them. With
        // points at -10, -5, 0, 5 and 10 and posX 2.5, it lies halfway between points 2 and 3, and
        // each gets 0.5.
        fractionFromLineSegments(glm::vec2(posX, 0.0f), shapePoints, t, i0, i1);
        // i0 and i1 start at -1, so if no segment is found the weights stay zero and nothing is
        // written out of range.
        if (i0 >= 0 && i0 < i1 && i1 < int(weights.size())) {
            weights[std::size_t(i0)] = 1.0f - t;
            weights[std::size_t(i1)] = t;
        }
    } else if (shapeType == shapePolygon) {
        // Must come before the ring is used, since this call is what fills it. Clamping also
        // brings a handle dragged outside back to the polygon before its coordinates are taken.
        const glm::vec2 p = clampPointToShape(posX, posY);
        if (ring.empty()) return;
        // The call below works on a copy, so ring keeps its points whatever happens to the
        // argument.
        ringCopy = ring;
        // Mean value coordinates give one weight per corner, adding up to 1; on a corner, that
        // corner has all of it.
        MeshCoords::genMeanValueCoords(ringCopy, p, ringWeights);
        if (!hasRestPoint) {
            for (std::size_t i = 0; i < ringWeights.size() && i < weights.size(); ++i)
                weights[i] = ringWeights[i];
        } else {
            const float radius = glm::length(shapePoints[0]);
            // How far out the handle is, from 0 at the centre to 1 at a corner. At (5, 0) with
            // radius 10 it is 0.5, so the rest point gets 0.5 and the corner weights are halved,
            // keeping the total at 1. Halfway along an edge it is below 1, so the rest pose still
            // has some influence there.
            const float g = radius > 0.0f ? glm::length(p) / radius : 0.0f;
            weights.back() = 1.0f - g;
            // The bound i + 1 leaves the last slot alone, as it already holds the rest point's
            // weight.
            for (std::size_t i = 0; i < ringWeights.size() && i + 1 < weights.size(); ++i)
                weights[i] = ringWeights[i] * g;
        }
    }
}

// Kind 0 reads bone values and any other kind mesh values. Each pose contributes its stored value
// times the weight of its point: values 10 and 20 with weights 0.25 and 0.75 give 17.5.
float meshControllerMotor::blendValue(int kind, int motorId, const std::string& curveName) const
{
    // A point that holds no pose adds nothing: the handle on a captured pose gives that pose
    // while other points are still empty.
    if (weights.empty()) return 0.0f;
    const int last = int(weights.size()) - 1;
    float sum = 0.0f;
    for (const auto& [vertex, pose] : poses) {
        const nodePose::valueMap& values = kind == 0 ? pose.boneValues : pose.meshValues;
        auto motorIt = values.find(motorId);
        if (motorIt == values.end()) continue;
        auto curveIt = motorIt->second.find(curveName);
        if (curveIt == motorIt->second.end()) continue;
        sum += curveIt->second * weights[std::size_t(std::clamp(vertex, 0, last))];
    }
    return sum;
}

bool meshControllerMotor::hasMotorManagers(const char* caller) const
{
    // Both managers are required even by a controller that drives only one kind of motor. The
    // caller's name goes into the report to show which operation was given up.
    if (manager && manager->getBonesMotorManager() && manager->getDeformMotorManager()) return true;
    tvk::report() << "meshControllerMotor::" << caller
                  << "() - ERROR! (bones_motor_manager != nullptr) && (deform_motor_manager != nullptr)";
    return false;
}

// Installs the blend on the listed motors when the controller is active and clears it when it is
// not. Only ids listed at this moment are touched, so run it again after the id sets change, and
// clear a motor's override before taking its id out.
void meshControllerMotor::registerOverrideFunc()
{
    if (!hasMotorManagers("registerOverrideFunc")) return;
    std::vector<interpolatorManager*> driven;
    for (int id : boneMotorIds)
        if (meshBonesMotor* motor = manager->getBonesMotorManager()->findMotorById(id))
            driven.push_back(motor);
    for (int id : deformMotorIds)
        if (meshDeformMotor* motor = manager->getDeformMotorManager()->findMotorById(id))
            driven.push_back(motor);

    // Stays empty when the controller is inactive, so the loop at the end then removes the
    // overrides. It replaces whatever override a motor had.
    interpolatorOverride blend;
    if (activeFlag) {
        std::weak_ptr<meshControllerMotor*> weakSelf = self;
        // Reads the controller's weights and poses when a curve is evaluated, not when installed,
        // so moving the handle needs only computeWeights and no new registration.
        blend = [weakSelf](interpolatorManager* set, int setId, const std::string& curveName, float& out) {
            auto alive = weakSelf.lock();
            if (!alive || !set) return false;
            const meshControllerMotor& controller = **alive;
            // Bone and deform motors are numbered by separate managers, so the same id can occur
            // in both. The motor's real type therefore decides which id set and which pose values
            // apply.
            int kind = -1;
            if (dynamic_cast<meshDeformMotor*>(set) && controller.hasDeformMotorId(setId))
                kind = 1;
            else if (dynamic_cast<meshBonesMotor*>(set) && controller.hasBoneMotorId(setId))
                kind = 0;
            // A motor whose id has since been taken off the controller's lists is declined here,
            // even if the callback is still installed on it.
            if (kind < 0) return false;
            out = controller.blendValue(kind, setId, curveName);
            return true;
        };
    }
    for (interpolatorManager* motor : driven)
        motor->overrideFunc = blend;
}

void meshControllerMotor::setActive(bool flag)
{
    // Stored first, because registerOverrideFunc reads it to choose between installing and
    // clearing.
    activeFlag = flag;
    registerOverrideFunc();
}

bool meshControllerMotor::addNodeSamplePose(int vertex, const std::string& poseName, float step)
{
    // One pose per point: a taken point is refused before anything is captured. A negative vertex
    // skips the check, since several poses may be unassigned at once.
    if (vertex >= 0 && findNodePose(vertex)) return false;
    if (!hasMotorManagers("addNodeSamplePose")) return false;

    nodePose pose;
    // Indexing by id creates an entry for each motor found, even one without capturable curves,
    // which is what validatePoses expects. Ids whose motor is gone get no entry.
    for (int id : boneMotorIds)
        if (meshBonesMotor* motor = manager->getBonesMotorManager()->findMotorById(id))
            captureCurves(motor, step, pose.boneValues[id]);
    for (int id : deformMotorIds)
        if (meshDeformMotor* motor = manager->getDeformMotorManager()->findMotorById(id))
            captureCurves(motor, step, pose.meshValues[id]);
    // A name already in use is replaced by a generated one, so a caller that needs the final name
    // must read it back from the pose.
    pose.name = findPoseByName(poseName) ? makeUniquePoseName() : poseName;
    pose.is_rest_pt = false;

    const bool free = vertex >= 0 && !findNodePose(vertex);
    poses.emplace_back(free ? vertex : -1, std::move(pose));
    // A vertex beyond the shape does not make the call fail: the pose is added, set to -1 here,
    // and the result is still true.
    dropVerticesOutsideShape();
    return true;
}

// Returns the first match. Asking for -1 gives the first unassigned pose, so callers looking for a
// real point have to check the sign themselves.
meshControllerMotor::nodePose* meshControllerMotor::findNodePose(int vertex)
{
    for (auto& entry : poses)
        if (entry.first == vertex) return &entry.second;
    return nullptr;
}

meshControllerMotor::nodePose* meshControllerMotor::findPoseByName(const std::string& poseName)
{
    for (auto& entry : poses)
        if (entry.second.name == poseName) return &entry.second;
    return nullptr;
}

std::vector<std::string> meshControllerMotor::getPoseNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : poses)
        names.push_back(entry.second.name);
    return names;
}

std::string meshControllerMotor::makeUniquePoseName() const
{
    return getUniqueName("pose_", getPoseNames());
}

int meshControllerMotor::getPoseVertex(const nodePose* pose) const
{
    // Compares addresses, not names, so it needs a pointer into this controller's own list; a copy
    // of a pose gives -1.
    for (const auto& entry : poses)
        if (&entry.second == pose) return entry.first;
    return -1;
}

// Moves a pose around the corners. If the target corner is free the pose goes straight there; if
// it is taken, the pose steps to the next corner in that direction and trades places with any pose
// on it. With 5 corners, a pose on 4 shifted by 1 wraps to 0, and a pose already on 0 moves to 4.
void meshControllerMotor::shiftPoseVertex(const nodePose* pose, int delta)
{
    const int a = getPoseVertex(pose);
    const int m = getVertexCount();
    // Unassigned poses and one on the rest point, whose index equals m, do not take part. The
    // check also keeps wrap from dividing by zero.
    if (a < 0 || a >= m) return;
    // The remainder of a negative number is negative in C++, so m is added and the remainder taken
    // again: -1 with m = 5 gives 4.
    auto wrap = [m](int v) { return ((v % m) + m) % m; };
    auto entryOn = [this](int v) -> std::pair<int, nodePose>* {
        for (auto& entry : poses)
            if (entry.first == v) return &entry;
        return nullptr;
    };
    auto* moving = entryOn(a);
    const int e = wrap(a + delta);
    if (!entryOn(e)) {
        moving->first = e;
        return;
    }
    const int g = wrap(delta > 0 ? a + 1 : a - 1);
    // Looked up before moving changes its index; afterwards the search for g could find the moving
    // pose itself.
    auto* other = entryOn(g);
    moving->first = g;
    // With a single corner g wraps back to a and both pointers are the same entry, which must not
    // be treated as a swap.
    if (other && other != moving) other->first = a;
}

bool meshControllerMotor::renamePose(nodePose* pose, const std::string& newName)
{
    // Refusing names in use keeps them distinct, which matters because findPoseByName returns the
    // first match and removePose deletes every match.
    if (!pose || pose->name == newName || findPoseByName(newName)) return false;
    pose->name = newName;
    return true;
}

bool meshControllerMotor::removePose(const std::string& poseName)
{
    const auto before = poses.size();
    // Later entries shift down to fill the gap, so nodePose pointers obtained earlier may refer to
    // a different pose or to none afterwards.
    poses.erase(std::remove_if(poses.begin(), poses.end(),
                               [&](const auto& entry) { return entry.second.name == poseName; }),
                poses.end());
    return poses.size() != before;
}

// Stops at the first pose that fails and describes it in message, which is left untouched on
// success. A controller without poses passes.
bool meshControllerMotor::validatePoses(std::string& message) const
{
    auto sameIds = [](const nodePose::valueMap& values, const std::set<int>& ids) {
        // Map keys are unique, so equal sizes together with every key being in the set mean the
        // two hold the same ids.
        if (values.size() != ids.size()) return false;
        for (const auto& entry : values)
            if (!ids.count(entry.first)) return false;
        return true;
    };
    for (const auto& [vertex, pose] : poses) {
        if (!sameIds(pose.boneValues, boneMotorIds) || !sameIds(pose.meshValues, deformMotorIds)) {
            message = pose.name + " has motors that do not match available motors.";
            return false;
        }
        // Tests against all shape points, so a pose on the rest point counts as assigned.
        if (vertex < 0 || vertex >= int(shapePoints.size())) {
            message = pose.name + " is not assigned to a vertex.";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// JSON

void meshControllerMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshControllerMotor");
}

void meshControllerMotor::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    // Without a manager no id can be turned into a name, so the motor lists and pose values are
    // written empty.
    meshBonesMotorManager* bones = manager ? manager->getBonesMotorManager() : nullptr;
    meshDeformMotorManager* deforms = manager ? manager->getDeformMotorManager() : nullptr;
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeInt(doc, obj, "shape_type", shapeType);
    dataExSerialize::writeInt(doc, obj, "shape_pts_num", shapePointCount);
    dataExSerialize::writeBool(doc, obj, "has_rest_pt", hasRestPoint);
    dataExSerialize::writeBool(doc, obj, "is_active", activeFlag);

    rapidjson::Value posesArray(rapidjson::kArrayType);
    // Each pose is saved as a pair [vertex, pose], the form readMotorData checks for; an
    // unassigned pose is written with -1. PushBack moves its argument, so poseObj and entry are
    // empty afterwards and are made anew in each round.
    for (const auto& [vertex, pose] : poses) {
        rapidjson::Value poseObj(rapidjson::kObjectType);
        pose.writeData(doc, poseObj, bones, deforms);
        rapidjson::Value entry(rapidjson::kArrayType);
        entry.PushBack(vertex, alloc);
        entry.PushBack(poseObj, alloc);
        posesArray.PushBack(entry, alloc);
    }
    obj.RemoveMember("motors_poses");
    obj.AddMember("motors_poses", posesArray, alloc);

    // Despite the keys, the arrays hold motor names, which readMotorData turns back into ids.
    dataExSerialize::writeStringArray(doc, obj, "bone_motors_ids", motorNames(boneMotorIds, bones));
    dataExSerialize::writeStringArray(doc, obj, "mesh_motors_ids", motorNames(deformMotorIds, deforms));
    meshBoneUtil::writeDataInterpolators(doc, obj, *this);
}

// The manager has to be set, and the bone and deform motors already loaded, before this runs:
// names become ids right here, and those that find no motor are dropped.
void meshControllerMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    meshBonesMotorManager* bones = manager ? manager->getBonesMotorManager() : nullptr;
    meshDeformMotorManager* deforms = manager ? manager->getDeformMotorManager() : nullptr;
    name = dataExSerialize::readString(obj, "name");
    shapeType = dataExSerialize::readInt(obj, "shape_type");
    shapePointCount = dataExSerialize::readInt(obj, "shape_pts_num");
    // Limits the count before rebuildShape allocates points from it. It is assigned directly and
    // not through setShapePointCount, so that method's minimum and its own maximum do not apply to
    // loaded shapes.
    if (shapePointCount > kMaxStoredShapePoints) {
        dataExSerialize::reportDamage("meshControllerMotor::readMotorData() - ERROR! " + name + " stores " +
                                      std::to_string(shapePointCount) + " shape points, more than " +
                                      std::to_string(kMaxStoredShapePoints) + "; it gets " +
                                      std::to_string(kMaxStoredShapePoints) + ".");
        shapePointCount = kMaxStoredShapePoints;
    }
    hasRestPoint = dataExSerialize::readBool(obj, "has_rest_pt");
    // Loading only stores the flag; the driven motors are not overridden until
    // registerOverrideFunc or setActive is called.
    activeFlag = dataExSerialize::readBool(obj, "is_active");
    if (!bones || !deforms)
        tvk::report() << "meshControllerMotor::readMotorData() - WARNING! " << name
                      << " is read without its motor managers; motors it names are dropped.";

    poses.clear();
    auto posesIt = obj.FindMember("motors_poses");
    if (posesIt != obj.MemberEnd() && posesIt->value.IsArray()) {
        for (const auto& entry : posesIt->value.GetArray()) {
            // A malformed entry is reported and skipped, and the poses after it are still read.
            if (!entry.IsArray() || entry.Size() != 2 || !entry[0].IsInt() || !entry[1].IsObject()) {
                dataExSerialize::reportDamage("meshControllerMotor::readMotorData() - ERROR! A pose of " + name +
                                              " is not a pair of a vertex and a pose; it is left out.");
                continue;
            }
            nodePose pose;
            pose.readData(entry[1], bones, deforms);
            // The vertex is taken as stored; one past the end of the shape is set to -1 by
            // rebuildShape below.
            poses.emplace_back(entry[0].GetInt(), std::move(pose));
        }
    }

    boneMotorIds = motorIds(dataExSerialize::readStringArray(obj, "bone_motors_ids"), bones);
    deformMotorIds = motorIds(dataExSerialize::readStringArray(obj, "mesh_motors_ids"), deforms);
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
    // Comes last because it needs the type, count and rest flag to make the points, and the poses
    // in place so that their vertices can be checked against them.
    rebuildShape();
}

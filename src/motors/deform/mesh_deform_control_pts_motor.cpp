/*
 * Moves a region's points by blending the scale, turn and shift of nearby control points.
 * controlPts holds the rest positions and radii, posePts the current poses, and the two are paired
 * by index. onInstall computes a weight for each region point and control point, curve updates
 * write into the poses, and runMotor sums the weighted offsets. The result goes either into the
 * region's local displacements or, with usePostBindings, through restTris into posed points.
 */
#include "motors/deform/mesh_deform_control_pts_motor.h"

#include <algorithm>
#include <cmath>

#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_region.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"

namespace {

class meshDeformNodeDataWorker : public meshDeformDataWorker {
public:
    meshDeformNodeDataWorker()
        : meshDeformDataWorker("meshDeformControlPtsMotor", "Control Points Motor",
                               "Deform the mesh using specified control points.", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshDeformNodeDataWorker> meshDeformNodeDataWorkerRegistration;

// Full influence within the radius, falling off with the sixth power outside it.
float influence(float distance, float radius)
{
    // The added 1 makes the falloff start at exactly 1 on the radius, so there is no jump. With
    // radius 10, a distance of 11 gives 1/64 and a distance of 12 gives 1/729.
    return radius >= distance ? 1.0f : 1.0f / std::pow(distance - radius + 1.0f, 6.0f);
}

// The objects of an array member read into nodes of type T, in order. False, with nodes left
// as they are, when the member is missing; elements that are not objects are left out.
template <class T>
bool readNodes(const rapidjson::Value& root, const rapidjson::Value& obj, const char* key,
               std::vector<T>& nodes)
{
    const auto member = obj.FindMember(key);
    if (member == obj.MemberEnd()) return false;
    nodes.clear();
    // A member that is present but not an array counts as read and leaves the list empty.
    if (!member->value.IsArray()) return true;
    for (const rapidjson::Value& element : member->value.GetArray())
        if (element.IsObject()) nodes.emplace_back().dataRead(root, element);
    return true;
}

// The pointers refer to the list's own elements, so they hold only until the list is resized or
// destroyed.
template <class T> std::vector<dataExSerialize::dataNode*> asNodes(std::vector<T>& list)
{
    std::vector<dataExSerialize::dataNode*> nodes;
    for (T& node : list)
        nodes.push_back(&node);
    return nodes;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Control and pose points

meshDeformControlPt& meshDeformControlPt::operator=(const meshDeformControlPt& other)
{
    // Copies the values alone; the dataNode base is left untouched, so a node keeps its own
    // serialisation state.
    pt = other.pt;
    radius = other.radius;
    return *this;
}

void meshDeformControlPt::dataPrepareWrite(rapidjson::Document&)
{
    setName("");
    setType("meshDeformControlPt");
}

void meshDeformControlPt::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeGlmVec2(doc, getValue(), "pt", pt);
    dataExSerialize::writeFloat(doc, getValue(), "radius", radius);
}

void meshDeformControlPt::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    pt = dataExSerialize::readGlmVec2(obj, "pt");
    radius = dataExSerialize::readFloat(obj, "radius");
}

// The base is default-constructed rather than copied, and the assignment then brings over the pose
// and curve names.
meshDeformPosePt::meshDeformPosePt(const meshDeformPosePt& other) : dataNode()
{
    *this = other;
}

meshDeformPosePt& meshDeformPosePt::operator=(const meshDeformPosePt& other)
{
    pt_x = other.pt_x;
    pt_y = other.pt_y;
    angle = other.angle;
    scale_x = other.scale_x;
    scale_y = other.scale_y;
    pt_x_string = other.pt_x_string;
    pt_y_string = other.pt_y_string;
    angle_string = other.angle_string;
    scale_x_string = other.scale_x_string;
    scale_y_string = other.scale_y_string;
    return *this;
}

void meshDeformPosePt::dataPrepareWrite(rapidjson::Document&)
{
    setName("");
    setType("meshDeformPosePt");
}

void meshDeformPosePt::dataWrite(rapidjson::Document& doc)
{
    // Only the curve names are saved. The numeric pose comes from the curves, so after a read it
    // is not meaningful until they have been evaluated.
    dataExSerialize::writeString(doc, getValue(), "pt_x_string", pt_x_string);
    dataExSerialize::writeString(doc, getValue(), "pt_y_string", pt_y_string);
    dataExSerialize::writeString(doc, getValue(), "angle_string", angle_string);
    dataExSerialize::writeString(doc, getValue(), "scale_x_string", scale_x_string);
    dataExSerialize::writeString(doc, getValue(), "scale_y_string", scale_y_string);
}

void meshDeformPosePt::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    pt_x_string = dataExSerialize::readString(obj, "pt_x_string");
    pt_y_string = dataExSerialize::readString(obj, "pt_y_string");
    angle_string = dataExSerialize::readString(obj, "angle_string");
    scale_x_string = dataExSerialize::readString(obj, "scale_x_string");
    scale_y_string = dataExSerialize::readString(obj, "scale_y_string");
}

// ---------------------------------------------------------------------------------------------
// Motor

meshDeformControlPtsMotor::meshDeformControlPtsMotor()
{
    setTypeName("meshDeformControlPtsMotor");
}

meshDeformControlPtsMotor::~meshDeformControlPtsMotor() = default;

// Adds the control point and its pose together to keep the lists paired. The pose starts on the
// control point at scale 1, so it neither shifts nor stretches the mesh. Weights are not computed
// here; the changed count makes the next run do that.
void meshDeformControlPtsMotor::addControlPt(const meshDeformControlPt& ctrl, const std::string& ptXName,
                                             const std::string& ptYName, const std::string& angleName,
                                             const std::string& scaleXName, const std::string& scaleYName)
{
    controlPts.push_back(ctrl);
    meshDeformPosePt& pose = posePts.emplace_back();
    pose.pt_x = ctrl.pt.x;
    pose.pt_y = ctrl.pt.y;
    pose.scale_x = 1.0f;
    pose.scale_y = 1.0f;
    pose.pt_x_string = ptXName;
    pose.pt_y_string = ptYName;
    pose.angle_string = angleName;
    pose.scale_x_string = scaleXName;
    pose.scale_y_string = scaleYName;
}

void meshDeformControlPtsMotor::removeControlPt(int index)
{
    // The same index is erased from both lists so that later pairs stay matched. Each list is
    // checked by itself, and an index out of range does nothing.
    if (index < 0) return;
    if (std::size_t(index) < controlPts.size()) controlPts.erase(controlPts.begin() + index);
    if (std::size_t(index) < posePts.size()) posePts.erase(posePts.begin() + index);
}

void meshDeformControlPtsMotor::onInstall()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    const std::size_t n = std::size_t(std::max(0, region->getNumPts()));
    // One row per region point and one column per control point, in controlPts order; runMotor
    // indexes the rows by that order.
    ptWeights.assign(n, {});
    for (std::size_t u = 0; u < n; ++u) {
        const glm::vec2 r = region->getRestPtXY(int(u));
        std::vector<float>& row = ptWeights[u];
        row.reserve(controlPts.size());
        for (const meshDeformControlPt& ctrl : controlPts)
            row.push_back(influence(glm::length(r - ctrl.pt), ctrl.radius));
    }
    if (usePostBindings) {
        // Three floats per point, the size needsSetup checks for. The rest triangles are built
        // here because the post-binding path of runMotor uses them.
        posedPts.assign(n * 3, 0.0f);
        restTris.build(*region);
    }
}

bool meshDeformControlPtsMotor::needsSetup(std::size_t pointCount) const
{
    // Compares counts alone. A control point moved or given a new radius in place does not show up
    // here, so new weights then need a call to onInstall.
    if (ptWeights.size() != pointCount) return true;
    // Looking at the first row is enough, as onInstall gives all rows the same length.
    if (pointCount > 0 && ptWeights.front().size() != controlPts.size()) return true;
    return usePostBindings && posedPts.size() != pointCount * 3;
}

void meshDeformControlPtsMotor::onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName)
{
    const float v = curve->value;
    // The loop goes on after a match, so one curve name shared by several poses drives them all.
    // Within a single pose the first matching name wins.
    for (meshDeformPosePt& pose : posePts) {
        if (curveName == pose.pt_x_string)
            pose.pt_x = v;
        else if (curveName == pose.pt_y_string)
            pose.pt_y = v;
        else if (curveName == pose.scale_x_string)
            pose.scale_x = v;
        else if (curveName == pose.scale_y_string)
            pose.scale_y = v;
        else if (curveName == pose.angle_string)
            pose.angle = v * VectorUtil::degToRadFactor;
    }
}

void meshDeformControlPtsMotor::evalPosePtsAtTime(float time)
{
    auto eval = [&](const std::string& curveName, float& out, float factor) {
        // A name without a curve leaves the pose value as it was.
        if (basicInterpolator* curve = getInterpolator(curveName)) out = curve->valueAtStep(time) * factor;
    };
    for (meshDeformPosePt& pose : posePts) {
        eval(pose.pt_x_string, pose.pt_x, 1.0f);
        eval(pose.pt_y_string, pose.pt_y, 1.0f);
        eval(pose.scale_x_string, pose.scale_x, 1.0f);
        eval(pose.scale_y_string, pose.scale_y, 1.0f);
        eval(pose.angle_string, pose.angle, VectorUtil::degToRadFactor);
    }
}

void meshDeformControlPtsMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    const std::size_t n = std::size_t(std::max(0, region->getNumPts()));
    // A motor read from a file, or one whose region changed, is weighed before it moves anything.
    if (needsSetup(n)) onInstall();
    // A null pointer marks the post-binding path in the loop below; otherwise it points at the
    // region's displacements.
    std::vector<glm::vec2>* local = nullptr;
    if (usePostBindings) {
        displacedPts.resize(n);
    } else {
        region->setUseLocalDisplacements(true);
        local = &region->getLocalDisplacements();
    }

    // Taking the shorter list keeps the index valid in both, and a control point without a pose
    // has no effect.
    const std::size_t count = std::min(controlPts.size(), posePts.size());
    for (std::size_t u = 0; u < n; ++u) {
        const glm::vec2 r = region->getRestPtXY(int(u));
        glm::vec2 e(0.0f);
        for (std::size_t j = 0; j < count; ++j) {
            const meshDeformPosePt& pose = posePts[j];
            const glm::vec2 w = r - controlPts[j].pt;
            // Scaling comes before the turn, so it acts along the unturned x and y axes, measured
            // from the control point.
            const glm::vec2 s(w.x * pose.scale_x, w.y * pose.scale_y);
            const float c = std::cos(pose.angle);
            const float sn = std::sin(pose.angle);
            const glm::vec2 q(c * s.x - sn * s.y, sn * s.x + c * s.y);
            // Adds the weighted difference between the posed and the rest position. For w (2, 0),
            // scale 2, a turn of 90 degrees and a pose shifted by (1, 0), q is (0, 4) and the
            // offset is (-1, 4); a weight of 0.5 adds (-0.5, 2). Weights are not normalised, so
            // two control points at full weight that both shift by 3 move the point by 6.
            e += ptWeights[u][j] * (q + glm::vec2(pose.pt_x, pose.pt_y) - controlPts[j].pt - w);
        }
        // Local displacements are added to, keeping what is already there, while displacedPts is
        // written afresh from the rest point.
        if (local)
            (*local)[u] += e;
        else
            displacedPts[u] = r + e;
    }

    if (usePostBindings)
        restTris.carryThroughPose(*region, getBonesMap(), displacedPts, posedPts);
    else
        useLocalDisplacementsOnly();
}

void meshDeformControlPtsMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformControlPtsMotor");
    // The nodes are held by value in the lists, so each one is prepared here before dataWrite
    // hands out pointers to them.
    for (meshDeformControlPt& ctrl : controlPts)
        runPrepareWrite(&ctrl, doc);
    for (meshDeformPosePt& pose : posePts)
        runPrepareWrite(&pose, doc);
}

void meshDeformControlPtsMotor::dataWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataWrite(doc);
    dataExSerialize::writeDataNodeArray(doc, getValue(), "control_points", asNodes(controlPts));
    dataExSerialize::writeDataNodeArray(doc, getValue(), "pose_control_points", asNodes(posePts));
    dataExSerialize::writeBool(doc, getValue(), "use_post_bindings", usePostBindings);
}

void meshDeformControlPtsMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    meshDeformMotor::readMotorData(doc, obj);
    // The results are ignored: a missing member leaves its list as it was, and the size check
    // below decides whether the pair can be used.
    readNodes(doc, obj, "control_points", controlPts);
    readNodes(doc, obj, "pose_control_points", posePts);
    usePostBindings = dataExSerialize::readBool(obj, "use_post_bindings");
    // Each control point needs its pose: lists that do not pair up cannot be trusted.
    if (controlPts.size() != posePts.size()) {
        meshBoneUtil::logInfo("meshDeformControlPtsMotor::readMotorData() - ERROR! The motor " + getName() +
                              " has " + std::to_string(controlPts.size()) + " control points and " +
                              std::to_string(posePts.size()) + " poses; it is read without control points.");
        // Both lists are emptied, not cut to the shorter length, since a missing entry could have
        // shifted the pairing. With no control points the offsets in runMotor are zero.
        controlPts.clear();
        posePts.clear();
    }
}

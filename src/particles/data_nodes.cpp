/*
 * Turns a keyed curve into a number for the particle graph: postCompute samples the curve at the
 * owner solver's current frame and leaves the result on "OutVal". The constructor stores a one-key
 * curve, so there is something to sample before a saved curve is read. The owner must be set
 * before postCompute for a new value to appear. Assigning or changing a name compares it with the
 * names that the manager's curve nodes already use.
 */
#include "particles/data_nodes.h"

#include <vector>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_json.h"
#include "particles/objects_manager.h"
#include "particles/particles_solver.h"

namespace ParticleEngine {

namespace {

const char* const curveNodeType = "DATA_SPLINE_INTERP_NODE";
const char* const curveName = "value";
const char* const motorKey = "m_InterpManager";

// Null when the interpolator under "value" is of another kind, so callers test the result before
// using it.
bezierPathSplineInterpolator* keyCurve(const interpolatorManager& motor)
{
    return dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(curveName));
}

std::vector<std::string> curveNodeNames(const dataFlow::ObjectsManager& manager)
{
    std::vector<std::string> names;
    for (const auto& object : manager.getObjects())
        if (object->m_objType == curveNodeType)
            if (const dataFlow::PropertyStr* name = object->getStrProperty("ValName"))
                names.push_back(name->value());
    return names;
}

} // namespace

ParticleDataNode::ParticleDataNode()
{
    m_objType = "DATA_NODE";
    m_className = "Data";
}

ParticlesSolver* ParticleDataNode::getOwnerSolver() const
{
    return dynamic_cast<ParticlesSolver*>(owner.get());
}

ParticleInterpMotor::ParticleInterpMotor(ParticleDataSplineInterp* node) : node(node) {}
ParticleInterpMotor::~ParticleInterpMotor() = default;

void ParticleInterpMotor::init()
{
    setInterpolator(curveName, new bezierPathSplineInterpolator(0.0f, 0.0f));
}

// The motor receives this while the node is still being built; its constructor just stores the
// pointer and uses nothing of the node.
ParticleDataSplineInterp::ParticleDataSplineInterp()
    : interpMotor(std::make_unique<ParticleInterpMotor>(this))
{
    m_objType = curveNodeType;
    m_className = "AnimationKnots";
    addFloatProperty("OutVal", &outVal, 1, 0);
    dataFlow::Property* out = getProperty("OutVal");
    // Makes value() answer m_localValue instead of the bound outVal, which is why postCompute
    // writes the local value.
    out->m_useLocalValue = true;
    out->m_editable = false;
    addStrProperty("ValName", &valName, 1, 0);
    getProperty("ValName")->m_uiKind = "DATA_SPLINE_INTERP";
    interpMotor->init();
}

ParticleDataSplineInterp::~ParticleDataSplineInterp() = default;

void ParticleDataSplineInterp::onCreated(dataFlow::ObjectsManager& manager)
{
    assignUniqueValName(manager);
}

void ParticleDataSplineInterp::assignUniqueValName(dataFlow::ObjectsManager& manager)
{
    valName = getUniqueName("val", curveNodeNames(manager));
}

bool ParticleDataSplineInterp::setValName(dataFlow::ObjectsManager& manager, const std::string& name)
{
    for (const std::string& taken : curveNodeNames(manager))
        if (taken == name) return false;
    // The loop covers this node once the manager lists it; this test catches a node that is not
    // listed, so asking for the current name returns false either way.
    if (name == valName) return false;
    valName = name;
    return true;
}

std::string ParticleDataSplineInterp::getParticleValName() const
{
    return "Particle_" + valName;
}

void ParticleDataSplineInterp::postCompute()
{
    const ParticlesSolver* solver = getOwnerSolver();
    bezierPathSplineInterpolator* curve = keyCurve(*interpMotor);
    // Without a solver or a key curve, "OutVal" keeps the result of the last successful compute,
    // or 0 before the first one.
    if (!solver || !curve) return;
    getFloatProperty("OutVal")->m_localValue = curve->valueAtStep(float(solver->currentFrame));
}

void ParticleDataSplineInterp::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    ParticleDataNode::writeJSON(doc, obj);
    const bezierPathSplineInterpolator* curve = keyCurve(*interpMotor);
    // A motor with a second interpolator, or without a key curve under "value", saves just the
    // base fields.
    if (interpMotor->interpolators.size() != 1 || !curve) return;
    rapidjson::Value motor(rapidjson::kObjectType);
    meshBoneUtil::writeDataBezierInterpolator(doc, motor, curveName, *curve);
    dataExSerialize::putMember(doc, obj, motorKey, motor);
}

// Each early return leaves the node's present curve in place. Of these cases, only a motor entry
// that is not an object is reported; a missing or empty entry, or another curve type, passes
// silently.
void ParticleDataSplineInterp::readJSON(const rapidjson::Value& doc, const rapidjson::Value& obj,
                                        dataFlow::ObjectsManager* manager)
{
    ParticleDataNode::readJSON(doc, obj, manager);
    if (!obj.IsObject()) return;
    auto motor = obj.FindMember(motorKey);
    if (motor == obj.MemberEnd()) return;
    if (!motor->value.IsObject()) {
        dataExSerialize::reportDamage("ParticleDataSplineInterp::readJSON() - ERROR! \"" + m_objName +
                                      "\" \"" + motorKey +
                                      "\" is not an object; the node keeps its default curve.");
        return;
    }
    if (motor->value.MemberCount() == 0) return;
    // Reads one member only, matching the single curve that writeJSON stores.
    const auto& first = *motor->value.MemberBegin();
    if (!first.value.IsObject() ||
        dataExSerialize::readString(first.value, "type") != "bezierPathSplineInterpolator")
        return;
    // The motor receives this curve only after the saved keys have been read into it, under the
    // name it was saved with.
    auto* curve = new bezierPathSplineInterpolator(0.0f, 0.0f);
    meshBoneUtil::readDataBezierInterpolator(doc, first.value, *curve);
    interpMotor->setInterpolator(first.name.GetString(), curve);
}

} // namespace ParticleEngine

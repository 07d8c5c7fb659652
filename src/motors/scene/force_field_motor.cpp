/*
 * Supplies what force fields share: curve callbacks for position and radius, an empty grid, a run
 * over a span of time, and saving and loading. On its own it exerts no force, since getForceAt
 * returns zero and updateField does nothing until a derived class overrides them.
 */
#include "motors/scene/force_field_motor.h"

#include "foundation/json_read_write.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/scene/force_field_motor_manager.h"
#include "scene/fluid_solver.h"

forceFieldMotor::forceFieldMotor()
{
    updateCallbacks["posX"] = [this](basicInterpolator* c) { origin.x = c->value; };
    updateCallbacks["posY"] = [this](basicInterpolator* c) { origin.y = c->value; };
    updateCallbacks["radius"] = [this](basicInterpolator* c) { radius = c->value; };
}

forceFieldMotor::~forceFieldMotor() = default;

glm::vec2 forceFieldMotor::getForceAt(const glm::vec2&) const
{
    return glm::vec2(0.0f);
}

void forceFieldMotor::buildField()
{
    fieldGrid = std::make_shared<fluidSolver::Solver>();
    // forceFieldDirectionMotor's cell constants rely on this size; change them together.
    fieldGrid->setup(100, 100);
}

void forceFieldMotor::updateField() {}

void forceFieldMotor::runToTime(float start, float end)
{
    if (manager) manager->setTime(start);
    resetAllToTime(start);
    // The loop includes both ends: a span from 10 to 13 gives n = 3 and four curve updates. An end
    // at least one whole unit before start gives none.
    const int n = int(end - start);
    for (int k = 0; k <= n; ++k)
        updateInterpolators();
    if (manager) manager->setTime(start + float(n) * manager->getStep());
    // Comes last because a derived updateField may read the manager's time and the members the
    // curves have just set.
    updateField();
}

void forceFieldMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("forceFieldMotor");
}

void forceFieldMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeInt(doc, obj, "unique_id", unique_id);
    meshBoneUtil::writeDataInterpolators(doc, obj, *this);
}

void forceFieldMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    unique_id = dataExSerialize::readInt(obj, "unique_id");
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
}

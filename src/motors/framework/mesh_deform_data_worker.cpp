/*
 * Fills in the descriptor fields of a deform motor type once, at construction, but asks the bound
 * motor for its name on each call, giving an empty string when there is none.
 */
#include "motors/framework/mesh_deform_data_worker.h"

#include "motors/framework/mesh_deform_motor.h"

meshDeformDataWorker::meshDeformDataWorker(const std::string& type, const std::string& display,
                                           const std::string& text, bool editable)
{
    typeName = type;
    category = "deformMotor";
    displayName = display;
    description = text;
    attributes["MOTOR_EDIT"] = editable ? "YES" : "NO";
}

std::string meshDeformDataWorker::getNodeName()
{
    meshDeformMotor* motor = boundAs<meshDeformMotor>();
    return motor ? motor->getName() : std::string();
}

/*
 * Fills in the descriptor texts under the category "boneMotor"; a node's name is the bound
 * motor's, or an empty string when no motor is bound.
 */
#include "motors/framework/mesh_bones_data_worker.h"

#include "motors/framework/mesh_bones_motor.h"

meshBonesDataWorker::meshBonesDataWorker(const std::string& type, const std::string& display,
                                         const std::string& text)
{
    typeName = type;
    category = "boneMotor";
    displayName = display;
    description = text;
}

std::string meshBonesDataWorker::getNodeName()
{
    meshBonesMotor* motor = boundAs<meshBonesMotor>();
    return motor ? motor->getName() : std::string();
}

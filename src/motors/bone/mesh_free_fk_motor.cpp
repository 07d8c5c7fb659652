/*
 * Poses one bone directly in world coordinates, so the parent's posed matrix plays no part in
 * posing or in keying. Curve and handle work is handed to the helpers shared with the FK motor. A
 * tip drag is measured from the bone's posed start, so the bone must be posed for the frame before
 * it is keyed.
 */
#include "motors/bone/mesh_free_fk_motor.h"

#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_data_worker.h"

namespace {

class meshFreeFKDataWorker : public meshBonesDataWorker {
public:
    meshFreeFKDataWorker()
        : meshBonesDataWorker("meshFreeFKMotor", "Free FK Motor",
                              "Set transform of bone manually using FK in World Space.")
    {
    }
};

const dataExchangeWorkerRegistration<meshFreeFKDataWorker> meshFreeFKDataWorkerRegistration;

} // namespace

meshFreeFKMotor::meshFreeFKMotor()
{
    setTypeName("meshFreeFKMotor");
    fkMotorShared::bindCurvesAndHelp(*this, angle, posX, posY);
}

bool meshFreeFKMotor::isNotFKMotor() const
{
    return false;
}

bool meshFreeFKMotor::acceptsKeySamples() const
{
    return true;
}

void meshFreeFKMotor::setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                                         const std::vector<glm::vec2>& ySamples)
{
    keyCurvesFromSamples(*this, "posX", "posY", xSamples, ySamples, "meshFreeFKMotor::setKeysFromSamples()");
}

void meshFreeFKMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    fkMotorShared::resetHandle(*this);
}

void meshFreeFKMotor::runMotor()
{
    if (bones.empty()) {
        return;
    }
    meshBone* bone = bones.front();
    // The rest vector in parent space is used as a world vector as it stands. A rest bone from (1,
    // 0) to (3, 0) with posX 10, posY 5 and angle 90 runs from (10, 5) to (10, 7), wherever its
    // parent is.
    const glm::vec3 v = glm::vec3(bone->getLocalRestEndPt() - bone->getLocalRestStartPt()) * scale;
    const glm::vec3 turned = meshBoneUtil::rotateVec3Z(v, VectorUtil::degToRad(angle));
    const glm::vec4 start(posX, posY, 0.0f, 1.0f);
    bone->setWorldStartPt(start);
    bone->setWorldEndPt(start + glm::vec4(turned, 0.0f));
}

void meshFreeFKMotor::keyGuiNode(float frame, int nodeIndex)
{
    meshBoneGuiTranslateAndMoveNode* node = fkMotorShared::handleAt(*this, nodeIndex);
    if (!node) {
        return;
    }
    if (node->baseMoved) {
        // The handle's base is already a world point, as are the two curves, so no conversion is
        // needed.
        keyCurve(getInterpolator("posX"), frame, node->basePos.x);
        keyCurve(getInterpolator("posY"), frame, node->basePos.y);
        return;
    }
    meshBone* bone = bones.front();
    const glm::vec3 start(bone->getWorldStartPt());
    // The rest vector in rest parent space, which the pose takes as a world direction.
    const glm::vec4 restVector = bone->getWorldRestEndPt() - bone->getWorldRestStartPt();
    // Must give the same unturned vector that runMotor() starts from, or the keyed angle would be
    // off by the rest parent's own turn.
    const glm::vec3 tip = start + glm::vec3(glm::inverse(bone->getRestParentMat()) * restVector);
    fkMotorShared::keyDraggedTip(*this, start, tip, node->pos, frame, "meshFreeFKMotor::keyGuiNode()");
}

void meshFreeFKMotor::syncGuiNodes(float)
{
    fkMotorShared::syncHandle(*this);
}

void meshFreeFKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshFreeFKMotor");
}

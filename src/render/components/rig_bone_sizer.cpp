/*
 * Hands both overrides to the base class's bone-taking helpers with the template's bone as root;
 * while it is null, fits and drags are dropped.
 */
#include "render/components/rig_bone_sizer.h"

QVRigBoneSizer::QVRigBoneSizer(const std::string& name, basicGame* game, const std::string& boxTexture,
                               const std::string& cornerTexture)
    : boundControlNodes(name, game, boxTexture, cornerTexture, b2Vec2(0.0f, 0.0f), 1.0f, 1.0f)
{
}

void QVRigBoneSizer::fitToRig()
{
    if (bone) fitToBone(bone);
}

void QVRigBoneSizer::dragCorner(int corner, const b2Vec2& delta)
{
    if (bone) dragCornerAgainst(bone, corner, delta);
}

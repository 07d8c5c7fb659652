#pragma once

// The bone sizer of the rig template tool: the four-corner box of the bone sizer, fitted to
// and rescaling a template's own skeleton instead of the project's rig. Does nothing until a
// bone is set.

#include "render/components/bound_control_nodes.h"

class QVRigBoneSizer : public boundControlNodes {
public:
    QVRigBoneSizer(const std::string& name, basicGame* game, const std::string& boxTexture,
                   const std::string& cornerTexture);

    // The root of the skeleton the box follows; not owned.
    void setBone(meshBone* root) { bone = root; }
    meshBone* getBone() const { return bone; }

    void fitToRig() override;
    void dragCorner(int corner, const b2Vec2& delta) override;

private:
    meshBone* bone = nullptr;
};

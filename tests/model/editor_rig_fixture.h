#pragma once

#include "model/mesh_bone_composition.h"

namespace rigtest {

// An editor rig that deletes its packages and bones, as the rig's owners do.
struct ownedComposition : meshBoneComposition {
    ~ownedComposition() override
    {
        clearTriPackages(true);
        deleteRootBone();
    }
};

} // namespace rigtest

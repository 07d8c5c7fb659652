// A rig template file (".tvkRig"): its bone tree and the body parts of its bones.

#include "fuzz_support.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_template.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshBoneTemplate rig(nullptr);
    rig.readFile(tvk::fuzz::inputFile(data, size, "rig.tvkRig"));
    // The template never deletes its bones: whoever reads it owns them.
    if (meshBone* root = rig.getRoot()) {
        rig.getBoneRegionsMap();
        rig.getRestBounds();
        root->deleteChildren();
        delete root;
    }
    return 0;
}

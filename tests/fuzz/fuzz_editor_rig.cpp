// The editor rig section: regions with their weights, the bone tree with its repairs, then saved again.

#include "fuzz_support.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    if (!tvk::fuzz::parseJson(doc, data, size)) return 0;
    meshBoneComposition rig;
    rig.dataRead(doc, doc);
    tvk::fuzz::writeAgain(rig);
    rig.clearTriPackages(true);
    rig.deleteRootBone();
    return 0;
}

// The editor rig section: regions with their weights, the bone tree with its repairs, then saved again.

#include "foundation/json_read_write.h"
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
    if (!dataExSerialize::parseJson(doc, tvk::fuzz::text(data, size))) return 0;
    meshBoneComposition rig;
    rig.dataRead(doc, doc);
    rapidjson::Document out;
    out.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&rig, out);
    rig.dataWrite(out);
    rig.clearTriPackages(true);
    rig.deleteRootBone();
    return 0;
}

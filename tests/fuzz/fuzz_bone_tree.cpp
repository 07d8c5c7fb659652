// A bone tree ("all_bones"), with and without the editor's repairs, then posed at rest.

#include "fuzz_support.h"
#include "model/bone_tree_json.h"
#include "model/mesh_bone.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    if (!tvk::fuzz::parseJson(doc, data, size)) return 0;
    if (!doc.IsObject()) return 0;
    // The document is read twice, first as it stands and then with both repairs, and each pass
    // builds and frees its own tree.
    for (bool repair : {false, true}) {
        meshBoneUtil::boneTreeReadRules rules;
        rules.repairNames = repair;
        rules.dropDuplicateChildIds = repair;
        meshBone* root = meshBoneUtil::readBonesJson(doc, rules, [](const std::string&) {}).root;
        if (!root) continue;
        root->computeRestParentTransforms();
        root->resetToRest();
        root->computeParentTransforms();
        root->computeWorldDeltaTransforms();
        // The tree is owned here. Without releasing the children and then the root, memory would
        // grow with each input that yields a tree.
        root->deleteChildren();
        delete root;
    }
    return 0;
}

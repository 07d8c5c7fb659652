/*
 * Stages a template's skeleton by editing snapshot JSON rather than the live rig.
 * stageRigTemplateImport pushes the current state and copies its document; importIntoSnapshot then
 * loads the copy's rig section into a temporary composition, exchanges the bones, weights them and
 * writes the section back. The copy joins the undo list only when that succeeds, otherwise the
 * state just pushed is removed again.
 */
#include "document/rig_template_import.h"

#include "foundation/data_serialize.h"
#include "model/bone_tree_json.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "platform/assertion.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <memory>

namespace tvk::engine_state {

namespace {

// A tree of its own, read back from the template's written bones.
meshBone* copyBoneTree(meshBone* root)
{
    // The round trip through JSON yields new bone objects, so the tag ids changed later are not
    // those of the template's own bones.
    rapidjson::Document doc;
    doc.SetObject();
    meshBoneUtil::writeBonesJson(doc, doc, "all_bones", root->getAllChildren());
    meshBoneUtil::boneTreeReadRules rules;
    rules.repairNames = true;
    rules.dropDuplicateChildIds = true;
    meshBone* copy = meshBoneUtil::readBonesJson(doc["all_bones"], rules, [](const std::string&) {}).root;
    if (copy) copy->computeRestParentTransforms();
    return copy;
}

// The snapshot's rig with the imported bones, written back in its place.
bool importIntoSnapshot(rapidjson::Document& snapshot, meshBone* templateRoot,
                        const std::map<std::string, std::vector<std::string>>& weights)
{
    auto section = snapshot.FindMember("MeshBoneComposition");
    if (section == snapshot.MemberEnd() || !section->value.IsObject()) return false;
    meshBone* bones = copyBoneTree(templateRoot);
    if (!bones) return false;

    meshBoneComposition rig;
    rig.dataRead(snapshot, section->value);
    // With a counter of 12, a copied bone with tag id 3 gets 15. This precedes
    // updateBoneTagIdCnter, which must see the shifted ids.
    const int base = rig.getTriTagIdCnter();
    for (meshBone* bone : bones->getAllChildren())
        bone->setTagId(bone->getTagId() + base);
    rig.deleteRootBone();
    rig.setRootBone(bones);
    rig.updateBoneTagIdCnter();
    rig.resetAllBoneWeights();
    for (const auto& [boneName, regionNames] : weights) {
        meshBone* bone = bones->findBoneByName(boneName);
        // Names that match no bone or region are skipped; a bone left with no region keeps its
        // reset weights.
        if (!bone) continue;
        std::vector<meshTriPackage*> packages;
        for (const std::string& name : regionNames)
            if (meshTriPackage* package = rig.getTriPackageByName(name)) packages.push_back(package);
        if (!packages.empty()) rig.setBoneWeightPackages(bone, packages);
    }

    dataExSerialize::baseNode written(1, "");
    written.addDataNode("MeshBoneComposition", &rig);
    written.prepareWrite(false, nullptr);
    written.writeNodes();
    // Copied with the snapshot's allocator because the written node and its document end with this
    // function.
    section->value.CopyFrom(written.getDoc()["MeshBoneComposition"], snapshot.GetAllocator());
    rig.clearTriPackages(true);
    rig.deleteRootBone();
    return true;
}

} // namespace

bool stageRigTemplateImport(meshBone* templateRoot,
                            const std::map<std::string, std::vector<std::string>>& weights)
{
    TVK_ASSERT_MAIN_THREAD();
    if (!templateRoot || !getGlobalBoneComposition()) return false;
    pushUndoState(UNDO_RIG, false, true);
    std::list<undoSnapshot>& list = getUndoStates()[UNDO_RIG];
    if (list.empty()) return false;
    const rapidjson::Document* before = list.back().get();
    auto imported = std::make_unique<rapidjson::Document>();
    imported->CopyFrom(*before, imported->GetAllocator());
    if (!importIntoSnapshot(*imported, templateRoot, weights)) {
        // The time ranges are keyed by document address, so the entry goes while that document
        // still exists.
        getUndoTimeRanges().erase(before);
        list.pop_back();
        return false;
    }
    // Must precede the move, after which imported.get() is null.
    getUndoTimeRanges()[imported.get()] = getUndoTimeRanges()[before];
    list.push_back(std::move(imported));
    return true;
}

void freeBoneTree(meshBone* root)
{
    if (!root) return;
    for (meshBone* bone : root->getAllChildren())
        delete bone;
}

} // namespace tvk::engine_state

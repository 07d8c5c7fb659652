#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/data_serialize.h"

class meshBone;
class meshGrid;
class meshTriPackage;

// The editor's rig: its regions as triangle packages (list order is draw order), the bone
// tree, the table restricting bones to regions for weighting, and the counters that hand out
// tag ids. Packages carry per-bone weights keyed by bone name; the table and the saved
// children lists refer to bones and packages by tag id.
//
// The composition is the logical owner of its packages and bones, but its destructor frees
// neither: posed rigs share its bones, and callers hand packages and trees between
// compositions. Packages go through clearTriPackages(true), the tree through deleteRootBone.
class meshBoneComposition : public dataExSerialize::dataNode {
public:
    meshBoneComposition();
    ~meshBoneComposition() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Replaces only the sections present; the tag-id counters are recomputed from the content.
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    // Tag ids.
    // Hands out the next package tag id.
    int getTriTagIdCnter();
    void updateTriTagIdCnter();
    void updateBoneTagIdCnter();
    // Hands out the next bone tag id.
    int nextBoneTagId();

    // Packages.
    std::vector<meshTriPackage*>& getTriPackages() { return tri_packages; }
    // Gives the package the next tag id and takes it over.
    void addTriPackage(meshTriPackage* package);
    meshTriPackage* getTriPackageByName(const std::string& name) const;
    // The weight-packages table is left as it is.
    void clearTriPackages(bool deletePackages);
    std::vector<std::string> getTriPackageNames() const;

    // Bones.
    meshBone* getRootBone() const { return root_bone; }
    // Neither deletes the previous tree nor updates the counter.
    void setRootBone(meshBone* bone) { root_bone = bone; }
    void deleteRootBone();
    // Pre-order from the root; empty without one.
    std::vector<std::string> getAllBoneNames() const;
    std::vector<meshBone*> getAllBonesList() const;

    // Weights: every package keeps one vector per bone of the tree, one weight per point.
    std::unordered_map<int, std::vector<int>>& getBoneWeightPackagesMap() { return bone_weight_packages_map; }
    void resetAllBoneWeights();
    void fillMissingBoneWeights();
    // Every package gets an all-zero vector for the bone, replacing any it had.
    void addBoneToTriPackages(const std::string& boneName);
    // Restricts the bone to the packages (zeroing its weights elsewhere); an empty list lifts
    // the restriction and leaves the weights alone.
    void setBoneWeightPackages(meshBone* bone, const std::vector<meshTriPackage*>& packages);

    // Remeshing from the grid's regions.
    // True when the region meshed afresh has the package's points (each within 1e-5).
    bool triPackageMatchesGridEntity(const meshGrid& grid, const std::string& name);
    // Rebuilds the package from its region, carrying the weights over barycentrically and
    // keeping its displayed size.
    void remeshTriPackage(const meshGrid& grid, const std::string& name);
    void remeshChangedTriPackages(const meshGrid& grid);
    // Grid region name -> names of the packages whose texture area it shares; each package
    // stays with one region only.
    std::unordered_map<std::string, std::vector<std::string>> matchGridEntities(const meshGrid& grid);

private:
    void readAllBones(const rapidjson::Value& allBones);

    std::vector<meshTriPackage*> tri_packages;
    std::unordered_map<int, std::vector<int>> bone_weight_packages_map;
    meshBone* root_bone = nullptr;
    int tri_tag_id_cnter = 0;
    int bone_tag_id_cnter = 0;
};

// Moves the package one place up (towards the front) or down; false when it is absent or
// already at that end.
bool moveTriPackage(std::vector<meshTriPackage*>& packages, meshTriPackage* package, bool up);
// Moves the selected packages one place together, keeping their order; false, changing
// nothing, when the group already touches that end.
bool moveTriPackageList(std::vector<meshTriPackage*>& packages, const std::vector<meshTriPackage*>& selection,
                        bool up);
int getTotalPointCount(const std::vector<meshTriPackage*>& packages);
int getTotalIndexCount(const std::vector<meshTriPackage*>& packages);

#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/data_serialize.h"

// One meshed region as the rig uses it: its own points (aspect space), triangles and texture
// coordinates, a placement (translate, scale, angle) whose placed points are cached, and
// per-bone weights.
class meshTriPackage : public dataExSerialize::dataNode {
public:
    // tri_uvs are pts times uvScale, taken before centring.
    meshTriPackage(const std::string& name, const std::vector<glm::vec2>& pts,
                   const std::vector<int>& indices, const glm::vec2& uvScale, bool centre);
    meshTriPackage();
    meshTriPackage(const meshTriPackage& other);
    meshTriPackage& operator=(const meshTriPackage& other);
    ~meshTriPackage() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    // Moves the points so their mean is the origin; returns the old mean.
    glm::vec2 centerPts();

    void setName(const std::string& value) { name = value; }
    const std::string& getName() const { return name; }

    void setTranslate(const glm::vec2& value);
    void setScale(float sx, float sy);
    void setAngle(float value);
    const glm::vec2& getTranslate() const { return translate; }
    float getScaleX() const { return scale_x; }
    float getScaleY() const { return scale_y; }
    float getAngle() const { return angle; }
    bool getShouldRecompute() const { return should_recompute; }

    // Brings final_tri_pts and bounding_box up to date with the placement.
    void computeFinalPts();

    glm::vec2 getCenter() const;
    std::pair<glm::vec2, glm::vec2> getBounds() const;
    // Against the placed points: computeFinalPts must have run since the last placement change.
    bool containsPoint(const glm::vec2& p) const;
    // Scales the packages by s about the mean of their placed box centres.
    static void scaleGroup(const glm::vec2& s, const std::vector<meshTriPackage*>& packages);
    // Every point that shares a triangle with point i, i excluded.
    std::set<int> getVertexNeighbors(int i) const;
    // getVertexNeighbors of every point at once, each list ascending, in one pass over the
    // triangles. Triangles with a corner outside the points are left out.
    std::vector<std::vector<int>> getAllVertexNeighbors() const;

    std::vector<glm::vec2>& getTriPts() { return tri_pts; }
    const std::vector<glm::vec2>& getTriPts() const { return tri_pts; }
    std::vector<int>& getTriIndices() { return tri_indices; }
    const std::vector<int>& getTriIndices() const { return tri_indices; }
    std::vector<glm::vec2>& getTriUvs() { return tri_uvs; }
    const std::vector<glm::vec2>& getTriUvs() const { return tri_uvs; }
    const std::vector<glm::vec2>& getFinalTriPts() const { return final_tri_pts; }
    const std::pair<glm::vec2, glm::vec2>& getBoundingBox() const { return bounding_box; }

    // Bone name -> one weight per point. Kept in name order so saved files are stable.
    std::map<std::string, std::vector<float>>& getWeightMap() { return weight_map; }
    const std::map<std::string, std::vector<float>>& getWeightMap() const { return weight_map; }
    void initBoneWeights(const std::string& bone);
    // Inserts an empty list for a bone without weights.
    std::vector<float>& getBoneWeights(const std::string& bone);
    void resetBoneWeights(const std::string& bone);
    void renameBoneWeights(const std::string& oldName, const std::string& newName);

    int getTagId() const { return tag_id; }
    void setTagId(int value) { tag_id = value; }
    const std::string& getStringId() const { return string_id; }
    void setStringId(const std::string& value) { string_id = value; }
    std::vector<int>& getFixedBoneIds() { return fixed_bone_ids; }
    const std::vector<int>& getFixedBoneIds() const { return fixed_bone_ids; }
    bool hasFixedBoneId(int id) const;

private:
    std::vector<glm::vec2> tri_pts;
    std::vector<int> tri_indices;
    std::vector<glm::vec2> tri_uvs;
    std::vector<glm::vec2> final_tri_pts;
    std::map<std::string, std::vector<float>> weight_map;
    std::string name;
    glm::vec2 translate{0.0f, 0.0f};
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float angle = 0.0f;
    bool should_recompute = true;
    std::pair<glm::vec2, glm::vec2> bounding_box{glm::vec2(0.0f), glm::vec2(0.0f)};
    int tag_id = 0;
    std::string string_id;
    std::vector<int> fixed_bone_ids;
};

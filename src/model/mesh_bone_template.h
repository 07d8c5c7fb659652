#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <rapidjson/document.h>

class meshBone;

// A reusable skeleton whose bones are assigned to named body parts, saved as a rig template
// file. Applying it assigns the character's regions to the same parts, so each bone can be
// restricted to the regions of its part. The template never deletes its bones: whoever applies
// or discards it owns the tree.
class meshBoneTemplate {
public:
    explicit meshBoneTemplate(meshBone* root);
    virtual ~meshBoneTemplate() = default;

    meshBone* getRoot() const { return root; }

    void setBonePart(meshBone* bone, const std::string& part);
    void removeBonePart(meshBone* bone);
    // Unassigns every bone of the part.
    void removePart(const std::string& part);
    // False, changing nothing, when some bone already has the new part name.
    bool renamePart(const std::string& oldPart, const std::string& newPart);
    std::set<std::string> getPartNames() const;
    // Empty when the bone has no part.
    const std::string& getBonePart(meshBone* bone) const;
    // Bone names of the part, in name order.
    std::vector<std::string> getPartBones(const std::string& part) const;

    // Keeps a part the region already has.
    void addRegionPart(const std::string& region, const std::string& part);
    void removeRegionPart(const std::string& region);
    void removePartRegions(const std::string& part);
    const std::string& getRegionPart(const std::string& region) const;
    // For every assigned bone (name order), the regions (name order) of the bone's part.
    std::map<std::string, std::vector<std::string>> getBoneRegionsMap() const;

    // (min, max) of the bones' world rest points; zeros without a root.
    std::pair<glm::vec2, glm::vec2> getRestBounds() const;
    // Maps the rest bounds onto the box, x and y scaled separately. An axis along which the
    // skeleton has no extent is only moved to the box's centre.
    void fitToBox(const glm::vec2& targetMin, const glm::vec2& targetMax);
    // Mirrors the skeleton about the vertical line through the centre of its rest bounds.
    void flipX();

    void dataWrite(rapidjson::Document& doc, rapidjson::Value& value);
    // Without bones data (or with bones data that has no root bone) the skeleton is kept, with
    // a warning; the part map, caption and description are always replaced.
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& value);
    // Written beside the path and renamed over it; false, keeping the old file, on failure.
    bool writeFile(const std::string& path);
    // False, changing nothing, when the file cannot be read or holds no JSON object.
    bool readFile(const std::string& path);

    const std::map<std::string, std::string>& getBoneBodyMap() const { return bone_body_map; }
    const std::map<std::string, std::string>& getRegionBodyMap() const { return region_body_map; }
    const std::string& getCaption() const { return caption; }
    void setCaption(const std::string& text) { caption = text; }
    const std::string& getDescription() const { return description; }
    void setDescription(const std::string& text) { description = text; }

private:
    // Moves every bone's rest start and end point through map, parent before children, each
    // child placed through its parent's already moved rest frame.
    void remapRestPoints(const std::function<glm::vec4(const glm::vec4&)>& map);

    meshBone* root = nullptr;
    std::map<std::string, std::string> bone_body_map;
    std::map<std::string, std::string> region_body_map;
    std::string caption;
    std::string description;
    const std::string noPart;
};

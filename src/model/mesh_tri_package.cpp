/*
 * Holds a 2D triangle mesh with UVs and named per-bone weight lists, and places it by scale,
 * rotation and translation. The local points stay as they are under a transform: setters only
 * record the values and raise a dirty flag, and computeFinalPts later rebuilds the placed points
 * and their bounding box together. Hit testing and group scaling read those cached results, so
 * computeFinalPts must run after a change before either is used. Serialisation stores the cache
 * and the flag along with the source data, so a loaded mesh resumes in the state it was saved in.
 */
#include "model/mesh_tri_package.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"

meshTriPackage::meshTriPackage(const std::string& name, const std::vector<glm::vec2>& pts,
                               const std::vector<int>& indices, const glm::vec2& uvScale, bool centre)
    : tri_pts(pts), tri_indices(indices), name(name)
{
    // UVs come from the points as passed in, before any centring, so they keep the original
    // layout: point (50, 20) with uvScale (0.01, 0.01) gives (0.5, 0.2) whether or not the mesh is
    // centred.
    tri_uvs.reserve(pts.size());
    for (const glm::vec2& p : pts)
        tri_uvs.push_back(p * uvScale);
    if (centre) centerPts();
    should_recompute = true;
}

meshTriPackage::meshTriPackage() : meshTriPackage("", {}, {}, glm::vec2(1.0f), true) {}

meshTriPackage::meshTriPackage(const meshTriPackage& other)
{
    *this = other;
}

// The copy constructor also goes through here, so a new member has to be added to this list or
// both kinds of copy lose it. The dataNode part is not assigned.
meshTriPackage& meshTriPackage::operator=(const meshTriPackage& other)
{
    if (this == &other) return *this;
    tri_pts = other.tri_pts;
    tri_indices = other.tri_indices;
    tri_uvs = other.tri_uvs;
    final_tri_pts = other.final_tri_pts;
    weight_map = other.weight_map;
    name = other.name;
    translate = other.translate;
    scale_x = other.scale_x;
    scale_y = other.scale_y;
    angle = other.angle;
    should_recompute = other.should_recompute;
    bounding_box = other.bounding_box;
    tag_id = other.tag_id;
    string_id = other.string_id;
    fixed_bone_ids = other.fixed_bone_ids;
    return *this;
}

meshTriPackage::~meshTriPackage() = default;

// Returns the offset it removed. translate is not adjusted, so the placed mesh shifts unless the
// caller compensates.
glm::vec2 meshTriPackage::centerPts()
{
    const glm::vec2 mean = VectorUtil::averagePoint(tri_pts);
    for (glm::vec2& p : tri_pts)
        p -= mean;
    should_recompute = true;
    return mean;
}

void meshTriPackage::setTranslate(const glm::vec2& value)
{
    translate = value;
    should_recompute = true;
}

void meshTriPackage::setScale(float sx, float sy)
{
    scale_x = sx;
    scale_y = sy;
    should_recompute = true;
}

void meshTriPackage::setAngle(float value)
{
    angle = value;
    should_recompute = true;
}

void meshTriPackage::computeFinalPts()
{
    // Sizing comes before the early return so that the final points match tri_pts in number even
    // when the flag is clear; entries added that way stay zero until a recompute.
    if (final_tri_pts.size() != tri_pts.size()) final_tri_pts.resize(tri_pts.size(), glm::vec2(0.0f));
    if (!should_recompute) return;
    should_recompute = false;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The order is scale, rotate, translate. With scale_x 2, angle 0 and translate (5, 0), point
    // (1, 0) becomes (2, 0) and then (7, 0).
    for (size_t i = 0; i < tri_pts.size(); ++i) {
        const glm::vec2 scaled(scale_x * tri_pts[i].x, scale_y * tri_pts[i].y);
        final_tri_pts[i] = translate + VectorUtil::rotateVec2CosSin(scaled, c, s);
    }
    bounding_box = VectorUtil::getMinMaxPts(final_tri_pts);
}

glm::vec2 meshTriPackage::getCenter() const
{
    return VectorUtil::averagePoint(tri_pts);
}

// Bounds of the local points, before the transform; bounding_box is the one that covers the placed
// points.
std::pair<glm::vec2, glm::vec2> meshTriPackage::getBounds() const
{
    return VectorUtil::getMinMaxPts(tri_pts);
}

bool meshTriPackage::containsPoint(const glm::vec2& p) const
{
    const auto& [mn, mx] = bounding_box;
    // The box rejects most far points before the triangle loop. Both tests use the results of the
    // last computeFinalPts.
    if (!VectorUtil::ptInCenteredBox(mx.x - mn.x, mx.y - mn.y, p, VectorUtil::midPoint(mn, mx))) return false;
    const int count = static_cast<int>(final_tri_pts.size());
    std::vector<glm::vec2> corners(3);
    // Writing the bound as t + 2 < size avoids unsigned wrap-around on an empty list and ignores
    // an incomplete last triple. A triangle with an index out of range is skipped.
    for (size_t t = 0; t + 2 < tri_indices.size(); t += 3) {
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int index = tri_indices[t + k];
            valid = valid && index >= 0 && index < count;
            if (valid) corners[k] = final_tri_pts[index];
        }
        if (valid && VectorUtil::ptInPolygon(p, corners)) return true;
    }
    return false;
}

// Scales the packages about the average of their box centres, so their spacing grows with them:
// with s 2 and centre 10, a point at 12 maps to 14. Only the mean of the mapped points is kept, as
// translate, which is where the final points' mean lands when tri_pts average to zero.
void meshTriPackage::scaleGroup(const glm::vec2& s, const std::vector<meshTriPackage*>& packages)
{
    if (packages.empty()) return;
    glm::vec2 centre(0.0f);
    for (const meshTriPackage* package : packages)
        centre += VectorUtil::midPoint(package->bounding_box.first, package->bounding_box.second);
    centre /= static_cast<float>(packages.size());

    for (meshTriPackage* package : packages) {
        package->scale_x *= s.x;
        package->scale_y *= s.y;
        std::vector<glm::vec2> mapped = package->final_tri_pts;
        for (glm::vec2& q : mapped)
            q = s * (q - centre) + centre;
        package->translate = VectorUtil::averagePoint(mapped);
        package->should_recompute = true;
        package->computeFinalPts();
    }
}

std::set<int> meshTriPackage::getVertexNeighbors(int i) const
{
    std::set<int> neighbours;
    for (size_t t = 0; t + 2 < tri_indices.size(); t += 3) {
        const int* tri = &tri_indices[t];
        if (tri[0] != i && tri[1] != i && tri[2] != i) continue;
        for (int k = 0; k < 3; ++k)
            if (tri[k] != i) neighbours.insert(tri[k]);
    }
    return neighbours;
}

std::vector<std::vector<int>> meshTriPackage::getAllVertexNeighbors() const
{
    const int count = static_cast<int>(tri_pts.size());
    std::vector<std::vector<int>> neighbours(tri_pts.size());
    for (size_t t = 0; t + 2 < tri_indices.size(); t += 3) {
        const int* tri = &tri_indices[t];
        // The indices subscript the result below, so a triangle with one out of range must be
        // dropped.
        if (std::min({tri[0], tri[1], tri[2]}) < 0 || std::max({tri[0], tri[1], tri[2]}) >= count) continue;
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 3; ++m)
                if (tri[k] != tri[m]) neighbours[tri[k]].push_back(tri[m]);
    }
    // An edge shared by two triangles is recorded twice. For triangles 0 1 2 and 0 2 3, vertex 0
    // collects 1, 2, 2, 3, which becomes 1, 2, 3.
    for (std::vector<int>& list : neighbours) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return neighbours;
}

void meshTriPackage::initBoneWeights(const std::string& bone)
{
    weight_map[bone] = std::vector<float>(tri_pts.size(), 0.0f);
}

// An unknown bone gets an empty list, not one zero per point; initBoneWeights makes the
// full-length one.
std::vector<float>& meshTriPackage::getBoneWeights(const std::string& bone)
{
    return weight_map[bone];
}

void meshTriPackage::resetBoneWeights(const std::string& bone)
{
    auto found = weight_map.find(bone);
    if (found != weight_map.end()) found->second.assign(tri_pts.size(), 0.0f);
}

void meshTriPackage::renameBoneWeights(const std::string& oldName, const std::string& newName)
{
    auto found = weight_map.find(oldName);
    if (found == weight_map.end() || oldName == newName) return;
    // The list is moved out first because erase invalidates the iterator. Weights already stored
    // under newName are replaced.
    std::vector<float> weights = std::move(found->second);
    weight_map.erase(found);
    weight_map[newName] = std::move(weights);
}

bool meshTriPackage::hasFixedBoneId(int id) const
{
    return std::find(fixed_bone_ids.begin(), fixed_bone_ids.end(), id) != fixed_bone_ids.end();
}

void meshTriPackage::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshTriPackage");
}

void meshTriPackage::dataWrite(rapidjson::Document& doc)
{
    using namespace dataExSerialize;
    writeGlmVec2Array(doc, node_value, "tri_pts", tri_pts);
    writeIntArray(doc, node_value, "tri_indices", tri_indices);
    writeGlmVec2Array(doc, node_value, "tri_uvs", tri_uvs);
    writeGlmVec2Array(doc, node_value, "final_tri_pts", final_tri_pts);
    rapidjson::Value weights(rapidjson::kObjectType);
    for (const auto& [bone, list] : weight_map)
        writeFloatArray(doc, weights, bone, list);
    // AddMember does not look for an existing key, so the old member is removed first; otherwise
    // writing the same node twice would leave two weight_map entries.
    auto found = node_value.FindMember("weight_map");
    if (found != node_value.MemberEnd()) node_value.RemoveMember(found);
    node_value.AddMember("weight_map", weights, doc.GetAllocator());
    writeGlmVec2(doc, node_value, "translate", translate);
    writeFloat(doc, node_value, "scale_x", scale_x);
    writeFloat(doc, node_value, "scale_y", scale_y);
    writeFloat(doc, node_value, "angle", angle);
    writeBool(doc, node_value, "should_recompute", should_recompute);
    writeGlmVec2(doc, node_value, "bounding_box.first", bounding_box.first);
    writeGlmVec2(doc, node_value, "bounding_box.second", bounding_box.second);
    writeInt(doc, node_value, "tag_id", tag_id);
    writeString(doc, node_value, "string_id", string_id);
    writeIntArray(doc, node_value, "fixed_bone_ids", fixed_bone_ids);
}

void meshTriPackage::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    using namespace dataExSerialize;
    name = readString(obj, "name");
    tri_pts = readGlmVec2Array(obj, "tri_pts");
    tri_indices = readIntArray(obj, "tri_indices");
    tri_uvs = readGlmVec2Array(obj, "tri_uvs");
    final_tri_pts = readGlmVec2Array(obj, "final_tri_pts");
    auto weights = obj.FindMember("weight_map");
    // Current weights are cleared only once an object is found; a missing or malformed member
    // leaves them in place.
    if (weights != obj.MemberEnd() && weights->value.IsObject()) {
        weight_map.clear();
        for (auto m = weights->value.MemberBegin(); m != weights->value.MemberEnd(); ++m) {
            const std::string bone(m->name.GetString(), m->name.GetStringLength());
            weight_map[bone] = readFloatArray(weights->value, bone);
        }
    } else if (weights != obj.MemberEnd()) {
        reportDamage("meshTriPackage::dataRead() - ERROR! \"weight_map\" of " + name +
                     " is not an object; the weights are kept.");
    }
    translate = readGlmVec2(obj, "translate");
    scale_x = readFloat(obj, "scale_x");
    scale_y = readFloat(obj, "scale_y");
    angle = readFloat(obj, "angle");
    // Restored together with the final points and box: if it was saved as false, computeFinalPts
    // keeps the loaded points instead of rebuilding them.
    should_recompute = readBool(obj, "should_recompute");
    bounding_box.first = readGlmVec2(obj, "bounding_box.first");
    bounding_box.second = readGlmVec2(obj, "bounding_box.second");
    tag_id = readInt(obj, "tag_id");
    string_id = readString(obj, "string_id");
    fixed_bone_ids = readIntArray(obj, "fixed_bone_ids");
}

#include "model/mesh_tri_package.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"

meshTriPackage::meshTriPackage(const std::string& name, const std::vector<glm::vec2>& pts,
                               const std::vector<int>& indices, const glm::vec2& uvScale, bool centre)
    : tri_pts(pts), tri_indices(indices), name(name)
{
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
    if (final_tri_pts.size() != tri_pts.size()) final_tri_pts.resize(tri_pts.size(), glm::vec2(0.0f));
    if (!should_recompute) return;
    should_recompute = false;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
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

std::pair<glm::vec2, glm::vec2> meshTriPackage::getBounds() const
{
    return VectorUtil::getMinMaxPts(tri_pts);
}

bool meshTriPackage::containsPoint(const glm::vec2& p) const
{
    const auto& [mn, mx] = bounding_box;
    if (!VectorUtil::ptInCenteredBox(mx.x - mn.x, mx.y - mn.y, p, VectorUtil::midPoint(mn, mx))) return false;
    const int count = static_cast<int>(final_tri_pts.size());
    std::vector<glm::vec2> corners(3);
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

void meshTriPackage::initBoneWeights(const std::string& bone)
{
    weight_map[bone] = std::vector<float>(tri_pts.size(), 0.0f);
}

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
    std::vector<float> weights = std::move(found->second);
    weight_map.erase(found);
    weight_map[newName] = std::move(weights);
}

bool meshTriPackage::hasFixedBoneId(int id) const
{
    return std::find(fixed_bone_ids.begin(), fixed_bone_ids.end(), id) != fixed_bone_ids.end();
}

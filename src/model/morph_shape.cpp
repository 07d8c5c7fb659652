/*
 * Holds the operations of a morph shape, a list of named 2D targets with an optional centre, and
 * carries it to and from JSON. The file and text forms share one layout: targetsJson builds the
 * object that writeToFile stores under "MorphTargets" and targetsText returns as a string, and
 * readTargetsJson takes it back for both readers. Bounds and weight maps are worked out from the
 * current target positions on each call, not cached. The weight maps are written on request but
 * not read back here.
 */
#include "model/morph_shape.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "foundation/base64.h"
#include "foundation/bounded_json.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/mesh_coords.h"
#include "foundation/vector_util.h"

namespace MorphCoordsEncode {

namespace {

using json = nlohmann::json;

// Returns false so a caller can report and fail in one return statement.
bool refuse(const char* caller, const std::string& why)
{
    tvk::report() << "MorphShape::" << caller << " - ERROR! " << why;
    return false;
}

std::vector<glm::vec2> positionsOf(const std::vector<MorphTarget>& targets)
{
    std::vector<glm::vec2> positions;
    positions.reserve(targets.size());
    for (const MorphTarget& target : targets) {
        positions.push_back(target.pos);
    }
    return positions;
}

// The targets of "MorphShape" ([name, [x, y]] each); false with `why` set when one is damaged.
bool readTargets(const json& shape, std::vector<MorphTarget>& out, std::string& why)
{
    if (!shape.is_array()) {
        why = "\"MorphTargets\"/\"MorphShape\" is not an array";
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const json& entry = shape[i];
        // The checks run left to right, so no element is indexed before its array's size is known.
        // Elements after the first two are accepted and ignored.
        if (!entry.is_array() || entry.size() < 2 || !entry[0].is_string() || !entry[1].is_array() ||
            entry[1].size() < 2 || !entry[1][0].is_number() || !entry[1][1].is_number()) {
            why = "\"MorphTargets\"/\"MorphShape\"[" + std::to_string(i) + "] is not [name, [x, y]]";
            return false;
        }
        // When a later entry is damaged, the earlier ones are already in out, so the caller has to
        // pass a list it can throw away.
        out.push_back({entry[0].get<std::string>(), glm::vec2(entry[1][0].get<float>(), entry[1][1].get<float>())});
    }
    return true;
}

// "MorphTargets": the targets as "MorphShape" and the centre as "CenterData".
json targetsJson(const MorphShape& shape)
{
    json targets = json::array();
    for (const MorphTarget& target : shape.getTargets()) {
        targets.push_back(json::array({target.name, json::array({target.pos.x, target.pos.y})}));
    }
    // The braces become a JSON object because each inner list is a pair that starts with a string.
    // Without targets "MorphShape" is [] and not null, which readTargets accepts.
    return {{"MorphShape", targets}, {"CenterData", json::array({shape.getUseCentre(), shape.getCentreName()})}};
}

// Takes the targets and centre of a "MorphTargets" object into the shape; false with `why` set
// and the shape unchanged when a part is damaged.
bool readTargetsJson(const json& morph, MorphShape& shape, std::string& why)
{
    std::vector<MorphTarget> read;
    if (!morph.contains("MorphShape")) {
        why = "\"MorphTargets\" has no \"MorphShape\"";
        return false;
    }
    if (!readTargets(morph["MorphShape"], read, why)) return false;
    const auto centre = morph.find("CenterData");
    if (centre == morph.end() || !centre->is_array() || centre->size() < 2 || !(*centre)[0].is_boolean() ||
        !(*centre)[1].is_string()) {
        why = "\"MorphTargets\"/\"CenterData\" is not [bool, name]";
        return false;
    }
    // Nothing is refused past this point, so targets and centre change together or not at all.
    shape.getTargets() = std::move(read);
    shape.setUseCentre((*centre)[0].get<bool>());
    shape.setCentreName((*centre)[1].get<std::string>());
    return true;
}

} // namespace

// Replaces the targets with n points evenly spaced on a circle of radius 10, starting at (10, 0).
// With n = 4, k = 1 gives 90 degrees, about (0, 10).
void MorphShape::setupDefaultTargets(int n)
{
    // A negative n would turn into a huge size, so it counts as 0; the loop is then skipped and
    // never divides by zero.
    targets.assign(std::size_t(std::max(n, 0)), MorphTarget());
    for (int k = 0; k < n; ++k) {
        const float angle = float(k) / float(n) * 360.0f * VectorUtil::degToRadFactor;
        targets[k].pos = glm::vec2(10.0f * std::cos(angle), 10.0f * std::sin(angle));
    }
}

// Packs the box as (min x, min y, max x, max y), the order getExtents relies on: (-10, -10, 10,
// 10) gives extents (20, 20).
glm::vec4 MorphShape::getBounds() const
{
    const auto [mn, mx] = VectorUtil::getMinMaxPts(positionsOf(targets));
    return glm::vec4(mn.x, mn.y, mx.x, mx.y);
}

glm::vec2 MorphShape::getExtents() const
{
    const glm::vec4 bounds = getBounds();
    return glm::vec2(bounds.z - bounds.x, bounds.w - bounds.y);
}

// An empty target list passes the name test, and the centre name counts only while the centre is
// in use.
bool MorphShape::isValid() const
{
    const bool allNamed =
        std::all_of(targets.begin(), targets.end(), [](const MorphTarget& target) { return !target.name.empty(); });
    return allNamed && (!useCentre || !centreName.empty());
}

// Joins the planes end to end with no header or separator; writeToFile stores the resolution
// beside them as "MorphRes".
std::vector<unsigned char> MorphShape::buildMorphSpace() const
{
    const std::vector<std::vector<std::uint8_t>> planes =
        MeshCoords::genMeanValueWeightMaps(positionsOf(targets), resolution, resolution);
    std::vector<unsigned char> bytes;
    for (const auto& plane : planes) {
        bytes.insert(bytes.end(), plane.begin(), plane.end());
    }
    return bytes;
}

// Merges into an existing file, so keys not set here survive.
bool MorphShape::writeToFile(const std::string& path, bool withMorphSpace) const
{
    json root = json::object();
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        std::string unread;
        root = dataExSerialize::parseBoundedJson(readFileToString(path, fileLimits::kProjectMeta, &unread));
        if (!unread.empty()) return refuse("writeToFile()", unread + "; it was left as it was");
        // Text that fails to parse is not an object either, so a broken file is refused here too.
        if (!root.is_object()) {
            return refuse("writeToFile()", path + " does not hold a JSON object; it was left as it was");
        }
    }
    root["MorphTargets"] = targetsJson(*this);
    if (withMorphSpace) {
        const std::vector<unsigned char> space = buildMorphSpace();
        root["MorphRes"] = resolution;
        root["MorphSpace"] = base64Encode(space.data(), space.size());
    }
    if (!writeStringToFile(path, root.dump(4))) {
        return refuse("writeToFile()", "cannot write " + path);
    }
    return true;
}

bool MorphShape::readFromFile(const std::string& path)
{
    std::string unread;
    const json root = dataExSerialize::parseBoundedJson(readFileToString(path, fileLimits::kProjectMeta, &unread));
    if (!unread.empty()) return refuse("readFromFile()", unread + "; the morph shape was kept");
    if (root.is_discarded()) {
        return refuse("readFromFile()", path + " cannot be read or is not JSON; the morph shape was kept");
    }
    // A file without morph data is no error: the shape stays as it is and the result is true, so
    // true does not prove that targets were read.
    if (!root.is_object() || !root.contains("MorphTargets") || !root["MorphTargets"].is_object() ||
        !root["MorphTargets"].contains("MorphShape")) {
        return true;
    }
    std::string why;
    if (!readTargetsJson(root["MorphTargets"], *this, why)) {
        return refuse("readFromFile()", path + ": " + why + "; the morph shape was kept");
    }
    return true;
}

std::string MorphShape::targetsText() const
{
    return targetsJson(*this).dump();
}

bool MorphShape::readTargetsText(const std::string& text)
{
    const json morph = dataExSerialize::parseBoundedJson(text);
    std::string why;
    if (morph.is_discarded() || !morph.is_object()) why = "the text is not a JSON object";
    // A non-empty why skips the read. Unlike readFromFile, text without "MorphShape" is refused.
    if (!why.empty() || !readTargetsJson(morph, *this, why)) {
        return refuse("readTargetsText()", why + "; the morph shape was kept");
    }
    return true;
}

} // namespace MorphCoordsEncode

/*
 * Turns two kinds of JSON description, a picture's canvas regions and a sprite sheet's frames,
 * into positions, names and groupings for the regions of a mesh grid. A file is parsed into a
 * document, checked member by member into plain structs, and then compared with the grid in units
 * that have y up. The first thing found wrong goes into one fault string, which stops the reading
 * and is reported by the entry function before any grid region is changed. Matching by frame can
 * rename grid regions, and gathering by frame replaces the whole list of them; the other two
 * functions take the grid as const.
 */
#include "model/region_layout.h"
#include "platform/report.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "foundation/vector_util.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"

namespace meshBoneUtil {

namespace {

// The display size the layered-picture importer gives a region's package.
constexpr float kLayoutPackageScale = 20.0f;

// Members of an outside file, read strictly: each accessor checks the JSON type (and the sign
// of sizes) and, on a mismatch, notes the member's place as the file's fault and fails.
class strictMembers {
public:
    // Holds the caller's string by reference, so that string must outlive the reader and must
    // start empty, or the first refusal would go unrecorded.
    explicit strictMembers(std::string& fault) : fault(fault) {}

    // The pointer returned points into the document and lasts as long as that does. The where
    // argument is a prefix with its own dot: "meta." and "size" give "meta.size is not an object".
    const rapidjson::Value* object(const rapidjson::Value& obj, const char* key, const std::string& where)
    {
        const rapidjson::Value* member = find(obj, key);
        if (member && member->IsObject()) return member;
        refuse(where + key + " is not an object");
        return nullptr;
    }

    const rapidjson::Value* array(const rapidjson::Value& obj, const char* key, const std::string& where)
    {
        const rapidjson::Value* member = find(obj, key);
        if (member && member->IsArray()) return member;
        refuse(where + key + " is not an array");
        return nullptr;
    }

    // IsInt also refuses 3.0 and numbers beyond the int range; out is left as it was on refusal.
    bool integer(const rapidjson::Value& obj, const char* key, const std::string& where, int& out)
    {
        const rapidjson::Value* member = find(obj, key);
        if (!member || !member->IsInt()) return refuse(where + key + " is not an integer");
        out = member->GetInt();
        return true;
    }

    // Sizes divide: zero or less is refused.
    bool size(const rapidjson::Value& obj, const char* key, const std::string& where, int& out)
    {
        // The number is stored before its sign is checked, so after a refusal out may hold the
        // zero or negative value, which the message quotes.
        if (!integer(obj, key, where, out)) return false;
        if (out > 0) return true;
        return refuse(where + key + " is " + std::to_string(out) + ", not a size above 0");
    }

    bool text(const rapidjson::Value& obj, const char* key, const std::string& where, std::string& out)
    {
        const rapidjson::Value* member = find(obj, key);
        if (!member || !member->IsString()) return refuse(where + key + " is not a string");
        out.assign(member->GetString(), member->GetStringLength());
        return true;
    }

    // Always false.
    bool refuse(const std::string& why)
    {
        // The first fault stands, so a later refusal cannot hide the cause.
        if (fault.empty()) fault = why;
        return false;
    }

private:
    static const rapidjson::Value* find(const rapidjson::Value& obj, const char* key)
    {
        // FindMember needs obj to be a JSON object, so callers check that before they ask for
        // members. When a key occurs twice the first one counts.
        auto it = obj.FindMember(key);
        return it == obj.MemberEnd() ? nullptr : &it->value;
    }

    std::string& fault;
};

// The file as a JSON object, or false with the reason in fault.
bool readObjectFile(const std::string& path, rapidjson::Document& doc, std::string& fault)
{
    if (!fileExists(path)) {
        fault = "it cannot be opened";
        return false;
    }
    std::string unread;
    const std::string text = readFileToString(path, fileLimits::kLayout, &unread);
    // An empty unread string means the read succeeded. For path a.json, a reason "a.json is too
    // big" becomes "it is too big", and report then puts the path in front again.
    if (!unread.empty()) {
        // The reason names the file, which the message names already.
        fault = unread.starts_with(path + " ") ? "it" + unread.substr(path.size()) : unread;
        return false;
    }
    // Iterative parsing: no recursion however deep the file nests.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    // Text left over after the root value counts as a parse error too, as no flag tells the parser
    // to stop there.
    if (doc.HasParseError()) {
        fault = std::string("it is not JSON (") + rapidjson::GetParseError_En(doc.GetParseError()) + " at byte " +
                std::to_string(doc.GetErrorOffset()) + ")";
        return false;
    }
    // The member lookups that follow rely on the root being an object.
    if (!doc.IsObject()) {
        fault = "it is not a JSON object";
        return false;
    }
    return true;
}

// Prints the refusal and hands it to the caller.
void report(const char* reader, const std::string& path, const std::string& fault, std::string* error)
{
    const std::string message = path + ": " + fault;
    tvk::report() << "meshBoneUtil::" << reader << "() - ERROR! " << message;
    if (error) *error = message;
}

// One region in canvas pixels: x and y give its left top corner with y down, and may be negative;
// width and height are above 0 once read.
struct layoutRegion {
    std::string name;
    int x, y, width, height;
};

struct layoutFile {
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::vector<layoutRegion> regions;
};

// Fills file in file order and stops at the first fault, so after false it may hold some regions
// and must be dropped. An empty regions array is accepted.
bool readLayoutFile(const rapidjson::Document& doc, layoutFile& file, std::string& fault)
{
    strictMembers read(fault);
    const rapidjson::Value* header = read.object(doc, "header", "");
    // The array is looked up after the header is found, so a non-null regions also proves that
    // header can be dereferenced below.
    const rapidjson::Value* regions = header ? read.array(doc, "regions", "") : nullptr;
    if (!regions || !read.size(*header, "canvasWidth", "header.", file.canvasWidth) ||
        !read.size(*header, "canvasHeight", "header.", file.canvasHeight))
        return false;
    for (rapidjson::SizeType i = 0; i < regions->Size(); ++i) {
        const std::string where = "regions[" + std::to_string(i) + "]";
        const rapidjson::Value& obj = (*regions)[i];
        if (!obj.IsObject()) return read.refuse(where + " is not an object");
        layoutRegion region;
        const std::string prefix = where + ".";
        if (!read.text(obj, "name", prefix, region.name) || !read.integer(obj, "x", prefix, region.x) ||
            !read.integer(obj, "y", prefix, region.y) || !read.size(obj, "width", prefix, region.width) ||
            !read.size(obj, "height", prefix, region.height))
            return false;
        file.regions.push_back(std::move(region));
    }
    return true;
}

// One frame in sheet pixels, y down. Its sides are read as plain integers, so zero and negative
// ones get through, unlike the sheet's own size.
struct atlasFrame {
    std::string name;
    int x, y, w, h;
};

struct atlasFile {
    int width = 0;
    int height = 0;
    std::vector<atlasFrame> frames;
};

// The extension a frame's file name ends in, with its dot.
constexpr size_t kExtensionLength = 4;

// Works like readLayoutFile: stops at the first fault and may leave file partly filled.
bool readAtlasFile(const rapidjson::Document& doc, atlasFile& file, std::string& fault)
{
    strictMembers read(fault);
    const rapidjson::Value* meta = read.object(doc, "meta", "");
    const rapidjson::Value* frames = meta ? read.array(doc, "frames", "") : nullptr;
    // Each lookup depends on the one before, so a non-null size vouches for meta and frames as
    // well.
    const rapidjson::Value* size = frames ? read.object(*meta, "size", "meta.") : nullptr;
    if (!size || !read.size(*size, "w", "meta.size.", file.width) || !read.size(*size, "h", "meta.size.", file.height))
        return false;
    for (rapidjson::SizeType i = 0; i < frames->Size(); ++i) {
        const std::string where = "frames[" + std::to_string(i) + "]";
        const rapidjson::Value& obj = (*frames)[i];
        if (!obj.IsObject()) return read.refuse(where + " is not an object");
        std::string filename;
        if (!read.text(obj, "filename", where + ".", filename)) return false;
        // The name is cut by length, so at least five bytes are needed: "a.png" gives "a", while
        // ".png" is refused.
        if (filename.size() <= kExtensionLength)
            return read.refuse(where + ".filename \"" + filename + "\" has no name before its extension");
        const rapidjson::Value* frame = read.object(obj, "frame", where + ".");
        const std::string prefix = where + ".frame.";
        atlasFrame entry{filename.substr(0, filename.size() - kExtensionLength), 0, 0, 0, 0};
        if (!frame || !read.integer(*frame, "x", prefix, entry.x) || !read.integer(*frame, "y", prefix, entry.y) ||
            !read.integer(*frame, "w", prefix, entry.w) || !read.integer(*frame, "h", prefix, entry.h))
            return false;
        file.frames.push_back(std::move(entry));
    }
    return true;
}

// The region's package as the layered-picture importer sizes it, placed at translate.
std::unique_ptr<meshTriPackage> layoutPackage(const meshGridEntity& entity, const meshGrid& grid,
                                              const glm::vec2& translate)
{
    // Scale and translation are set before the final points are computed. Both passes of
    // computeLayoutFromPSDFile build their packages here, so the boxes they measure share one
    // scale.
    std::unique_ptr<meshTriPackage> package = entity.makeTriPackage(grid, true);
    package->setScale(kLayoutPackageScale, kLayoutPackageScale);
    package->setTranslate(translate);
    package->computeFinalPts();
    return package;
}

// The centre of each grid region, in grid order, in the grid's units (its shorter side 1, y up).
std::vector<glm::vec2> entityCentres(const meshGrid& grid)
{
    // Entry i belongs to grid region i; both atlas functions index the regions by it.
    std::vector<glm::vec2> centres;
    centres.reserve(grid.getGridEntities().size());
    for (const meshGridEntity& entity : grid.getGridEntities())
        centres.push_back(entity.makeTriPackage(grid, false)->getCenter());
    return centres;
}

// A frame's corner on the sheet in the units of its shorter side, y up.
glm::vec2 sheetPoint(const atlasFile& file, float x, float y)
{
    const float w = float(file.width);
    const float h = float(file.height);
    // On a 200 by 100 sheet the pixel (50, 25) becomes (0.25, 0.75), and x is then doubled to give
    // (0.5, 0.75), so the sheet spans 2 by 1. The divisions rely on readAtlasFile having refused
    // sizes of 0.
    glm::vec2 point(x / w, (h - y) / h);
    if (w > h)
        point.x *= w / h;
    else
        point.y *= h / w;
    return point;
}

glm::vec2 frameCentre(const atlasFile& file, const atlasFrame& frame)
{
    // Halving in float keeps the half pixel: x 10 and w 5 give 12.5.
    return sheetPoint(file, float(frame.x) + float(frame.w) / 2.0f, float(frame.y) + float(frame.h) / 2.0f);
}

bool frameHolds(const atlasFile& file, const atlasFrame& frame, const glm::vec2& point)
{
    // Flipping y puts the frame's top above its bottom, and a negative side swaps corners too, so
    // the test below sorts them with min and max. Points on the border count as inside.
    const glm::vec2 a = sheetPoint(file, float(frame.x), float(frame.y));
    const glm::vec2 b = sheetPoint(file, float(frame.x + frame.w), float(frame.y + frame.h));
    return point.x >= std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) && point.y >= std::min(a.y, b.y) &&
           point.y <= std::max(a.y, b.y);
}

} // namespace

// Places each region the grid knows at its canvas centre, moves the mean of those centres to the
// origin, then scales the positions to the size of the grid's own regions. Names the grid lacks go
// to missing. An empty result can mean a failure or that no name matched; error is written on
// failure alone.
std::vector<regionPlacement> computeLayoutFromPSDFile(const std::string& path, const meshGrid& grid,
                                                      std::vector<std::string>& missing, float layoutScale,
                                                      std::string* error)
{
    // Cleared before reading, so a failed read leaves no names from an earlier call.
    missing.clear();
    rapidjson::Document doc;
    layoutFile file;
    std::string fault;
    if (!readObjectFile(path, doc, fault) || !readLayoutFile(doc, file, fault)) {
        report("computeLayoutFromPSDFile", path, fault, error);
        return {};
    }

    // Both canvas sides are taken as the longer one, keeping the picture's proportions.
    const float side = static_cast<float>(std::max(file.canvasWidth, file.canvasHeight));
    // The limits start inverted so that the first region sets both. The extent covers every region
    // in the file, including those the grid lacks.
    glm::vec2 extentMin(std::numeric_limits<float>::max());
    glm::vec2 extentMax(std::numeric_limits<float>::lowest());
    for (const layoutRegion& region : file.regions) {
        extentMin = glm::min(extentMin, glm::vec2(float(region.x), float(region.y)));
        extentMax = glm::max(extentMax, glm::vec2(float(region.x) + float(region.width),
                                                  float(region.y) + float(region.height)));
    }

    // A region's (left, bottom) and (right, top) on the canvas, in units of its longer side, y up.
    const auto canvasBox = [side](const layoutRegion& region) {
        // On a 400 by 200 canvas side is 400, and a region at (100, 50) sized 200 by 100 gets
        // lower (0.25, 0.625) and upper (0.75, 0.875). The shorter side thus fills part of the
        // unit range; the offset this leaves goes when the mean is subtracted.
        const glm::vec2 lower(float(region.x) / side, (side - float(region.y) - float(region.height)) / side);
        const glm::vec2 upper((float(region.x) + float(region.width)) / side, (side - float(region.y)) / side);
        return std::pair(lower, upper);
    };

    std::vector<regionPlacement> placements;
    glm::vec2 sum(0.0f);
    for (const layoutRegion& region : file.regions) {
        std::string name = region.name;
        trimString(name);
        // The trimmed name is used for the lookup and in both results. A name that occurs twice in
        // the file gets an entry for each occurrence.
        if (!grid.findGridEntity(name)) {
            missing.push_back(name);
            continue;
        }
        const auto [lower, upper] = canvasBox(region);
        const glm::vec2 centre = (lower + upper) / 2.0f;
        placements.push_back({name, centre});
        sum += centre;
    }
    // Leaving here keeps the mean from dividing by zero, and means that file.regions has a last
    // element below.
    if (placements.empty()) return placements;

    // Each centre weighs the same whatever the region's size: centres at x 0.2 and 0.6 have mean
    // 0.4 and become -0.2 and 0.2.
    const glm::vec2 mean = sum / float(placements.size());
    for (regionPlacement& placement : placements) placement.pos -= mean;
    // Results run against the file's order. The scale below is taken from file.regions, so
    // reversing does not affect which region gives it.
    std::reverse(placements.begin(), placements.end());

    // The scale of the grid's regions against the canvas, as the last region of the file gives
    // it: none when the grid lacks that one.
    const layoutRegion& last = file.regions.back();
    std::string lastName = last.name;
    trimString(lastName);
    float ratio = 0.0f;
    if (const meshGridEntity* entity = grid.findGridEntity(lastName)) {
        const auto [mn, mx] = layoutPackage(*entity, grid, glm::vec2(0.0f))->getBoundingBox();
        const auto [lower, upper] = canvasBox(last);
        // Package width over canvas width: a package 10 wide for a region spanning 0.25 to 0.75
        // gives 20, so a position of -0.2 becomes -4.
        ratio = (mx.x - mn.x) / std::abs(upper.x - lower.x);
    }
    // Written as a negation so that NaN leaves here too. The positions then stay in canvas units
    // around their mean, without layoutScale.
    if (!(ratio > 0.0f)) return placements;

    glm::vec2 boxMin(std::numeric_limits<float>::max());
    glm::vec2 boxMax(std::numeric_limits<float>::lowest());
    // Second pass: measures the box around all regions at their scaled positions. The lookup can
    // be dereferenced because the first pass kept only names the grid holds.
    for (regionPlacement& placement : placements) {
        placement.pos *= ratio;
        const auto [mn, mx] = layoutPackage(*grid.findGridEntity(placement.name), grid, placement.pos)->getBoundingBox();
        boxMin = glm::min(boxMin, mn);
        boxMax = glm::max(boxMax, mx);
    }
    const glm::vec2 box = boxMax - boxMin;
    // The negated tests catch NaN as well as a zero side, either of which would spoil the division
    // below.
    if (!(box.x > 0.0f) || !(box.y > 0.0f)) {
        report("computeLayoutFromPSDFile", path, "the grid regions it names have no extent to scale the layout to",
               error);
        return {};
    }
    const glm::vec2 extent = extentMax - extentMin;
    // Compares the proportions of the file's extent with those of the placed box: 400 by 200
    // against 30 by 20 is 2 / 1.5, about 1.33, times layoutScale. One factor serves both axes, and
    // it is layoutScale itself when the proportions agree.
    const float fit = (extent.x / extent.y) / (box.x / box.y) * layoutScale;
    for (regionPlacement& placement : placements) placement.pos *= fit;
    return placements;
}

// Gives one placement per frame, in file order, holding the offset from the frame's centre to the
// nearest grid region's centre. Several frames may match the same region; with rename, the last of
// them leaves its name on it.
std::vector<regionPlacement> matchAtlasFramesToGridEntities(const std::string& path, meshGrid& grid, bool rename,
                                                            std::string* error)
{
    rapidjson::Document doc;
    atlasFile file;
    std::string fault;
    if (!readObjectFile(path, doc, fault) || !readAtlasFile(doc, file, fault)) {
        report("matchAtlasFramesToGridEntities", path, fault, error);
        return {};
    }

    std::vector<meshGridEntity>& entities = grid.getGridEntities();
    const std::vector<glm::vec2> centres = entityCentres(grid);
    std::vector<regionPlacement> placements;
    for (const atlasFrame& frame : file.frames) {
        const glm::vec2 centre = frameCentre(file, frame);
        int nearest = -1;
        float best = std::numeric_limits<float>::max();
        for (size_t i = 0; i < centres.size(); ++i) {
            const float d = VectorUtil::lengthVec2(centres[i] - centre);
            // The strict comparison lets the earlier region win a tie.
            if (d < best) {
                best = d;
                nearest = static_cast<int>(i);
            }
        }
        // A grid without regions leaves this at zero, so the placement becomes the negated frame
        // centre.
        glm::vec2 matched(0.0f);
        if (nearest >= 0) {
            matched = centres[nearest];
            if (rename) entities[nearest].setName(frame.name);
        }
        // A region centre of (0.5, 0.75) and a frame centre of (0.4, 0.5) give (0.1, 0.25).
        placements.push_back({frame.name, matched - centre});
    }
    return placements;
}

// Returns the regions' boxes in grid order, in the grid's own units; scale is handed out
// separately and is not applied to them. Points spanning 2 by 0.5 give a scale of (0.5, 2), which
// would stretch them to a unit square.
std::vector<std::pair<glm::vec2, glm::vec2>> computeGridEntityBoxes(const meshGrid& grid, glm::vec2& scale)
{
    const auto [mn, mx] = VectorUtil::getMinMaxPts(grid.getGridPts());
    const glm::vec2 size = mx - mn;
    // Tested first so that no zero side reaches a division. A grid that is already square keeps a
    // scale of 1 whatever its size.
    const bool flat = !(size.x > 0.0f) || !(size.y > 0.0f);
    if (flat || std::abs(std::abs(size.x / size.y) - 1.0f) <= 0.0001f)
        scale = glm::vec2(1.0f);
    else
        scale = glm::vec2(1.0f / size.x, 1.0f / size.y);

    std::vector<std::pair<glm::vec2, glm::vec2>> boxes;
    boxes.reserve(grid.getGridEntities().size());
    for (const meshGridEntity& entity : grid.getGridEntities()) boxes.push_back(entity.computeBoundingBox(grid));
    return boxes;
}

// Regroups the grid's triangles into one region per frame, named after it. On a failed read, or
// when the file has no frames, the grid is left as it was; the latter still returns true.
bool gatherGridEntitiesIntoAtlasFrames(const std::string& path, meshGrid& grid, std::string* error)
{
    rapidjson::Document doc;
    atlasFile file;
    std::string fault;
    if (!readObjectFile(path, doc, fault) || !readAtlasFile(doc, file, fault)) {
        report("gatherGridEntitiesIntoAtlasFrames", path, fault, error);
        return false;
    }
    if (file.frames.empty()) return true;

    std::vector<meshGridEntity>& entities = grid.getGridEntities();
    const std::vector<glm::vec2> centres = entityCentres(grid);
    // The frame holding each piece's centre; a piece off every frame joins the nearest.
    std::vector<size_t> owners;
    for (const glm::vec2& centre : centres) {
        size_t owner = 0;
        float best = std::numeric_limits<float>::max();
        // A holding frame counts as distance 0, which ends the search, so where frames overlap the
        // first in the file takes the piece.
        for (size_t f = 0; f < file.frames.size() && best > 0.0f; ++f) {
            const atlasFrame& frame = file.frames[f];
            const float d =
                frameHolds(file, frame, centre) ? 0.0f : VectorUtil::lengthVec2(centre - frameCentre(file, frame));
            if (d < best) {
                best = d;
                owner = f;
            }
        }
        // Exactly one owner is stored per piece, in step with entities, and the loop below relies
        // on that.
        owners.push_back(owner);
    }
    std::vector<meshGridEntity> gathered;
    for (size_t f = 0; f < file.frames.size(); ++f) {
        meshGridEntity region(file.frames[f].name);
        for (size_t i = 0; i < entities.size(); ++i)
            if (owners[i] == f)
                for (const auto& [key, tri] : entities[i].getTable()) region.addTri(key, tri);
        // A frame that owns no triangles adds no region, so the grid may end up with fewer regions
        // than the file has frames.
        if (!region.getTable().empty()) gathered.push_back(std::move(region));
    }
    // The list is replaced after the loop because the loop still reads triangles from the old
    // regions.
    entities = std::move(gathered);
    return true;
}

} // namespace meshBoneUtil

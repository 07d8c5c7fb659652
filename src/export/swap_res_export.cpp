/*
 * Reduces the triangles of a runtime character file region by region and writes a new file that
 * still animates. Construction loads the file, simplifies each region, binds every new point to
 * the old mesh and uses that binding to carry over weights, UVs and each frame's displacements.
 * The outcome stays in one record per region. writeToFile() then parses the input a second time
 * and replaces only the mesh data, point ranges and displacement lists, so the rest of the
 * document passes through. The input file must therefore stay in place, unchanged, between the
 * two.
 */
#include "export/swap_res_export.h"

#include <cmath>
#include <memory>

#include <rapidjson/document.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "foundation/quadric_simplify.h"
#include "platform/report.h"
#include "runtime/runtime_json_writer.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"
#include "runtime/tarvick_mesh.h"

namespace {

constexpr int kWeightSmoothingPasses = 20;
constexpr double kSimplifyAggressiveness = 7.0;

// An empty list means the frame has no displacement of this kind. It has to stay empty, because
// the use flags and writeDisplacements() test for that.
std::vector<glm::vec2> mapFrame(const meshTriBinding& binding, const std::vector<glm::vec2>& frame)
{
    return frame.empty() ? std::vector<glm::vec2>{} : binding.getBoundPositions(frame);
}

// Points outside the old outline get their weights from their neighbours, which need not add
// up to one: their rows are scaled back to one, or, with nothing around them, take the clamped
// weights of the triangle they were bound to.
void normaliseOutsideWeights(SwapObject::regionRecord& record,
                             const std::map<std::string, std::vector<float>>& sourceWeights)
{
    const auto& bindings = record.binding.getBindings();
    for (size_t p = 0; p < bindings.size(); ++p) {
        const meshTriBinding::binding& bound = bindings[p];
        // Points inside the outline keep their weights as they are. A negative triangle index
        // means there is no triangle to fall back on, so such a point is left alone as well.
        if (!bound.outside || bound.triangle < 0) continue;
        float sum = 0.0f;
        for (auto& [bone, row] : record.weights)
            sum += row[p];
        // Rows of 0.2 and 0.3 add up to 0.5 and become 0.4 and 0.6. The small threshold avoids a
        // division by nearly zero.
        if (sum > 1e-6f) {
            for (auto& [bone, row] : record.weights)
                row[p] /= sum;
            continue;
        }
        int a, b, c;
        record.binding.getTriangleIndices(bound.triangle, a, b, c);
        // Outside its triangle a point has negative coordinates, which would give negative
        // weights. With u = -0.5, v = 1 and w = 0.5 the clamped total is 1.5, so the corners count
        // 0, 0.67 and 0.33.
        const float u = std::max(bound.u, 0.0f), v = std::max(bound.v, 0.0f), w = std::max(bound.w, 0.0f);
        const float total = std::max(u + v + w, 1e-6f);
        for (auto& [bone, row] : record.weights) {
            // The rows of the record were made from this same map, so the lookup finds each bone.
            // A source row that is too short counts as 0 beyond its end.
            const std::vector<float>& from = sourceWeights.at(bone);
            const auto at = [&from](int i) { return size_t(i) < from.size() ? from[size_t(i)] : 0.0f; };
            row[p] = (u * at(a) + v * at(b) + w * at(c)) / total;
        }
    }
}

void setMember(rapidjson::Value& object, const char* name, rapidjson::Value&& value,
               rapidjson::Document::AllocatorType& alloc)
{
    // An existing member is overwritten in place and keeps its position. Adding one may move the
    // object's other members, so references to them must not be used afterwards.
    auto found = object.FindMember(name);
    if (found != object.MemberEnd())
        found->value = value;
    else
        object.AddMember(rapidjson::Value(name, alloc), value, alloc);
}

// Writes x and y in turn, so three points become six numbers.
rapidjson::Value flatPairs(const std::vector<glm::vec2>& pairs, rapidjson::Document::AllocatorType& alloc)
{
    rapidjson::Value out(rapidjson::kArrayType);
    out.Reserve(rapidjson::SizeType(pairs.size() * 2), alloc);
    for (const glm::vec2& p : pairs) {
        out.PushBack(double(p.x), alloc);
        out.PushBack(double(p.y), alloc);
    }
    return out;
}

// The frame's displacement list of one kind: the resampled one when the clip holds a list for
// every frame and this frame has one.
void writeDisplacements(rapidjson::Value& region, const char* listName, const char* useName, bool used,
                        const std::map<std::string, std::vector<std::vector<glm::vec2>>>& frames,
                        const std::string& clip, int frameCount, int index,
                        rapidjson::Document::AllocatorType& alloc)
{
    // The old list goes in any case: it was made for the old points and would no longer match
    // their number.
    region.RemoveMember(listName);
    const auto found = frames.find(clip);
    // The order of the tests matters: the frame is looked up only after the list count is known to
    // equal the clip's frame count, which keeps index in range.
    const bool has = used && found != frames.end() && int(found->second.size()) == frameCount &&
                     !found->second[size_t(index)].empty();
    // StringRef stores the pointer without copying, so listName has to outlive the document. The
    // callers pass string literals.
    if (has)
        region.AddMember(rapidjson::StringRef(listName), flatPairs(found->second[size_t(index)], alloc),
                         alloc);
    // Set on every frame, so a frame that has lost its list, or never had one, says false.
    setMember(region, useName, rapidjson::Value(has), alloc);
}

} // namespace

SwapObject::SwapObject(const std::string& inputPath, int minTris, const std::map<int, float>* regionRatios,
                       float defaultRatio)
    : inputPath(inputPath), defaultRatio(defaultRatio), minTris(minTris)
{
    // Copied before initData() runs, which looks the ratios up in the member. A null pointer
    // leaves the map empty and every region uses the default ratio.
    if (regionRatios) this->regionRatios = *regionRatios;
    initData(minTris, defaultRatio);
}

bool SwapObject::fail(const std::string& why)
{
    error = why;
    // Half-built records are dropped, so nothing partly reduced can be counted or written.
    records.clear();
    tvk::report() << "SwapObject::initData() - ERROR! " << why;
    return false;
}

void SwapObject::initData(int minTriangles, float ratio)
{
    TarvickJSONData data;
    if (!LoadTarvickJSONData(inputPath, data)) {
        fail(inputPath + " cannot be read as a runtime character file");
        return;
    }
    std::unique_ptr<TarvickModule::TarvickMesh> mesh;
    // The mesh reports bad data by throwing; the error becomes this object's failure text and does
    // not leave the constructor.
    try {
        mesh = std::make_unique<TarvickModule::TarvickMesh>(data);
    } catch (const TarvickModule::TarvickLoadError& e) {
        fail(inputPath + ": " + e.what());
        return;
    }
    const std::vector<float>& restPts = mesh->GetRestPts();
    const std::vector<float>& uvs = mesh->GetUvs();
    const std::vector<uint32_t>& indices = mesh->GetIndices();

    // Space for all regions up front keeps the records from moving as more are added. The binding
    // below receives the address of its own record's source mesh, which a reallocation would leave
    // dangling.
    records.reserve(mesh->GetRegions().size());
    for (const TarvickModule::TarvickMesh::region& region : mesh->GetRegions()) {
        regionRecord& record = records.emplace_back();
        record.name = region.name;
        record.tagId = region.id;
        // Ranges include their last index, so points 10 to 12 are three points. The rest positions
        // hold three floats each, of which only the first two are used.
        for (int32_t p = region.startPt; p <= region.endPt; ++p) {
            record.source.points.emplace_back(restPts[size_t(p) * 3], restPts[size_t(p) * 3 + 1]);
        }
        for (int32_t i = region.startIndex; i <= region.endIndex; ++i) {
            // Turns the mesh-wide index into one of the region: with startPt 40, index 42 becomes
            // 2. The 64-bit type lets an index below the start come out negative and be caught,
            // where unsigned arithmetic would wrap.
            const int64_t local = int64_t(indices[size_t(i)]) - region.startPt;
            if (local < 0 || local >= int64_t(record.source.points.size())) {
                fail("region " + region.name + " uses a point outside its own points");
                return;
            }
            record.source.indices.push_back(int(local));
        }
        const int triangles = int(record.source.indices.size() / 3);
        record.resampled = record.source;
        // A region with no more triangles than the minimum keeps its mesh: at a minimum of 100,
        // one with 100 stays whole and one with 101 is reduced. The region's own ratio goes before
        // the default, and the target is cut to an integer: 250 triangles at 0.35 aim for 87.
        if (minTriangles < triangles) {
            const auto own = regionRatios.find(region.id);
            const float share = own != regionRatios.end() ? own->second : ratio;
            const int target = int(float(triangles) * share);
            tvk::simplifiedMesh reduced = tvk::simplifyMesh(record.source.indices, record.source.points,
                                                            target, kSimplifyAggressiveness);
            // A region reduced to nothing would vanish from the character: it keeps its mesh.
            if (!reduced.indices.empty()) {
                record.resampled.indices = std::move(reduced.indices);
                record.resampled.points = std::move(reduced.points);
            }
        }
        tvk::report() << "SwapObject::initData() - Simplify Operation:Region:" << region.name
                      << " Original Pts: " << record.source.points.size()
                      << ", New Pts: " << record.resampled.points.size();

        // Regions that were not reduced are bound to their own copy too, so everything below
        // treats all regions alike. Source and target must both be set before bind().
        record.binding.setSourceMesh(&record.source);
        record.binding.setTargetIndices(record.resampled.indices);
        record.binding.setTargetPoints(record.resampled.points);
        record.binding.bind(meshTriBinding::nearestBy::distance);
        record.binding.computeAdjacency();

        const std::map<std::string, std::vector<float>> sourceWeights(region.weights.begin(),
                                                                      region.weights.end());
        for (const auto& [bone, values] : sourceWeights)
            record.weights[bone] = record.binding.getBoundValues(values, kWeightSmoothingPasses);
        // Needs the rows of all bones, since it sums each point across them, and so comes after
        // the loop.
        normaliseOutsideWeights(record, sourceWeights);

        // UVs are two floats a point and go through the same binding as positions, so a new point
        // takes its coordinates from the place where it lies in the old mesh.
        std::vector<glm::vec2> regionUvs;
        for (int32_t p = region.startPt; p <= region.endPt; ++p)
            regionUvs.emplace_back(uvs[size_t(p) * 2], uvs[size_t(p) * 2 + 1]);
        record.uvs = record.binding.getBoundPositions(regionUvs);
    }

    // Every frame of every clip, as the player fills it in between the frames the file keeps.
    std::vector<std::string> regionNames;
    // The names follow the order of the records; the loop below relies on that when it gives the
    // r-th result to the r-th record.
    for (const regionRecord& record : records)
        regionNames.push_back(record.name);
    std::vector<std::vector<glm::vec2>> local, post;
    for (const std::string& clipName : mesh->GetAnimationNames()) {
        std::unique_ptr<TarvickModule::TarvickAnimation> clip;
        try {
            clip = std::make_unique<TarvickModule::TarvickAnimation>(data, clipName);
        } catch (const TarvickModule::TarvickLoadError& e) {
            fail(inputPath + ": " + e.what());
            return;
        }
        const int start = int(clip->GetStartTime()), end = int(clip->GetEndTime());
        clipNames.push_back(clipName);
        clipRanges[clipName] = {start, end};
        for (regionRecord& record : records) {
            // The lookup also creates the clip's entry, so each clip has one in both maps even if
            // no frame follows.
            record.sourceLocal[clipName].clear();
            record.sourcePost[clipName].clear();
        }
        // One list is stored for every frame, empty or not, so frame f sits at f - start: in a
        // clip from 5 to 8, frame 7 is at index 2. writeToFile() counts the same way.
        for (int frame = start; frame <= end; ++frame) {
            clip->GetDisplacementCache().getDisplacementsAtTime(regionNames, local, post, float(frame));
            for (size_t r = 0; r < records.size(); ++r) {
                records[r].sourceLocal[clipName].push_back(std::move(local[r]));
                records[r].sourcePost[clipName].push_back(std::move(post[r]));
            }
        }
    }

    // Each kind of displacement is carried over on its own, so a region using local
    // displacements in one clip and post displacements in another keeps both.
    for (regionRecord& record : records) {
        for (const auto& [clipName, frames] : record.sourceLocal) {
            std::vector<std::vector<glm::vec2>>& mapped = record.resampledLocal[clipName];
            for (const auto& frame : frames) {
                mapped.push_back(mapFrame(record.binding, frame));
                // A single frame with a list, in any clip, switches the kind on for the whole
                // region; frames without one are still told apart when writing.
                record.useLocalDisplacements = record.useLocalDisplacements || !frame.empty();
            }
        }
        for (const auto& [clipName, frames] : record.sourcePost) {
            std::vector<std::vector<glm::vec2>>& mapped = record.resampledPost[clipName];
            for (const auto& frame : frames) {
                mapped.push_back(mapFrame(record.binding, frame));
                record.usePostDisplacements = record.usePostDisplacements || !frame.empty();
            }
        }
    }
}

// Sums over the records, so it gives 0 after a failed load, which clears them.
int SwapObject::getSourceTriangleCount() const
{
    int count = 0;
    for (const regionRecord& record : records)
        count += int(record.source.indices.size() / 3);
    return count;
}

int SwapObject::getResampledTriangleCount() const
{
    int count = 0;
    for (const regionRecord& record : records)
        count += int(record.resampled.indices.size() / 3);
    return count;
}

bool SwapObject::writeToFile(const std::string& outputPath) const
{
    // Only reports and returns false. The object is const here, so a failed write does not change
    // its stored error.
    const auto refuse = [&outputPath](const std::string& why) {
        tvk::report() << "SwapObject::writeToFile() - ERROR! Nothing was written to " << outputPath << ": "
                      << why;
        return false;
    };
    if (!isValid()) return refuse(error);
    rapidjson::Document doc;
    std::string unread;
    const std::string text = readFileToString(inputPath, fileLimits::kRuntimeCharacter, &unread);
    if (!unread.empty()) return refuse(unread);
    // Each member is tested before it is indexed, because RapidJSON's operator[] must not be used
    // on a missing member.
    if (!dataExSerialize::parseJson(doc, text) || !doc.IsObject() || !doc.HasMember("mesh") ||
        !doc["mesh"].IsObject() || !doc["mesh"].HasMember("regions") || !doc["mesh"]["regions"].IsObject())
        return refuse(inputPath + " is no longer the runtime character file it was");
    auto& alloc = doc.GetAllocator();

    std::vector<glm::vec2> points, uvs;
    rapidjson::Value allIndices(rapidjson::kArrayType);
    rapidjson::Value& regions = doc["mesh"]["regions"];
    int startIndex = 0, startPoint = 0;
    for (const regionRecord& record : records) {
        // Indices go back from region to mesh numbering: if 30 points come before this region, its
        // local index 2 is written as 32.
        for (int i : record.resampled.indices)
            allIndices.PushBack(i + startPoint, alloc);
        points.insert(points.end(), record.resampled.points.begin(), record.resampled.points.end());
        uvs.insert(uvs.end(), record.uvs.begin(), record.uvs.end());
        const int indexCount = int(record.resampled.indices.size());
        const int pointCount = int(record.resampled.points.size());
        auto region = regions.FindMember(record.name.c_str());
        // A region without an entry in the file still adds its points and indices, so the offsets
        // of the regions after it stay right.
        if (region != regions.MemberEnd() && region->value.IsObject()) {
            rapidjson::Value& entry = region->value;
            setMember(entry, "start_index", rapidjson::Value(startIndex), alloc);
            setMember(entry, "start_pt_index", rapidjson::Value(startPoint), alloc);
            // The ends are inclusive, as initData() reads them: 60 indices from 90 on end at 149,
            // and the next region starts at 150.
            setMember(entry, "end_index", rapidjson::Value(startIndex + indexCount - 1), alloc);
            setMember(entry, "end_pt_index", rapidjson::Value(startPoint + pointCount - 1), alloc);
            // The whole table is replaced, as each row must hold one number for each new point.
            entry.RemoveMember("weights");
            rapidjson::Value weights(rapidjson::kObjectType);
            for (const auto& [bone, row] : record.weights) {
                rapidjson::Value values(rapidjson::kArrayType);
                values.Reserve(rapidjson::SizeType(row.size()), alloc);
                for (float w : row)
                    values.PushBack(double(w), alloc);
                weights.AddMember(rapidjson::Value(bone.c_str(), alloc), values, alloc);
            }
            entry.AddMember("weights", weights, alloc);
        }
        startIndex += indexCount;
        startPoint += pointCount;
    }
    // Comes after the region loop on purpose: adding a member to the mesh may move the others and
    // invalidate the regions reference used above.
    rapidjson::Value& mesh = doc["mesh"];
    setMember(mesh, "points", flatPairs(points, alloc), alloc);
    setMember(mesh, "uvs", flatPairs(uvs, alloc), alloc);
    setMember(mesh, "indices", std::move(allIndices), alloc);

    auto animation = doc.FindMember("animation");
    for (const std::string& clipName : clipNames) {
        // With no animation object no clip can be found, so the loop ends. A clip that is missing
        // or has no meshes is skipped and the others go on.
        if (animation == doc.MemberEnd() || !animation->value.IsObject()) break;
        auto clip = animation->value.FindMember(clipName.c_str());
        if (clip == animation->value.MemberEnd() || !clip->value.IsObject()) continue;
        auto meshes = clip->value.FindMember("meshes");
        if (meshes == clip->value.MemberEnd() || !meshes->value.IsObject()) continue;
        const auto [start, end] = clipRanges.at(clipName);
        const int frameCount = end - start + 1;
        for (int frame = start; frame <= end; ++frame) {
            // The file may keep only some of the clip's frames. Those it lacks are skipped, not
            // added, although displacements were sampled for every frame.
            auto frameEntry = meshes->value.FindMember(std::to_string(frame).c_str());
            if (frameEntry == meshes->value.MemberEnd() || !frameEntry->value.IsObject()) continue;
            for (const regionRecord& record : records) {
                auto region = frameEntry->value.FindMember(record.name.c_str());
                if (region == frameEntry->value.MemberEnd() || !region->value.IsObject()) continue;
                // The two kinds are written apart, each with its own flag and lists, so one being
                // absent does not touch the other.
                writeDisplacements(region->value, "local_displacements", "use_local_displacements",
                                   record.useLocalDisplacements, record.resampledLocal, clipName, frameCount,
                                   frame - start, alloc);
                writeDisplacements(region->value, "post_displacements", "use_post_displacements",
                                   record.usePostDisplacements, record.resampledPost, clipName, frameCount,
                                   frame - start, alloc);
            }
        }
    }

    rapidjson::StringBuffer buffer;
    RuntimeJSONWriter writer(buffer, false);
    // The text is built in memory in full and checked before the output path is touched, so a
    // number that JSON cannot express leaves an existing file there as it was.
    if (!doc.Accept(writer) || writer.hasFailed()) return refuse("a number has no JSON text");
    if (!writeStringToFile(outputPath, std::string(buffer.GetString(), buffer.GetSize())))
        return refuse("the file cannot be written");
    tvk::report() << "SwapObject::writeToFile() - Wrote to: " << outputPath;
    return true;
}

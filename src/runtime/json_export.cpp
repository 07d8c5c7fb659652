/*
 * Walks a character held in memory and emits it as the runtime document, through one template that
 * works with two kinds of writer. runtimeDocument emits the parts, emitRuntimeDocument fixes their
 * order, and the two entry points at the end choose the destination: JSON text streamed to a file,
 * or events that build a rapidjson document. Because both go through the same calls, a change to
 * the layout reaches both outputs. The return values of the single writer calls are ignored on the
 * way; a failure is picked up once, at the end, through hasFailed.
 */
#include "runtime/json_export.h"
#include "platform/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <glm/gtc/type_ptr.hpp>

#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/runtime_json_writer.h"

namespace {

// The frames of the thinned tracks: every step-th frame from the start, and the last one.
// A step of 1 or less, or one not smaller than the clip, writes every frame.
std::vector<int32_t> sampledFrames(int32_t start, int32_t end, int gapStep)
{
    std::vector<int32_t> frames;
    // A clip whose start lies after its end has no frames; returning here also keeps frames.back()
    // below from being called on an empty vector.
    if (start > end) {
        return frames;
    }
    // Computed in 64 bits: the difference of two int32 values can exceed an int32, and the loop
    // counter may step past the largest int32 before the test ends the loop.
    const int64_t range = int64_t(end) - int64_t(start);
    // For frames 0 to 10 a gap of 4 is used as it is and gives 0, 4, 8, with 10 added below. A gap
    // of 10 is not smaller than the range, so the step falls back to 1 and all eleven frames are
    // written.
    const int64_t step = (gapStep > 1 && gapStep < range) ? gapStep : 1;
    for (int64_t frame = start; frame <= end; frame += step) {
        frames.push_back(int32_t(frame));
    }
    // The end is added only when the step missed it, so a frame key is not written twice: 0 to 8
    // by 4 already ends on 8.
    if (frames.back() != end) {
        frames.push_back(end);
    }
    return frames;
}

// Keeps the order of the bones, so that one index means the same bone in this list, in the bone
// list and in what the bone cache returns for these names.
std::vector<std::string> namesOf(const std::vector<meshBone*>& bones)
{
    std::vector<std::string> names;
    names.reserve(bones.size());
    for (const meshBone* bone : bones) {
        names.push_back(bone->getName());
    }
    return names;
}

// The same for regions: clip() uses one index for the region, its name, its displacements and its
// opacity.
std::vector<std::string> namesOf(const std::vector<meshRenderRegion*>& regions)
{
    std::vector<std::string> names;
    names.reserve(regions.size());
    for (const meshRenderRegion* region : regions) {
        names.push_back(region->getName());
    }
    return names;
}

// The runtime document, handed member by member to a writer: the JSON text writer, or the
// builder of the document that text reads back as.
template <typename Writer> class runtimeDocument {
public:
    runtimeDocument(Writer& writer, float scale) : writer(writer), scale(scale) {}

    // Held by reference, so the writer must outlive this object.
    Writer& writer;
    // Multiplies mesh points, rest and posed bone ends, and displacements. UVs, weights, rest
    // matrices, UV-swap values, opacities and anchor points go out unscaled.
    float scale;

    void key(const std::string& name) { writer.Key(name.data(), rapidjson::SizeType(name.size())); }
    void key(const char* name) { writer.Key(name); }
    // Widening a float to a double is exact, so any rounding of the digits is left to the writer.
    void number(float value) { writer.Double(double(value)); }
    // Object keys are strings in JSON, so frame -3 becomes the key "-3".
    void frameKey(int32_t frame) { key(std::to_string(frame)); }

    void pair(const glm::vec2& v)
    {
        writer.StartArray();
        number(v.x);
        number(v.y);
        writer.EndArray();
    }

    // One flat array, each value times the factor. A count of 0 writes an empty array and does not
    // read the pointer.
    void floats(const float* values, size_t count, float factor = 1.0f)
    {
        writer.StartArray();
        for (size_t i = 0; i < count; ++i) {
            number(values[i] * factor);
        }
        writer.EndArray();
    }

    void ints(const int* values, size_t count)
    {
        writer.StartArray();
        for (size_t i = 0; i < count; ++i) {
            writer.Int(values[i]);
        }
        writer.EndArray();
    }

    // A flat array of two numbers per vector, not an array of pairs: with a scale of 2, (1, 3) and
    // (4, 5) become 2, 6, 8, 10.
    void scaledPairs(const std::vector<glm::vec2>& values)
    {
        writer.StartArray();
        for (const glm::vec2& v : values) {
            number(v.x * scale);
            number(v.y * scale);
        }
        writer.EndArray();
    }

    void mesh(const std::vector<meshRenderRegion*>& regions, int indexCount, int pointCount,
              const int* indices, const float* points, const float* uvs, bool flipWinding)
    {
        // A negative count is taken as 0; converted straight to size_t it would become a huge
        // number and the loops would run past the arrays.
        const size_t numPoints = size_t(std::max(pointCount, 0));
        const size_t numIndices = size_t(std::max(indexCount, 0));
        writer.StartObject();

        key("points");
        writer.StartArray();
        // Points come in as three floats each and z is dropped, so point 2 is read from values 6
        // and 7. The UVs below already have two floats per point, which makes both output arrays 2
        // * numPoints long.
        for (size_t i = 0; i < numPoints; ++i) {
            number(points[3 * i] * scale);
            number(points[3 * i + 1] * scale);
        }
        writer.EndArray();

        key("uvs");
        floats(uvs, 2 * numPoints);

        key("indices");
        // The flipped indices live in an array of their own, which this shared pointer keeps alive
        // until they are written; the caller's array is only read. With no indices the copy is
        // skipped and an empty array is written.
        if (flipWinding && numIndices > 0) {
            const std::shared_ptr<int[]> flipped = meshBoneUtil::copyFlippedIndices(indices, int(numIndices));
            ints(flipped.get(), numIndices);
        } else {
            ints(indices, numIndices);
        }

        key("regions");
        writer.StartObject();
        // Region names serve as keys here and in every clip, so they need to be distinct for a
        // reader to tell the regions apart.
        for (meshRenderRegion* region : regions) {
            key(region->getName());
            writer.StartObject();
            key("start_pt_index");
            writer.Int(region->getStartPtIndex());
            key("end_pt_index");
            writer.Int(region->getEndPtIndex());
            key("start_index");
            writer.Int(region->getStartIndex());
            key("end_index");
            writer.Int(region->getEndIndex());
            key("id");
            writer.Int(region->getTagId());
            key("weights");
            writer.StartObject();
            // Weights refer to bones by name, whereas the skeleton's children lists refer to them
            // by id.
            for (const auto& [boneName, weights] : region->getWeights()) {
                key(boneName);
                floats(weights.data(), weights.size());
            }
            writer.EndObject();
            writer.EndObject();
        }
        writer.EndObject();

        writer.EndObject();
    }

    // Bones are written as a flat object keyed by name. The hierarchy survives only in the
    // children arrays, which hold ids, so a reader can rebuild the tree only if the ids are
    // distinct.
    void skeleton(const std::vector<meshBone*>& bones)
    {
        writer.StartObject();
        for (meshBone* bone : bones) {
            key(bone->getName());
            writer.StartObject();
            key("name");
            writer.String(bone->getName().data(), rapidjson::SizeType(bone->getName().size()));
            key("id");
            writer.Int(bone->getTagId());
            // Sixteen floats in glm's memory order, one column after another.
            key("restParentMat");
            floats(glm::value_ptr(bone->getRestParentMat()), 16);
            // The scale is applied to all four components, the fourth included.
            key("localRestStartPt");
            floats(glm::value_ptr(bone->getLocalRestStartPt()), 4, scale);
            key("localRestEndPt");
            floats(glm::value_ptr(bone->getLocalRestEndPt()), 4, scale);
            key("children");
            writer.StartArray();
            for (meshBone* child : bone->getChildren()) {
                writer.Int(child->getTagId());
            }
            writer.EndArray();
            writer.EndObject();
        }
        writer.EndObject();
    }

    // Every lookup goes to the packet's own copies of the caches, all bones or regions of a
    // frame at once.
    void clip(meshBoneExportPacket& packet, const std::vector<meshBone*>& bones,
              const std::vector<meshRenderRegion*>& regions, int gapStep)
    {
        const int32_t start = packet.getStartFrame();
        const int32_t end = packet.getEndFrame();
        // One list serves the bone, mesh and opacity tracks, so these three carry the same frame
        // keys. With the start after the end, all four tracks are written as empty objects.
        const std::vector<int32_t> frames = sampledFrames(start, end, gapStep);
        const std::vector<std::string> boneNames = namesOf(bones);
        const std::vector<std::string> regionNames = namesOf(regions);
        writer.StartObject();

        key("bones");
        writer.StartObject();
        for (int32_t frame : frames) {
            frameKey(frame);
            writer.StartObject();
            // The loop below relies on one result per name, in the order of the names; first is
            // written as the start point and second as the end point, each cut down to x and y
            // before scaling.
            const auto posed = packet.getBoneCache().interpolateBonesAtTime(boneNames, float(frame));
            for (size_t b = 0; b < bones.size(); ++b) {
                key(boneNames[b]);
                writer.StartObject();
                key("start_pt");
                pair(glm::vec2(posed[b].first) * scale);
                key("end_pt");
                pair(glm::vec2(posed[b].second) * scale);
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndObject();

        key("meshes");
        writer.StartObject();
        // Declared outside the loop and passed to each call for filling, so their storage can be
        // used again from frame to frame.
        std::vector<std::vector<glm::vec2>> locals, posts;
        for (int32_t frame : frames) {
            frameKey(frame);
            writer.StartObject();
            // Has to leave one vector per region in each list, in the order of regionNames. An
            // empty vector stands for a region without displacements of that kind at this frame.
            packet.getDisplacementCache().getDisplacementsAtTime(regionNames, locals, posts, float(frame));
            for (size_t r = 0; r < regions.size(); ++r) {
                meshRenderRegion* region = regions[r];
                const std::vector<glm::vec2>& local = locals[r];
                const std::vector<glm::vec2>& post = posts[r];
                key(regionNames[r]);
                writer.StartObject();
                key("use_dq");
                writer.Bool(region->getUseDq());
                key("use_local_displacements");
                // The flags tell a reader whether the arrays follow, since an empty one is left
                // out altogether instead of being written as an empty array.
                writer.Bool(!local.empty());
                key("use_post_displacements");
                writer.Bool(!post.empty());
                if (!local.empty()) {
                    key("local_displacements");
                    scaledPairs(local);
                }
                if (!post.empty()) {
                    key("post_displacements");
                    scaledPairs(post);
                }
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndObject();

        key("uv_swaps");
        writer.StartObject();
        // Runs over each frame of the clip and ignores the gap step. The counter is 64-bit, so a
        // clip that ends on the largest int32 still ends the loop instead of wrapping round.
        for (int64_t frame = start; frame <= end; ++frame) {
            frameKey(int32_t(frame));
            writer.StartObject();
            // A frame the cache does not hold writes zeros, its scale included.
            const bool cached = packet.getUVWarpCache().isFrameReady(int32_t(frame));
            const auto warps = cached ? packet.getUVWarpCache().getUvWarpsAtTime(regions, float(frame))
                                      : std::vector<std::array<glm::vec2, 3>>(regions.size());
            for (size_t r = 0; r < regions.size(); ++r) {
                // Taken apart by position, so the cache must return local offset, global offset
                // and scale in this order.
                const auto& [localOffset, globalOffset, uvScale] = warps[r];
                key(regionNames[r]);
                writer.StartObject();
                key("local_offset");
                pair(localOffset);
                key("global_offset");
                pair(globalOffset);
                key("scale");
                pair(uvScale);
                key("enabled");
                // Both components must be above 0. A frame the cache does not hold has a scale of
                // 0, 0 and is therefore written as disabled.
                writer.Bool(uvScale.x > 0.0f && uvScale.y > 0.0f);
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndObject();

        key("mesh_opacities");
        writer.StartObject();
        for (int32_t frame : frames) {
            frameKey(frame);
            writer.StartObject();
            // Asked with the region pointers instead of names; the answer is read in the order of
            // the regions, one opacity for each.
            const std::vector<float> opacities = packet.getOpacityCache().getOpacitiesAtTime(regions, float(frame));
            for (size_t r = 0; r < regions.size(); ++r) {
                key(regionNames[r]);
                writer.StartObject();
                key("opacity");
                number(opacities[r]);
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndObject();

        writer.EndObject();
    }

    // Regions come out in the map's order, sorted by name, and items in the order of their list. A
    // region with an empty list still gets its key, with an empty array.
    void uvSwapItems(const std::map<std::string, std::vector<uvSwapItem>>& items)
    {
        writer.StartObject();
        for (const auto& [regionName, list] : items) {
            key(regionName);
            writer.StartArray();
            for (const uvSwapItem& item : list) {
                writer.StartObject();
                key("local_offset");
                pair(item.local_offset);
                key("global_offset");
                pair(item.global_offset);
                key("scale");
                pair(item.scale);
                key("tag");
                writer.Int(item.tag);
                writer.EndObject();
            }
            writer.EndArray();
        }
        writer.EndObject();
    }

    // The array is wrapped in an object with a single member, so a reader goes through two keys to
    // reach it. Without anchors both are still written, the array empty.
    void anchorPoints(const anchorPointHolder& holder)
    {
        writer.StartObject();
        key("AnchorPoints");
        writer.StartArray();
        for (const anchorPoint& anchor : holder.getAnchors()) {
            writer.StartObject();
            key("point");
            pair(anchor.point);
            key("anim_clip_name");
            writer.String(anchor.anim_clip.data(), rapidjson::SizeType(anchor.anim_clip.size()));
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
    }
};

// Hands the whole character to the writer; false when the writer failed (a value that is not a
// finite number).
template <typename Writer>
bool emitRuntimeDocument(Writer& writer, std::vector<meshBoneExportPacket>& packets,
                         meshRenderBoneComposition& composition, int indexCount, int pointCount,
                         const int* indices, const float* points, float scale, const float* uvs,
                         const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                         const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep)
{
    // Regions and bones are fetched once and passed to each clip, so all clips list them in the
    // same order as the mesh and the skeleton.
    const std::vector<meshRenderRegion*>& regions = composition.getRegions();
    meshBone* root = composition.getRootBone();
    // Without a root bone the skeleton is an empty object, and each frame of a bone track is still
    // written, with no bones in it.
    const std::vector<meshBone*> bones = root ? root->getAllChildren() : std::vector<meshBone*>();

    runtimeDocument<Writer> doc(writer, scale);
    writer.StartObject();
    // Each key must be followed by exactly one value. The doc methods keep this by writing one
    // complete object per call, and the animation object is opened and closed here by hand for the
    // same reason.
    doc.key("mesh");
    doc.mesh(regions, indexCount, pointCount, indices, points, uvs, flipWinding);
    doc.key("skeleton");
    doc.skeleton(bones);
    doc.key("animation");
    writer.StartObject();
    for (meshBoneExportPacket& packet : packets) {
        doc.key(packet.getClipName());
        doc.clip(packet, bones, regions, gapStep);
    }
    writer.EndObject();
    doc.key("uv_swap_items");
    doc.uvSwapItems(uvSwapItems);
    doc.key("anchor_points_items");
    doc.anchorPoints(anchorPoints);
    writer.EndObject();
    // Nothing above stops at a bad value: the remaining calls still run, and the writer's flag
    // decides the result here.
    return !writer.hasFailed();
}

// Builds the document that the text RuntimeJSONWriter writes reads back as, without the text:
// every number is the one a reader gets from its printed digits. Counts the members and
// elements the document's handler wants at the end of each object and array.
class readBackBuilder {
public:
    readBackBuilder(rapidjson::Document& document, bool fullPrecision)
        : document(document), fullPrecision(fullPrecision)
    {
    }

    bool StartObject() { return open() && document.StartObject(); }
    // Keys and values are counted alike, so the total is halved to get the number of members: two
    // members count as 4 and the document is given 2. An array has no keys and passes its count as
    // it is.
    bool EndObject() { return document.EndObject(close() / 2); }
    bool StartArray() { return open() && document.StartArray(); }
    bool EndArray() { return document.EndArray(close()); }
    // The last argument asks the document to copy the text. This is needed because some keys, the
    // frame numbers for instance, come from temporary strings that are gone once the call returns.
    bool Key(const char* text, rapidjson::SizeType length) { return document.Key(text, length, true) && counted(); }
    bool Key(const char* text) { return Key(text, rapidjson::SizeType(std::strlen(text))); }
    bool String(const char* text, rapidjson::SizeType length)
    {
        return document.String(text, length, true) && counted();
    }
    bool Int(int value) { return document.Int(value) && counted(); }
    bool Bool(bool value) { return document.Bool(value) && counted(); }
    bool Double(double value)
    {
        double read = 0.0;
        // A value that cannot be read back is neither passed on nor counted; the flag then makes
        // emitRuntimeDocument return false at the end of the build.
        if (!readBack(value, read)) {
            failed = true;
            return false;
        }
        return document.Double(read) && counted();
    }
    bool hasFailed() const { return failed; }

private:
    // A four-decimal text of at most 2^53 - 1 digits is read as its digits over 10^4, and a
    // float times 10^4 is exact in a double, so those need no text; other numbers are
    // printed and read by the same writer and reader as the file.
    bool readBack(double value, double& read) const
    {
        // NaN and infinity have no form as a JSON number, so they are refused before the rounding
        // below.
        if (!std::isfinite(value)) {
            return false;
        }
        if (!fullPrecision) {
            // Rounds to four decimals as a whole number: 1.23456 becomes 12345.6, then 12346, and
            // is read back as 1.2346.
            const double digits = std::nearbyint(value * 1e4);
            // The limit is 2^53 - 1. Up to there a double holds each whole number exactly, so the
            // division rounds only once and gives the double nearest to the decimal text. Larger
            // values take the slower way through the text.
            if (std::fabs(digits) <= 9007199254740991.0) {
                read = digits / 1e4;
                return true;
            }
        }
        rapidjson::StringBuffer text;
        RuntimeJSONWriter writer(text, fullPrecision);
        if (!writer.Double(value)) {
            return false;
        }
        rapidjson::Document number;
        number.Parse(text.GetString(), text.GetSize());
        if (number.HasParseError() || !number.IsNumber()) {
            return false;
        }
        // The printed digits may parse as an integer, which GetDouble converts as well.
        read = number.GetDouble();
        return true;
    }

    // An object or array opened is a value of the one around it.
    bool open()
    {
        // The parent is counted before the new level is pushed; afterwards counts.back() would
        // already belong to the new container.
        counted();
        counts.push_back(0);
        return true;
    }
    rapidjson::SizeType close()
    {
        // Needs a matching open() before it, since back() and pop_back() are not valid on an empty
        // vector.
        const rapidjson::SizeType count = counts.back();
        counts.pop_back();
        return count;
    }
    // The enclosing object or array gained a value (or an object's key).
    bool counted()
    {
        // The outermost object has no parent, so the stack is empty when it is opened.
        if (!counts.empty()) {
            ++counts.back();
        }
        return true;
    }

    rapidjson::Document& document;
    bool fullPrecision;
    // Once set it is not cleared again, so a single bad value fails the whole build.
    bool failed = false;
    // One entry per open container, the innermost last: keys plus values for an object, elements
    // for an array.
    std::vector<rapidjson::SizeType> counts;
};

} // namespace

bool writeRuntimeJSON(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                      int indexCount, int pointCount, const int* indices, const float* points, float scale,
                      const float* uvs, const std::string& outputPath, bool fullPrecision,
                      const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                      const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep)
{
    // Streamed to a file beside the target through a fixed buffer: a large character's file
    // is never held whole in memory.
    bool finite = true;
    const bool written = replaceFile(outputPath, [&](int fd) {
        RuntimeFileStream out(fd);
        RuntimeJSONStreamWriter<RuntimeFileStream> writer(out, fullPrecision);
        finite = emitRuntimeDocument(writer, packets, composition, indexCount, pointCount, indices, points, scale,
                                     uvs, uvSwapItems, anchorPoints, flipWinding, gapStep);
        // Flushed before failed() is asked, so that an error in writing the last buffered bytes
        // still counts.
        out.Flush();
        return finite && !out.failed();
    });
    // Tested first, because a bad value also makes the lambda return false and would otherwise be
    // reported as a write error. If the lambda never runs, finite keeps its initial true and the
    // second message applies.
    if (!finite) {
        tvk::report() << "writeRuntimeJSON() - ERROR! A value of the character is not a finite number; "
                      << outputPath << " was not written.";
        return false;
    }
    if (!written) {
        tvk::report() << "writeRuntimeJSON() - ERROR! Could not write " << outputPath
                      << "; the previous file is kept.";
        return false;
    }
    return true;
}

bool buildRuntimeDocument(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                          int indexCount, int pointCount, const int* indices, const float* points, float scale,
                          const float* uvs, bool fullPrecision,
                          const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                          const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep,
                          rapidjson::Document& document)
{
    // The document takes the events and, once they all went in, the value they built.
    bool built = false;
    // Named, not written inside the call, because Populate takes its generator by non-const
    // reference.
    auto generate = [&](rapidjson::Document& handler) {
        readBackBuilder builder(handler, fullPrecision);
        built = emitRuntimeDocument(builder, packets, composition, indexCount, pointCount, indices, points, scale,
                                    uvs, uvSwapItems, anchorPoints, flipWinding, gapStep);
        // On false Populate does not take the partly built value, and the document keeps the one
        // it had. The result also goes out through built, as Populate itself returns the document.
        return built;
    };
    document.Populate(generate);
    return built;
}

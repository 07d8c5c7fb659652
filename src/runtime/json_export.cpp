#include "runtime/json_export.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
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
    if (start > end) {
        return frames;
    }
    const int64_t range = int64_t(end) - int64_t(start);
    const int64_t step = (gapStep > 1 && gapStep < range) ? gapStep : 1;
    for (int64_t frame = start; frame <= end; frame += step) {
        frames.push_back(int32_t(frame));
    }
    if (frames.back() != end) {
        frames.push_back(end);
    }
    return frames;
}

class runtimeDocument {
public:
    runtimeDocument(rapidjson::StringBuffer& out, bool fullPrecision, float scale)
        : writer(out, fullPrecision), scale(scale)
    {
    }

    RuntimeJSONWriter writer;
    float scale;

    void key(const std::string& name) { writer.Key(name.data(), rapidjson::SizeType(name.size())); }
    void key(const char* name) { writer.Key(name); }
    void number(float value) { writer.Double(double(value)); }
    void frameKey(int32_t frame) { key(std::to_string(frame)); }

    void pair(const glm::vec2& v)
    {
        writer.StartArray();
        number(v.x);
        number(v.y);
        writer.EndArray();
    }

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
        const size_t numPoints = size_t(std::max(pointCount, 0));
        const size_t numIndices = size_t(std::max(indexCount, 0));
        writer.StartObject();

        key("points");
        writer.StartArray();
        for (size_t i = 0; i < numPoints; ++i) {
            number(points[3 * i] * scale);
            number(points[3 * i + 1] * scale);
        }
        writer.EndArray();

        key("uvs");
        floats(uvs, 2 * numPoints);

        key("indices");
        if (flipWinding && numIndices > 0) {
            const std::shared_ptr<int[]> flipped = meshBoneUtil::copyFlippedIndices(indices, int(numIndices));
            ints(flipped.get(), numIndices);
        } else {
            ints(indices, numIndices);
        }

        key("regions");
        writer.StartObject();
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
            key("restParentMat");
            floats(glm::value_ptr(bone->getRestParentMat()), 16);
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

    // Every lookup goes to the packet's own copies of the caches.
    void clip(meshBoneExportPacket& packet, const std::vector<meshBone*>& bones,
              const std::vector<meshRenderRegion*>& regions, int gapStep)
    {
        const int32_t start = packet.getStartFrame();
        const int32_t end = packet.getEndFrame();
        const std::vector<int32_t> frames = sampledFrames(start, end, gapStep);
        writer.StartObject();

        key("bones");
        writer.StartObject();
        for (int32_t frame : frames) {
            frameKey(frame);
            writer.StartObject();
            for (meshBone* bone : bones) {
                const auto [startPt, endPt] =
                    packet.getBoneCache().interpolateBoneAtTime(bone->getName(), float(frame));
                key(bone->getName());
                writer.StartObject();
                key("start_pt");
                pair(glm::vec2(startPt) * scale);
                key("end_pt");
                pair(glm::vec2(endPt) * scale);
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndObject();

        key("meshes");
        writer.StartObject();
        std::vector<glm::vec2> local, post;
        for (int32_t frame : frames) {
            frameKey(frame);
            writer.StartObject();
            for (meshRenderRegion* region : regions) {
                local.clear();
                post.clear();
                packet.getDisplacementCache().getDisplacementsAtTime(region->getName(), local, post,
                                                                     float(frame));
                key(region->getName());
                writer.StartObject();
                key("use_dq");
                writer.Bool(region->getUseDq());
                key("use_local_displacements");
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
        for (int64_t frame = start; frame <= end; ++frame) {
            frameKey(int32_t(frame));
            writer.StartObject();
            const bool cached = packet.getUVWarpCache().isFrameReady(int32_t(frame));
            for (meshRenderRegion* region : regions) {
                glm::vec2 localOffset(0.0f), globalOffset(0.0f), uvScale(0.0f);
                if (cached) {
                    packet.getUVWarpCache().getUvWarpAtTime(region, localOffset, globalOffset, uvScale,
                                                            float(frame));
                }
                key(region->getName());
                writer.StartObject();
                key("local_offset");
                pair(localOffset);
                key("global_offset");
                pair(globalOffset);
                key("scale");
                pair(uvScale);
                key("enabled");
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
            for (meshRenderRegion* region : regions) {
                float opacity = 0.0f;
                packet.getOpacityCache().getOpacityAtTime(region, opacity, float(frame));
                key(region->getName());
                writer.StartObject();
                key("opacity");
                number(opacity);
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndObject();

        writer.EndObject();
    }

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

} // namespace

bool writeRuntimeJSON(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                      int indexCount, int pointCount, const int* indices, const float* points, float scale,
                      const float* uvs, const std::string& outputPath, bool fullPrecision,
                      const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                      const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep)
{
    const std::vector<meshRenderRegion*>& regions = composition.getRegions();
    meshBone* root = composition.getRootBone();
    const std::vector<meshBone*> bones = root ? root->getAllChildren() : std::vector<meshBone*>();

    rapidjson::StringBuffer buffer;
    runtimeDocument doc(buffer, fullPrecision, scale);
    doc.writer.StartObject();
    doc.key("mesh");
    doc.mesh(regions, indexCount, pointCount, indices, points, uvs, flipWinding);
    doc.key("skeleton");
    doc.skeleton(bones);
    doc.key("animation");
    doc.writer.StartObject();
    for (meshBoneExportPacket& packet : packets) {
        doc.key(packet.getClipName());
        doc.clip(packet, bones, regions, gapStep);
    }
    doc.writer.EndObject();
    doc.key("uv_swap_items");
    doc.uvSwapItems(uvSwapItems);
    doc.key("anchor_points_items");
    doc.anchorPoints(anchorPoints);
    doc.writer.EndObject();

    if (doc.writer.hasFailed()) {
        std::cout << "writeRuntimeJSON() - ERROR! A value of the character is not a finite number; "
                  << outputPath << " was not written." << std::endl;
        return false;
    }
    if (!writeBytesToFile(outputPath, buffer.GetString(), buffer.GetSize())) {
        std::cout << "writeRuntimeJSON() - ERROR! Could not write " << outputPath
                  << "; the previous file is kept." << std::endl;
        return false;
    }
    return true;
}

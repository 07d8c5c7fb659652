/*
 * Parses a clip metadata file once, in the constructor, into three tables: index ranges by region
 * id, draw-order switches by clip and frame, and colour records by clip and region. The const
 * methods only read those tables afterwards. BuildDrawOrderIndices gets a clip's order from
 * GetRegionOrderAtTime and joins its region ids to the ranges, while ApplyRegionColours writes the
 * records into opacity caches owned by the clips passed in. An absent file or section leaves its
 * table empty, which the queries treat as no order and no colours.
 */
#include "runtime/tarvick_meta_data.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "foundation/base64.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_read.h"

namespace TarvickModule {

namespace {

// Four frame bytes and three colour bytes, packed. sizeof(regionColourRecord) is no substitute,
// since alignment pads the struct.
constexpr size_t kColourRecordSize = 7;

// Elements of an array or members of an object alike, in file order.
template <typename Visit> void forEachItem(const rapidjson::Value& value, const jsonPath& at, Visit&& visit)
{
    // The visitor receives each item's path along with its value, so a failure inside it can name
    // the array position or the member key.
    if (value.IsArray()) {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
            visit(value[i], at.element(int(i)));
        }
    } else if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            visit(member.value, at.member(keyOf(member.name)));
        }
    } else {
        loadFail(at, "expected an array or an object");
    }
}

std::vector<regionColourRecord> decodeColourRecords(const std::string& text)
{
    const std::vector<unsigned char> bytes = base64Decode(text);
    std::vector<regionColourRecord> records;
    records.reserve(bytes.size() / kColourRecordSize);
    // Only whole records are read: 16 bytes give two records and the last two bytes are ignored.
    for (size_t at = 0; at + kColourRecordSize <= bytes.size(); at += kColourRecordSize) {
        // Assembled byte by byte, so the host's byte order does not matter. Each byte is widened
        // to unsigned before its shift, which keeps a high byte out of a signed int's sign bit.
        // Bytes 44, 1, 0, 0 give 44 + 256 = 300.
        const uint32_t frame = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                               uint32_t(bytes[at + 3]) << 24;
        records.push_back({int32_t(frame), bytes[at + 4], bytes[at + 5], bytes[at + 6]});
    }
    return records;
}

} // namespace

TarvickMetaData::TarvickMetaData(const std::string& path)
{
    // With an error code exists does not throw; a path whose status cannot be read returns false
    // and so counts as absent.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    const std::string fileLabel = "Metadata file " + path;
    const jsonPath root{nullptr, {}, -1, fileLabel};
    std::string unread;
    std::string text = readFileToString(path, fileLimits::kExportMetadata, &unread);
    if (!unread.empty()) loadFail(root, unread);
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap, so deeply nested input cannot exhaust the
    // call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError()) {
        loadFail(root, std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                           " (at byte " + std::to_string(document.GetErrorOffset()) + ")");
    }
    requireObject(document, root);

    if (const rapidjson::Value* meshes = findMember(document, "meshes")) {
        const jsonPath at = root.member("meshes");
        forEachItem(*meshes, at, [&](const rapidjson::Value& mesh, const jsonPath& meshAt) {
            requireObject(mesh, meshAt);
            const int id = readMember(mesh, "id", meshAt, readInt);
            const int start = readMember(mesh, "startIndex", meshAt, readInt);
            const int end = readMember(mesh, "endIndex", meshAt, readInt);
            // Both ends are inclusive, so start equal to end is a valid range of one index.
            // BuildDrawOrderIndices relies on this check and does not test start again.
            if (start < 0 || end < start) {
                loadFail(meshAt, "the index range " + std::to_string(start) + " to " + std::to_string(end) +
                                     " is negative or reversed");
            }
            meshRanges[id] = {start, end};
        });
    }

    if (const rapidjson::Value* orders = findMember(document, "regionOrders")) {
        const jsonPath at = root.member("regionOrders");
        for (const auto& clip : requireObject(*orders, at).GetObject()) {
            const jsonPath clipAt = at.member(keyOf(clip.name));
            std::map<int, std::vector<int>> switches;
            const rapidjson::Value& list = requireArray(clip.value, clipAt);
            for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
                const jsonPath switchAt = clipAt.element(int(i));
                const rapidjson::Value& entry = requireObject(list[i], switchAt);
                const int frame = readMember(entry, "switch_time", switchAt, readInt);
                // The map sorts the switches by frame whatever their order in the file, as the
                // lookup needs; a repeated frame keeps its last order.
                switches[frame] = readMember(entry, "switch_order", switchAt, readInts);
            }
            regionOrders[std::string(keyOf(clip.name))] = std::move(switches);
        }
    }

    if (const rapidjson::Value* colours = findMember(document, "AnimRegionColors")) {
        const jsonPath at = root.member("AnimRegionColors");
        for (const auto& clip : requireObject(*colours, at).GetObject()) {
            const jsonPath clipAt = at.member(keyOf(clip.name));
            // A clip name that occurs twice adds to the same table here, whereas a repeated clip
            // under regionOrders replaces the earlier one.
            auto& table = regionColours[std::string(keyOf(clip.name))];
            for (const auto& region : requireObject(clip.value, clipAt).GetObject()) {
                const jsonPath regionAt = clipAt.member(keyOf(region.name));
                table[std::string(keyOf(region.name))] = decodeColourRecords(readString(region.value, regionAt));
            }
        }
    }
}

const std::vector<int>* TarvickMetaData::GetRegionOrderAtTime(const std::string& clipName, int frame) const
{
    const auto clip = regionOrders.find(clipName);
    if (clip == regionOrders.end() || clip->second.empty()) {
        return nullptr;
    }
    const auto& switches = clip->second;
    // Finds the first switch strictly later than the frame; the one before it is in force. With
    // switches at 0, 10 and 20, frame 10 finds 20 and steps back to 10, and frame 25 finds the end
    // and steps back to 20. The empty case has returned already, so begin() can be dereferenced.
    // The returned pointer refers into this object's table.
    auto after = switches.upper_bound(frame);
    if (after == switches.begin()) {
        return &after->second;
    }
    return &std::prev(after)->second;
}

void TarvickMetaData::BuildDrawOrderIndices(uint32_t* out, const uint32_t* source, int count,
                                            const std::string& clipName, int frame) const
{
    // A negative count copies nothing instead of forming a reversed range.
    const auto plainCopy = [&] { std::copy(source, source + std::max(count, 0), out); };
    const std::vector<int>* order = GetRegionOrderAtTime(clipName, frame);
    if (!order) {
        plainCopy();
        return;
    }
    int64_t written = 0;
    for (const int regionId : *order) {
        const auto range = meshRanges.find(regionId);
        if (range == meshRanges.end()) {
            // The fallback rewrites all `count` positions, so regions already copied do not leave
            // a half-ordered result.
            plainCopy();
            return;
        }
        const auto [start, end] = range->second;
        // Widened before the arithmetic: a range from 0 to 2147483647 has a length that does not
        // fit an int.
        const int64_t length = int64_t(end) - int64_t(start) + 1;
        // A range from a damaged file must not read past the source either.
        if (written + length > count || int64_t(end) >= count) {
            // With count 12 and 6 written, the range 6 to 11 still fits, as 6 + 6 = 12 and 11 <
            // 12. Listing that region once more would need 18 positions and ends here.
            plainCopy();
            return;
        }
        std::copy(source + start, source + end + 1, out + written);
        written += length;
    }
}

void TarvickMetaData::ApplyRegionColours(
    std::unordered_map<std::string, std::shared_ptr<TarvickAnimation>>& clips) const
{
    for (auto& [clipName, clip] : clips) {
        const auto colours = regionColours.find(clipName);
        if (!clip || colours == regionColours.end()) {
            continue;
        }
        meshOpacityCacheManager& cache = clip->GetOpacityCache();
        auto& frames = cache.getFrameCaches();
        if (frames.empty()) {
            continue;
        }
        // The 64-bit counter can step past an end time equal to the largest int32 without
        // overflowing.
        for (int64_t frame = cache.getStartTime(); frame <= cache.getEndTime(); ++frame) {
            // The same index selects the frame's cache and the region's record, so records are
            // matched by position and not searched by frame.
            const size_t index = size_t(cache.frameIndexForTime(int32_t(frame)));
            for (meshOpacityCache& entry : frames[index]) {
                const auto records = colours->second.find(entry.name);
                if (records == colours->second.end() || index >= records->second.size()) {
                    continue;
                }
                const regionColourRecord& record = records->second[index];
                // The record at that position must also carry this frame. If frame 12 maps to
                // index 2, the third record has to say 12, otherwise the entry keeps its colour.
                if (record.frame != frame) {
                    continue;
                }
                // Bytes become percent: 255 gives 100 and 51 gives 20.
                entry.red = float(record.red) / 255.0f * 100.0f;
                entry.green = float(record.green) / 255.0f * 100.0f;
                entry.blue = float(record.blue) / 255.0f * 100.0f;
            }
        }
    }
}

} // namespace TarvickModule

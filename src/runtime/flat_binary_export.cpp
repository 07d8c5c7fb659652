/*
 * Converts a runtime character document from rapidjson form into a FlatBuffers binary file. One
 * entry point parses the document from a JSON file, the other has buildRuntimeDocument make it in
 * memory; both then go through writeFlatBinary. There flatConverter walks the document and returns
 * the root offset, and the finished buffer is written in one go. A malformed member anywhere in
 * the walk throws invalidInput, which writeFlatBinary catches, so no output is written from a
 * partial conversion.
 */
#include "runtime/flat_binary_export.h"
#include "platform/report.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "runtime/character_data_generated.h"
#include "runtime/json_export.h"

namespace {

using flatbuffers::Offset;
using flatbuffers::Vector;
using rapidjson::Value;
using member = Value::ConstMemberIterator;

// Thrown at the first member that is missing or of the wrong type.
struct invalidInput {
    // The full sentence for the user, with the path to the member already in it.
    std::string problem;
};

// Every exit after a successful open has to close the file itself, since it is held by a plain
// pointer.
bool readJsonFile(const std::string& path, rapidjson::Document& doc)
{
    // A pipe in the file's place would block the open.
    std::FILE* file = isRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    // Null stands for two cases here: the path is not a regular file, or the open failed.
    if (file == nullptr) {
        tvk::reportError() << "convertJSONToFlatBinary() - ERROR! Cannot open " << path;
        return false;
    }
    // The document grows with the text: one beyond what the runtime data can be is refused
    // before it is parsed.
    if (const std::int64_t size = std::streamoff(getFileSize(path)); size > fileLimits::kRuntimeCharacter) {
        std::fclose(file);
        tvk::reportError() << "convertJSONToFlatBinary() - ERROR! "
                           << tooLargeReason(path, size, fileLimits::kRuntimeCharacter);
        return false;
    }
    // The stream reads through this buffer in pieces of up to 65536 bytes, so the whole text is
    // never held at once. The buffer must outlive the stream.
    std::vector<char> buffer(65536);
    rapidjson::FileReadStream stream(file, buffer.data(), buffer.size());
    // Iterative: the depth of the file's nesting must not decide the depth of our stack.
    doc.ParseStream<rapidjson::kParseIterativeFlag>(stream);
    // The file can be closed before the result is checked, because the error code and offset are
    // kept in the document.
    std::fclose(file);
    if (doc.HasParseError()) {
        tvk::reportError() << "convertJSONToFlatBinary() - ERROR! " << path
                           << " is not JSON: " << rapidjson::GetParseError_En(doc.GetParseError())
                           << " (at byte " << doc.GetErrorOffset() << ")";
        return false;
    }
    return true;
}

// A frame key read the way atoi reads it, clamped to the int range instead of overflowing.
int32_t frameFromKey(const Value& key)
{
    // Leading digits count and the rest is ignored: "12abc" gives 12, and "abc" gives 0.
    const long long value = std::strtoll(key.GetString(), nullptr, 10);
    // "3000000000" becomes 2147483647. Longer digit strings are already held at the long long
    // limits by strtoll, so they clamp the same way.
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Numbers beyond the float range become infinities rather than an undefined conversion.
float toFloat(double value)
{
    // For example, 1e39 becomes infinity. A NaN fails both comparisons and stays NaN through the
    // cast.
    if (value > double(FLT_MAX)) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -double(FLT_MAX)) {
        return -std::numeric_limits<float>::infinity();
    }
    return float(value);
}

// Builds the tables bottom-up, children before their parents as the builder requires, each
// vector of tables in the JSON's member order.
class flatConverter {
public:
    // Starts at 1024 bytes and grows as needed. It owns the finished bytes, so the converter must
    // live until they are written.
    flatbuffers::FlatBufferBuilder fbb{1024};

    // Expects doc to be an object, since member lookup needs one. All five sections are required:
    // a document without "uv_swap_items" or "anchor_points_items" fails here, just like one
    // without "mesh". Each section is complete, and known by its offset, before the root table is
    // created.
    Offset<FlatRoot> root(const Value& doc)
    {
        const auto mesh = flatMesh(object(doc, "mesh"));
        const auto skeleton = flatSkeleton(doc);
        const auto animation = flatAnimation(doc);
        const auto uvSwapItems = flatUVSwapItems(doc);
        const auto anchorPoints = flatAnchorPoints(object(doc, "anchor_points_items"));
        return CreateFlatRoot(fbb, mesh, skeleton, animation, uvSwapItems, anchorPoints);
    }

private:
    // The members around the one being read, named in the message about a malformed file.
    std::vector<std::string_view> where;

    // Pushes a name for the length of a C++ scope. The destructor pops it on a normal exit and
    // during an exception alike, so where always matches the current nesting.
    struct scope {
        scope(flatConverter& owner, std::string_view name) : owner(owner) { owner.where.push_back(name); }
        ~scope() { owner.where.pop_back(); }
        flatConverter& owner;
    };

    // Borrows the key's characters, so the view is valid only while the document is.
    static std::string_view text(const Value& key) { return {key.GetString(), key.GetStringLength()}; }

    // A region "head" without an id gives: "mesh" > "regions" > "head" > "id" is missing or not an
    // integer.
    [[noreturn]] void fail(std::string_view key, const char* expected) const
    {
        std::string path;
        for (std::string_view name : where) {
            path.append("\"").append(name).append("\" > ");
        }
        // The text is assembled before the throw, because unwinding the scopes empties where.
        throw invalidInput{path.append("\"").append(key).append("\" is missing or not ").append(expected)};
    }

    // The type test is passed as a pointer to a rapidjson member function, so one lookup serves
    // every type. A missing member and one of the wrong type fail with the same message. The
    // result refers into the document and is not a copy.
    const Value& get(const Value& obj, const char* key, bool (Value::*is)() const, const char* expected) const
    {
        const auto it = obj.FindMember(key);
        if (it == obj.MemberEnd() || !(it->value.*is)()) {
            fail(key, expected);
        }
        return it->value;
    }

    const Value& object(const Value& obj, const char* key) const
    {
        return get(obj, key, &Value::IsObject, "an object");
    }
    // IsInt holds only for whole numbers that fit a 32-bit int: both 2.0 and 3000000000 are
    // refused.
    int32_t integer(const Value& obj, const char* key) const
    {
        return get(obj, key, &Value::IsInt, "an integer").GetInt();
    }
    bool boolean(const Value& obj, const char* key) const
    {
        return get(obj, key, &Value::IsBool, "true or false").GetBool();
    }
    // Integers are accepted as well, so an opacity may be written as 1 or 1.0.
    float number(const Value& obj, const char* key) const
    {
        return toFloat(get(obj, key, &Value::IsNumber, "a number").GetDouble());
    }

    // The value of a keyed member that must be an object itself.
    const Value& object(const member& it) const
    {
        if (!it->value.IsObject()) {
            fail(text(it->name), "an object");
        }
        return it->value;
    }

    // Writes a new string on each call, with its explicit length. It must run before the table
    // that refers to the string is started, because FlatBuffers does not allow nested building.
    Offset<flatbuffers::String> name(const Value& key)
    {
        return fbb.CreateString(key.GetString(), key.GetStringLength());
    }

    Offset<flatbuffers::String> string(const Value& obj, const char* key)
    {
        return name(get(obj, key, &Value::IsString, "a string"));
    }

    // A JSON array copied element by element; every element must pass is.
    template <typename T>
    Offset<Vector<T>> numbers(const Value& values, std::string_view key, bool (Value::*is)() const,
                              T (*as)(const Value&), const char* expected)
    {
        if (!values.IsArray()) {
            fail(key, expected);
        }
        T* out = nullptr;
        // Reserves the space inside the builder and returns a pointer to it. Nothing else may be
        // added to fbb until the loop is done, since growing the buffer would move it; the as
        // functions only convert a value. An empty array gives an empty vector, and out is then
        // never written through.
        const auto vector = fbb.CreateUninitializedVector<T>(values.Size(), &out);
        for (const Value& v : values.GetArray()) {
            // Throwing here leaves the vector partly filled, which does no harm because the whole
            // buffer is abandoned with the exception.
            if (!(v.*is)()) {
                fail(key, expected);
            }
            *out++ = as(v);
        }
        return vector;
    }

    // Takes the value itself, for callers that already hold it, such as region weights, where the
    // bone's name is the key.
    Offset<Vector<float>> floatValues(const Value& values, std::string_view key)
    {
        return numbers<float>(
            values, key, &Value::IsNumber, [](const Value& v) { return toFloat(v.GetDouble()); },
            "an array of numbers");
    }

    Offset<Vector<float>> floats(const Value& obj, const char* key)
    {
        const auto it = obj.FindMember(key);
        // Checked here because floatValues needs a value to work on; the expected text is the
        // same, so both failures read alike.
        if (it == obj.MemberEnd()) {
            fail(key, "an array of numbers");
        }
        return floatValues(it->value, key);
    }

    Offset<Vector<int32_t>> ints(const Value& obj, const char* key)
    {
        const auto it = obj.FindMember(key);
        if (it == obj.MemberEnd()) {
            fail(key, "an array of integers");
        }
        return numbers<int32_t>(
            it->value, key, &Value::IsInt, [](const Value& v) { return int32_t(v.GetInt()); },
            "an array of integers");
    }

    // One table per member of a name- or frame-keyed object.
    template <typename Table, typename Make>
    Offset<Vector<Offset<Table>>> tablesOf(const Value& keyed, Make&& make)
    {
        // Offsets are collected outside the builder first, because make writes strings, vectors
        // and tables into it, which must not happen while a vector is open.
        std::vector<Offset<Table>> items;
        items.reserve(keyed.MemberCount());
        for (auto it = keyed.MemberBegin(); it != keyed.MemberEnd(); ++it) {
            // Lives for one pass of the loop, so a message names only the member at hand and not
            // its earlier siblings.
            scope item(*this, text(it->name));
            items.push_back(make(it));
        }
        return fbb.CreateVector(items);
    }

    template <typename Table, typename Make>
    Offset<Vector<Offset<Table>>> tables(const Value& obj, const char* key, Make&& make)
    {
        // Looked up before the scope is pushed; otherwise a missing key would be named twice in
        // its own message.
        const Value& keyed = object(obj, key);
        scope s(*this, key);
        return tablesOf<Table>(keyed, make);
    }

    // A frame-keyed track: per frame, one item table per member of the frame's object.
    template <typename Frame, typename Item, typename MakeItem, typename MakeFrame>
    Offset<Vector<Offset<Frame>>> frames(const Value& clip, const char* key, MakeItem&& makeItem,
                                         MakeFrame&& makeFrame)
    {
        // Three levels deep: "bones": {"12": {"hip": {...}}} gives one frame table with number 12,
        // holding one item named "hip". makeItem builds the inner table from the name and the
        // object, and makeFrame, one of the generated Create functions, wraps the finished items
        // with the frame number.
        return tables<Frame>(clip, key, [&](const member& frame) {
            const auto items = tablesOf<Item>(
                object(frame), [&](const member& item) { return makeItem(name(item->name), object(item)); });
            return makeFrame(fbb, items, frameFromKey(frame->name));
        });
    }

    // One table per element of an array of objects (the member named key).
    template <typename Table, typename Make>
    Offset<Vector<Offset<Table>>> objectsOf(const Value& values, std::string_view key, Make&& make)
    {
        // Elements add no scope, so a message about one names the list but not its position: a
        // swap item of region "head" without a tag is reported as "uv_swap_items" > "head" >
        // "tag".
        if (!values.IsArray()) {
            fail(key, "an array of objects");
        }
        std::vector<Offset<Table>> items;
        items.reserve(values.Size());
        for (const Value& v : values.GetArray()) {
            if (!v.IsObject()) {
                fail(key, "an array of objects");
            }
            // As in tablesOf, each element is built completely before the vector of offsets is
            // started.
            items.push_back(make(v));
        }
        return fbb.CreateVector(items);
    }

    Offset<FlatMesh> flatMesh(const Value& mesh)
    {
        scope s(*this, "mesh");
        const auto points = floats(mesh, "points");
        const auto uvs = floats(mesh, "uvs");
        const auto indices = ints(mesh, "indices");
        // Regions nest a second keyed object: each member of "weights" is a bone name with an
        // array of numbers, and becomes a table of its own before the region's table is created.
        const auto regions = tables<FlatRegion>(mesh, "regions", [&](const member& it) {
            const Value& region = object(it);
            const auto regionName = name(it->name);
            const auto weights = tables<FlatRegionWeight>(region, "weights", [&](const member& bone) {
                const auto boneName = name(bone->name);
                // The vector is created while the arguments are evaluated, so it is finished
                // before the function starts its table.
                return CreateFlatRegionWeight(fbb, boneName, floatValues(bone->value, text(bone->name)));
            });
            // The integers are plain values that add nothing to the builder, so they can be read
            // directly in the call. The name and the weights are finished beforehand.
            return CreateFlatRegion(fbb, regionName, integer(region, "start_pt_index"),
                                    integer(region, "end_pt_index"), integer(region, "start_index"),
                                    integer(region, "end_index"), integer(region, "id"), weights);
        });
        return CreateFlatMesh(fbb, points, uvs, indices, regions);
    }

    // The bone's "name" member is not copied: its key is its name.
    Offset<FlatSkeleton> flatSkeleton(const Value& doc)
    {
        // All the arrays are required: a bone without children needs an empty "children" array,
        // not a missing one.
        const auto bones = tables<FlatBone>(doc, "skeleton", [&](const member& it) {
            const Value& bone = object(it);
            const auto boneName = name(it->name);
            const auto restParentMat = floats(bone, "restParentMat");
            const auto localRestStartPt = floats(bone, "localRestStartPt");
            const auto localRestEndPt = floats(bone, "localRestEndPt");
            const auto children = ints(bone, "children");
            return CreateFlatBone(fbb, boneName, integer(bone, "id"), restParentMat, localRestStartPt,
                                  localRestEndPt, children);
        });
        return CreateFlatSkeleton(fbb, bones);
    }

    Offset<FlatAnimation> flatAnimation(const Value& doc)
    {
        // Each clip needs all four tracks. A track without frames must be present as an empty
        // object, or the conversion fails.
        const auto clips = tables<FlatClip>(doc, "animation", [&](const member& it) {
            const Value& clip = object(it);
            const auto clipName = name(it->name);
            const auto bones = frames<FlatBonesFrame, FlatBonePose>(
                clip, "bones",
                [&](Offset<flatbuffers::String> boneName, const Value& pose) {
                    const auto startPt = floats(pose, "start_pt");
                    const auto endPt = floats(pose, "end_pt");
                    return CreateFlatBonePose(fbb, boneName, startPt, endPt);
                },
                CreateFlatBonesFrame);
            // The three flags are required in every item, while the two displacement arrays may be
            // left out.
            const auto meshes = frames<FlatMeshesFrame, FlatMeshDisplacement>(
                clip, "meshes",
                [&](Offset<flatbuffers::String> regionName, const Value& mesh) {
                    const auto local = optionalFloats(mesh, "local_displacements");
                    const auto post = optionalFloats(mesh, "post_displacements");
                    return CreateFlatMeshDisplacement(fbb, regionName, boolean(mesh, "use_dq"),
                                                      boolean(mesh, "use_local_displacements"),
                                                      boolean(mesh, "use_post_displacements"), local, post);
                },
                CreateFlatMeshesFrame);
            const auto uvSwaps = frames<FlatUVSwapsFrame, FlatUVSwap>(
                clip, "uv_swaps",
                [&](Offset<flatbuffers::String> regionName, const Value& swap) {
                    const auto localOffset = floats(swap, "local_offset");
                    const auto globalOffset = floats(swap, "global_offset");
                    const auto scale = floats(swap, "scale");
                    return CreateFlatUVSwap(fbb, regionName, localOffset, globalOffset, scale,
                                            boolean(swap, "enabled"));
                },
                CreateFlatUVSwapsFrame);
            const auto opacities = frames<FlatOpacitiesFrame, FlatMeshOpacity>(
                clip, "mesh_opacities",
                [&](Offset<flatbuffers::String> regionName, const Value& opacity) {
                    return CreateFlatMeshOpacity(fbb, regionName, number(opacity, "opacity"));
                },
                CreateFlatOpacitiesFrame);
            // Each frame vector is wrapped in its own track table. These calls are arguments, so
            // all four tracks are complete before the clip's table is started.
            return CreateFlatClip(fbb, clipName, CreateFlatBonesTrack(fbb, bones),
                                  CreateFlatMeshesTrack(fbb, meshes), CreateFlatUVSwapsTrack(fbb, uvSwaps),
                                  CreateFlatOpacitiesTrack(fbb, opacities));
        });
        return CreateFlatAnimation(fbb, clips);
    }

    // Absent from a region's frame when the region had no such displacements.
    Offset<Vector<float>> optionalFloats(const Value& obj, const char* key)
    {
        // A null offset makes the builder leave the field out, so a reader finds it absent. An
        // empty array in the JSON is stored as an empty vector instead, and a member that is
        // present but not an array still fails.
        const auto it = obj.FindMember(key);
        return it == obj.MemberEnd() ? Offset<Vector<float>>() : floatValues(it->value, key);
    }

    Offset<FlatUVSwapItems> flatUVSwapItems(const Value& doc)
    {
        // The value under each region name is the array of items itself, so it goes straight to
        // objectsOf, which checks its type.
        const auto regions = tables<FlatUVSwapRegion>(doc, "uv_swap_items", [&](const member& it) {
            const auto regionName = name(it->name);
            const auto items = objectsOf<FlatUVSwapItem>(it->value, text(it->name), [&](const Value& item) {
                const auto localOffset = floats(item, "local_offset");
                const auto globalOffset = floats(item, "global_offset");
                const auto scale = floats(item, "scale");
                return CreateFlatUVSwapItem(fbb, localOffset, globalOffset, scale, integer(item, "tag"));
            });
            return CreateFlatUVSwapRegion(fbb, regionName, items);
        });
        return CreateFlatUVSwapItems(fbb, regions);
    }

    Offset<FlatAnchorPoints> flatAnchorPoints(const Value& holder)
    {
        // root has already looked the holder up, so its name is pushed here, as flatMesh does for
        // "mesh".
        scope s(*this, "anchor_points_items");
        const auto it = holder.FindMember("AnchorPoints");
        // objectsOf needs a value to test, so absence is handled first, with the same expected
        // text.
        if (it == holder.MemberEnd()) {
            fail("AnchorPoints", "an array of objects");
        }
        const auto items = objectsOf<FlatAnchorPoint>(it->value, "AnchorPoints", [&](const Value& anchor) {
            const auto point = floats(anchor, "point");
            // The clip name's string is written during argument evaluation, before the anchor's
            // table is started.
            return CreateFlatAnchorPoint(fbb, point, string(anchor, "anim_clip_name"));
        });
        return CreateFlatAnchorPoints(fbb, items);
    }
};

} // namespace

namespace {

// Builds the binary of a runtime document and writes it; `caller` and `source` (the document)
// are named in messages.
bool writeFlatBinary(const rapidjson::Document& doc, const char* caller, const std::string& source,
                     const std::string& outputPath)
{
    flatConverter converter;
    try {
        // root runs first and yields the offset; Finish then seals the buffer, which is required
        // before its bytes may be read. When root throws, Finish is never reached, and the partial
        // buffer goes away with the converter.
        converter.fbb.Finish(converter.root(doc));
    } catch (const invalidInput& error) {
        tvk::reportError() << "Error: Invalid Input Tarvick JSON!";
        tvk::reportError() << caller << " - " << source << ": " << error.problem;
        return false;
    }

    const size_t size = converter.fbb.GetSize();
    // The builder fills its memory from the end towards the front, so the data starts at
    // GetBufferPointer, not at the start of the allocation.
    if (!writeBytesToFile(outputPath, converter.fbb.GetBufferPointer(), size)) {
        tvk::reportError() << caller << " - ERROR! Could not write " << outputPath
                           << "; the previous file is kept.";
        return false;
    }
    tvk::report() << "Serialized Flat Binary File to: " << outputPath << " with file size of: " << size
                  << " bytes.";
    return true;
}

} // namespace

bool convertJSONToFlatBinary(const std::string& jsonPath, const std::string& outputPath)
{
    rapidjson::Document doc;
    // readJsonFile has already reported the reason, so nothing is added here.
    if (!readJsonFile(jsonPath, doc)) {
        return false;
    }
    // IsObject is tested first because HasMember may be called only on an object. Only the
    // presence of three sections is checked; their types, and the two remaining sections, are
    // checked during conversion, with messages that name the member.
    if (!doc.IsObject() || !doc.HasMember("mesh") || !doc.HasMember("skeleton") ||
        !doc.HasMember("animation")) {
        tvk::reportError() << "Error: Invalid Input Tarvick JSON!";
        return false;
    }
    return writeFlatBinary(doc, "convertJSONToFlatBinary()", jsonPath, outputPath);
}

// Produces no JSON text on the way: the document stays in memory and goes through the same
// converter as a parsed file, so both entry points share one binary layout and one set of checks.
bool writeRuntimeFlatBinary(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                            int indexCount, int pointCount, const int* indices, const float* points, float scale,
                            const float* uvs, const std::string& outputPath, bool fullPrecision,
                            const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                            const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep)
{
    rapidjson::Document doc;
    // A false result ends the export before anything is converted or written.
    if (!buildRuntimeDocument(packets, composition, indexCount, pointCount, indices, points, scale, uvs,
                              fullPrecision, uvSwapItems, anchorPoints, flipWinding, gapStep, doc)) {
        tvk::reportError()
            << "writeRuntimeFlatBinary() - ERROR! A value of the character is not a finite number; "
            << outputPath << " was not written.";
        return false;
    }
    // There is no input file to name, so messages about a malformed member say "the character"
    // instead.
    return writeFlatBinary(doc, "writeRuntimeFlatBinary()", "the character", outputPath);
}

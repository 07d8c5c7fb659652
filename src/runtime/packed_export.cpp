/*
 * Plays a character's clips frame by frame and packs the result as MessagePack: one array with
 * header, offsets, mesh and sampled frames, or a model file plus one file per clip. clipPlan
 * entries say what is played, poseAt puts the shared manager at a frame, and packWriter reads the
 * posed character into a memory buffer that is saved once complete. All posing changes that one
 * manager and its character, so a clip must be made active before its frames are packed. The
 * quantised modes also need the displacement bounds before the first frame.
 */
#include "runtime/packed_export.h"
#include "platform/report.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "foundation/file_util.h"
#include "model/mesh_render_region.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"
#include "runtime/tarvick_manager.h"
#include "runtime/tarvick_meta_data.h"

namespace TarvickModule {

namespace {

// Indexed by the delta mode. Mode 0 writes plain floats and has no tag, so its null entry must not
// reach string().
const char* const kModeTags[] = {nullptr, "deform_comp1", "deform_comp2", "deform_comp1_1"};
// Only a starting size; the buffer grows as data is packed.
constexpr size_t kFirstBufferSize = 8192;
// The first clip element's index: header, offsets, indices, rest points and UVs come before.
constexpr size_t kFirstClipElement = 5;

bool fail(const std::string& what, const std::string& why)
{
    tvk::reportError() << what << " - ERROR! " << why;
    return false;
}

// Called before any loading or posing. A gap of 0 would keep the loop in sampledFrames from
// advancing, and a mode outside 0 to 3 would index past kModeTags.
bool checkSettings(const std::string& what, int gapStep, int deltaMode)
{
    if (gapStep < 1) {
        return fail(what, "the gap step " + std::to_string(gapStep) + " is below 1; nothing was written.");
    }
    if (deltaMode < 0 || deltaMode > 3) {
        return fail(what,
                    "the delta mode " + std::to_string(deltaMode) + " is not 0 to 3; nothing was written.");
    }
    return true;
}

// Turns NaN and infinity into 0, so that one such coordinate neither spreads through the bounds
// nor reaches the file.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// A clip as written: its name in the file, the clip posed and the frame range sampled.
struct clipPlan {
    // Differs from source only for the model file, which poses the first clip but stores it as
    // kModelClipName.
    std::string name;
    std::string source;
    int start = 0;
    int end = 0;
};

// Times are cut to whole frames: a clip from 0.0 to 29.9 is sampled from 0 to 29.
clipPlan planOf(const TarvickAnimation& clip)
{
    return {clip.GetName(), clip.GetName(), int(clip.GetStartTime()), int(clip.GetEndTime())};
}

// The manager's clips in the order the character lists them, each once.
std::vector<clipPlan> clipPlans(TarvickManager& manager)
{
    std::vector<clipPlan> plans;
    std::set<std::string> seen;
    for (const std::string& name : manager.GetTarvick()->GetAnimationNames()) {
        const auto clip = manager.GetAnimation(name);
        // A name without a clip in the manager is skipped, and insert reports false in second for
        // a name already listed.
        if (clip && seen.insert(name).second) {
            plans.push_back(planOf(*clip));
        }
    }
    return plans;
}

// start, start + gap, ... while not past the end, then the end once more.
std::vector<int> sampledFrames(const clipPlan& plan, int gapStep)
{
    // 0 to 10 by 4 gives 0, 4, 8, 10, but 0 to 8 by 4 gives 0, 4, 8, 8: the end is repeated even
    // when the step lands on it. The list is never empty. Array headers and offsets are computed
    // from its size, so they must use the same plan and gap as the frames packed later.
    std::vector<int> frames;
    // A 64-bit counter, so that adding the gap near the largest int cannot overflow.
    for (int64_t frame = plan.start; frame <= plan.end; frame += gapStep) {
        frames.push_back(int(frame));
    }
    frames.push_back(plan.end);
    return frames;
}

// Sets the time and then updates by 0, so the pose belongs to this frame. The active clip must be
// chosen beforehand, and the manager is left playing at this frame.
void poseAt(TarvickManager& manager, int frame)
{
    manager.SetRunTime(float(frame));
    manager.SetIsPlaying(true);
    manager.Update(0.0f);
}

// Clamped first, because converting a float beyond the range of a byte is undefined in C++. The
// fraction is dropped, so 127.5 gives 127.
uint8_t toByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 255.0f));
}

// Each region's opacity and tints as premultiplied RGBA on its points; points outside every
// region keep their bytes.
void storeRegionColours(Tarvick& character)
{
    uint8_t* colours = character.GetRenderColours();
    const int pointCount = character.GetPointCount();
    for (const auto& region : character.GetRenderComposition().getRegions()) {
        // Opacity and tints are taken as percentages. An opacity of 50 gives an alpha of 127.5,
        // and a red of 50 then gives 63.75, stored as 127 and 63. An opacity above 100 stays at
        // 255.
        const float alpha = std::min(255.0f, std::max(0.0f, region->getOpacity() / 100.0f) * 255.0f);
        const uint8_t rgba[4] = {toByte(region->getRed() / 100.0f * alpha),
                                 toByte(region->getGreen() / 100.0f * alpha),
                                 toByte(region->getBlue() / 100.0f * alpha), toByte(alpha)};
        // The end index is inclusive. Both ends are limited to the character's points, so the copy
        // stays inside the colour array and a region lying wholly outside writes nothing.
        const int first = std::max(0, region->getStartPtIndex());
        const int last = std::min(pointCount - 1, region->getEndPtIndex());
        for (int p = first; p <= last; ++p) {
            std::memcpy(colours + 4 * size_t(p), rgba, 4);
        }
    }
}

class packWriter {
public:
    packWriter(Tarvick& character, bool writeUvs, bool writeColours, int gapStep, int deltaMode,
               const deltaBounds& bounds)
        : character(character), writeUvs(writeUvs), writeColours(writeColours), gapStep(gapStep),
          deltaMode(deltaMode), bounds(bounds), buffer(kFirstBufferSize), packer(buffer)
    {
    }

    // The count goes out ahead of the elements and nothing compares the two, so each caller must
    // pack exactly as many elements as it announced.
    void arrayHeader(size_t count) { packer.pack_array(uint32_t(count)); }
    void string(const std::string& text)
    {
        packer.pack_str(uint32_t(text.size()));
        packer.pack_str_body(text.data(), uint32_t(text.size()));
    }
    // The packer chooses the shortest form that holds the value, so small numbers take a single
    // byte.
    void integer(int64_t value) { packer.pack_int64(value); }
    // Takes the first width values of each group of stride. With a count of 2, a stride of 3 and a
    // width of 2 it reads values 0, 1, 3 and 4 and announces 4 elements, which drops the z of each
    // point.
    void floats(const float* values, size_t count, size_t stride = 1, size_t width = 1)
    {
        arrayHeader(count * width);
        for (size_t i = 0; i < count; ++i) {
            for (size_t k = 0; k < width; ++k) {
                float32(finiteOrZero(values[i * stride + k]));
            }
        }
    }
    // Always a float32: the library's pack_float turns whole values into integers.
    void float32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        // MessagePack marks a float32 with 0xca and puts its highest byte first, so 1.0 becomes ca
        // 3f 80 00 00. Shifting the bits gives this order on any machine.
        const char bytes[5] = {char(0xca), char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
        buffer.write(bytes, sizeof bytes);
    }
    // Lowest x, lowest y, highest x, highest y: what a reader needs to turn quantised values back
    // into displacements.
    void writeBounds() { floats(bounds.data(), bounds.size()); }

    // The clip's frames (four elements each), the clip already active.
    void frames(TarvickManager& manager, const clipPlan& plan)
    {
        // Each frame gives its number, points, UVs and colours. A part that is switched off is
        // still written, as an empty array, because the offsets and array headers count on four
        // elements per frame.
        for (const int frame : sampledFrames(plan, gapStep)) {
            poseAt(manager, frame);
            float32(float(frame));
            points();
            if (writeUvs) {
                floats(character.GetGlobalUvs(), size_t(character.GetPointCount()) * 2);
            } else {
                arrayHeader(0);
            }
            if (writeColours) {
                // Done after posing, so the colours follow the regions' opacity and tints at this
                // frame.
                storeRegionColours(character);
                const uint8_t* colours = character.GetRenderColours();
                arrayHeader(4 * size_t(character.GetPointCount()));
                for (size_t i = 0; i < 4 * size_t(character.GetPointCount()); ++i) {
                    packer.pack_uint8(colours[i]);
                }
            } else {
                arrayHeader(0);
            }
        }
    }

    bool save(const std::string& what, const std::string& path) const
    {
        // Cleared so that an error number left by an earlier call is not reported as the reason;
        // if it is still 0 after a failure, the message gives no system reason.
        errno = 0;
        if (replaceFile(path, [&](int fd) { return writeAll(fd, buffer.data(), buffer.size()); })) {
            return true;
        }
        return fail(what, path + " cannot be written" +
                              (errno != 0 ? std::string(": ") + std::strerror(errno) : "") +
                              "; any previous file is kept.");
    }

private:
    // Quantised displacement on one axis, limited to `top`; a range of zero width gives the top.
    static uint32_t quantise(float delta, float low, float high, float top)
    {
        // Written as a negated comparison, so reversed or NaN bounds end here too and the division
        // below has a divisor above 0.
        if (!(high > low)) {
            return uint32_t(top);
        }
        // Maps low to 0 and high to top and drops the fraction: a delta of 1 between -1 and 3 with
        // a top of 255 gives 0.5 * 255 = 127.5, stored as 127. A delta outside the bounds is held
        // at 0 or top.
        return uint32_t(std::clamp((delta - low) / (high - low) * top, 0.0f, top));
    }

    void points()
    {
        const size_t count = size_t(character.GetPointCount());
        const float* posed = character.GetRenderPts();
        if (deltaMode == 0) {
            floats(posed, count, 3, 2);
            return;
        }
        const float* rest = character.GetGlobalPts();
        // Mode 2 has one byte per value; modes 1 and 3 use the 16-bit range.
        const float top = deltaMode == 2 ? 255.0f : 65535.0f;
        std::vector<uint32_t> values(2 * count);
        for (size_t i = 0; i < count; ++i) {
            for (size_t axis = 0; axis < 2; ++axis) {
                // The same difference as in computeDeltaBounds, so bounds taken from the same
                // clips cover it. The two must be changed together.
                const float delta = finiteOrZero(posed[3 * i + axis]) - finiteOrZero(rest[3 * i + axis]);
                values[2 * i + axis] = quantise(delta, bounds[axis], bounds[2 + axis], top);
            }
        }
        // Mode 1 packs each value as an integer element of an array; modes 2 and 3 pack all of
        // them as one binary block.
        if (deltaMode == 1) {
            arrayHeader(values.size());
            for (const uint32_t value : values) {
                packer.pack_uint32(value);
            }
            return;
        }
        std::vector<char> bytes;
        bytes.reserve(deltaMode == 2 ? values.size() : 2 * values.size());
        for (const uint32_t value : values) {
            // Low byte first: in mode 3 the value 0x1234 is stored as 34, then 12. In mode 2 a
            // value is at most 255, so this byte is all of it.
            bytes.push_back(char(value & 0xff));
            if (deltaMode == 3) {
                bytes.push_back(char(value >> 8));
            }
        }
        packer.pack_bin(uint32_t(bytes.size()));
        packer.pack_bin_body(bytes.data(), uint32_t(bytes.size()));
    }

    Tarvick& character;
    const bool writeUvs;
    const bool writeColours;
    const int gapStep;
    const int deltaMode;
    const deltaBounds bounds;
    // Declared before the packer, which is built on it: members are constructed in the order of
    // their declaration.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer;
};

} // namespace

std::shared_ptr<TarvickManager> loadRuntimeManager(const std::string& runtimeJsonPath,
                                                   const std::string& metadataPath)
{
    TarvickJSONData data;
    if (!LoadTarvickJSONData(runtimeJsonPath, data)) {
        fail("loadRuntimeManager()", runtimeJsonPath + " cannot be loaded.");
        return nullptr;
    }
    // Only TarvickLoadError is turned into a message and a null result; any other exception goes
    // on to the caller.
    try {
        auto manager = std::make_shared<TarvickManager>(std::make_shared<Tarvick>(data));
        for (const std::string& name : manager->GetTarvick()->GetAnimationNames()) {
            manager->MakeAnimation(data, name);
        }
        // Comes after the loop because the colours are applied to the clips made there. An empty
        // path skips the step.
        if (!metadataPath.empty()) {
            TarvickMetaData(metadataPath).ApplyRegionColours(manager->GetAllAnimations());
        }
        return manager;
    } catch (const TarvickLoadError& error) {
        fail("loadRuntimeManager()", error.what());
        return nullptr;
    }
}

// Poses each whole frame of each clip, not just the sampled ones, so the bounds hold for any gap
// step. The manager is left at the last frame it posed.
deltaBounds computeDeltaBounds(TarvickManager& manager)
{
    deltaBounds bounds{FLT_MAX, FLT_MAX, FLT_MIN, FLT_MIN};
    Tarvick& character = *manager.GetTarvick();
    const size_t count = size_t(character.GetPointCount());
    for (const clipPlan& plan : clipPlans(manager)) {
        manager.SetActiveAnimationName(plan.source);
        for (int frame = plan.start; frame <= plan.end; ++frame) {
            poseAt(manager, frame);
            const float* posed = character.GetRenderPts();
            const float* rest = character.GetGlobalPts();
            for (size_t i = 0; i < count; ++i) {
                for (size_t axis = 0; axis < 2; ++axis) {
                    const float delta = finiteOrZero(posed[3 * i + axis]) - finiteOrZero(rest[3 * i + axis]);
                    // Entries 0 and 1 hold the lowest x and y, entries 2 and 3 the highest.
                    bounds[axis] = std::min(bounds[axis], delta);
                    bounds[2 + axis] = std::max(bounds[2 + axis], delta);
                }
            }
        }
    }
    return bounds;
}

bool writeTarvickPack(TarvickManager& manager, const std::string& outputPath, bool writeUvs,
                      bool writeColours, int gapStep, int deltaMode, bool modelOnly, bool premultipliedAlpha)
{
    const std::string what = "writeTarvickPack()";
    if (!checkSettings(what, gapStep, deltaMode)) {
        return false;
    }
    std::vector<clipPlan> plans = clipPlans(manager);
    // Reduces the file to the first clip's first frame. With end equal to start, sampledFrames
    // lists that frame twice, so the model clip has 8 frame elements.
    if (modelOnly && !plans.empty()) {
        clipPlan model = plans.front();
        model.name = kModelClipName;
        model.end = model.start;
        plans = {model};
    }

    // Element index of each clip's name and of its last frame element, then the bounds and
    // the element count.
    std::vector<int64_t> offsets;
    // One clip from 0 to 10 with a gap of 4 has 4 frames: its name is element 5, its frames are 6
    // to 21, the bounds are 22 and the element count is 23. The offsets are then 5, 21, 22, 23.
    size_t next = kFirstClipElement;
    for (const clipPlan& plan : plans) {
        offsets.push_back(int64_t(next));
        next += 4 * sampledFrames(plan, gapStep).size();
        offsets.push_back(int64_t(next));
        ++next;
    }
    offsets.push_back(int64_t(next));
    offsets.push_back(int64_t(next + 1));

    Tarvick& character = *manager.GetTarvick();
    const size_t pointCount = size_t(character.GetPointCount());
    // The mesh is written before any posing: posing rewrites the UVs.
    const std::vector<float> restUvs(character.GetGlobalUvs(), character.GetGlobalUvs() + 2 * pointCount);
    // Covers all clips even when only the model is written, so the model file's bounds match the
    // ones exportTarvickPackSplit uses for the clip files.
    const deltaBounds bounds = computeDeltaBounds(manager);
    packWriter out(character, writeUvs, writeColours, gapStep, deltaMode, bounds);

    // next is the index of the bounds, the last element, so the array holds one more than that.
    out.arrayHeader(next + 1);
    // Counts the tags by the same conditions that pack them below; a new tag has to be added in
    // both places.
    out.arrayHeader(1 + plans.size() + (premultipliedAlpha ? 1 : 0) + (deltaMode != 0 ? 1 : 0));
    out.string("base");
    for (size_t i = 0; i < plans.size(); ++i) {
        out.string("animation");
    }
    if (premultipliedAlpha) {
        out.string(kPremultipliedAlphaTag);
    }
    if (deltaMode != 0) {
        out.string(kModeTags[deltaMode]);
    }
    out.arrayHeader(offsets.size());
    for (const int64_t offset : offsets) {
        out.integer(offset);
    }
    out.arrayHeader(size_t(character.GetIndexCount()));
    for (int i = 0; i < character.GetIndexCount(); ++i) {
        out.integer(character.GetGlobalIndices()[i]);
    }
    // Read after posing, as computeDeltaBounds also reads the rest points between poses; the UVs
    // on the next line come from the copy instead.
    out.floats(character.GetGlobalPts(), pointCount, 3, 2);
    out.floats(restUvs.data(), restUvs.size());
    for (const clipPlan& plan : plans) {
        out.string(plan.name);
        // frames() sets only the time, so the clip has to be made active here first.
        manager.SetActiveAnimationName(plan.source);
        out.frames(manager, plan);
    }
    out.writeBounds();
    return out.save(what, outputPath);
}

bool writeTarvickPackClip(TarvickManager& manager, const std::string& clipName, const std::string& outputPath,
                          bool writeUvs, bool writeColours, int gapStep, int deltaMode,
                          const deltaBounds& bounds)
{
    const std::string what = "writeTarvickPackClip()";
    if (!checkSettings(what, gapStep, deltaMode)) {
        return false;
    }
    const auto clip = manager.GetAnimation(clipName);
    if (!clip) {
        return fail(what, "there is no clip \"" + clipName + "\"; " + outputPath + " was not written.");
    }
    const clipPlan plan = planOf(*clip);
    // The bounds are used to quantise but are not written to a clip file, so a reader has to take
    // them from the model file.
    packWriter out(*manager.GetTarvick(), writeUvs, writeColours, gapStep, deltaMode, bounds);
    // Four leading elements (a zero, the name, the pair of start and end, the name again) and then
    // four per frame: 0 to 10 with a gap of 4 gives 4 + 16 = 20.
    out.arrayHeader(4 + 4 * sampledFrames(plan, gapStep).size());
    out.integer(0);
    out.string(plan.name);
    out.arrayHeader(2);
    out.integer(plan.start);
    out.integer(plan.end);
    out.string(plan.name);
    manager.SetActiveAnimationName(plan.source);
    out.frames(manager, plan);
    return out.save(what, outputPath);
}

bool exportTarvickPack(const std::string& runtimeJsonPath, const std::string& outputPath,
                       const std::string& metadataPath, bool writeUvs, bool writeColours, int gapStep,
                       int deltaMode, bool premultipliedAlpha)
{
    // writeTarvickPack checks again, but testing here refuses bad settings before the runtime file
    // is loaded.
    if (!checkSettings("exportTarvickPack()", gapStep, deltaMode)) {
        return false;
    }
    const auto manager = loadRuntimeManager(runtimeJsonPath, metadataPath);
    return manager &&
           writeTarvickPack(*manager, outputPath, writeUvs, writeColours, gapStep, deltaMode, false,
                            premultipliedAlpha);
}

bool exportTarvickPackSplit(const std::string& runtimeJsonPath, const std::string& prefix,
                            const std::string& name, const std::string& metadataPath, bool writeUvs,
                            bool writeColours, int gapStep, int deltaMode)
{
    if (!checkSettings("exportTarvickPackSplit()", gapStep, deltaMode)) {
        return false;
    }
    const auto manager = loadRuntimeManager(runtimeJsonPath, metadataPath);
    if (!manager) {
        return false;
    }
    bool allWritten =
        writeTarvickPack(*manager, prefix + name + ".mdl", writeUvs, writeColours, gapStep, deltaMode, true);
    // Computed once for all clip files. writeTarvickPack works out its own from the same clips, so
    // the model and the clip files share one quantising range.
    const deltaBounds bounds = computeDeltaBounds(*manager);
    for (const clipPlan& plan : clipPlans(*manager)) {
        // With &= a clip is still written after an earlier one failed, while the result stays
        // false. A prefix of "out/", the name "hero" and the clip "run" give "out/hero_run.anim".
        allWritten &= writeTarvickPackClip(*manager, plan.name, prefix + name + "_" + plan.name + ".anim",
                                           writeUvs, writeColours, gapStep, deltaMode, bounds);
    }
    return allWritten;
}

} // namespace TarvickModule

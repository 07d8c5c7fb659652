#pragma once

// The motion player for BVH text files: the joint hierarchy and every frame's channel values
// held in memory, the joints posed at a fractional frame by blending the two nearest whole
// frames. Motion is addressed by frame index; the file's "Frame Time:" is read and ignored.
//
// The reader is strict where the file could harm or mislead: a file that does not start with
// HIERARCHY, a joint block left open, a CHANNELS line whose names do not match its count, a
// hierarchy deeper than kMaxDepth, or motion data shorter than its "Frames:" line announces is
// refused with a message naming the line, and the player stays empty. Values that are no
// number read as 0, as do infinities and NaNs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capture/anim_player.h"

namespace bvh {

// Which value a channel carries.
enum channelFlag : uint16_t {
    kXposition = 1,
    kYposition = 2,
    kZposition = 4,
    kZrotation = 16,
    kXrotation = 32,
    kYrotation = 64,
};

class BVH_JOINT : public AnimFramework::JOINT {
public:
    // Deletes the children first.
    ~BVH_JOINT() override;

    glm::vec3 getPosition() const override;
    glm::vec3 getPlacedPosition(const glm::mat4& placement) const override;
    glm::vec2 getPlacedPosition2D(const glm::mat4& placement) const override;
    glm::vec3 getPlacedOrigin(const glm::mat4& placement) const override;
    glm::vec2 getPlacedOrigin2D(const glm::mat4& placement) const override;

    glm::vec3 offset{0.0f};
    uint32_t channelCount = 0;
    // One flag per channel, in file order; 0 for a channel name the reader does not know.
    std::vector<uint16_t> channelFlags;
    // The column of the first channel in a frame row.
    int channelStart = 0;
};

class Bvh : public AnimFramework::Player {
public:
    // The deepest joint nesting read: evaluation and the joint walks recurse once per level.
    static constexpr int kMaxDepth = 256;
    // A channel line names at most the three positions and the three rotations.
    static constexpr uint32_t kMaxChannelsPerJoint = 6;
    Bvh() = default;
    ~Bvh() override;

    // False, with getLoadError set and printed, when the file cannot be read or is refused;
    // the player is then empty. A player is loaded once.
    bool loadFromFile(const std::string& path);
    bool loadFromText(std::string_view text);
    const std::string& getLoadError() const { return loadError; }

    // Clamped to the frames; a skeleton without motion is posed at rest (its offsets).
    void evaluateAtFrame(float frame) override;
    AnimFramework::JOINT* findJointById(int id, AnimFramework::JOINT* start) override;
    int getFrameCount() const override { return int(frameCount); }
    void computeBounds(std::array<float, 6>& bounds) override;
    void captureRestBounds(float frame) override;

    // Poses every joint at the whole frame (limited to the last).
    void setFrame(uint32_t frame);

    uint32_t frameCount = 0;
    uint32_t channelsPerFrame = 0;
    // frameCount rows of channelsPerFrame values, columns in the order of the CHANNELS lines.
    std::vector<float> motionData;
    int nextChannelStart = 0;

private:
    class reader;

    BVH_JOINT* parseJoint(reader& in, BVH_JOINT* parent, int depth);
    void parseEndSite(reader& in, BVH_JOINT* parent);
    void parseChannels(reader& in, BVH_JOINT* joint);
    void parseMotion(reader& in);
    void assignJointIds();
    void evaluateJoint(BVH_JOINT* joint, const float* row);
    void clear();
    bool refuse(const std::string& message);

    std::string loadError;
};

} // namespace bvh

/*
 * Reads a BVH text into a tree of joints plus one flat array of motion values, and poses that tree
 * at whole or fractional frames. Loading walks the words once, then numbers the joints and
 * captures the rest bounds at frame 0; a refusal thrown anywhere in the parse clears the player
 * and leaves a message. The tree owns the joints, while the joint list only points into it. Each
 * joint remembers where its columns start in a frame's row, which is how evaluation finds its
 * values.
 */
#include "capture/bvh_player.h"
#include "platform/report.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <stdexcept>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"

namespace bvh {

using AnimFramework::JOINT;

namespace {

// glm::rotate takes radians while the file's angles are in degrees: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// Thrown inside the reader; loadFromText turns it into the refusal message.
struct bvhRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Matches the exact spelling, case included. Zero means the word is no known channel, and
// parseJoint relies on that to spot surplus names.
uint16_t channelFlagOf(std::string_view word)
{
    static constexpr std::pair<std::string_view, uint16_t> kNames[] = {
        {"Xposition", kXposition}, {"Yposition", kYposition}, {"Zposition", kZposition},
        {"Zrotation", kZrotation}, {"Xrotation", kXrotation}, {"Yrotation", kYrotation}};
    for (const auto& [name, flag] : kNames)
        if (word == name) return flag;
    return 0;
}

// Words that open or close a part of the file; none of them can name a channel.
bool isBvhKeyword(std::string_view word)
{
    for (std::string_view keyword : {"HIERARCHY", "ROOT", "JOINT", "End", "OFFSET", "CHANNELS", "MOTION", "{", "}",
                                     "Frames:", "Frame"})
        if (word == keyword) return true;
    return false;
}

std::string inQuotes(std::string_view word)
{
    return "\"" + std::string(word) + "\"";
}

} // namespace

// Whitespace-separated words with the line each starts on.
class Bvh::reader {
public:
    // Holds a view, not a copy, and the words it returns are views too, so the text must outlive
    // both.
    explicit reader(std::string_view text) : text(text) {}

    // The next word, empty at the end of the text.
    std::string_view next()
    {
        // Newlines are counted only while skipping ahead to a word, so the line number is that of
        // the word returned last, the one an error message is about. The cast matters because
        // std::isspace is undefined for negative char values.
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
            if (text[pos] == '\n') ++line;
            ++pos;
        }
        const size_t begin = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        return text.substr(begin, pos - begin);
    }

    // A number, or nothing when the word is not one.
    static bool toFloat(std::string_view word, float& value)
    {
        const char* first = word.data();
        // std::from_chars accepts a minus sign but no plus, so the plus is stepped over: "+0.5"
        // reads as 0.5. The whole word must be used up, so "1.5x" is not a number.
        if (!word.empty() && word.front() == '+') ++first;
        const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
        return error == std::errc() && end == word.data() + word.size();
    }

    float requireFloat(const char* what)
    {
        const std::string_view word = next();
        float value = 0.0f;
        // std::from_chars also reads "inf" and "nan"; the finite test keeps them out of the
        // offsets.
        if (!toFloat(word, value) || !std::isfinite(value))
            throw bvhRefusal(where() + what + " needs a number, not " + (word.empty() ? "the end of the file"
                                                                                        : inQuotes(word)));
        return value;
    }

    uint32_t requireCount(const char* what)
    {
        const std::string_view word = next();
        uint32_t value = 0;
        // Parsing into an unsigned type refuses "-1", "2.0" and values beyond 32 bits.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || error != std::errc() || end != word.data() + word.size())
            throw bvhRefusal(where() + what + " needs a whole number, not " +
                             (word.empty() ? "the end of the file" : inQuotes(word)));
        return value;
    }

    std::string where() const { return "line " + std::to_string(line) + ": "; }
    size_t bytesLeft() const { return text.size() - pos; }

private:
    std::string_view text;
    size_t pos = 0;
    int line = 1;
};

BVH_JOINT::~BVH_JOINT()
{
    // A joint owns its children, so deleting one frees the whole subtree below it.
    for (JOINT* child : children) delete child;
}

glm::vec3 BVH_JOINT::getPosition() const
{
    return glm::vec3(worldTransform[3]);
}

glm::vec3 BVH_JOINT::getPlacedPosition(const glm::mat4& placement) const
{
    // The fourth column of the product is the joint's world position after the placement.
    return glm::vec3((placement * worldTransform)[3]);
}

glm::vec2 BVH_JOINT::getPlacedPosition2D(const glm::mat4& placement) const
{
    return glm::vec2(getPlacedPosition(placement));
}

glm::vec3 BVH_JOINT::getPlacedOrigin(const glm::mat4& placement) const
{
    return getPlacedPosition(placement);
}

glm::vec2 BVH_JOINT::getPlacedOrigin2D(const glm::mat4& placement) const
{
    return glm::vec2(getPlacedOrigin(placement));
}

Bvh::~Bvh()
{
    // Frees every joint through the root; the joint list holds borrowed pointers and deletes
    // nothing.
    delete root;
}

// Returns the player to its empty state but leaves loadError alone; loadFromText resets that
// itself.
void Bvh::clear()
{
    delete root;
    root = nullptr;
    joints.clear();
    nextJointId = 0;
    frameCount = 0;
    channelsPerFrame = 0;
    nextChannelStart = 0;
    motionData.clear();
    restBounds = {};
    currentFrame = 0.0f;
}

// Clears first, so a failed load leaves neither a half-read skeleton nor the previous motion. The
// false result lets callers return it directly.
bool Bvh::refuse(const std::string& message)
{
    clear();
    loadError = message;
    tvk::report() << "bvh::Bvh::loadFromFile() - ERROR! " << message;
    return false;
}

bool Bvh::loadFromFile(const std::string& path)
{
    std::string unread;
    const std::string text = readFileToString(path, fileLimits::kMotionFile, &unread);
    if (!unread.empty()) return refuse(unread);
    return loadFromText(text);
}

bool Bvh::loadFromText(std::string_view text)
{
    clear();
    loadError.clear();
    try {
        reader in(text);
        if (in.next() != "HIERARCHY") throw bvhRefusal("not a BVH file: it does not begin with HIERARCHY");
        // At this level any word other than ROOT and MOTION is passed over, and the motion block
        // ends the reading.
        for (std::string_view word = in.next(); !word.empty(); word = in.next()) {
            if (word == "ROOT") {
                // A later root replaces an earlier one; its columns stay counted.
                BVH_JOINT* joint = parseJoint(in, nullptr, 0);
                // The old tree goes only after the new one has parsed. If parsing throws, root
                // still points at a live tree, which refuse then frees.
                delete root;
                root = joint;
            } else if (word == "MOTION") {
                parseMotion(in);
                break;
            }
        }
        if (!root) throw bvhRefusal("the hierarchy has no ROOT joint");
    } catch (const bvhRefusal& refusal) {
        return refuse(refusal.what());
    }
    // The order matters: the ids step builds the joint list, sorting works on that list, and
    // capturing the rest bounds poses and measures the joints in it.
    assignJointIds();
    sortJointList();
    captureRestBounds(0.0f);
    return true;
}

BVH_JOINT* Bvh::parseJoint(reader& in, BVH_JOINT* parent, int depth)
{
    // The root has depth 0. This limit bounds the recursion here and also that of the later walks
    // which number, pose and delete the tree.
    if (depth >= kMaxDepth)
        throw bvhRefusal(in.where() + "the hierarchy nests deeper than " + std::to_string(kMaxDepth) + " joints");
    const std::string_view name = in.next();
    if (name.empty() || isBvhKeyword(name)) throw bvhRefusal(in.where() + "a joint has no name");
    auto* joint = new BVH_JOINT();
    joint->parent = parent;
    joint->name = std::string(name);
    try {
        for (;;) {
            const std::string_view word = in.next();
            // These words cannot occur inside a joint's block, so meeting one means a closing
            // brace is missing.
            if (word.empty() || word == "MOTION" || word == "ROOT")
                throw bvhRefusal(in.where() + "the block of joint " + inQuotes(joint->name) + " is not closed");
            if (word == "}") return joint;
            if (word == "OFFSET") {
                for (int axis = 0; axis < 3; ++axis) joint->offset[axis] = in.requireFloat("OFFSET");
            } else if (word == "CHANNELS") {
                parseChannels(in, joint);
            } else if (word == "JOINT") {
                // The child joins the list only once it is complete. A child that fails is deleted
                // by its own call, so the parent's cleanup does not free it a second time.
                joint->children.push_back(parseJoint(in, joint, depth + 1));
            } else if (word == "End") {
                parseEndSite(in, joint);
            } else if (channelFlagOf(word) != 0) {
                // parseChannels has already taken as many names as were announced. After "CHANNELS
                // 2 Xposition Yposition Zposition" the third name arrives here; accepting it would
                // shift the columns of every later joint.
                throw bvhRefusal(in.where() + "joint " + inQuotes(joint->name) +
                                 " names more channels than its CHANNELS line announces");
            }
            // Anything else, the opening brace among it, is skipped.
        }
    } catch (...) {
        // Deletes the joint together with the children already attached, then passes the error on
        // to the caller.
        delete joint;
        throw;
    }
}

void Bvh::parseChannels(reader& in, BVH_JOINT* joint)
{
    if (!joint->channelFlags.empty() || joint->channelCount != 0)
        throw bvhRefusal(in.where() + "joint " + inQuotes(joint->name) + " has a second CHANNELS line");
    const uint32_t count = in.requireCount("CHANNELS");
    // Checked before the flags are allocated and before the count enters the running totals.
    if (count > kMaxChannelsPerJoint)
        throw bvhRefusal(in.where() + "joint " + inQuotes(joint->name) + " announces " + std::to_string(count) +
                         " channels; a joint has at most " + std::to_string(kMaxChannelsPerJoint));
    joint->channelCount = count;
    // Columns are handed out in the order joints appear in the file. If a root has 6 channels and
    // its child 3, the root starts at column 0, the child at 6, and a frame holds 9 values.
    joint->channelStart = nextChannelStart;
    channelsPerFrame += count;
    nextChannelStart += int(count);
    joint->channelFlags.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view word = in.next();
        if (word.empty() || isBvhKeyword(word))
            throw bvhRefusal(in.where() + "joint " + inQuotes(joint->name) + " announces " + std::to_string(count) +
                             " channels but names " + std::to_string(i));
        // A name the reader does not know keeps flag 0 and moves nothing.
        joint->channelFlags[i] = channelFlagOf(word);
    }
}

// An end site becomes an ordinary joint without channels, so it gets an id, is posed by its offset
// alone and counts towards the bounds.
void Bvh::parseEndSite(reader& in, BVH_JOINT* parent)
{
    if (in.next() != "Site" || in.next() != "{")
        throw bvhRefusal(in.where() + "the end site under joint " + inQuotes(parent->name) + " is malformed");
    auto* site = new BVH_JOINT();
    site->name = "EndSite";
    site->parent = parent;
    // Attached before its offset is read, so that if a later word is refused, the site is freed
    // along with its parent.
    parent->children.push_back(site);
    std::string_view word = in.next();
    if (word == "OFFSET") {
        for (int axis = 0; axis < 3; ++axis) site->offset[axis] = in.requireFloat("OFFSET");
        word = in.next();
    }
    if (word != "}")
        throw bvhRefusal(in.where() + "the end site under joint " + inQuotes(parent->name) + " is not closed");
}

void Bvh::parseMotion(reader& in)
{
    bool framesRead = false;
    for (std::string_view word = in.next(); !word.empty(); word = in.next()) {
        if (word == "Frames:") {
            // The count has to come before the "Frame Time:" line, which uses it to size the data.
            frameCount = in.requireCount("Frames:");
            framesRead = true;
        } else if (word == "Frame") {
            in.next(); // "Time:"
            in.requireFloat("Frame Time:"); // the playback rate plays no part
            // Multiplied in 64 bits, as the product of two 32-bit counts can exceed 32. For
            // example, 100 frames of 60 values make 6000, which need at least 11999 remaining
            // bytes because the last value has no separator after it.
            const uint64_t total = uint64_t(frameCount) * channelsPerFrame;
            // Every value takes a character and a separator at least: a count the rest of the
            // file cannot hold is refused before anything is allocated for it.
            if (total > (uint64_t(in.bytesLeft()) + 1) / 2)
                throw bvhRefusal(in.where() + "the file announces " + std::to_string(frameCount) + " frames of " +
                                 std::to_string(channelsPerFrame) + " values, more than the rest of the file holds");
            motionData.resize(size_t(total));
            for (uint64_t k = 0; k < total; ++k) {
                const std::string_view value = in.next();
                // The division in the message cannot be by zero, since the loop runs only when a
                // frame has values. With 6 channels, k = 13 is reported as frame 2.
                if (value.empty())
                    throw bvhRefusal(in.where() + "the motion ends after " + std::to_string(k) + " of " +
                                     std::to_string(total) + " values (in frame " +
                                     std::to_string(k / channelsPerFrame) + ")");
                float number = 0.0f;
                // A word that is no finite number is stored as 0 instead of being dropped, so the
                // values after it keep their columns.
                motionData[size_t(k)] = reader::toFloat(value, number) && std::isfinite(number) ? number : 0.0f;
            }
            return;
        }
    }
    if (framesRead && frameCount > 0 && channelsPerFrame > 0)
        throw bvhRefusal(in.where() + "the motion announces " + std::to_string(frameCount) +
                         " frames but has no Frame Time line and no values");
    // A hierarchy without motion data is a skeleton at rest.
    frameCount = 0;
}

// Numbers the tree parent first, starting from 0, so an id equals the joint's index in the list.
// The root must exist; loadFromText has checked that.
void Bvh::assignJointIds()
{
    joints.clear();
    nextJointId = 0;
    std::function<void(BVH_JOINT*)> walk = [&](BVH_JOINT* joint) {
        joint->id = nextJointId++;
        joints.push_back(joint);
        for (JOINT* child : joint->children) walk(static_cast<BVH_JOINT*>(child));
    };
    walk(static_cast<BVH_JOINT*>(root));
}

void Bvh::setFrame(uint32_t frame)
{
    if (!root) return;
    // Without frames the row is null, which poses the skeleton from its offsets alone. Leaving
    // here also keeps the subtraction below from wrapping around at zero.
    if (frameCount == 0) {
        evaluateJoint(static_cast<BVH_JOINT*>(root), nullptr);
        return;
    }
    if (frameCount - 1 < frame) frame = frameCount - 1;
    // Rows lie end to end: with 9 channels, frame 2 begins at value 18.
    evaluateJoint(static_cast<BVH_JOINT*>(root), motionData.data() + size_t(frame) * channelsPerFrame);
}

// Builds the joint's local matrix from its offset and its channels, then chains it to the parent.
// Channels multiply on the right in the order the file names them, so Zrotation, Xrotation,
// Yrotation gives Rz * Rx * Ry. The second matrix collects the rotations only.
void Bvh::evaluateJoint(BVH_JOINT* joint, const float* row)
{
    glm::mat4 transform = glm::translate(glm::mat4(1.0f), joint->offset);
    glm::mat4 rotation(1.0f);
    if (row) {
        for (uint32_t i = 0; i < joint->channelCount; ++i) {
            const float v = row[size_t(joint->channelStart) + i];
            switch (joint->channelFlags[i]) {
            case kXposition: transform = glm::translate(transform, glm::vec3(v, 0.0f, 0.0f)); break;
            case kYposition: transform = glm::translate(transform, glm::vec3(0.0f, v, 0.0f)); break;
            case kZposition: transform = glm::translate(transform, glm::vec3(0.0f, 0.0f, v)); break;
            case kXrotation:
            case kYrotation:
            case kZrotation: {
                const uint16_t flag = joint->channelFlags[i];
                const glm::vec3 axis(flag == kXrotation ? 1.0f : 0.0f, flag == kYrotation ? 1.0f : 0.0f,
                                     flag == kZrotation ? 1.0f : 0.0f);
                transform = glm::rotate(transform, v * kDegreesToRadians, axis);
                rotation = glm::rotate(rotation, v * kDegreesToRadians, axis);
                break;
            }
            default: break;
            }
        }
    }
    // The parent's matrices must already belong to this row, which holds because the children are
    // visited last.
    if (joint->parent) {
        joint->worldTransform = joint->parent->worldTransform * transform;
        joint->worldRotation = joint->parent->worldRotation * rotation;
    } else {
        joint->worldTransform = transform;
        joint->worldRotation = rotation;
    }
    for (JOINT* child : joint->children) evaluateJoint(static_cast<BVH_JOINT*>(child), row);
}

void Bvh::evaluateAtFrame(float frame)
{
    if (!root) return;
    if (frameCount == 0) {
        currentFrame = 0.0f;
        setFrame(0);
        return;
    }
    // NaN lands on the first frame too.
    if (!(frame >= 0.0f)) frame = 0.0f;
    else if (frame > float(frameCount - 1)) frame = float(frameCount - 1);
    currentFrame = frame;

    // Poses the two neighbouring whole frames and blends the world matrices element by element.
    // Frame 2.25 takes 0.75 of frame 2 and 0.25 of frame 3; at a whole frame both neighbours are
    // the same and t is 0.
    const float below = std::floor(frame);
    setFrame(uint32_t(below));
    std::vector<glm::mat4> first;
    first.reserve(joints.size());
    // Copied out because the next setFrame overwrites these matrices in the joints.
    for (const JOINT* joint : joints) first.push_back(joint->worldTransform);
    setFrame(uint32_t(std::ceil(frame)));
    const float t = frame - below;
    for (size_t k = 0; k < joints.size(); ++k)
        joints[k]->worldTransform = first[k] * (1.0f - t) + joints[k]->worldTransform * t;
}

// Searches depth first from start. The recursion passes real children only, so the fallback to the
// root applies just to the outermost call.
AnimFramework::JOINT* Bvh::findJointById(int id, AnimFramework::JOINT* start)
{
    AnimFramework::JOINT* joint = start ? start : root;
    if (!joint) return nullptr;
    if (joint->id == id) return joint;
    for (AnimFramework::JOINT* child : joint->children)
        if (AnimFramework::JOINT* hit = findJointById(id, child)) return hit;
    return nullptr;
}

void Bvh::computeBounds(std::array<float, 6>& bounds)
{
    if (!root) return;
    // Seeded with the root's position instead of zero, so the box does not stretch to the origin
    // when the skeleton stands elsewhere. An empty player leaves the caller's array unchanged.
    const glm::vec3 first = root->getPosition();
    glm::vec3 low = first, high = first;
    for (const JOINT* joint : joints) {
        const glm::vec3 p = joint->getPosition();
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    bounds = std::array<float, 6>{low.x, low.y, low.z, high.x, high.y, high.z};
}

void Bvh::captureRestBounds(float frame)
{
    // The bounds come from the joints' current matrices, so the pose has to be set first. The
    // player stays posed at this frame afterwards.
    evaluateAtFrame(frame);
    computeBounds(restBounds);
}

} // namespace bvh

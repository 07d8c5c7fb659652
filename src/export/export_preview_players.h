#pragma once

// The two players of the game export preview beside the plain clip playback: the composite
// player steps through a composite clip's pieces, and the morph targets player blends the
// morph targets' clips by where a test point sits in the morph shape. Both drive the preview's
// runtime manager. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "state/engine_state.h"

namespace MorphCoordsEncode {
class MorphShape;
}
namespace TarvickModule {
class TarvickManager;
}

namespace gameExportUI {

// The id a new piece of the composite gets: one more than the largest (1 for none).
int32_t nextCompositeSubClipId(const std::vector<tvk::engine_state::compositeClipEntry>& pieces);

class CompositeTarvickPlayer {
public:
    // The composite's pieces from the map; the manager starts on the first piece.
    void load(TarvickModule::TarvickManager& manager, const std::string& name,
              const tvk::engine_state::compositeClipMap& composites);
    // One preview step: the manager advances, and past the end of the piece (or on a wrap of
    // its clip) the next piece starts, the first after the last.
    void update(TarvickModule::TarvickManager& manager, float delta);
    void switchToSubClip(TarvickModule::TarvickManager& manager, int index);

    const std::string& getName() const { return compositeName; }
    const std::vector<tvk::engine_state::compositeClipEntry>& getSubClips() const { return subClips; }
    int getCurrentIndex() const { return currentIndex; }

private:
    std::vector<tvk::engine_state::compositeClipEntry> subClips;
    std::string compositeName;
    int currentIndex = 0;
};

class MorphTargetsPlayer {
public:
    // Captures the shape's targets and clips now: later edits take effect with a new player.
    MorphTargetsPlayer(const MorphCoordsEncode::MorphShape& shape, int res,
                       TarvickModule::TarvickManager& manager);

    // Every target names a clip of the character (and the rest point, when used, names one).
    bool isReady() const { return ready; }
    void setTestPoint(glm::vec2 point) { testPoint = point; }
    glm::vec2 getTestPoint() const { return testPoint; }
    // Advances every clip by delta and blends their poses into the blend buffer: the targets by
    // their mean value weights at the test point. With a rest point the rest clip takes 1 - b
    // and the targets b of the blend, b being the test point's distance from the origin over
    // the radius 10, at most 1, so the weights always add up to one.
    void update(float delta);
    // The targets' weights at the point, read bilinearly from the weight maps.
    void computeWeights(glm::vec2 point, std::vector<float>& out) const;
    // 3 floats a point, laid out like the character's points.
    const std::vector<float>& getBlendBuffer() const { return blendBuffer; }
    const std::vector<float>& getWeights() const { return weights; }

    struct clipState {
        std::string name;
        float time = 0.0f;
    };
    // The targets' clips, in target order, at the times the last blend posed them.
    const std::vector<clipState>& getClipStates() const { return clipStates; }

private:
    void accumulatePose(float weight);
    void stepClip(clipState& clip, float delta);

    std::vector<std::vector<uint8_t>> weightMaps;
    int res = 128;
    glm::vec2 boundsMin{0.0f}, extent{0.0f};
    std::vector<clipState> clipStates;
    bool hasRest = false;
    clipState restClip;
    TarvickModule::TarvickManager* manager = nullptr;
    std::vector<float> blendBuffer;
    std::vector<float> weights;
    glm::vec2 testPoint{0.0f};
    bool ready = false;
};

} // namespace gameExportUI

#pragma once

// The frames that carry keys, and jumping the current frame to the next or previous one.
// Main thread.

#include <cstdint>
#include <vector>

class interpolatorManager;

namespace tvk::engine_state {

// Every key time of every bezier curve of the motors, rounded to the nearest frame, sorted,
// each once.
std::vector<int32_t> collectKnotFrames(const std::vector<interpolatorManager*>& motors);
// The key frames of the live clip's bone and deform motors; in the bones mode with a
// selected bone motor only that motor's, in the regions mode with a selected region whose
// deform motor exists only that one's.
std::vector<int32_t> getKeyFramesForMode(int32_t rigMode);
// The next (forward) or previous key frame from the current frame among the sorted frames;
// the current frame with no key frame, the only one with one.
int32_t jumpKeyFrame(const std::vector<int32_t>& frames, int32_t current, bool forward);
int32_t jumpKeyFrame(int32_t current, bool forward, int32_t rigMode);

} // namespace tvk::engine_state

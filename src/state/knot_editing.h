#pragma once

// Editing the keys of the live clip across its motors: moving, scaling and pasting selected
// knots (the keys and handles of bezier curves) as the knot editor selects and copies them,
// finding and removing keys by frame, repairing bone motors that lost their bones and
// selecting what a motor acts on. A retime is refused as a whole, with nothing changed, when it
// would carry a key onto or past a neighbouring key of its curve; otherwise it takes one undo
// snapshot first. Main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class basicInterpolator;
class interpolatorManager;
class meshBonesMotor;
class meshDeformMotor;

namespace tvk::engine_state {

// A knot as the knot editor lists it: a curve's point with its value and time, the motor and
// curve it belongs to, whether it is a key, and for a handle its place from its key.
struct knotRecord {
    float value = 0.0f;
    float time = 0.0f;
    std::string motorName;
    std::string curveName;
    std::string thirdName;
    bool isKey = true;
    // Points from its key to this point (0 for a key).
    int32_t keyOffset = 0;
    // Its key's time when it was copied.
    float keyTime = 0.0f;
};

// A motor of the live clip under the name knot records give it.
struct namedMotor {
    std::string name;
    interpolatorManager* motor = nullptr;
};

// The bone, deform, opacity and controller motors of the live clip.
std::vector<namedMotor> getLiveKnotMotors();
// The record's motor by name, then its curve by name; null when either is missing.
basicInterpolator* findCurveOfKnot(const std::vector<namedMotor>& motors, const knotRecord& record);

// Shifts the selected knots by whole frames.
bool retimeGlobalKnots(int32_t frames, const std::vector<namedMotor>& motors, const std::vector<knotRecord>& records);
// Scales the selected knots' times by 0.1 to 100 about the selection's start, or its end.
bool retimeGlobalKnots(const std::vector<namedMotor>& motors, const std::vector<knotRecord>& records, bool scaleFromEnd,
                       float scale);
// Pastes the clipboard so that its earliest knot lands on the frame (kept in the time range).
void pasteKnotsAtTime(int32_t frame, const std::vector<namedMotor>& motors, const std::vector<knotRecord>& selected,
                      bool pushUndo);

std::vector<knotRecord>& getKnotClipboard();
void clearKnotClipboard();
void setKnotClipboard(const std::vector<knotRecord>& records);

// Per motor, the names of its curves with a key at the frame; motors without are left out.
std::pair<std::vector<std::pair<meshBonesMotor*, std::vector<std::string>>>,
          std::vector<std::pair<meshDeformMotor*, std::vector<std::string>>>>
getMotorsWithKnotsAt(int32_t frame);
// Removes every key on a whole frame from start to end of every curve of the live clip's
// bone, deform, opacity and controller motors. The caller takes the undo snapshot.
void removeKnotsInRange(int32_t start, int32_t end);
// Every bone motor left without the bones it needs becomes FK motors on its bones, keyed at
// the range's start; the posed rig goes back to rest and the motors are put in hierarchy order.
void fixInvalidBoneMotors();
// Selects the region the named deform, opacity or UV swap motor acts on (regions mode), or
// the first bone of the named bone motor (bones mode). True when something was selected.
bool selectItemOfMotor(const std::string& motorName, int32_t rigMode);

} // namespace tvk::engine_state

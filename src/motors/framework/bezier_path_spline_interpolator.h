#pragma once

#include "motors/framework/basic_interpolator.h"

#include <tuple>
#include <utility>
#include <vector>

// The key curve of every motor property. `points` holds keys and handles as
// (frame, value): key, handle, handle, key, ... so a curve of k keys has 3(k - 1) + 1
// points. It is evaluated from `samples`, one point per frame, which rebuildCurve()
// makes from `points`; an edit that does not rebuild leaves that to its caller.
// Times are frame numbers: setTime takes a frame.
class bezierPathSplineInterpolator : public basicInterpolator {
public:
    bezierPathSplineInterpolator(float time, float value);

    float valueAt(float t) override;
    void setTime(float x) override;
    void prefetchUpdate() const override;
    bool sampledView(sampledCurve& out) const override;

    void addKey(float time, float value);
    // Sets the key within 0.001 of time, else adds one. A straight segment beside the
    // key stays straight.
    void setKey(float time, float value);
    void keyCurrentValueAtFrame(float frame);
    bool removeKey(int index, bool isKeyNumber);

    // Edits that leave the rebuild to the caller.
    void makeSegmentLinear(int keyIndex, bool before);
    void makeSegmentEased(int keyIndex, bool before);
    void movePointBy(int index, float dt, float dv);
    void scaleValues(int first, int last, float factor, float pivot);
    void rampScaleValues(int first, int last, bool fromEnd, float factor, float pivot);
    void straightenSegment(int keyIndex, int direction);

    // direction 1: the segment before the key, -1: the one after.
    bool isSegmentLinear(int keyIndex, int direction);
    void fixHandleTimes();
    bool cropToRange(float start, float end, bool shiftToZero);
    bool blendLoopEnds(float frameA, float frameB);
    // Pastes source at offset, optionally held for holdLength frames after its end.
    bool insertCurve(const bezierPathSplineInterpolator& source, int holdLength, float offset);
    float averageValue(int first, int last) const;
    void addHoldBeforeKey(int keyIndex, bool before);

    std::vector<glm::vec2>& getPoints();
    const std::vector<glm::vec2>& getPoints() const;
    glm::vec2& getPoint(int index);
    std::vector<glm::vec2>& getSamples();
    const std::vector<glm::vec2>& getSamples() const;

    int getKeyCount() const;
    static int keyToPointIndex(int keyNumber);
    static bool isKeyPointIndex(int index);
    std::vector<int> getKeyPointIndices() const;
    int findKeyPointAtTime(float time) const;
    bool hasKeyAtTime(float time) const;
    float getPointValueAtTime(float time) const;
    std::pair<int, int> selectionKeyRange(std::vector<int> indices) const;
    bool isTimeOrdered() const;
    // (whether the keys around the range are at least a frame apart, the last key time
    // before firstFrame, the first key time after lastFrame)
    std::tuple<bool, float, float> keyTimesAround(int firstFrame, int lastFrame) const;
    static bool containsOnlyHandles(const std::vector<int>& indices);

    void copyFrom(const bezierPathSplineInterpolator& other);
    void resetToSingleKey(float time, float value);
    // Leaves no points: the caller adds a key before the curve is evaluated again.
    void clear();

    void rebuildCurve();

    std::vector<glm::vec2> points;
    // One sample per frame from firstFrame to lastFrame.
    std::vector<glm::vec2> samples;
    int32_t firstFrame = -1;
    int32_t lastFrame = -1;

private:
    // What valueAt reads.
    sampledCurve view() const;
    void insertKeyAt(int segment, float time, float value);
    void setKeyValue(int keyIndex, float value);
    int findKeyNear(float time, float tolerance) const;
    // The key at the other end of the segment before (direction 1) or after (-1) the key,
    // or -1 when keyIndex is no key or there is no such segment.
    int segmentNeighbour(int keyIndex, int direction) const;
};

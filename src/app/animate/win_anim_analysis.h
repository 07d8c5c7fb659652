#pragma once

// The animation loop analysis: the character posed once at every frame of the animation range
// when the window is made, and for a starting frame how far each later pose lies from the
// starting pose. The window ("Animation Loop Analysis", drawn by the rig canvas's ImGui
// manager) plots those differences, lets the artist pick or snap the ending frame, previews
// the range as a loop on the canvas and offers it as the active clip's export range. The
// main window's auto-loop command uses only the search. Poses taken at creation stay: later
// edits show once the window is opened again.
//
// Drawn inside the canvas's frame under its draw lock; what it asks of the rest of the
// window (the preview's frames and playback switch, the range offer, which asks the user)
// goes to the main queue and happens after the frame.

#include "app/canvas/rig_canvas_host.h"

#include <utility>
#include <vector>

class renderPoseMeshEntity;

class WinAnimAnalysis : public canvasAnalysisWindow {
public:
    // The window's first-use size before the interface scale.
    static constexpr float kWindowWidth = 550.0f;
    static constexpr float kWindowHeight = 230.0f;

    // Poses the character at every frame of the animation range, then back at its time. The
    // caller holds the canvas's draw lock and no bake runs.
    explicit WinAnimAnalysis(renderPoseMeshEntity* poseEntity);

    // One frame of the window.
    int update() override;

    // The differences from the starting frame's pose on.
    void computeDifferences();
    // The automatic search over the starting frames in the first fraction of the range: the
    // (first, last) frame pair whose poses lie closest, the last at least a quarter of the
    // remaining frames after the first; (0, 0) when nothing was found.
    std::pair<int, int> findBestLoop(float fraction) const;
    // "Snap to Closest": the ending frame moves to the smallest difference within 15% of the
    // differences' count around it.
    void snapToClosest();
    // "Stop": the preview ends and the playback controls come back; nothing when not testing.
    void stopTesting() override;

    // The pure parts of the searches, over a list of differences (index 0 is the starting
    // frame). The index nearest e's neighbourhood with the smallest value; e when e is out of
    // the list or the list is shorter than 3.
    static int snapIndex(const std::vector<float>& differences, int e);
    // The first minimum at or after a quarter of the list; -1 for an empty remainder.
    static int loopEndIndex(const std::vector<float>& differences);

    int getStartFrame() const { return startFrame; }
    int getEndFrame() const { return endFrame; }
    int getAnalysedStartFrame() const { return analysedStartFrame; }
    const std::vector<float>& getDifferences() const { return differences; }
    int getPointCount() const { return pointCount; }
    int getFrameCount() const { return int(framePoints.size()); }
    bool getIsTesting() const { return isTesting; }
    bool getIsDismissed() const override { return isDismissed; }
    float getTestFrame() const { return testFrame; }
    // The animation range the poses were taken over.
    std::pair<int, int> getRange() const { return {rangeStart, rangeEnd}; }

    // Where the last drawn window and its controls stood, in view points from the top left.
    struct box {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    const box& getWindowBox() const { return window_box; }
    // The sliders' frames, without their labels.
    const box& getStartSliderBox() const { return start_slider_box; }
    const box& getEndSliderBox() const { return end_slider_box; }
    // Empty while no plot is drawn.
    const box& getPlotBox() const { return plot_box; }
    // "Test >" or "Stop".
    const box& getTestButtonBox() const { return test_box; }
    // Empty while testing, as are the two after it.
    const box& getSnapButtonBox() const { return snap_box; }
    const box& getSetRangeButtonBox() const { return set_range_box; }
    const box& getDismissButtonBox() const { return dismiss_box; }

private:
    void drawPlot();
    void drawButtons();
    void startTesting();
    // The differences to the pose at that frame, from it to the range's end.
    std::vector<float> differencesFrom(int frame) const;

    int startFrame = 0;
    int endFrame = 0;
    int analysedStartFrame = 0;
    // One buffer per frame of the range, x, y, z per mesh point.
    std::vector<std::vector<float>> framePoints;
    std::vector<float> differences;
    int pointCount = 0;
    bool isTesting = false;
    bool isDismissed = false;
    float testFrame = 0.0f;
    // Kept from creation, so that the sliders never reach past the poses taken.
    int rangeStart = 0;
    int rangeEnd = 0;
    box window_box, start_slider_box, end_slider_box, plot_box, test_box, snap_box, set_range_box, dismiss_box;
};

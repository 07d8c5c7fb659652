// The animating canvas's router hands each left-button gesture to the first taker in front of
// the rig mode, else to the mode's own handler, and tells the mode's components last. A host
// that writes down what it is asked shows the routing without a canvas.
#include "app/canvas/rig_canvas_input.h"
#include "app/canvas/rig_modes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const char* phaseName(gesturePhase phase)
{
    switch (phase) {
    case gesturePhase::press:
        return "press";
    case gesturePhase::drag:
        return "drag";
    case gesturePhase::release:
        return "release";
    }
    return "?";
}

std::string pointText(const b2Vec2& point)
{
    return "(" + std::to_string(int(point.x)) + "," + std::to_string(int(point.y)) + ")";
}

// World points are view points doubled, so the log tells which one a handler got.
class loggingInputHost final : public rigInputHost {
public:
    int32_t mode = rigModes::kBones;
    bool playback = false;
    bool insideFrame = false;
    // The first taker in front of the mode that takes the gesture: "panels", "guide canvas" or
    // "tool".
    std::optional<std::string> taker;
    std::vector<std::string> log;

    bool inputPointerReaches() const override { return true; }
    bool inputPlaybackRuns() const override { return playback; }
    bool inputWheelReaches() const override { return true; }
    int32_t inputRigMode() const override { return mode; }
    bool inputUnderDrawLock(const std::function<void()>& work) override
    {
        if (insideFrame) return false;
        work();
        return true;
    }
    b2Vec2 inputWorldPoint(const b2Vec2& viewPoint) const override { return 2.0f * viewPoint; }

    bool panelsGesture(gesturePhase phase, const b2Vec2& at, uint32_t) override
    {
        return offer("panels", phase, at);
    }
    bool panelsScroll(float) override { return false; }
    bool panelsKey(char32_t) override { return false; }
    bool guideCanvasGesture(gesturePhase phase, const b2Vec2& at) override
    {
        return offer("guide canvas", phase, at);
    }
    bool toolGesture(gesturePhase phase, const b2Vec2& at, uint32_t) override
    {
        return offer("tool", phase, at);
    }

    void beginModeGesture(const b2Vec2& world) override { note("begin", world); }
    void bonesGesture(gesturePhase phase, const b2Vec2& world, uint32_t) override
    {
        note("bones", phase, world);
    }
    void boneRecordGesture(gesturePhase phase, const b2Vec2& world, uint32_t) override
    {
        note("bone record", phase, world);
    }
    void regionsPress(const b2Vec2& world) override { note("regions press", world); }
    void guidesGesture(gesturePhase phase, const b2Vec2& world) override { note("guides", phase, world); }
    void deformGesture(gesturePhase phase, const b2Vec2& world, uint32_t) override
    {
        note("deform", phase, world);
    }
    void deformHover(hoverPhase, const b2Vec2&) override {}
    void pathGesture(gesturePhase phase, const b2Vec2& world) override { note("path", phase, world); }
    void warpGesture(gesturePhase phase, const b2Vec2& viewPoint) override { note("warp", phase, viewPoint); }
    void componentsGesture(gesturePhase phase, const b2Vec2& viewPoint) override
    {
        note("components", phase, viewPoint);
    }

    void inputPanStart(const b2Vec2&) override {}
    void inputPanStep(const b2Vec2&) override {}
    void inputZoom(float) override {}

private:
    bool offer(const std::string& who, gesturePhase phase, const b2Vec2& at)
    {
        if (taker != who) return false;
        note(who, phase, at);
        return true;
    }
    void note(const std::string& what, const b2Vec2& at) { log.push_back(what + " " + pointText(at)); }
    void note(const std::string& what, gesturePhase phase, const b2Vec2& at)
    {
        note(what + " " + phaseName(phase), at);
    }
};

// A press, a drag and a release at view points (1,1), (2,2) and (3,3).
std::vector<std::string> stroke(loggingInputHost& host)
{
    rigCanvasInput input(host);
    input.mouseDown(b2Vec2(1.0f, 1.0f), 0);
    input.mouseDragged(b2Vec2(2.0f, 2.0f), 0);
    input.mouseUp(b2Vec2(3.0f, 3.0f), 0);
    return host.log;
}

TEST(CanvasInputRouting, EachModeGetsItsPhasesAndTheComponentsComeLast)
{
    struct Case {
        int32_t mode;
        std::vector<std::string> log;
    };
    // The handler gets world points, or view points with scale 1.
    const auto withComponents = [](const std::string& handler, int scale = 2) {
        std::vector<std::string> log = {"begin (2,2)"};
        const char* phases[] = {"press", "drag", "release"};
        for (int n = 1; n <= 3; ++n) {
            log.push_back(handler + " " + phases[n - 1] + " " +
                          pointText(b2Vec2(float(scale * n), float(scale * n))));
            log.push_back(std::string("components ") + phases[n - 1] + " " +
                          pointText(b2Vec2(float(n), float(n))));
        }
        return log;
    };
    const std::vector<std::string> componentsOnly = {"begin (2,2)", "components press (1,1)",
                                                     "components drag (2,2)", "components release (3,3)"};
    const Case cases[] = {
        {rigModes::kBones, withComponents("bones")},
        {rigModes::kBoneRecord, withComponents("bone record")},
        {rigModes::kGuides, withComponents("guides")},
        {rigModes::kDeformEdit, withComponents("deform")},
        {rigModes::kPathEdit, withComponents("path")},
        // The warp editor works in view points.
        {rigModes::kWarpEdit, withComponents("warp", 1)},
        // The regions mode picks on the press alone.
        {rigModes::kRegions,
         {"begin (2,2)", "regions press (2,2)", "components press (1,1)", "components drag (2,2)",
          "components release (3,3)"}},
        {rigModes::kPaths, componentsOnly},
        {rigModes::kWarps, componentsOnly},
        {rigModes::kForceFields, componentsOnly},
    };
    for (const Case& c : cases) {
        loggingInputHost host;
        host.mode = c.mode;
        EXPECT_EQ(stroke(host), c.log) << "mode " << c.mode;
    }
}

TEST(CanvasInputRouting, ATakerInFrontKeepsTheGestureFromTheModeAndPlaybackFromAllButTheStrokesEnd)
{
    struct Case {
        const char* name;
        std::optional<std::string> taker;
        bool playback;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"panels", "panels", false, {"panels press (1,1)", "panels drag (2,2)", "panels release (3,3)"}},
        {"guide canvas",
         "guide canvas",
         false,
         {"guide canvas press (1,1)", "guide canvas drag (2,2)", "guide canvas release (3,3)"}},
        // The mode's gesture is begun before the tool is offered the press.
        {"tool", "tool", false, {"begin (2,2)", "tool press (2,2)", "tool drag (4,4)", "tool release (6,6)"}},
        // Playback drops presses and drags; the guide canvas still ends its stroke on the
        // release, and nothing else hears of it.
        {"guide canvas in playback", "guide canvas", true, {"guide canvas release (3,3)"}},
        {"bones in playback", std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        loggingInputHost host;
        host.taker = c.taker;
        host.playback = c.playback;
        EXPECT_EQ(stroke(host), c.log) << c.name;
    }

    loggingInputHost insideFrame;
    insideFrame.insideFrame = true;
    EXPECT_TRUE(stroke(insideFrame).empty());
}

} // namespace

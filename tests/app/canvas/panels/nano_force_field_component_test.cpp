// The force-field dial in a component manager under the rig canvas's force-field mode, fed
// presses (button 1), drags and releases (button 0) as the canvas sends them: what it draws,
// which handle a press grabs, the keys a drag writes, one undo step and one recompute a drag.
#include "app/canvas/panels/nano_force_field_component.h"

#include "document/project_sections.h"
#include "document/undo_snapshots.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/force_field_motor.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "support/fake_interface_host.h"
#include "widgets/component_layer_canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kForceFieldMode = 108;
constexpr int kFrame = 12;
// R = (800 + 600) × 0.5 × 0.3 around (400, 300).
constexpr float kRadius = 210.0f;
const glm::vec2 kCentre{400.0f, 300.0f};

glm::vec2 onDial(float degrees, float radius = kRadius)
{
    const float r = degrees * 3.14159265f / 180.0f;
    return kCentre + glm::vec2(radius * std::cos(r), -radius * std::sin(r));
}

class ForceFieldDial : public widgettest::componentLayerCanvas {
protected:
    ForceFieldDial() : componentLayerCanvas(kWidth, kHeight) {}
    void SetUp() override
    {
        componentLayerCanvas::SetUp();
        if (HasFatalFailure()) return;
        engine_state::setProjectSectionsWriter(&engine_state::writeProjectSections);
        field.setInterpolator("angle", new bezierPathSplineInterpolator(0.0f, 30.0f));
        field.setInterpolator("angleDelta", new bezierPathSplineInterpolator(0.0f, 10.0f));
        field.setInterpolator("scale", new bezierPathSplineInterpolator(0.0f, 0.5f));
        engine_state::setCurrentTime(kFrame);
        engine_state::setSelectedForceField(&field);
        dial = std::make_shared<nanoForceFieldComponent>();
        manager.addComponent(kForceFieldMode, dial, true);
    }
    void TearDown() override
    {
        engine_state::setSelectedForceField(nullptr);
        componentLayerCanvas::TearDown();
    }

    float curve(const char* name)
    {
        return static_cast<bezierPathSplineInterpolator*>(field.getInterpolator(name))->valueAtStep(float(kFrame));
    }
    bool press(glm::vec2 p) { return manager.mouseDown(kForceFieldMode, int(p.x), int(p.y), 1, kWidth, kHeight); }
    bool release(glm::vec2 p) { return manager.mouseDown(kForceFieldMode, int(p.x), int(p.y), 0, kWidth, kHeight); }
    bool drag(glm::vec2 p) { return manager.mouseMove(kForceFieldMode, int(p.x), int(p.y), kWidth, kHeight); }
    size_t undoSteps() { return engine_state::getUndoStates()[2].size(); }

    std::vector<uint8_t> frame() { return componentLayerCanvas::frame(kForceFieldMode, 0.0f); }

    tvk::test::FakeInterfaceHost host;
    forceFieldMotor field;
    std::shared_ptr<nanoForceFieldComponent> dial;
};

} // namespace

TEST_F(ForceFieldDial, ShowsTheDirectionAndSpreadAtTheCurrentFrame)
{
    const auto g = nanoForceFieldComponent::computeGeometry(kWidth, kHeight);
    ASSERT_TRUE(g);
    EXPECT_FLOAT_EQ(g->radius, kRadius);
    EXPECT_EQ(g->centre, kCentre);
    EXPECT_NEAR(g->tip.x, onDial(30).x, 0.01f);
    EXPECT_NEAR(g->tip.y, onDial(30).y, 0.01f);
    EXPECT_NEAR(g->lowHandle.y, onDial(20).y, 0.01f);
    EXPECT_NEAR(g->highHandle.y, onDial(40).y, 0.01f);

    const auto pixels = frame();
    tvk::test::saveScreenshot("force-field-dial", pixels, kWidth, kHeight);
    // The arc opens up and to the right, between the spread handles only.
    const auto arc = at(pixels, onDial(25));
    EXPECT_EQ(arc[0], 150);
    EXPECT_EQ(arc[1], 113);
    EXPECT_EQ(at(pixels, onDial(50)), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(at(pixels, onDial(-25)), (std::array<int, 3>{0, 0, 0}));
    // The direction line, and the handles in yellow (looked at outside the arc's band).
    EXPECT_EQ(at(pixels, onDial(30, kRadius / 2)), (std::array<int, 3>{69, 220, 0}));
    EXPECT_EQ(at(pixels, onDial(30, kRadius + 14)), (std::array<int, 3>{220, 220, 43}));
    EXPECT_EQ(at(pixels, onDial(40, kRadius + 14)), (std::array<int, 3>{220, 220, 43}));
    EXPECT_EQ(at(pixels, onDial(30, kRadius + 17)), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ForceFieldDial, APressGrabsTheDirectionBeforeTheSpreadAndPushesOneUndoStep)
{
    struct Case {
        float delta;
        glm::vec2 at;
        bool angle, spread;
    };
    // With a spread of 2 degrees the handles are 7.3 pixels from the tip: a point between
    // the tip and a handle is within reach of both.
    const Case cases[] = {
        {10, onDial(30), true, false},
        {10, onDial(40) + glm::vec2(10, 0), false, true},
        {10, onDial(20) - glm::vec2(0, 14), false, true},
        {10, onDial(35), false, false},
        {2, (onDial(30) + onDial(32)) / 2.0f, true, false},
        {10, kCentre, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        static_cast<bezierPathSplineInterpolator*>(field.getInterpolator("angleDelta"))->setKey(0.0f, c.delta);
        const size_t before = undoSteps();
        EXPECT_EQ(press(c.at), c.angle || c.spread);
        EXPECT_EQ(dial->draggingAngle, c.angle);
        EXPECT_EQ(dial->draggingSpread, c.spread);
        EXPECT_EQ(undoSteps(), before + ((c.angle || c.spread) ? 1 : 0));
        release(c.at);
    }
}

TEST_F(ForceFieldDial, DraggingKeysTheCurvesAndTheReleaseAsksForOneRecompute)
{
    ASSERT_TRUE(press(onDial(30)));
    EXPECT_TRUE(drag(onDial(60)));
    EXPECT_TRUE(drag(onDial(75)));
    EXPECT_NEAR(curve("angle"), 75.0f, 0.5f);
    // On the centre there is no direction: nothing is keyed.
    EXPECT_TRUE(drag(kCentre));
    EXPECT_NEAR(curve("angle"), 75.0f, 0.5f);
    EXPECT_EQ(host.recomputeRequests, 0);
    const auto dragging = frame();
    tvk::test::saveScreenshot("force-field-dial-dragging", dragging, kWidth, kHeight);
    // The grabbed handle grows and turns red.
    EXPECT_EQ(at(dragging, onDial(75, kRadius + 17)), (std::array<int, 3>{255, 0, 0}));

    EXPECT_FALSE(release(onDial(75)));
    EXPECT_FALSE(dial->draggingAngle);
    EXPECT_EQ(host.recomputeRequests, 1);
    EXPECT_EQ(undoSteps(), 1u);
    // Moves after the release key nothing.
    EXPECT_FALSE(drag(onDial(10)));
    EXPECT_NEAR(curve("angle"), 75.0f, 0.5f);

    // The spread is the pointer's distance from the direction, at most 180: -170 from 75 is
    // 245, keyed as 115.
    ASSERT_TRUE(press(onDial(75 + 10)));
    EXPECT_TRUE(dial->draggingSpread);
    drag(onDial(100));
    EXPECT_NEAR(curve("angleDelta"), 25.0f, 0.5f);
    drag(onDial(-170));
    EXPECT_NEAR(curve("angleDelta"), 115.0f, 0.5f);
    release(onDial(-170));
    EXPECT_EQ(host.recomputeRequests, 2);
    EXPECT_EQ(undoSteps(), 2u);
}

TEST_F(ForceFieldDial, WithoutAFieldOrItsCurvesThereIsNoDial)
{
    field.removeInterpolator("scale");
    EXPECT_FALSE(nanoForceFieldComponent::computeGeometry(kWidth, kHeight));
    EXPECT_FALSE(press(onDial(30)));
    EXPECT_EQ(at(frame(), onDial(30)), (std::array<int, 3>{0, 0, 0}));

    engine_state::setSelectedForceField(nullptr);
    EXPECT_FALSE(dial->isActive());
    EXPECT_FALSE(press(onDial(30)));
    EXPECT_EQ(undoSteps(), 0u);
}

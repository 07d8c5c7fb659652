// The transform gizmos: sizes, places and picks for a gizmo 100 wide, and how they draw.
#include "component_canvas.h"
#include "render/components/axis_handles.h"
#include "render/render_general_triangles_entity.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

using AxisHandles = tvk::test::componentCanvas;

// Sets the properties the gizmos share. The alpha of 1.7 is above the range on purpose, so that
// the clamp to 1 can be seen. The tests call update() afterwards, before they look at the sprites.
void drive(axisHandleComponent& handle, float size, float x, float y)
{
    for (const auto& [name, value] : {std::pair<const char*, float>{"width", size}, {"height", size}, {"posX", x},
                                      {"posY", y}, {"alpha", 1.7f}, {"angle", 0.0f}})
        handle.setConstantProperty(name, value);
}

// Compares a sprite's full size and its centre, not a corner. A null sprite ends this helper
// before it is dereferenced, but the calling test carries on.
void expectBox(const renderBasicTextureEntity* sprite, b2Vec2 size, b2Vec2 centre)
{
    ASSERT_NE(sprite, nullptr);
    EXPECT_NEAR(sprite->size.x, size.x, 1e-4f);
    EXPECT_NEAR(sprite->size.y, size.y, 1e-4f);
    EXPECT_NEAR(sprite->position.x, centre.x, 1e-4f);
    EXPECT_NEAR(sprite->position.y, centre.y, 1e-4f);
}

} // namespace

TEST_F(AxisHandles, MoveGizmoPlacesAndPicksItsHandles)
{
    auto* move = new simpleAxisMoveComponent("move", "ui-translate-arrow1.png", "ui-translate-arrow2.png",
                                             "ui-translate-ball.png", game.get());
    game->addGameProcessObject("ui", move);
    move->addRing("ui-rotate.png");
    drive(*move, 100.0f, 0.0f, 0.0f);
    move->update();
    // For a gizmo 100 wide an arrow is 60 long and 30 thick. Its centre lies half its length from
    // the origin, so it starts exactly at the gizmo's position. The ring is three times the
    // gizmo's width, which gives an outer radius of 150.
    expectBox(move->arrowY, {30, 60}, {0, 30});
    expectBox(move->arrowX, {60, 30}, {30, 0});
    expectBox(move->knobCentre, {50, 50}, {0, 0});
    expectBox(move->ring, {300, 300}, {0, 0});
    EXPECT_FLOAT_EQ(move->knobCentre->opacity, 1.0f) << "alpha is clamped";

    struct row {
        float x, y;
        // The expected number: 1 for the vertical arrow, 2 for the horizontal one, 3 for the
        // centre, 4 for the ring and -1 for a miss. At (0, 0) both arrows and the centre overlap,
        // and the centre wins. (100, 0) is past the arrow's end at 60 and short of the ring, and
        // (-60, -60) is about 85 from the centre, so both miss.
        int handle;
    };
    // The ring's band from 120 to 150; the centre over the arrows.
    for (const row& r : {row{0, 0, 3}, row{0, 50, 1}, row{50, 0, 2}, row{130, 0, 4}, row{0, -140, 4},
                         row{100, 0, -1}, row{-60, -60, -1}})
        EXPECT_EQ(move->pickHandle(r.x, r.y), r.handle) << r.x << ", " << r.y;

    // An offset widens the arrow in both dimensions, 30 by 60 becoming 50 by 80, and moves its
    // centre outwards by the same 20, from 30 to 50. The number 5 belongs to no handle and must
    // leave the others as they were.
    move->setHandleOffset(1, 20.0f);
    move->setHandleOffset(5, 99.0f);
    move->update();
    expectBox(move->arrowY, {50, 80}, {0, 50});
    expectBox(move->knobCentre, {50, 50}, {0, 0});
    move->resetHandleOffsets();
    move->update();
    expectBox(move->arrowY, {30, 60}, {0, 30});
}

TEST_F(AxisHandles, MoveScaleCircleStretchesBySideAndHidesItsGround)
{
    auto* gizmo = new simpleAxisMoveScaleComponent("scaled", "ui-translate-arrow1.png", "ui-translate-arrow2.png",
                                                   "ui-translate-ball.png", "bone-weight-circle.png", game.get());
    game->addGameProcessObject("ui", gizmo);
    drive(*gizmo, 1.0f, 2.0f, 1.0f);
    gizmo->setConstantProperty("circle_width", 4.0f);
    gizmo->setConstantProperty("circle_height", 2.0f);
    // The circle's width and height count from the centre to each side, and the left scale
    // stretches the left side alone. With the centre at x 2, the left edge is at 2 - 4 * 2 = -6
    // and the right edge at 2 + 4 = 6.
    gizmo->setConstantProperty("circle_scale_left", 2.0f);
    gizmo->setShowGround(true);
    gizmo->update();
    const std::vector<float>& points = gizmo->circleMesh->points;
    // Nine grid points of three floats each, so point n has its x at n * 3 and its y right after
    // it.
    ASSERT_EQ(points.size(), 27u);
    // Top-left, top-right and bottom-middle corners of the 3 × 3 grid.
    EXPECT_FLOAT_EQ(points[0 * 3], 2.0f - 8.0f);
    EXPECT_FLOAT_EQ(points[0 * 3 + 1], 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(points[2 * 3], 2.0f + 4.0f);
    EXPECT_FLOAT_EQ(points[7 * 3], 2.0f);
    EXPECT_FLOAT_EQ(points[7 * 3 + 1], 1.0f - 2.0f);
    EXPECT_TRUE(gizmo->groundEntity->visible);
    // Hiding the gizmo must hide the ground too, even though setShowGround(true) is still in
    // force.
    gizmo->setVisible(false);
    gizmo->update();
    EXPECT_FALSE(gizmo->groundEntity->visible);
    EXPECT_FALSE(gizmo->circleMesh->visible);
}

TEST_F(AxisHandles, ScaleAndRotateGizmos)
{
    auto* scale = new simpleAxisScaleComponent("scale", "ui-scale-arrow1.png", "ui-scale-arrow2.png",
                                               "ui-translate-ball.png", game.get());
    game->addGameProcessObject("ui", scale);
    drive(*scale, 100.0f, 0.0f, 0.0f);
    scale->update();
    // Each bar starts at the origin and is as long as the gizmo is wide, and its knob is centred
    // on the far end, at 100.
    expectBox(scale->barY, {30, 100}, {0, 50});
    expectBox(scale->knobY, {35, 35}, {0, 100});
    expectBox(scale->barX, {100, 30}, {50, 0});
    expectBox(scale->knobX, {35, 35}, {100, 0});
    // The offset of 20 adds its full amount to the bar's thickness (30 to 50) and to the knob (35
    // to 55), but just 2 to the bar's length. The knob follows the new end at 102.
    scale->setHandleOffset(1, 20.0f);
    scale->setHandleOffset(4, 50.0f);
    scale->setBarExtension(4, 7.0f);
    scale->update();
    expectBox(scale->barY, {50, 102}, {0, 51});
    expectBox(scale->knobY, {55, 55}, {0, 102});
    // Holds the 7 given to setBarExtension(), not the 50 given to setHandleOffset() for the same
    // number.
    EXPECT_FLOAT_EQ(scale->offsetCentre, 7.0f);
    EXPECT_EQ(scale->pickHandle(0, 0), 3);
    EXPECT_EQ(scale->pickHandle(100, 0), 2);

    auto* rotate = new simpleAxisRotateComponent("rotate", "ui-rotate.png", game.get());
    game->addGameProcessObject("ui", rotate);
    drive(*rotate, 100.0f, 5.0f, 0.0f);
    rotate->setHandleOffset(20.0f);
    rotate->update();
    // The offset adds to the ring's full width, 100 + 20, so the outer radius becomes 60. The
    // centre stays at the gizmo's position.
    expectBox(rotate->ringEntity, {120, 120}, {5, 0});
    EXPECT_TRUE(rotate->hitTestRing(60.0f, 0.0f));
    rotate->setActive(false);
    // Takes effect at once, with no update() in between.
    EXPECT_FALSE(rotate->ringEntity->visible);
}

// Scripts know each gizmo class by name, as a class of the shared script base with no members.
TEST(AxisHandleScriptClasses, EachGizmoClassIsAScriptClassOfTheSharedBase)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    simpleAxisRotateComponent::registerLuaClass(state);
    simpleAxisScaleComponent::registerLuaClass(state);
    simpleAxisMoveComponent::registerLuaClass(state);
    for (const char* name : {"simpleAxisRotateComponent", "simpleAxisScaleComponent", "simpleAxisMoveComponent"}) {
        // The marker is put on the base after the classes are registered. Reading it through c
        // while c itself is empty shows that the lookup goes to the live base table, not to a copy
        // of its members.
        const std::string check = std::string("local c = ") + name +
                                  " luaWrapInterface.marker = 7"
                                  " return type(c) == 'table' and next(c) == nil and"
                                  " getmetatable(c).__index == luaWrapInterface and c.marker == 7";
        ASSERT_EQ(luaL_dostring(state, check.c_str()), LUA_OK) << lua_tostring(state, -1);
        EXPECT_TRUE(lua_toboolean(state, -1)) << name;
        // Removes the chunk's one result, so the stack is level again for the next class.
        lua_pop(state, 1);
    }
    lua_close(state);
}

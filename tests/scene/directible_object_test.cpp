/*
 * Checks an object whose named properties are driven by curves, and the chain of parents that
 * places it in the world. Curves and setters are stored separately under the same names; update()
 * advances the curves and hands each one to the setter of its name, if there is one. The object
 * owns its curves, which a counting curve makes visible by reporting its own deletion.
 */
#include <gtest/gtest.h>

#include "motors/framework/basic_interpolator.h"
#include "scene/directible_game_process_interface.h"

namespace {

// A curve that counts its updates, resets and deletion.
class countingCurve : public constantInterpolator {
public:
    countingCurve(float value, int* deletions) : constantInterpolator(value), deletions(deletions) {}
    // The destructor writes through the pointer, so the counter must outlive the curve.
    ~countingCurve() override { ++*deletions; }
    void update() override
    {
        constantInterpolator::update();
        ++updates;
    }
    int updates = 0;
    int* deletions;
};

// A gizmo-like object that binds "posX" and "alpha" to fields.
class placedObject : public directibleGameProcessInterface {
public:
    placedObject() : directibleGameProcessInterface("placed")
    {
        propertySetters["posX"] = [this](basicInterpolator* c) { posX = curveValue(c); };
        propertySetters["alpha"] = [this](basicInterpolator* c) { alpha = curveValue(c); };
    }
    // No curve in these tests yields -1, so it marks a field that no setter has written.
    float posX = -1.0f;
    float alpha = -1.0f;
};

} // namespace

TEST(DirectibleObject, CurvesDriveTheBoundFields)
{
    placedObject object;
    EXPECT_TRUE(object.visible);
    EXPECT_EQ(object.parentId, -1);
    object.setConstantProperty("posX", 12.5f);
    int deletions = 0;
    auto* unbound = new countingCurve(3.0f, &deletions);
    object.setPropertyInterpolator("width", unbound);
    object.update();

    EXPECT_EQ(object.posX, 12.5f);
    EXPECT_EQ(object.alpha, -1.0f) << "a setter without a curve leaves its field alone";
    EXPECT_EQ(unbound->updates, 1) << "a curve without a setter still advances";
    EXPECT_EQ(object.getPropertyValue("width"), 3.0f);
    EXPECT_EQ(object.getPropertyValue("height"), 0.0f);
    EXPECT_EQ(object.getPropertyInterpolator("height"), nullptr);

    object.resetProperties();
    // The reset brings the value to 0 without deleting the curve, so the pointer can still be
    // stored again below.
    EXPECT_EQ(object.getPropertyValue("width"), 0.0f);

    // Replacing a curve deletes the old one exactly once; storing the same curve keeps it.
    object.setPropertyInterpolator("width", unbound);
    EXPECT_EQ(deletions, 0);
    object.setConstantProperty("width", 4.0f);
    EXPECT_EQ(deletions, 1);
    // The result is the number of curves removed: 1, then 0 once the name is gone.
    EXPECT_EQ(object.removeProperty("width"), 1u);
    EXPECT_EQ(object.removeProperty("width"), 0u);
}

TEST(DirectibleObject, EmptySetterIsSkipped)
{
    placedObject object;
    // This leaves an empty std::function under the name; calling it would throw
    // std::bad_function_call. The posX check below shows that the rest of the update still runs.
    object.propertySetters["alpha"] = nullptr;
    object.setConstantProperty("alpha", 0.5f);
    object.setConstantProperty("posX", 2.0f);
    EXPECT_NO_THROW(object.update());
    EXPECT_EQ(object.posX, 2.0f);
    EXPECT_EQ(object.alpha, -1.0f);
}

TEST(DirectibleObject, CurvesAreDeletedWithTheObject)
{
    // Declared outside the inner block so that it is still alive when the object deletes its
    // curves at the closing brace.
    int deletions = 0;
    {
        directibleGameProcessInterface object("owner");
        object.setPropertyInterpolator("a", new countingCurve(1.0f, &deletions));
        object.setPropertyInterpolator("b", new countingCurve(2.0f, &deletions));
    }
    EXPECT_EQ(deletions, 2);
}

TEST(DirectibleObject, WorldPositionFollowsParents)
{
    directibleGameProcessInterface root("root"), child("child"), grandchild("grandchild");
    // Each level fills its own decimal digit, so a parent that is skipped or counted twice shows
    // in the sum: 1 + 10 + 100 = 111.
    root.position = b2Vec2(1, 2);
    child.position = b2Vec2(10, 20);
    grandchild.position = b2Vec2(100, 200);
    child.setParentObject(&root);
    grandchild.setParentObject(&child);
    EXPECT_EQ(child.parentId, root.id);
    const b2Vec2 p = grandchild.getWorldPosition();
    EXPECT_EQ(p.x, 111.0f);
    EXPECT_EQ(p.y, 222.0f);

    // A cycle ends the walk where it closes: each object counts once.
    root.setParentObject(&grandchild);
    // The walk adds 100, 10 and 1, then meets the grandchild again and stops; without that stop it
    // would never end.
    const b2Vec2 cycled = grandchild.getWorldPosition();
    EXPECT_EQ(cycled.x, 111.0f);
    EXPECT_EQ(cycled.y, 222.0f);
    directibleGameProcessInterface self("self");
    self.position = b2Vec2(5, 5);
    self.setParentObject(&self);
    EXPECT_EQ(self.getWorldPosition().x, 5.0f);

    grandchild.setParentObject(nullptr);
    EXPECT_EQ(grandchild.parentId, -1);
    EXPECT_EQ(grandchild.getWorldPosition().x, 100.0f);
}

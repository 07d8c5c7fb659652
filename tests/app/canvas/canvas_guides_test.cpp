// The rig canvas's guides and force fields: a picture guide added, its corner dragged in the
// guides mode through the window, saved with the project; removal, refusals and the fields'
// draws shown by the mode and their outline; the direction dial over the force-field mode.
#include "app/app_test_support.h"
#include "app/canvas/rig_render_view.h"
#include "app/rig_canvas_fixture.h"
#include "document/item_visibility.h"
#include "foundation/image_file.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_guide_drawing.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/marker_draws.h"
#include "render/render_basic_texture_entity.h"
#include "state/engine_state_undo.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace engine_state = tvk::engine_state;

namespace {

// Checks picture guides and force fields by driving the rig canvas as a user would, with mouse
// events and camera framing, and then reading the results back from the managers, the drawn frame,
// the undo stack and the saved project. Each test calls start() first, adds its guide or field,
// picks a rig mode and draws a frame before it looks at what shows. The selected guide and the
// selected force field live in engine_state, outside the fixture, so TearDown clears them before
// the base class's own teardown.
class CanvasGuides : public tvk::test::rigCanvasScaledProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedGuideMotor(nullptr);
        engine_state::setSelectedForceField(nullptr);
        rigCanvasScaledProject::TearDown();
    }
    meshGuideMotorManager& guides() const { return *engine_state::getGuideMotorManager(); }
    // Only the animation stack is counted. The tests compare the size before and after a call, so
    // steps already there do not matter.
    size_t undoCount() const { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    // A green picture in the project folder.
    std::string greenPicture()
    {
        // Sixteen pixels of four bytes each make 64 bytes, all zero at first. The loop sets the
        // second and fourth byte of each pixel, so i = 4 sets bytes 5 and 7, which gives opaque
        // green.
        std::vector<unsigned char> green(4 * 4 * 4, 0);
        for (std::size_t i = 0; i < green.size(); i += 4)
            green[i + 1] = green[i + 3] = 255;
        const std::string picture = (folder / "green.png").string();
        // ASSERT macros need a function returning void, so a failed write is only recorded here
        // and the path is returned all the same.
        EXPECT_TRUE(saveAppleImage(picture, green.data(), 4, 4, false));
        return picture;
    }
    // A left-button event at a point of the view, from its top left.
    void sendAtView(QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
    {
        // A Qt move event names no button as its cause and tells of the held ones through buttons.
        // A release therefore passes the left button as cause and an empty held set.
        QMouseEvent event(type, local, canvas->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers before it returns and does not take the event over, so an event on
        // the stack will do and callers can check the effect on their next line.
        QApplication::sendEvent(canvas, &event);
    }
    tvk::test::InstalledQtHost host;
};

TEST_F(CanvasGuides, AnImageGuideIsAddedMovedByItsCornerAndSaved)
{
    start();
    const size_t undos = undoCount();
    ASSERT_TRUE(canvas->addGuide("Image Guide", greenPicture()));
    ASSERT_EQ(guides().getMotors().size(), 1u);
    meshGuideMotor* guide = guides().getMotors().front();
    EXPECT_EQ(guide->getName(), "guide_1");
    EXPECT_TRUE(guide->isLoaded());
    EXPECT_EQ(undoCount(), undos + 1);
    // The list holds the new guide right after the add and is empty again once the refresh below
    // has been drawn.
    EXPECT_EQ(canvas->getGuideRenders(), std::vector<meshGuideMotor*>{guide});

    // Refreshing does not load a hosted guide twice; it tells the panels.
    int guidePosts = 0;
    // The counter's address is the observer's key. The lambda holds the counter by reference, so
    // the observer has to be removed before the counter goes out of scope.
    tvk::NotificationCenter::defaultCenter().addObserver(
        &guidePosts, [&](const tvk::Notification&) { ++guidePosts; }, MAIN_NOTIFY_GUIDE_CHANGE);
    // This only sets a flag; the refresh itself comes with the next drawn frame.
    canvas->setShouldRefreshGuides(true);
    drawFrame();
    tvk::NotificationCenter::defaultCenter().removeObserver(&guidePosts);
    EXPECT_TRUE(canvas->getGuideRenders().empty());
    EXPECT_EQ(guidePosts, 1);

    ASSERT_TRUE(canvas->setRigMode(rigModes::kGuides));
    canvas->frameCameraOn(b2Vec2(-16.0f, -10.0f), b2Vec2(16.0f, 10.0f));
    drawFrame();
    // Selected by a click, its handles show; the top right one is dragged out by (2, 1).
    click(glm::vec2(guide->getPicturePosition().x, guide->getPicturePosition().y));
    ASSERT_EQ(engine_state::getSelectedGuideMotor(), guide);
    canvas->updateGuideSelectionChange();
    // The position is the picture's centre, so half the width and half the height added to it give
    // the top right corner.
    const b2Vec2 before = guide->getPicturePosition();
    const float width = guide->getPictureWidth(), height = guide->getPictureHeight();
    const int corner = guide->pickHandle(before.x + width / 2, before.y + height / 2);
    // A negative index means no handle was found there. It must stop the test here, because the
    // cast to size_t below would turn it into a huge index.
    ASSERT_GE(corner, 0);
    const b2Vec2 at = guide->getHandles()[size_t(corner)].sprite->getPosition();
    press(glm::vec2(at.x, at.y));
    // The first move goes half way and the second to the end, and the release repeats the last
    // point, so the whole drag is (2, 1).
    dragTo(glm::vec2(at.x + 1.0f, at.y + 0.5f));
    dragTo(glm::vec2(at.x + 2.0f, at.y + 1.0f));
    release(glm::vec2(at.x + 2.0f, at.y + 1.0f));
    EXPECT_NEAR(guide->getPictureWidth(), width + 2.0f, 0.05f);
    EXPECT_NEAR(guide->getPictureHeight(), height + 1.0f, 0.05f);
    // With the left edge fixed, a right edge moved by 2 shifts the centre by half of that, 1.
    EXPECT_NEAR(guide->getPicturePosition().x, before.x + 1.0f, 0.05f) << "the opposite corner stays";
    saveShot(drawFrame(), "canvas_guide_corner_dragged.png");

    const std::string saved = (folder / "saved").string();
    ASSERT_TRUE(window->saveProjectFromPath(saved));
    std::ifstream in(std::filesystem::path(saved) / "character.csf");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document document;
    document.Parse(text.str().c_str());
    // RapidJSON asserts on operator[] when the value is no object, so a failed parse has to end
    // the test before the lookups.
    ASSERT_TRUE(document.IsObject());
    const rapidjson::Value& motors = document["MeshGuideMotorManager"]["motors"];
    ASSERT_TRUE(motors.HasMember("guide_1"));
    // The saved corners reach the dragged edge.
    std::vector<float> numbers;
    // A std::function, because the lambda calls itself by name. It flattens arrays nested to any
    // depth into one list in reading order and passes over other kinds of value.
    const std::function<void(const rapidjson::Value&)> collect = [&](const rapidjson::Value& value) {
        if (value.IsNumber()) numbers.push_back(value.GetFloat());
        if (value.IsArray())
            for (const rapidjson::Value& item : value.GetArray())
                collect(item);
    };
    collect(motors["guide_1"]["handle_points"]);
    // Four corners with an x and a y each.
    ASSERT_EQ(numbers.size(), 8u);
    // The x values stand at the even indices, so the largest of them is the right edge whatever
    // order the corners are saved in.
    float right = numbers[0];
    for (size_t i = 0; i < numbers.size(); i += 2)
        right = std::max(right, numbers[i]);
    // The old right edge plus the drag: a picture centred on 0 and 8 wide would have its edge at 4
    // and be saved with 6.
    EXPECT_NEAR(right, before.x + width / 2 + 2.0f, 0.05f);
}

TEST_F(CanvasGuides, UnknownKindsAreRefusedAndRemovingTheFileAsksFirst)
{
    start();
    const size_t undos = undoCount();
    // The answer is set up before the call that raises the alert, and the returned record tells
    // afterwards whether it was shown and with what text.
    auto refused = tvk::test::answerNextAlert("OK");
    EXPECT_FALSE(canvas->addGuide("Sound Guide", greenPicture()));
    EXPECT_TRUE(refused->shown);
    EXPECT_NE(refused->message.find("Sound Guide"), std::string::npos);
    EXPECT_TRUE(guides().getMotors().empty());
    EXPECT_EQ(undoCount(), undos);

    ASSERT_TRUE(canvas->addGuide("Image Guide", greenPicture()));
    const std::string name = guides().getMotors().front()->getName();
    const std::filesystem::path picture = folder / "green.png";
    auto declined = tvk::test::answerNextAlert("Cancel");
    // Cancel makes removeGuide return false before it has touched the guide or the picture; OK
    // further down removes both.
    EXPECT_FALSE(canvas->removeGuide(name, true));
    EXPECT_TRUE(declined->shown);
    EXPECT_EQ(guides().getMotors().size(), 1u) << "declined: the guide and its file stay";
    EXPECT_TRUE(std::filesystem::exists(picture));

    auto accepted = tvk::test::answerNextAlert("OK");
    EXPECT_TRUE(canvas->removeGuide(name, true));
    EXPECT_TRUE(guides().getMotors().empty());
    EXPECT_FALSE(std::filesystem::exists(picture));

    // A name no guide has still takes an undo step.
    const size_t before = undoCount();
    // The guide list is already empty here, yet the call reports success.
    EXPECT_TRUE(canvas->removeGuide("no such guide", true));
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(CanvasGuides, ForceFieldsShowInTheirModeUnlessHiddenAndGoWithTheirField)
{
    start();
    // A field pushing to the right everywhere.
    struct steadyField : forceFieldMotor {
        // The point is ignored, so the force is (40, 0) wherever it is sampled and does not depend
        // on the field's curves.
        glm::vec2 getForceAt(const glm::vec2&) const override { return glm::vec2(40.0f, 0.0f); }
    };
    forceFieldMotorManager& fields = *engine_state::getGlobalForceFieldMotorManager();
    // The field is handed to the manager by addMotor below, and the test does not delete it.
    auto* field = new steadyField;
    field->setName("wind");
    // Over the gap between the body and the arm.
    field->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
    field->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
    field->setInterpolator("radius", new bezierPathSplineInterpolator(0.0f, 6.0f));
    ASSERT_TRUE(fields.addMotor(field));
    // The renders are made from the fields the manager holds, so this comes after addMotor.
    canvas->createForceFieldRenders(true);
    ASSERT_EQ(canvas->getForceFieldRenders().size(), 1u);
    // front() needs a render in the list, which the assertion above guarantees, so this must not
    // be called once the field is removed.
    const auto anyArrowShown = [&] {
        for (renderBasicTextureEntity* arrow : canvas->getForceFieldRenders().front()->arrows)
            if (arrow->visible) return true;
        return false;
    };
    drawFrame();
    EXPECT_FALSE(anyArrowShown()) << "hidden in the bones mode";
    ASSERT_TRUE(canvas->setRigMode(rigModes::kForceFields));
    drawFrame();
    EXPECT_TRUE(anyArrowShown());
    saveShot(drawFrame(), "canvas_force_field.png");

    engine_state::setItemVisible("animateFields", "wind", false);
    // The mode is set again although it is already the current one, so that the changed visibility
    // is seen on entering it.
    ASSERT_TRUE(canvas->setRigMode(rigModes::kForceFields));
    drawFrame();
    EXPECT_FALSE(anyArrowShown()) << "hidden in its outline, hidden in its mode";
    // Visibility is kept in engine_state under the field's name, not in the field, so it is put
    // back before the field goes.
    engine_state::setItemVisible("animateFields", "wind", true);

    const size_t undos = undoCount();
    canvas->removeForceField(field);
    EXPECT_TRUE(fields.getMotors().empty());
    EXPECT_TRUE(canvas->getForceFieldRenders().empty());
    EXPECT_EQ(undoCount(), undos + 1);
    // One more frame with the field gone: the scene has to draw without it.
    drawFrame();
}

TEST_F(CanvasGuides, TheForceFieldDialShowsInItsModeAndADragOnItsTipKeysTheDirection)
{
    start();
    auto* field = new forceFieldMotor;
    field->setName("breeze");
    const std::pair<const char*, float> curves[] = {{"posX", 0.0f},  {"posY", 0.0f},       {"radius", 6.0f},
                                                    {"angle", 0.0f}, {"angleDelta", 20.0f}, {"scale", 1.0f}};
    for (const auto& [name, value] : curves)
        field->setInterpolator(name, new bezierPathSplineInterpolator(0.0f, value));
    ASSERT_TRUE(engine_state::getGlobalForceFieldMotorManager()->addMotor(field));
    canvas->createForceFieldRenders(true);
    engine_state::setSelectedForceField(field);
    // The curves start at time 0, so a key found at frame 4 later on can only come from the drag.
    showFrame(4);

    // The dial sits on the view's centre; its direction handle (yellow) at angle 0 to the right.
    const double radius = double(canvas->width() + canvas->height()) * 0.5 * 0.3;
    const QPointF centre(canvas->width() / 2, canvas->height() / 2);
    // The view's y grows downwards, so up is a subtraction. A view of 800 by 600 gives a radius of
    // 700 * 0.3 = 210, with right at (610, 300) and up at (400, 90).
    const QPointF right = centre + QPointF(radius, 0.0), up = centre - QPointF(0.0, radius);
    // Yellow is strong red and green with little blue; the loose limits leave room for smoothed
    // edges. One pixel is read, so the point has to fall on the handle itself.
    const auto handleAt = [](const QImage& image, QPointF p) {
        const QColor c = image.pixelColor(p.toPoint());
        return c.red() > 200 && c.green() > 200 && c.blue() < 120;
    };
    EXPECT_FALSE(handleAt(drawFrame(), right)) << "no dial in the bones mode";
    ASSERT_TRUE(canvas->setRigMode(rigModes::kForceFields));
    drawFrame();
    const QImage dial = drawFrame();
    EXPECT_TRUE(handleAt(dial, right));
    saveShot(dial, "canvas_force_field_dial.png");

    // The tip dragged a quarter turn up keys the direction at the current frame, one undo step.
    const size_t undos = undoCount();
    // The dial is laid out in view points, so the events are sent at those instead of at world
    // points.
    sendAtView(QEvent::MouseButtonPress, right, Qt::LeftButton);
    // The square root of 0.5 is about 0.707, so this point lies on the circle at 45 degrees and
    // the tip is turned in two steps of an eighth.
    sendAtView(QEvent::MouseMove, centre + radius * QPointF(std::sqrt(0.5), -std::sqrt(0.5)), Qt::LeftButton);
    sendAtView(QEvent::MouseMove, up, Qt::LeftButton);
    EXPECT_TRUE(asksForBake([&] { sendAtView(QEvent::MouseButtonRelease, up, Qt::NoButton); }))
        << "the release asks for a bake";
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(field->getInterpolator("angle"));
    ASSERT_TRUE(angle->hasKeyAtTime(4.0f));
    // Angles are in degrees and grow from the right towards the top, so a quarter turn up is 90.
    // The tolerance takes up the rounding of the mouse points.
    EXPECT_NEAR(angle->valueAtStep(4.0f), 90.0f, 0.5f);
    EXPECT_EQ(undoCount(), undos + 1);
    // The dial takes the stroke for itself, so no bone gets selected by it.
    EXPECT_TRUE(engine_state::getSelectedBones().empty());
    drawUntilBaked();
    drawFrame();
    const QImage turned = drawFrame();
    EXPECT_TRUE(handleAt(turned, up));
    EXPECT_FALSE(handleAt(turned, right));
    saveShot(turned, "canvas_force_field_dial_turned.png");

    // The dial leaves with its mode.
    ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
    drawFrame();
    // The spot looked at is the one where the handle was last seen; the field is still selected,
    // so only the change of mode can have hidden it.
    EXPECT_FALSE(handleAt(drawFrame(), up));
}

} // namespace

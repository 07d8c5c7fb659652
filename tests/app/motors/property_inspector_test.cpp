// The property inspector under the bone motor panel: a value typed into a row's field keys the
// property at the current frame, on a frame with a key as on one showing "NO KEY", in one undo
// step with the project marked changed; the status bar says what was keyed, or why nothing was.
#include "app/motors/motor_edit_view.h"
#include "app/motors/property_inspector_view.h"
#include "motor_panel_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/notification_names.h"
#include "support/event_wait.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <gmock/gmock.h>

#include <cmath>
#include <functional>

namespace engine_state = tvk::engine_state;

namespace {

class PropertyInspector : public tvk::test::motorPanelProject {
protected:
    PropertyInspectorView* inspector() const { return window->getMotorEditView()->getPropertyView(); }
    const propertyViews& row(const std::string& name) const
    {
        const std::vector<propertyViews>& rows = inspector()->getPropertyViews();
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const propertyViews& r) { return r.name == name; });
        EXPECT_NE(found, rows.end()) << name;
        return *found;
    }
    // The "angle" curve of the motor on "root" (undo replaces the motors).
    static bezierPathSplineInterpolator* rootAngle()
    {
        for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors())
            for (meshBone* bone : motor->getBones())
                if (bone->getName() == "root")
                    return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
        return nullptr;
    }
    static float keyValue(const bezierPathSplineInterpolator& curve, int frame)
    {
        const int key = curve.findKeyPointAtTime(float(frame));
        return key < 0 ? std::nanf("") : curve.getPoints()[std::size_t(key)].y;
    }
    // The frame as the timeline moves to it: the inspector follows the notification.
    void goToFrame(int frame)
    {
        engine_state::setCurrentTime(frame);
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_USER_FRAME_CHANGE, nullptr);
        settle();
    }
    // The row's field as it now stands: a key change rebuilds the rows.
    QLineEdit* field(const std::string& name) const { return row(name).valueField; }
    // A click into the field, the text typed and Return, as the user does.
    void typeInto(QLineEdit* field, const QString& text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(tvk::test::processEventsUntil([field] { return field->hasFocus(); }));
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // What the status bar said during the step: the bake a key starts says its own line when
    // it ends, which may be before the step returns.
    std::vector<std::string> saidDuring(const std::function<void()>& step)
    {
        QSignalSpy said(window->statusBar(), &QStatusBar::messageChanged);
        step();
        std::vector<std::string> messages;
        for (const QList<QVariant>& message : said)
            messages.push_back(message.front().toString().toStdString());
        return messages;
    }
};

TEST_F(PropertyInspector, AValueTypedIntoAFieldKeysThePropertyAtTheCurrentFrame)
{
    startOnBones();
    clickCanvas(middle("root"));
    ASSERT_NE(engine_state::getSelectedBoneMotor(), nullptr);
    bezierPathSplineInterpolator* angle = rootAngle();
    ASSERT_NE(angle, nullptr);

    // A frame between the curve's keys.
    int frame = 1;
    while (angle->hasKeyAtTime(float(frame)))
        ++frame;
    goToFrame(frame);
    ASSERT_EQ(field("angle")->text(), "NO KEY");

    struct typed {
        const char* text;
        float keyed;
        const char* shown;
    };
    // Into "NO KEY", making the key; then into the key's value, replacing it.
    for (const typed& c : {typed{"12.5", 12.5f, "12.500"}, typed{"-40", -40.0f, "-40.000"}}) {
        engine_state::setProjectChanged(false);
        const size_t undos = animationUndoCount();
        std::vector<std::string> said;
        EXPECT_TRUE(asksForBake([&] { said = saidDuring([&] { typeInto(field("angle"), c.text); }); }))
            << c.text;
        ASSERT_TRUE(angle->hasKeyAtTime(float(frame))) << c.text;
        EXPECT_FLOAT_EQ(keyValue(*angle, frame), c.keyed) << c.text;
        EXPECT_EQ(animationUndoCount(), undos + 1) << c.text;
        EXPECT_TRUE(engine_state::getProjectChanged()) << c.text;
        EXPECT_EQ(field("angle")->text(), c.shown);
        const std::string keyed = "Keyed angle at frame " + std::to_string(frame) + ": " + c.shown + ".";
        EXPECT_THAT(said, testing::Contains(keyed));
        drawUntilBaked();
        // The bake the key asked for says its summary after what was keyed.
        EXPECT_TRUE(tvk::test::processEventsUntil([&] {
            const std::string shown = window->statusBar()->currentMessage().toStdString();
            return shown.rfind(keyed + " Baked frames ", 0) == 0;
        })) << window->statusBar()->currentMessage().toStdString();
    }

    // Text that is no number keys nothing; the field shows the key again and the status bar
    // says what to type.
    const size_t undos = animationUndoCount();
    const std::vector<std::string> said = saidDuring([&] { typeInto(field("angle"), "abc"); });
    EXPECT_FLOAT_EQ(keyValue(*angle, frame), -40.0f);
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_EQ(field("angle")->text(), "-40.000");
    EXPECT_EQ(said,
              std::vector<std::string>{"\"abc\" is no number: type a number into angle and press Return to "
                                       "key it at frame " +
                                       std::to_string(frame)});
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), said.back());

    // Undo takes the typed keys away again, one at a time.
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 1; }));
    window->myUndo();
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 2 && character(); }));
    drawUntilBaked();
    ASSERT_NE(rootAngle(), nullptr);
    EXPECT_FALSE(rootAngle()->hasKeyAtTime(float(frame)));
}

} // namespace

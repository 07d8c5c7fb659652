// The loop window through the main window: the arm bone picked on the canvas, "Loop Selected
// Motors" chosen from the toolbar's loop menu, and its motor's keys from the start to the end
// frame repeated after them as one undo step; a range the clip cannot take is refused with a
// message, and Cancel changes nothing.
#include "app/motors/anim_loop_motor_window.h"
#include "motor_panel_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace engine_state = tvk::engine_state;

namespace {

class MotorLoop : public tvk::test::motorPanelProject {
protected:
    AnimLoopMotorWindowController* loop() const { return delegate.getAnimLoopMotorWindow(); }
    void openFromToolbar()
    {
        QAction* item = window->getToolbarItem("MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID");
        ASSERT_NE(item, nullptr);
        auto* button = window->findChild<QToolBar*>("mainToolbar")->widgetForAction(item)->findChild<QToolButton*>();
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(button, Qt::LeftButton); }, "Loop Selected Motors"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return loop()->isVisible(); }));
    }
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Whether the arm's rotate cycle has a key of its start angle at the frame.
    static bool waveKeyedAt(float frame)
    {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(
            engine_state::getGlobalBonesMotorManager()->findMotorByName("wave")->getInterpolator("startAngle"));
        return curve && curve->hasKeyAtTime(frame);
    }
};

TEST_F(MotorLoop, TheSelectedBonesMotorKeysAreRepeatedOverTheChosenRange)
{
    startOnBones();
    clickCanvas(middle("arm_bone"));
    ASSERT_EQ(engine_state::getSelectedBones().size(), 1u);
    ASSERT_TRUE(waveKeyedAt(0.0f));
    ASSERT_FALSE(waveKeyedAt(6.0f));

    // Cancel changes nothing.
    openFromToolbar();
    size_t undos = animationUndoCount();
    clickWidget(loop()->cancelBtn);
    EXPECT_FALSE(loop()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos);

    // Frames 0 to 6 once more: the key at 0 is written again at 6.
    openFromToolbar();
    type(loop()->startText, "0");
    type(loop()->endText, "6");
    type(loop()->repeatText, "1");
    EXPECT_TRUE(tvk::test::looksAsExpected("motor_loop_window", loop()));
    clickWidget(loop()->okBtn);
    EXPECT_FALSE(loop()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_TRUE(waveKeyedAt(6.0f));
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr) << "the motor selection is reset";
    drawUntilBaked();

    // A range past the clip's end is refused with a message; the window keeps the fields.
    clickCanvas(middle("arm_bone"));
    openFromToolbar();
    EXPECT_EQ(loop()->endText->text(), "6");
    type(loop()->endText, "400");
    undos = animationUndoCount();
    auto refusal = tvk::test::answerNextAlert("OK");
    clickWidget(loop()->okBtn);
    EXPECT_TRUE(refusal->shown);
    EXPECT_EQ(refusal->message, "Could not loop the motors");
    EXPECT_EQ(animationUndoCount(), undos);
}

} // namespace

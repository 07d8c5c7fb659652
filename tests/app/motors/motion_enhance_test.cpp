// The Animate menu's "Motion Enhance" items through the main window: refusals explained, the
// dialog's rows made from the motor's settings, a run rewriting the selected bones' FK keys as
// one undo step, and the frame range proposed again at the next opening.
#include "app/motors/motion_enhance_dialog.h"
#include "app/motors/motor_edit_view.h"
#include "motor_panel_fixture.h"
#include "motors/forward_bone_motors.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/motion_tools.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <functional>

namespace engine_state = tvk::engine_state;

namespace {

const char* const kUnable = "Unable run Motion Enhance";

// Does the work in the next Motion Enhance dialog that opens while it lives, as the user would.
class nextDialog {
public:
    explicit nextDialog(std::function<void(MotionEnhanceDialog&)> work)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, work] {
            auto* dialog = qobject_cast<MotionEnhanceDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer.stop();
            seen = true;
            work(*dialog);
        });
        timer.start();
    }
    bool seen = false;

private:
    QTimer timer;
};

class MotionEnhance : public tvk::test::motorPanelProject {
protected:
    void SetUp() override
    {
        motorPanelProject::SetUp();
        // The process keeps one motor of each kind: the settings a test changes are put back.
        for (const auto& motor : meshBoneUtil::getForwardBoneMotors()) settings.push_back(motor->constants);
    }
    void TearDown() override
    {
        const auto motors = meshBoneUtil::getForwardBoneMotors();
        for (std::size_t i = 0; i < settings.size(); ++i) motors[i]->constants = settings[i];
        motorPanelProject::TearDown();
    }

    // The submenu opened where the user finds it, and its item clicked.
    void chooseEnhancement(const QString& title)
    {
        QMenu* menu = window->menuBar()->findChild<QMenu*>("animateMotionEnhanceMenu");
        ASSERT_NE(menu, nullptr);
        // Animation commands wait while a bake runs, as the user does.
        const std::vector<QAction*>& items = window->getMenuMotionEnhanceList();
        const auto item = std::find_if(items.begin(), items.end(), [&](QAction* i) { return i->text() == title; });
        ASSERT_NE(item, items.end()) << title.toStdString();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->validateMenuItem(*item); }));
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { menu->popup(window->mapToGlobal(QPoint(300, 200))); }, title))
            << title.toStdString();
    }
    // Every motor of the clip keyed into FK motors by the bone motor panel.
    void convertAllToFK()
    {
        window->getMotorEditView()->convertAllToFK(50.0f, false);
        drawUntilBaked();
        drawFrame();
    }
    void selectBothBones()
    {
        clickCanvas(middle("root"));
        clickCanvas(middle("arm_bone"), Qt::ControlModifier);
        ASSERT_EQ(engine_state::getSelectedBones().size(), 2u);
    }
    static bezierPathSplineInterpolator* curveOf(const std::string& boneName, const char* name)
    {
        for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors())
            if (motor->getBones().front()->getName() == boneName)
                return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
        return nullptr;
    }
    static QLineEdit* field(MotionEnhanceDialog& dialog, const char* name)
    {
        return dialog.findChild<QLineEdit*>(name);
    }
    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    std::vector<std::vector<dataExchangeConstant>> settings;
};

TEST_F(MotionEnhance, TheSubmenuListsTheMotorsAndRefusalsSayWhyAndChangeNothing)
{
    startOnBones();
    std::vector<std::string> titles;
    for (QAction* item : window->getMenuMotionEnhanceList()) titles.push_back(item->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Physics Motion", "Amplify Delta Motion", "Amplify Average Motion"}));

    const size_t undos = animationUndoCount();
    struct refusal {
        const char* item;
        const char* message;
    };
    const auto expectRefusal = [&](const refusal& r) {
        auto alert = tvk::test::answerNextAlert("OK");
        const nextDialog dialog([](MotionEnhanceDialog& d) { d.cancelClick(); });
        chooseEnhancement(r.item);
        EXPECT_TRUE(alert->shown) << r.item;
        EXPECT_EQ(alert->message, r.message);
        EXPECT_EQ(alert->informativeText, kUnable);
        EXPECT_FALSE(dialog.seen) << r.item;
        EXPECT_EQ(animationUndoCount(), undos);
    };
    expectRefusal({"Amplify Delta Motion", "No Bone Selected!"});
    clickCanvas(middle("arm_bone"));
    expectRefusal({"Amplify Delta Motion",
                   "All bones must have a FK Motor assigned. Convert bones to FK and try again."});
    convertAllToFK();
    const size_t converted = animationUndoCount();
    clickCanvas(middle("arm_bone"));
    ASSERT_EQ(engine_state::getSelectedBones().size(), 1u);
    auto alert = tvk::test::answerNextAlert("OK");
    chooseEnhancement("Physics Motion");
    EXPECT_EQ(alert->message, "Incorrect number of bones for this action.");
    EXPECT_EQ(animationUndoCount(), converted);
}

TEST_F(MotionEnhance, AmplifyDeltaRewritesTheSelectedKeysInOneUndoStepAndTheRangeIsProposedAgain)
{
    startOnBones();
    convertAllToFK();
    selectBothBones();
    showFrame(5);
    bezierPathSplineInterpolator* angle = curveOf("arm_bone", "angle");
    ASSERT_NE(angle, nullptr);
    const std::vector<glm::vec2> angleBefore = angle->getPoints();
    const std::vector<glm::vec2> posXBefore = curveOf("arm_bone", "posX")->getPoints();
    size_t undos = animationUndoCount();

    // Three rows from the motor's settings, the range around the current frame held to the
    // clip's 0..12, no detail; Affect Position unticked and a stretch of 2..10 run.
    auto dialog = std::make_unique<nextDialog>([&](MotionEnhanceDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Amplify Delta Motion");
        EXPECT_EQ(d.size(), QSize(550, 330));
        ASSERT_EQ(d.controls_list.size(), 3u);
        EXPECT_EQ(field(d, "Factor")->text(), "2");
        auto* angleCheck = d.findChild<QCheckBox*>("Affect Angle");
        auto* positionCheck = d.findChild<QCheckBox*>("Affect Position");
        ASSERT_TRUE(angleCheck && positionCheck);
        EXPECT_TRUE(angleCheck->isChecked());
        EXPECT_TRUE(positionCheck->isChecked());
        EXPECT_EQ(d.detailSlider, nullptr);
        EXPECT_EQ(d.startTimeText->text(), "0");
        EXPECT_EQ(d.endTimeText->text(), "12");
        EXPECT_TRUE(tvk::test::looksAsExpected("motion_enhance_dialog", &d));
        QTest::mouseClick(positionCheck, Qt::LeftButton, Qt::NoModifier, QPoint(8, positionCheck->height() / 2));
        typeInto(d.startTimeText, "2");
        typeInto(d.endTimeText, "10");
        QTest::mouseClick(d.okBtn, Qt::LeftButton);
        // Seen before the main window, active again, draws frames that may run the whole bake.
        EXPECT_TRUE(canvas->getRecomputeCache() || canvas->isRecomputing());
    });
    chooseEnhancement("Amplify Delta Motion");
    ASSERT_TRUE(dialog->seen);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_FALSE(meshBoneUtil::getForwardBoneMotors()[1]->constants[2].flag) << "the unticked setting is kept";

    // Inside 2..10 every step between the angle's points (keys and handles) is doubled; the
    // position is untouched.
    angle = curveOf("arm_bone", "angle");
    const std::vector<glm::vec2>& after = angle->getPoints();
    ASSERT_EQ(after.size(), angleBefore.size());
    int first = -1, checked = 0;
    for (int i = 0; i < int(after.size()); ++i) {
        if (after[i].x < 2.0f || after[i].x > 10.0f) {
            EXPECT_FLOAT_EQ(after[i].y, angleBefore[i].y) << "outside the range, frame " << after[i].x;
            continue;
        }
        if (first < 0) first = i;
        EXPECT_NEAR(after[i].y - after[first].y, 2.0f * (angleBefore[i].y - angleBefore[first].y), 1e-3f)
            << "frame " << after[i].x;
        ++checked;
    }
    EXPECT_GE(checked, 3);
    EXPECT_EQ(curveOf("arm_bone", "posX")->getPoints(), posXBefore);
    drawUntilBaked();

    // One undo puts the keys back.
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return animationUndoCount() == undos && character(); }));
    drawUntilBaked();
    EXPECT_EQ(curveOf("arm_bone", "angle")->getPoints(), angleBefore);

    // The range run last is proposed whatever the frame; the physics motor adds its detail
    // below it. Cancel changes nothing.
    canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
    drawFrame();
    selectBothBones();
    showFrame(0);
    undos = animationUndoCount();
    dialog = std::make_unique<nextDialog>([](MotionEnhanceDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Physics Motion");
        EXPECT_EQ(d.startTimeText->text(), "2");
        EXPECT_EQ(d.endTimeText->text(), "10");
        ASSERT_NE(d.detailSlider, nullptr);
        EXPECT_EQ(d.detailSlider->value(), 50);
        EXPECT_EQ(d.detailSlider->minimum(), 10);
        EXPECT_EQ(d.detailSlider->maximum(), 100);
        EXPECT_EQ(d.detailSlider->geometry().top() - d.startTimeText->geometry().top(), 50);
        EXPECT_TRUE(tvk::test::looksAsExpected("motion_enhance_physics", &d));
        QTest::mouseClick(d.cancelBtn, Qt::LeftButton);
    });
    chooseEnhancement("Physics Motion");
    ASSERT_TRUE(dialog->seen);
    EXPECT_EQ(animationUndoCount(), undos);
}

TEST_F(MotionEnhance, PhysicsMotionRunsOverTheClipAndTextThatIsNoNumberIsRefused)
{
    startOnBones();
    convertAllToFK();
    selectBothBones();
    const std::vector<glm::vec2> angleBefore = curveOf("arm_bone", "angle")->getPoints();
    const size_t undos = animationUndoCount();

    // A setting that is no number keeps the dialog open; frames past the clip run nothing.
    auto refusal = tvk::test::answerNextAlert("OK", QString(), "Invalid Motion Enhance Settings");
    auto outside = tvk::test::answerNextAlert("OK", QString(), kUnable);
    auto dialog = std::make_unique<nextDialog>([](MotionEnhanceDialog& d) {
        typeInto(field(d, "Stiffness"), "stiff");
        QTest::mouseClick(d.okBtn, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        typeInto(field(d, "Stiffness"), "0.5");
        typeInto(d.startTimeText, "0");
        typeInto(d.endTimeText, "40");
        QTest::mouseClick(d.okBtn, Qt::LeftButton);
    });
    chooseEnhancement("Physics Motion");
    ASSERT_TRUE(dialog->seen);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return outside->shown; }));
    EXPECT_TRUE(refusal->shown);
    EXPECT_EQ(refusal->informativeText, "Stiffness must be a number.");
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_EQ(curveOf("arm_bone", "angle")->getPoints(), angleBefore);

    // Over the clip the arm is simulated and keyed again.
    dialog = std::make_unique<nextDialog>([](MotionEnhanceDialog& d) {
        EXPECT_EQ(d.endTimeText->text(), "40");
        typeInto(d.endTimeText, "12");
        QTest::mouseClick(d.okBtn, Qt::LeftButton);
    });
    chooseEnhancement("Physics Motion");
    ASSERT_TRUE(dialog->seen);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_NE(curveOf("arm_bone", "angle")->getPoints(), angleBefore);
    drawUntilBaked();
}

} // namespace

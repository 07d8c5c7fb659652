// The force-field panel and its dialogs through the main window: a field installed from the
// sheet, picked in the force-field outline, its strength, direction and place keyed in the
// panel's inspector, assigned to a soft-body region motor in the assignment window (the bake
// then pushes the region), removed; each change one undo step, read back after saving and
// opening the project again.
#include "../outline_test_support.h"
#include "app/motors/force_edit_view.h"
#include "app/motors/force_field_windows.h"
#include "app/motors/property_inspector_view.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "model/mesh_render_region.h"
#include "motor_panel_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace engine_state = tvk::engine_state;

namespace {

class ForceFieldPanel : public tvk::test::motorPanelProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedForceField(nullptr);
        motorPanelProject::TearDown();
    }
    ForceEditView* panel() const { return window->getForceEditView(); }
    ForcePartsView* outline() const { return window->getPartsView()->getForcePartsHolderView()->getForcePartsView(); }
    FieldInstallMotorWindowController* sheet() const { return delegate.getFieldInstallWindow(); }
    FieldAssignWindowController* assign() const { return delegate.getFieldAssignWindow(); }
    static forceFieldMotorManager& fields() { return *engine_state::getGlobalForceFieldMotorManager(); }

    void showFields()
    {
        QTabBar* tabs = window->getPartsView()->getTabView()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Force Fields")
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        settle();
        ASSERT_EQ(holder()->getSelectedTab(), 5);
    }
    // The "arm" region under a soft-body motor, which feels the fields it lists.
    meshDeformMotor* softBodyOnArm()
    {
        meshRenderRegion* arm = character()->getRenderCompositions().front()->getRegionsMap().at("arm");
        canvas->runUnderDrawLock([&] {
            meshBoneUtil::installDeformMotor(0.0f, engine_state::getGlobalDeformMotorManager(), arm,
                                             &character()->getRenderCompositions().front()->getBonesMap(),
                                             "meshDeformPhysicsMotor");
        });
        canvas->setRecomputeCache(true);
        drawUntilBaked();
        return engine_state::getGlobalDeformMotorManager()->findMotorForRegion(arm);
    }
    // The arm's posed points at the clip's last frame.
    std::vector<float> armAtEnd()
    {
        showFrame(engine_state::getGlobalTimeRange().second);
        meshRenderRegion* arm = character()->getRenderCompositions().front()->getRegionsMap().at("arm");
        const float* points = character()->getPosedPoints();
        return std::vector<float>(points + 3 * arm->getStartPtIndex(),
                                  points + 3 * (arm->getStartPtIndex() + arm->getNumPts()));
    }
    glm::vec2 armCentre()
    {
        const std::vector<float> points = armAtEnd();
        glm::vec2 sum(0.0f);
        for (size_t i = 0; i < points.size(); i += 3) sum += glm::vec2(points[i], points[i + 1]);
        return sum / float(points.size() / 3);
    }
    QLineEdit* inspectorField(const std::string& property) const
    {
        for (const propertyViews& row : panel()->getPropertyView()->getPropertyViews())
            if (row.name == property) return row.valueField;
        return nullptr;
    }
    void keyInInspector(const std::string& property, const QString& value)
    {
        // The bake the previous value asked for holds the inspector until it ends, as the user sees.
        QLineEdit* field = nullptr;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            field = inspectorField(property);
            return field && field->isVisible() && field->isEnabled();
        })) << property;
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    void tick(int row)
    {
        QListWidgetItem* item = assign()->assignList->item(row);
        QStyleOptionViewItem option;
        option.initFrom(assign()->assignList);
        option.rect = assign()->assignList->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = assign()->assignList->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                                                        assign()->assignList);
        QTest::mouseClick(assign()->assignList->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        settle();
    }
    std::vector<std::string> rowTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < assign()->assignList->count(); ++i)
            texts.push_back(assign()->assignList->item(i)->text().toStdString());
        return texts;
    }
    void undoOnce()
    {
        const size_t undos = animationUndoCount();
        window->myUndo();
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 1 && character(); }));
        settle();
    }
};

TEST_F(ForceFieldPanel, AFieldIsInstalledKeyedAssignedToASoftBodyAndRemoved)
{
    start();
    meshDeformMotor* softBody = softBodyOnArm();
    ASSERT_NE(softBody, nullptr);
    const std::vector<float> unforced = armAtEnd();
    showFields();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->installMotorBtn->geometry(), QRect(5, 60, 156, 45));
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->assignBtn->isHidden());

    // The sheet offers the one field type.
    clickWidget(panel()->installMotorBtn);
    ASSERT_TRUE(sheet()->isVisible());
    ASSERT_EQ(sheet()->motorListView->count(), 1);
    ImageTextCell cell;
    const QVariant row = sheet()->motorListView->item(0)->text();
    EXPECT_EQ(row.toString(), "forceFieldDirectionMotor");
    EXPECT_EQ(sheet()->primaryTextForCell(cell, row), "Direction Force Field Motor");
    EXPECT_EQ(sheet()->secondaryTextForCell(cell, row), "Applies a directional force field to affected objects");
    EXPECT_FALSE(sheet()->iconForCell(cell, row).isNull());
    // Active, its list holds the keyboard focus, drawn round the current row.
    EXPECT_TRUE(tvk::test::looksAsExpected("force_field_install_window", sheet()));

    // Two fields, numbered 1 and 2, each one undo step; the outline lists them.
    size_t undos = animationUndoCount();
    clickRow(sheet()->motorListView, 0);
    EXPECT_FALSE(sheet()->isVisible());
    clickWidget(panel()->installMotorBtn);
    clickRow(sheet()->motorListView, 0);
    EXPECT_EQ(animationUndoCount(), undos + 2);
    ASSERT_EQ(fields().getMotors().size(), 2u);
    EXPECT_EQ(fields().getMotors()[0]->getUniqueId(), 1);
    EXPECT_EQ(fields().getMotors()[1]->getUniqueId(), 2);
    forceFieldMotor* field = fields().getMotors()[0];
    const std::string name = field->getName();
    EXPECT_EQ(name.rfind("force_motor_", 0), 0u) << name;
    settle();
    ASSERT_TRUE(outline()->indexOfKey(name, "motorNameData").isValid());

    // Assigning needs a picked field: without one the window lists nothing.
    assign()->reloadData();
    EXPECT_EQ(assign()->assignList->count(), 0);

    // Picked in the outline, the panel shows the field and its curves.
    tvk::test::clickRow(outline(), name);
    settle();
    ASSERT_EQ(engine_state::getSelectedForceField(), field);
    EXPECT_EQ(panel()->nameValueLabel->text().toStdString(), name);
    EXPECT_EQ(panel()->typeValueLabel->text(), "Direction Force Field Motor");
    EXPECT_TRUE(panel()->removeMotorBtn->isEnabled());
    // The panel shows once the selection has reached the holder it sits in.
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return panel()->assignBtn->isVisible(); }));
    ASSERT_NE(inspectorField("scale"), nullptr);
    EXPECT_EQ(inspectorField("scale")->text(), "0.500");

    // Its place, strength and direction keyed in the inspector, each one step: centred on the
    // arm, strong, pushing up.
    const glm::vec2 centre = armCentre();
    undos = animationUndoCount();
    keyInInspector("posX", QString::number(centre.x));
    keyInInspector("posY", QString::number(centre.y));
    keyInInspector("scale", "40");
    keyInInspector("angle", "90");
    EXPECT_EQ(animationUndoCount(), undos + 4);
    const int now = engine_state::getCurrentTime();
    EXPECT_FLOAT_EQ(field->getInterpolator("scale")->valueAtStep(float(now)), 40.0f);
    EXPECT_FLOAT_EQ(field->getInterpolator("angle")->valueAtStep(float(now)), 90.0f);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("force_field_panel.png", {window->grab().toImage()}, false));

    // The assignment window lists the soft body (bone motors without physics are left out);
    // ticking it twice leaves the field listed once; the ticks are one undo step.
    // The panels come back once the bake the keys asked for has ended.
    drawUntilBaked();
    clickWidget(panel()->assignBtn);
    ASSERT_TRUE(assign()->isVisible());
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{softBody->getName() + " | Mesh"}));
    undos = animationUndoCount();
    tick(0);
    EXPECT_EQ(softBody->getForceFieldIds(), (std::vector<int32_t>{1}));
    tick(0);
    EXPECT_TRUE(softBody->getForceFieldIds().empty());
    clickWidget(assign()->selectAllBtn);
    clickWidget(assign()->selectAllBtn);
    EXPECT_EQ(softBody->getForceFieldIds(), (std::vector<int32_t>{1}));
    EXPECT_EQ(assign()->assignList->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(tvk::test::looksAsExpected("force_field_assign_window", assign()));
    clickWidget(assign()->closeBtn);
    EXPECT_FALSE(assign()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);

    // The bake pushes the arm.
    drawUntilBaked();
    const std::vector<float> forced = armAtEnd();
    ASSERT_EQ(forced.size(), unforced.size());
    float moved = 0.0f;
    for (size_t i = 0; i < forced.size(); ++i) moved = std::max(moved, std::abs(forced[i] - unforced[i]));
    EXPECT_GT(moved, 0.01f) << "the field moved the arm's points";

    // Saved and opened again: the field, its keys and the assignment read back.
    window->saveDocument();
    ASSERT_TRUE(window->loadProjectFromPath(folder.string(), false));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return character() && !canvas->isRecomputing(); }));
    settle();
    forceFieldMotor* reread = fields().findMotorByName(name);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->getUniqueId(), 1);
    EXPECT_FLOAT_EQ(reread->getInterpolator("scale")->valueAtStep(float(now)), 40.0f);
    meshRenderRegion* arm = character()->getRenderCompositions().front()->getRegionsMap().at("arm");
    ASSERT_NE(engine_state::getGlobalDeformMotorManager()->findMotorForRegion(arm), nullptr);
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->findMotorForRegion(arm)->getForceFieldIds(), (std::vector<int32_t>{1}));

    // Removed: nothing is selected and assigning is hidden; undo brings it back.
    showFields();
    tvk::test::clickRow(outline(), name);
    settle();
    ASSERT_TRUE(panel()->removeMotorBtn->isEnabled());
    undos = animationUndoCount();
    clickWidget(panel()->removeMotorBtn);
    settle();
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(fields().findMotorByName(name), nullptr);
    EXPECT_EQ(engine_state::getSelectedForceField(), nullptr);
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->assignBtn->isHidden());
    EXPECT_TRUE(panel()->getPropertyView()->getPropertyViews().empty());
    undoOnce();
    EXPECT_NE(fields().findMotorByName(name), nullptr);
}

} // namespace

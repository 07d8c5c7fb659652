// The region node window on the "walk" clip with a grid motor on the body and another on the
// arm: both regions added as boxes, the arm's box linked under the body's by dragging from the
// body's "Children" port to the arm's "Parent" port, the reverse link refused with a message,
// the graph saved and read back with the project, the link deleted, and the body's box deleted
// so that the arm becomes a root.
#include "app/graphs/anim_region_node_window.h"
#include "app/graphs/graph_window_fixture.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "support/event_wait.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox_panel.h"
#include "widgets/messagedialog.h"
#include "support/picture_compare.h"

namespace {

namespace engine_state = tvk::engine_state;
using RegionNodeTool::QVRegionNodeTool;

class RegionNodeWindow : public tvk::test::graphWindowProject {
protected:
    void SetUp() override
    {
        graphWindowProject::SetUp();
        for (const char* name : {"body", "arm"}) {
            meshRenderRegion* region = character()->getRenderCompositions().front()->getRegionsMap().at(name);
            canvas->runUnderDrawLock([&] {
                EXPECT_TRUE(meshBoneUtil::installDeformMotor(
                    0.0f, engine_state::getGlobalDeformMotorManager(), region,
                    &character()->getRenderCompositions().front()->getBonesMap(), "meshDeformGridMotor"));
            });
        }
        canvas->setRecomputeCache(true);
        drawFrame();
        drawUntilBaked();
    }

    void open() { openTool("animateAnimRegionNodeItem", "AnimRegionNodeWindowController"); }
    QVRegionNodeTool* module() const { return static_cast<QVRegionNodeTool*>(toolView->getStartModule()); }
    static int motorId(const std::string& region)
    {
        for (meshDeformMotor* motor : engine_state::getGlobalDeformMotorManager()->getMotors())
            if (motor->supportsExecGraph() && motor->getRegion() && motor->getRegion()->getName() == region)
                return motor->id;
        return -2;
    }
    static execForest& roots() { return engine_state::getGlobalDeformMotorManager()->getExecRoots(); }
    // A point of the box's entry (0 title, 1 "Children", 2 "Parent"): its socket when it has one.
    QPointF entryPoint(const std::string& region, int entry) const
    {
        RegionNodeTool::execNodeContainer* box = module()->findBox(motorId(region));
        if (!box) return QPointF(-100, -100);
        auto* item = static_cast<NanoComponent::nodeEntry*>(box->children[size_t(entry)].get());
        if (item->socketSide != 0) return QPointF(item->socketCentre().x, item->socketCentre().y);
        const glm::vec2 at = item->getAbsolutePos() + item->getScaledSize() * 0.5f;
        return QPointF(at.x, at.y);
    }
    void addRegion(int row)
    {
        clickWidget(module()->regionList->mListBox->getItem(row));
        ASSERT_EQ(module()->regionList->mListBox->getSelection(), std::vector<int>{row});
        clickWidget(module()->addRegionButton);
    }
    static nanogui::Button* findButton(nanogui::Widget* in, const std::string& caption)
    {
        for (nanogui::Widget* child : in->children()) {
            if (auto* button = dynamic_cast<nanogui::Button*>(child); button && button->caption() == caption)
                return button;
            if (nanogui::Button* found = findButton(child, caption)) return found;
        }
        return nullptr;
    }
    // The drag ends on the target with a few frames drawn on the way.
    void linkDrag(const QPointF& from, const QPointF& to) { dragFromTo(from, to); }
};

TEST_F(RegionNodeWindow, ChainsAreLinkedCyclesRefusedAndRemovedNodesPromoteTheirChildren)
{
    open();
    ASSERT_EQ(module()->rowRegionNames, (std::vector<std::string>{"body", "arm"}));
    EXPECT_TRUE(module()->enabledCheck->checked());
    addRegion(0);
    addRegion(1);
    addRegion(1);
    ASSERT_EQ(roots().size(), 2u) << "a region already in the graph is not added twice";
    EXPECT_EQ(module()->nodeArea->children.size(), 2u);

    // Both boxes start at the middle; the arm's, on top, is moved down by its title.
    dragFromTo(entryPoint("arm", 0), entryPoint("arm", 0) + QPointF(60, 260));
    EXPECT_NEAR(roots()[1]->displayPt.y - roots()[0]->displayPt.y, 260.0f, 1.0f);

    linkDrag(entryPoint("body", 1), entryPoint("arm", 2));
    ASSERT_EQ(roots().size(), 1u);
    EXPECT_EQ(roots()[0]->motorId, motorId("body"));
    ASSERT_EQ(roots()[0]->children.size(), 1u);
    EXPECT_EQ(roots()[0]->children[0]->motorId, motorId("arm"));
    EXPECT_EQ(module()->links().size(), 1u);

    // The body under the arm would make a cycle: refused, with a message.
    linkDrag(entryPoint("arm", 1), entryPoint("body", 2));
    ASSERT_EQ(roots().size(), 1u);
    EXPECT_EQ(roots()[0]->motorId, motorId("body"));
    nanogui::MessageDialog* message = nullptr;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        toolFrame();
        for (nanogui::Widget* shown : module()->screen->children())
            if (auto* dialog = dynamic_cast<nanogui::MessageDialog*>(shown)) message = dialog;
        return message != nullptr;
    }));
    EXPECT_THAT(message->messageLabel()->caption(), testing::HasSubstr("own children"));
    const QImage refused = toolFrame();
    clickWidget(findButton(message, "OK"));

    // Saved with the project and read back.
    qobject_cast<AnimRegionNodeWindowController*>(toolWindow)->close();
    const std::string saved = (folder / "saved.tvkProj").string();
    ASSERT_TRUE(window->saveProjectFromPath(saved));
    ASSERT_TRUE(window->loadProjectFromPath(saved, false));
    drawFrame();
    drawUntilBaked();
    ASSERT_EQ(roots().size(), 1u);
    EXPECT_EQ(roots()[0]->motorId, motorId("body"));
    ASSERT_EQ(roots()[0]->children.size(), 1u);
    EXPECT_EQ(roots()[0]->children[0]->motorId, motorId("arm"));

    // Opened again: the box of the body, selected by its title and deleted, leaves the arm a root.
    open();
    ASSERT_EQ(module()->nodeArea->children.size(), 2u);
    ASSERT_EQ(module()->links().size(), 1u);
    const QImage linked = toolFrame();
    EXPECT_TRUE(tvk::test::displayShowsExpected("region_node_window", toolView));
    // The link, picked at its middle and deleted, leaves both nodes as roots; linked again.
    clickAt((entryPoint("body", 1) + entryPoint("arm", 2)) / 2);
    ASSERT_TRUE(module()->links().front()->highlighted);
    QTest::keyClick(toolView, Qt::Key_Backspace);
    toolFrame();
    ASSERT_EQ(roots().size(), 2u);
    EXPECT_TRUE(roots()[0]->children.empty());
    linkDrag(entryPoint("body", 1), entryPoint("arm", 2));
    ASSERT_EQ(roots().size(), 1u);
    clickAt(entryPoint("body", 0));
    QTest::keyClick(toolView, Qt::Key_Backspace);
    toolFrame();
    ASSERT_EQ(roots().size(), 1u);
    EXPECT_EQ(roots()[0]->motorId, motorId("arm"));
    EXPECT_TRUE(roots()[0]->children.empty());
    EXPECT_EQ(module()->links().size(), 0u);

    // "Enabled" switches the graph's use.
    clickWidget(module()->enabledCheck);
    EXPECT_FALSE(engine_state::getGlobalDeformMotorManager()->getExecActive());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("region_node_window.png", {refused, linked}, true));
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("region_node_window", linked));
}

} // namespace

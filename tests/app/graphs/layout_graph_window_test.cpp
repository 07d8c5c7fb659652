// The animation rig layout graph on the "walk" clip (an FK motor "sway" on the root bone and a
// rotate-cycle motor "wave" on the arm bone): the motor-class tree and the bone hierarchy show
// every motor and driven bone under the type names users know, presses select bones and motor
// classes on the rig canvas, and second presses rename a motor and a bone everywhere.
#include "app/canvas/bone_select_controllers.h"
#include "app/graphs/anim_layout_window.h"
#include "app/graphs/graph_window_fixture.h"
#include "model/mesh_bone_composition.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "render/vg/nanovg.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "widgets/window.h"

#include <QToolButton>

namespace {

namespace engine_state = tvk::engine_state;

class LayoutGraphWindow : public tvk::test::graphWindowProject {
protected:
    QVAnimLayoutModule* module() const { return static_cast<QVAnimLayoutModule*>(toolView->getStartModule()); }
    AppSideUtil::boneMotorClassController* classes() const { return canvas->getBoneMotorClassController(); }

    // Where a tree box or hierarchy row shows (the view is neither panned nor zoomed).
    QPointF boxAt(const std::string& name) const
    {
        const layoutBaseNode* node = module()->rootNode->find(name);
        return node ? QPointF(node->x, node->y) : QPointF(-100, -100);
    }
    QPointF rowAt(const std::string& bone) const
    {
        for (const hGroupEntity& row : module()->hierarchy->entities)
            if (row.boneName == bone) return QPointF(row.x + row.width / 2, row.y + row.height / 2);
        return QPointF(-100, -100);
    }
    std::vector<std::string> selectedBoneNames() const
    {
        std::vector<std::string> names;
        for (meshBone* bone : engine_state::getSelectedBones()) names.push_back(bone->getName());
        return names;
    }
    // How wide the graph's renderer inks the text in its bold face.
    float inkWidth(const std::string& text, float size) const
    {
        toolView->makeCurrent();
        NVGcontext* ctx = module()->nvgContext;
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, size);
        float bounds[4];
        nvgTextBounds(ctx, 0.0f, 0.0f, text.c_str(), nullptr, bounds);
        toolView->doneCurrent();
        return bounds[2] - bounds[0];
    }
    // How wide the ink is that `inked` finds in the strip (left to right, y - 9 to y + 9).
    template <typename Inked>
    static int inkedWidth(const QImage& frame, int left, int right, int y, Inked inked)
    {
        int first = -1, last = -1;
        for (int x = left; x < right; ++x)
            for (int dy = -9; dy <= 9; ++dy)
                if (inked(QColor(frame.pixel(x, y + dy)))) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }
    void renameTo(const QString& name)
    {
        ASSERT_TRUE(module()->renameWindow->visible());
        typeInto(module()->renameBox, name);
        clickWidget(module()->renameWindow->children().back()->childAt(0));
        EXPECT_FALSE(module()->renameWindow->visible());
        toolFrame();
    }
};

TEST_F(LayoutGraphWindow, PressesSelectOnTheCanvasAndSecondPressesRenameEverywhere)
{
    QAction* button = window->getToolbarItem("MAIN_APP_TOOLBAR_ANIM_GRAPH_ID");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(window->getMainToolBar()->widgetForAction(button)->findChild<QToolButton*>()->isEnabled());
    openTool("animateAnimRigLayoutItem", "AnimLayoutWindowController");

    // Types in name order, each over its motors; the rows follow the bone tree.
    const layoutBaseNode& root = *module()->rootNode;
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_LT(root.children[0]->name, root.children[1]->name);
    EXPECT_FLOAT_EQ(root.children[0]->x, 400.0f - 255.0f);
    std::vector<std::string> motors;
    for (const auto& type : root.children)
        for (const auto& motor : type->children) motors.push_back(motor->name);
    std::sort(motors.begin(), motors.end());
    EXPECT_EQ(motors, (std::vector<std::string>{"sway", "wave"}));
    ASSERT_EQ(module()->hierarchy->entities.size(), 2u);
    EXPECT_EQ(module()->hierarchy->entities[0].boneName, "root");
    EXPECT_EQ(module()->hierarchy->entities[1].boneName, "arm_bone");
    EXPECT_FLOAT_EQ(module()->hierarchy->entities[1].x, 480.0f);
    ASSERT_EQ(module()->hierarchy->spans.size(), 2u);
    EXPECT_FLOAT_EQ(module()->hierarchy->spans[1].to.y, 150.0f);
    const QImage tree = toolFrame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("layout_graph_window", tree));
    EXPECT_TRUE(tvk::test::displayShowsExpected("layout_graph_window", toolView));

    // Type boxes show the names users know the types by, not the names they are stored under.
    const layoutBaseNode& fkType = *module()->rootNode->find("sway")->parent;
    ASSERT_EQ(fkType.name, "meshFKMotor");
    const int fkCaption =
        inkedWidth(tree, int(fkType.x - fkType.width / 2 + 4), int(fkType.x + fkType.width / 2 - 4),
                   int(fkType.y), [](const QColor& c) { return c.lightness() > 150; });
    EXPECT_NEAR(fkCaption, inkWidth("FK Motor", 18.0f), 4.0);

    // A motor's box selects its first bone on the canvas.
    clickAt(boxAt("sway"));
    EXPECT_EQ(selectedBoneNames(), std::vector<std::string>{"root"});
    // A type's box shows only its motors there and dims the other boxes out of reach.
    const std::string waveType = module()->rootNode->find("wave")->parent->name;
    const std::string swayType = module()->rootNode->find("sway")->parent->name;
    clickAt(boxAt(waveType));
    EXPECT_TRUE(classes()->isClassVisible(waveType));
    EXPECT_FALSE(classes()->isClassVisible(swayType));
    EXPECT_FLOAT_EQ(module()->rootNode->find("sway")->alpha, 0.5f);
    clickAt(boxAt("sway"));
    EXPECT_EQ(module()->getSelectedName(1), waveType) << "a dimmed motor cannot be picked";
    const QImage dimmed = toolFrame();
    clickAt(boxAt("Character"));
    EXPECT_TRUE(classes()->isClassVisible(swayType));
    EXPECT_FLOAT_EQ(module()->rootNode->find("sway")->alpha, 1.0f);

    // The find text highlights names holding it in any case; blanks alone highlight nothing.
    typeInto(module()->findBox, "  ");
    EXPECT_FALSE(module()->matchesFind("wave"));
    typeInto(module()->findBox, "AV");
    EXPECT_TRUE(module()->matchesFind("wave"));
    EXPECT_FALSE(module()->matchesFind("sway"));

    // A second press on the selected motor renames it in the clip; the tree follows.
    clickAt(boxAt("wave"));
    clickAt(boxAt("wave"));
    EXPECT_EQ(module()->mode, QVAnimLayoutModule::modeRenameMotor);
    EXPECT_EQ(module()->renameBox->value(), "wave");
    renameTo("flap");
    EXPECT_EQ(module()->mode, QVAnimLayoutModule::modeMotorClass);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        toolFrame();
        return module()->rootNode->find("flap") != nullptr;
    }));
    EXPECT_NE(engine_state::getGlobalBonesMotorManager()->findMotorByName("flap"), nullptr);

    // The hierarchy: a row selects its bone, a second press renames the bone in the rig.
    const float h = float(toolView->height());
    clickAt(QPointF(450, h - 50));
    ASSERT_EQ(module()->mode, QVAnimLayoutModule::modeHierarchy);
    clickAt(rowAt("root"));
    EXPECT_EQ(selectedBoneNames(), std::vector<std::string>{"root"});
    EXPECT_TRUE(module()->hierarchy->spans[0].highlighted);
    EXPECT_FALSE(module()->hierarchy->spans[1].highlighted);
    // Control adds the clicked row's bone.
    clickAt(rowAt("arm_bone"), Qt::ControlModifier);
    EXPECT_EQ(selectedBoneNames(), (std::vector<std::string>{"root", "arm_bone"}));
    EXPECT_TRUE(module()->hierarchy->spans[1].highlighted);
    EXPECT_EQ(module()->mode, QVAnimLayoutModule::modeHierarchy);
    clickAt(rowAt("arm_bone"));
    clickAt(rowAt("arm_bone"));
    EXPECT_EQ(module()->mode, QVAnimLayoutModule::modeRenameBone);
    EXPECT_EQ(module()->renameBox->value(), "arm_bone");
    renameTo("forearm");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        toolFrame();
        return module()->hierarchy->entities.size() == 2 && module()->hierarchy->entities[1].boneName == "forearm";
    }));
    EXPECT_NE(engine_state::getGlobalBoneComposition()->getRootBone()->findBoneByName("forearm"), nullptr);
    const QImage rows = toolFrame();
    // So do the motor bands, in yellow right of the motor's name.
    const hGroupSpan& fkBand = module()->hierarchy->spans[0];
    ASSERT_EQ(fkBand.type, "meshFKMotor");
    const int bandCaption = inkedWidth(rows, int(fkBand.x + 190), int(module()->hierarchy->entities[0].x),
                                       int(fkBand.from.y + fkBand.height / 2), [](const QColor& c) {
                                           return c.red() > 150 && c.green() > 150 && c.blue() < c.red() - 60;
                                       });
    EXPECT_NEAR(bandCaption, inkWidth("FK Motor", 22.0f), 4.0);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("layout_graph_window.png", {tree, dimmed, rows}, true));

    // Closed with a type selected: every motor class shows again on the canvas.
    clickAt(QPointF(150, h - 50));
    clickAt(boxAt(waveType));
    ASSERT_FALSE(classes()->isClassVisible(swayType));
    qobject_cast<AnimLayoutWindowController*>(toolWindow)->closeOutWindow();
    EXPECT_TRUE(classes()->isClassVisible(swayType));
    EXPECT_FALSE(toolView->isActive());
}

} // namespace

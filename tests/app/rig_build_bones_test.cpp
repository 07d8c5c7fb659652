#include "app/editing/rig_build_modes.h"
#include "app/editing/rig_build_weight_panel.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "render/components/bone_render_component.h"
#include "render/components/deform_render_component.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_pose_mesh_entity.h"
#include "rig_build_fixture.h"
#include "support/event_wait.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;

glm::vec2 xy(const glm::vec4& v)
{
    return glm::vec2(v.x, v.y);
}

b2Vec2 b2(const glm::vec2& v)
{
    return b2Vec2(v.x, v.y);
}

// Both bars placed side by side, the page's controls at hand.
class RigBones : public tvk::test::RigBuilding {
protected:
    void SetUp() override
    {
        RigBuilding::SetUp();
        ASSERT_NO_FATAL_FAILURE(placeBothBars());
        modes = window->getRigBuildModes();
        ASSERT_NE(modes, nullptr);
        modes->setBoneEditMode(BoneRenderView::kBoneRigMode);
    }
    static meshBoneComposition& rig() { return *engine_state::getGlobalBoneComposition(); }
    static meshBone* bone(const std::string& name)
    {
        return rig().getRootBone() ? rig().getRootBone()->findBoneByName(name) : nullptr;
    }
    static std::vector<std::string> boneNames() { return rig().getAllBoneNames(); }
    // The main window's status bar shows the text once the events queued so far have run.
    ::testing::AssertionResult statusBarSays(const QString& text)
    {
        if (tvk::test::processEventsUntil([&] { return window->statusBar()->currentMessage() == text; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the status bar says \"" << window->statusBar()->currentMessage().toStdString() << "\"";
    }
    meshTriPackage& package(int index) { return *(*canvas->getTriPackages())[std::size_t(index)].package; }
    // Two bones along the bars: Bone_0 over the left one, its child Bone_1 over the right one.
    void addTwoBones()
    {
        modes->setBoneSubmode(BoneRenderView::kAddBones);
        click(b2Vec2(-14, 0));
        click(b2Vec2(2, 0));
        placeTwoBones();
        frames();
    }
    void placeTwoBones()
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        meshBone* root = rig().getRootBone();
        bone("Bone_0")->setRestEndPt(glm::vec4(-2, 0, 0, 1));
        root->computeRestParentTransforms();
        bone("Bone_1")->setRestStartPt(glm::vec4(2, 0, 0, 1));
        bone("Bone_1")->setRestEndPt(glm::vec4(14, 0, 0, 1));
        root->computeRestParentTransforms();
    }


    rigBuildModes* modes = nullptr;
};

// Clicks add bones of length 1 along the base's direction, named with the smallest free
// number; a drag before the frame has made the bone moves nothing; the edit tool drags ends.
TEST_F(RigBones, BonesAreAddedByClicksAndShapedByTheirEnds)
{
    modes->setBoneSubmode(BoneRenderView::kAddBones);
    const size_t undos = undoCount();
    click(b2Vec2(-6, 2));
    ASSERT_EQ(boneNames(), std::vector<std::string>{"Bone_0"});
    EXPECT_EQ(rig().getRootBone()->getName(), "Bone_0");
    EXPECT_EQ(xy(bone("Bone_0")->getWorldRestStartPt()), glm::vec2(-6, 2));
    EXPECT_EQ(xy(bone("Bone_0")->getWorldRestEndPt()), glm::vec2(-5, 2));
    EXPECT_EQ(canvas->getSelectedBone(), bone("Bone_0"));
    EXPECT_TRUE(statusBarSays("Added the bone \"Bone_0\" as the rig's root"));

    click(b2Vec2(-3, 2));
    ASSERT_EQ(boneNames(), (std::vector<std::string>{"Bone_0", "Bone_1"}));
    EXPECT_EQ(bone("Bone_1")->getParent(), bone("Bone_0"));
    EXPECT_TRUE(statusBarSays("Added the bone \"Bone_1\" under \"Bone_0\""));
    const glm::vec2 start = xy(bone("Bone_1")->getWorldRestStartPt()), end = xy(bone("Bone_1")->getWorldRestEndPt());
    EXPECT_NEAR(start.x, -3.0f, 1e-4);
    EXPECT_NEAR(end.x - start.x, 1.0f, 1e-4);
    EXPECT_NEAR(end.y, start.y, 1e-4);
    EXPECT_EQ(undoCount(), undos + 2);
    EXPECT_EQ(package(0).getWeightMap().count("Bone_1"), 1u) << "every region gets the new bone's weights";

    // The drag that comes before the frame adds the bone is dropped; the next ones stretch it.
    press(b2Vec2(0, 4));
    dragTo(b2Vec2(2, 6));
    frames();
    meshBone* third = canvas->getSelectedBone();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getName(), "Bone_2");
    EXPECT_NEAR(third->getWorldRestEndPt().x, 1.0f, 1e-3) << "no drag reached the bone before it existed";
    dragTo(b2Vec2(3, 7));
    release();
    frames();
    EXPECT_NEAR(third->getWorldRestEndPt().x, 3.0f, 0.1f);
    EXPECT_NEAR(third->getWorldRestEndPt().y, 7.0f, 0.1f);

    // Edit tool: a click selects Bone_1; its end handle drags its end, its child follows.
    modes->setBoneSubmode(BoneRenderView::kEditBones);
    click(b2Vec2(-2.5f, 2));
    ASSERT_EQ(canvas->getSelectedBone(), bone("Bone_1"));
    const glm::vec2 childStart = xy(third->getWorldRestStartPt());
    drag(b2Vec2(-2, 2), b2Vec2(-2, 5));
    EXPECT_NEAR(bone("Bone_1")->getWorldRestEndPt().y, 5.0f, 0.1f);
    EXPECT_NE(xy(third->getWorldRestStartPt()), childStart) << "the child rests on its parent's end frame";
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_bones.png", {grab()}, false));

    // A removed bone's name is free again.
    canvas->removeBone("Bone_1");
    EXPECT_EQ(boneNames(), std::vector<std::string>{"Bone_0"});
    EXPECT_EQ(package(0).getWeightMap().count("Bone_1"), 0u);
    modes->setBoneSubmode(BoneRenderView::kAddBones);
    click(b2Vec2(6, -4));
    EXPECT_EQ(boneNames(), (std::vector<std::string>{"Bone_0", "Bone_1"}));

    // Undo from the window takes the addition back, and the canvas shows the rig it restored.
    window->undoOrRedoOperation(true);
    frames();
    EXPECT_EQ(boneNames(), std::vector<std::string>{"Bone_0"});
    EXPECT_EQ(canvas->getBoneRenders().size(), 1u);
    EXPECT_EQ(canvas->getTriPackages()->size(), 2u);
}

// A Shift drag draws a curve; the dialog's count of bones is laid along it under the selected
// bone. Counts below one and beyond the bound make nothing.
TEST_F(RigBones, AChainOfBonesIsLaidAlongADrawnCurve)
{
    modes->setBoneSubmode(BoneRenderView::kAddBones);
    click(b2Vec2(-10, -3));
    modes->setBoneSubmode(BoneRenderView::kEditBones);
    ASSERT_EQ(canvas->getSelectedBone(), bone("Bone_0"));

    const auto curve = [](float x) { return b2Vec2(x, -3.0f + 0.02f * x * x); };
    const auto drawCurve = [&] {
        press(curve(-9.0f), Qt::ShiftModifier);
        for (int x = -8; x <= 9; ++x)
            dragTo(curve(float(x)), Qt::ShiftModifier);
        release(Qt::ShiftModifier);
    };
    auto asked = answerNextAlert("OK", "3", "Create Chain of Bones");
    drawCurve();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return asked->shown; }));
    frames();
    EXPECT_EQ(asked->informativeText, "How many bones to create:");
    ASSERT_EQ(boneNames(), (std::vector<std::string>{"Bone_0", "Bone_1", "Bone_2", "Bone_3"}));
    EXPECT_EQ(bone("Bone_2")->getParent(), bone("Bone_1"));
    EXPECT_TRUE(statusBarSays("Added a chain of 3 bones, \"Bone_1\" to \"Bone_3\", under \"Bone_0\""));
    // Points closer than 1 to the last kept one are not kept: the ends lie within 1 of the drag's.
    EXPECT_LT(glm::distance(xy(bone("Bone_1")->getWorldRestStartPt()), glm::vec2(-9.0f, curve(-9.0f).y)), 1.0f);
    EXPECT_LT(glm::distance(xy(bone("Bone_3")->getWorldRestEndPt()), glm::vec2(9.0f, curve(9.0f).y)), 1.0f);
    EXPECT_LT(glm::distance(xy(bone("Bone_1")->getWorldRestEndPt()), xy(bone("Bone_2")->getWorldRestStartPt())), 1e-3f);
    // Each bone takes an equal share of the curve.
    const float first = glm::distance(xy(bone("Bone_1")->getWorldRestStartPt()), xy(bone("Bone_1")->getWorldRestEndPt()));
    const float last = glm::distance(xy(bone("Bone_3")->getWorldRestStartPt()), xy(bone("Bone_3")->getWorldRestEndPt()));
    EXPECT_NEAR(first, last, 0.3f);
    EXPECT_EQ(canvas->getSelectedBone(), bone("Bone_3"));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_bone_chain.png", {grab()}, false));

    for (const char* typed : {"0", "many"}) {
        auto again = answerNextAlert("OK", typed, "Create Chain of Bones");
        drawCurve();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return again->shown; })) << typed;
        frames();
        EXPECT_EQ(boneNames().size(), 4u) << typed;
    }
    // A count that would freeze the program is refused with a message.
    auto again = answerNextAlert("OK", "100000", "Create Chain of Bones");
    auto refused = answerNextAlert("OK", QString(), "Too Many Bones");
    drawCurve();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    frames();
    EXPECT_EQ(boneNames().size(), 4u);
}

// Weighting through the window: the bone picked with Shift, the brush painting and erasing
// with the panel's sizes, the overlay showing the weights as greys and unweighted points as
// red; then the panel's automatic, smart and smoothing runs and the region assignment.
TEST_F(RigBones, WeightsArePaintedShownAndChangedByThePanel)
{
    addTwoBones();
    modes->setBoneSubmode(BoneRenderView::kWeightBones);
    BoneWeightView* panel = modes->getWeightView();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getMode(), BoneWeightView::kManual);
    // Shown, the outline takes the panel's top quarter, the controls the rest.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return panel->isVisible() &&
               std::abs(panel->splitView->sizes().front() - panel->height() / 4) <= panel->splitView->handleWidth();
    }));
    click(b2Vec2(-8, 0), Qt::ShiftModifier);
    ASSERT_EQ(canvas->getSelectedBone(), bone("Bone_0"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return !panel->outlineView->selectedItems().isEmpty() &&
               panel->outlineView->selectedItems().front()->text(1) == "Bone_0";
    }));

    // Hardness 2.5 paints the whole circle of the radius.
    BoneWeightView::setSliderValue(panel->brushSizeSlider, 1.5f);
    BoneWeightView::setSliderValue(panel->brushHardnessSlider, 2.5f);
    EXPECT_FLOAT_EQ(canvas->getBoneWeightCircle()->getRadius(), 1.5f);
    EXPECT_EQ(panel->brushSizeValue->text(), "Value: 1.5");
    const size_t undos = undoCount();
    drag(b2Vec2(-12, 0), b2Vec2(-8, 0));
    EXPECT_EQ(undoCount(), undos + 1) << "one snapshot a stroke";
    const meshTriPackage& left = package(0);
    const std::vector<float>& weights = left.getWeightMap().at("Bone_0");
    int painted = 0, inside = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        const glm::vec2 p = left.getFinalTriPts()[i];
        const bool under = p.x >= -12.0f && p.x <= -8.0f && std::fabs(p.y) < 1.4f;
        inside += under;
        painted += under && weights[i] == 1.0f;
        if (p.x < -13.6f || p.x > -6.4f) {
            EXPECT_EQ(weights[i], 0.0f) << i;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(painted, inside);
    // The overlay: painted points white at half opacity, points no bone weights red.
    const renderGeneralTrianglesEntity& overlay = *(*canvas->getTriPackages())[0].weight_render;
    EXPECT_TRUE(overlay.visible);
    for (size_t i = 0; i < weights.size(); ++i) {
        const float* c = &overlay.colors[4 * i];
        if (weights[i] == 1.0f) {
            EXPECT_EQ(glm::vec4(c[0], c[1], c[2], c[3]), glm::vec4(1, 1, 1, 0.5f)) << i;
        } else if (weights[i] == 0.0f) {
            EXPECT_EQ(glm::vec4(c[0], c[1], c[2], c[3]), glm::vec4(1, 0, 0, 0.5f)) << i;
        }
    }
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_weights_painted.png", {grab()}, false));

    // Option erases.
    drag(b2Vec2(-10, 0), b2Vec2(-9, 0), Qt::AltModifier);
    int erased = 0, underEraser = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        const glm::vec2 p = left.getFinalTriPts()[i];
        if (std::fabs(p.x + 9.5f) >= 0.4f || std::fabs(p.y) >= 1.0f) continue;
        ++underEraser;
        erased += weights[i] == 0.0f;
    }
    EXPECT_GT(underEraser, 0);
    EXPECT_EQ(erased, underEraser);

    // Auto: along the bone within the radius, then smoothed; the other bone untouched.
    modes->swapBoneSplitView(BoneRenderView::kAutoWeight);
    panel = modes->getWeightView();
    ASSERT_EQ(panel->getMode(), BoneWeightView::kAuto);
    BoneWeightView::setSliderValue(panel->brushSizeSlider, 3.0f);
    panel->smoothIterationsSlider->setValue(0);
    const std::vector<float> rightBefore = package(1).getWeightMap().at("Bone_1");
    panel->autoWeightBtn->click();
    for (size_t i = 0; i < weights.size(); ++i) {
        const glm::vec2 p = left.getFinalTriPts()[i];
        if (std::fabs(p.x + 14.0f) < 0.01f || std::fabs(p.x + 2.0f) < 0.01f || std::fabs(std::fabs(p.y) - 3.0f) < 0.01f)
            continue;
        EXPECT_EQ(weights[i], p.x > -14.0f && p.x < -2.0f && std::fabs(p.y) <= 3.0f ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(package(1).getWeightMap().at("Bone_1"), rightBefore);
    // The result reads with its key: the swatches of the overlay's colours in the lower left.
    const auto keyShown = [&](const QImage& shown) {
        const int keyX = 16, redY = shown.height() - 60 - 1, whiteY = redY - 25;
        const QColor red = shown.pixelColor(keyX, redY), white = shown.pixelColor(keyX, whiteY);
        return red.red() > 240 && red.green() < 20 && red.blue() < 20 && white.red() > 240 && white.green() > 240 &&
               white.blue() > 240;
    };
    QImage keyed;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return keyShown(keyed = grab()); }));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_weights_auto.png", {keyed}, false));

    // Smart: every point of both bars belongs to a bone.
    modes->swapBoneSplitView(BoneRenderView::kSmartWeight);
    panel = modes->getWeightView();
    const QLabel* label = panel->smartSmoothIterationsLabel;
    EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()),
              panel->smartSmoothIterationsSlider->x())
        << "the slider covers its label";
    panel->smartSmoothIterationsSlider->setValue(0);
    panel->smartWeightAllBtn->click();
    for (int region = 0; region < 2; ++region) {
        const meshTriPackage& each = package(region);
        for (size_t i = 0; i < each.getTriPts().size(); ++i)
            EXPECT_GT(each.getWeightMap().at("Bone_0")[i] + each.getWeightMap().at("Bone_1")[i], 0.0f) << region;
    }
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_weights_smart.png", {grab()}, false));

    // Smoothing moves weights towards their neighbours: a hard edge softens.
    modes->swapBoneSplitView(BoneRenderView::kBrushWeight);
    panel = modes->getWeightView();
    BoneWeightView::setSliderValue(panel->brushHardnessSlider, 2.5f);
    drag(b2Vec2(-14, 0), b2Vec2(-13.5f, 0), Qt::AltModifier);
    const std::vector<float> hard = weights;
    panel->weightSmoothBtn->click();
    int softened = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        softened += weights[i] > 0.0f && weights[i] < 1.0f && hard[i] != weights[i];
    EXPECT_GT(softened, 0);

    // Region assignment: Cancel changes nothing; OK gives each bone the bar it crosses.
    answerNextAlert("Cancel", QString(), "Auto Assign Regions");
    panel->weightAutoAssignRegionsBtn->click();
    EXPECT_TRUE(rig().getBoneWeightPackagesMap().empty());
    auto confirmed = answerNextAlert("OK", QString(), "Auto Assign Regions");
    panel->weightAutoAssignRegionsBtn->click();
    EXPECT_EQ(confirmed->informativeText, "Auto assign regions for all bones?");
    EXPECT_EQ(meshBoneUtil::getBoneTriPackages(&rig(), bone("Bone_0")), std::vector<meshTriPackage*>{&package(0)});
    EXPECT_EQ(meshBoneUtil::getBoneTriPackages(&rig(), bone("Bone_1")), std::vector<meshTriPackage*>{&package(1)});
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return panel->affectedBtn->text() == "Some"; }));
    EXPECT_EQ(canvas->updateRigDisplayModuleData(), "Bone_0 has regions:\n" + package(0).getName());
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_weight_panel.png", {panel->grab().toImage()}, false));
}

// The rig built on the page is saved, another project opened, and the rig read back the same:
// regions with their places and weights, bones with their rest points; the canvas shows it again.
TEST_F(RigBones, TheRigSavesAndReopensIdentically)
{
    addTwoBones();
    canvas->runSmartWeightingForAllBones(3);
    canvas->setDelayAddMeshStrings({regionName(0)});
    frames();
    package(2).setAngle(0.5f);
    const std::string project = engine_state::getProjectPath();
    ASSERT_TRUE(window->saveProjectFromPath(project));

    struct snapshot {
        std::vector<std::string> names;
        std::vector<glm::vec4> places;
        std::vector<std::map<std::string, std::vector<float>>> weights;
        std::vector<std::string> bones;
        std::vector<glm::vec4> rest;
    };
    const auto take = [&] {
        snapshot shot;
        for (meshTriPackage* each : rig().getTriPackages()) {
            shot.names.push_back(each->getName());
            shot.places.emplace_back(each->getTranslate(), each->getScaleX(), each->getAngle());
            shot.weights.push_back(each->getWeightMap());
        }
        for (meshBone* each : rig().getAllBonesList()) {
            shot.bones.push_back(each->getName());
            shot.rest.emplace_back(xy(each->getWorldRestStartPt()), xy(each->getWorldRestEndPt()));
        }
        return shot;
    };
    const snapshot saved = take();
    ASSERT_EQ(saved.names.size(), 3u);

    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), ""));
    EXPECT_TRUE(rig().getTriPackages().empty());
    ASSERT_TRUE(window->loadProjectFromPath(project, false));
    engine_state::setMainMode(engine_state::MAIN_MODE_BODY_PART);
    window->focusSplitView();
    frames();
    const snapshot reopened = take();
    EXPECT_EQ(reopened.names, saved.names);
    EXPECT_EQ(reopened.bones, saved.bones);
    for (size_t i = 0; i < saved.places.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(reopened.places[i][k], saved.places[i][k], 1e-4);
    for (size_t i = 0; i < saved.rest.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(reopened.rest[i][k], saved.rest[i][k], 1e-4);
    ASSERT_EQ(reopened.weights.size(), saved.weights.size());
    for (size_t i = 0; i < saved.weights.size(); ++i)
        for (const auto& [name, list] : saved.weights[i]) {
            ASSERT_EQ(reopened.weights[i].count(name), 1u) << name;
            ASSERT_EQ(reopened.weights[i].at(name).size(), list.size());
            for (size_t k = 0; k < list.size(); ++k)
                EXPECT_NEAR(reopened.weights[i].at(name)[k], list[k], 1e-4);
        }
    EXPECT_EQ(canvas->getTriPackages()->size(), 3u);
    EXPECT_EQ(canvas->getBoneRenders().size(), 2u);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_reopened.png", {grab()}, false));
}

// A Shift right drag from the selected bone onto another asks first, then hangs the bone
// there keeping its place; test posing drags bone ends with their children, rest pose kept.
TEST_F(RigBones, BonesAreReparentedByARightDragAndTestPosed)
{
    modes->setBoneSubmode(BoneRenderView::kAddBones);
    click(b2Vec2(-12, 1)); // Bone_0
    click(b2Vec2(-6, 1));  // Bone_1 under Bone_0
    click(b2Vec2(0, 1));   // Bone_2 under Bone_1
    modes->setBoneSubmode(BoneRenderView::kEditBones);
    click(b2Vec2(0.5f, 1));
    ASSERT_EQ(canvas->getSelectedBone(), bone("Bone_2"));
    const glm::vec2 restStart = xy(bone("Bone_2")->getWorldRestStartPt());

    auto cancelled = answerNextAlert("Cancel", QString(), "Re-parent Bones?");
    press(b2Vec2(0.5f, 1), Qt::ShiftModifier, Qt::RightButton);
    dragTo(b2Vec2(-11.5f, 1), Qt::ShiftModifier);
    release(Qt::ShiftModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return cancelled->shown; }));
    EXPECT_EQ(bone("Bone_2")->getParent(), bone("Bone_1"));

    auto confirmed = answerNextAlert("OK", QString(), "Re-parent Bones?");
    press(b2Vec2(0.5f, 1), Qt::ShiftModifier, Qt::RightButton);
    dragTo(b2Vec2(-11.5f, 1), Qt::ShiftModifier);
    release(Qt::ShiftModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return confirmed->shown; }));
    frames();
    EXPECT_EQ(confirmed->informativeText, "Are you sure you want to re-parent to the new bone? This will remove all "
                                          "motors associated with the current bone.");
    EXPECT_EQ(bone("Bone_2")->getParent(), bone("Bone_0"));
    EXPECT_LT(glm::distance(xy(bone("Bone_2")->getWorldRestStartPt()), restStart), 1e-4f);

    // Test posing shows the character posed by the bones; with nothing weighted it says so.
    auto warned = answerNextAlert("OK", QString(), "No Bone Weighting");
    modes->setBoneEditMode(BoneRenderView::kTestRigMode);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return warned->shown; }));
    EXPECT_EQ(warned->informativeText, "No region is weighted to a bone yet, so the posed character has nothing to show. On the Rig page choose "
              "Bone, then Weight, and weight the regions to the bones (Smart weights them all at once).");
    ASSERT_NE(canvas->getPoseTestRender(), nullptr);
    modes->setBoneEditMode(BoneRenderView::kBoneRigMode);
    EXPECT_EQ(canvas->getPoseTestRender(), nullptr);
    canvas->runSmartWeightingForAllBones(2);
    modes->setBoneEditMode(BoneRenderView::kTestRigMode);
    frames(4);
    ASSERT_NE(canvas->getPoseTestRender(), nullptr);
    // Weighted now: no alert (one would hold the frames above until answered).
    EXPECT_FALSE(meshBoneUtil::hasNoBoneWeights(canvas->getPoseTestRender()->getRenderCompositions().front()));
    const QImage rest = grab();

    // Bone_0's end is dragged: its children follow, the rest pose stays, the picture moves.
    const glm::vec2 restEnd = xy(bone("Bone_0")->getWorldRestEndPt());
    const glm::vec2 childBefore = xy(bone("Bone_1")->getWorldStartPt());
    // A bone shows its end handles once picked: a drag from the end of a bone not picked yet
    // picks a bone and poses nothing.
    drag(b2(restEnd), b2(restEnd) + b2Vec2(0, 3));
    ASSERT_NE(canvas->getSelectedBone(), nullptr);
    EXPECT_EQ(xy(bone("Bone_0")->getWorldEndPt()), restEnd);
    click(b2Vec2(-11.8f, 1));
    ASSERT_EQ(canvas->getSelectedBone(), bone("Bone_0"));
    drag(b2(restEnd), b2(restEnd) + b2Vec2(0, 3));
    EXPECT_LT(glm::distance(xy(bone("Bone_0")->getWorldEndPt()), restEnd + glm::vec2(0, 3)), 0.1f);
    EXPECT_GT(glm::distance(xy(bone("Bone_1")->getWorldStartPt()), childBefore), 1.0f);
    EXPECT_EQ(xy(bone("Bone_0")->getWorldRestEndPt()), restEnd);
    const QImage posed = grab();
    EXPECT_NE(posed, rest);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_test_pose.png", {rest, posed}, false));
}

} // namespace

// The rig template window on a project made from the two-bar picture with a two-bone rig,
// driven through its OpenGL view as a user does: the tabs, part boxes, bone picks and box
// selection of the Export tab, loading, fitting, region assignment, bone-end and sizer drags of
// the Import tab, exporting and importing through the file panels, and refused files.
#include "app/editing/rig_build_modes.h"
#include "app/outline/rig_build_lists.h"
#include "app/outline/rig_template_window.h"
#include "app/shell/holder_views.h"
#include "document/rig_template_import.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_template.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "render/components/bone_render_component.h"
#include "render/components/rig_bone_sizer.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "rig_build_fixture.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <QStatusBar>
#include <QWheelEvent>

#include <fstream>

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

namespace {

class RigTemplateTool : public tvk::test::RigBuilding {
protected:
    void SetUp() override
    {
        RigBuilding::SetUp();
        ASSERT_NO_FATAL_FAILURE(placeBothBars());
        canvas->duplicateTriPackage(0);
        frames();
        ASSERT_EQ(canvas->getTriPackages()->size(), 3u);
        rigBuildModes* modes = window->getRigBuildModes();
        modes->setBoneEditMode(BoneRenderView::kBoneRigMode);
        modes->setBoneSubmode(BoneRenderView::kAddBones);
        click(b2Vec2(-14, 0));
        click(b2Vec2(2, 0));
        frames();
        ASSERT_EQ(rig().getAllBoneNames(), (std::vector<std::string>{"Bone_0", "Bone_1"}));
        window->getBoneTabHolderView()->setTab(1);
        BoneBoneView* bonesView = window->getBoneBoneView();
        bonesView->getRigTemplateButton()->click();
        templates = bonesView->getRigTemplateController();
        ASSERT_NE(templates, nullptr);
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return templates->isVisible() && view()->isActive() && module() && module()->screen; }));
        viewFrame();
    }

    static meshBoneComposition& rig() { return *engine_state::getGlobalBoneComposition(); }
    RigTemplateGLView* view() const { return templates->getView(); }
    QVRigTemplateModule* module() const { return view()->getModule(); }
    // One frame drawn by the view, as its timer would.
    QImage viewFrame() { return view()->grabFramebuffer(); }

    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(view(), &event);
    }
    // A click at a view point (y down), then a frame and the queued work.
    void clickView(const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::processEvents();
        viewFrame();
    }
    void dragView(const QPointF& from, const QPointF& to, Qt::MouseButton button = Qt::LeftButton)
    {
        pointer(QEvent::MouseButtonPress, from, button, button);
        for (int i = 1; i <= 8; ++i)
            pointer(QEvent::MouseMove, from + (to - from) * (i / 8.0), Qt::NoButton, button);
        pointer(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        viewFrame();
    }
    void clickWidget(nanogui::Widget* widget)
    {
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        clickView(QPointF(centre.x(), centre.y()));
    }
    // The view point (y down) over a world point.
    QPointF viewAt(const glm::vec2& world) const
    {
        const b2Vec2 p = module()->renderMgr->worldToScreen(b2Vec2(world.x, world.y), float(view()->width()),
                                                           float(view()->height()));
        return QPointF(p.x, view()->height() - p.y);
    }
    // The input window answered with typed text and "Ok".
    void answerInput(const QString& text)
    {
        ASSERT_TRUE(module()->inputOpen);
        QTest::keyClicks(view(), text);
        clickWidget(module()->okButton);
        EXPECT_FALSE(module()->inputOpen);
    }
    std::vector<std::string> partNames(const std::vector<QVRigTemplatePartNode>& parts) const
    {
        std::vector<std::string> names;
        for (const QVRigTemplatePartNode& part : parts)
            names.push_back(part.name + (part.selected ? "*" : ""));
        return names;
    }
    boneRenderComponent* renderOf(const std::string& bone) const
    {
        for (boneRenderComponent* render : module()->boneRenders)
            if (render->getBone()->getName() == bone) return render;
        return nullptr;
    }
    static glm::vec2 middleOf(meshBone* bone)
    {
        return (glm::vec2(bone->getWorldRestStartPt()) + glm::vec2(bone->getWorldRestEndPt())) * 0.5f;
    }
    // A template file of its own skeleton, "hip" -> "leg", far from the regions and taller
    // than wide, with the parts "Body" and "Arm".
    std::string writeTemplate(const std::string& name)
    {
        auto* hip = new meshBone("hip", glm::vec4(100, 100, 0, 1), glm::vec4(100, 140, 0, 1), glm::mat4(1.0f));
        auto* leg = new meshBone("leg", glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1), glm::mat4(1.0f));
        hip->setTagId(1);
        leg->setTagId(2);
        hip->addChild(leg);
        hip->computeRestParentTransforms();
        // The leg's points in the world, through the hip's frame.
        leg->setRestStartPt(glm::vec4(100, 140, 0, 1));
        leg->setRestEndPt(glm::vec4(110, 200, 0, 1));
        hip->computeRestParentTransforms();
        meshBoneTemplate written(hip);
        written.setBonePart(hip, "Body");
        written.setBonePart(leg, "Arm");
        const std::string file = path(name);
        EXPECT_TRUE(written.writeFile(file));
        engine_state::freeBoneTree(hip);
        return file;
    }
    void loadThroughPanel(const std::string& file)
    {
        answerNextFileDialog(QString::fromStdString(file));
        clickWidget(module()->loadButton);
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return module()->importTemplate && module()->importTemplate->getRoot(); }));
        viewFrame();
    }
    std::pair<glm::vec2, glm::vec2> regionBounds() const
    {
        glm::vec2 low(1e9f), high(-1e9f);
        for (const meshTriPackage* package : rig().getTriPackages()) {
            low = glm::min(low, package->getBoundingBox().first);
            high = glm::max(high, package->getBoundingBox().second);
        }
        return {low, high};
    }

    RigTemplateViewController* templates = nullptr;
};

// Export tab: parts are added (trimmed, once per name), bones picked by click and by box are
// assigned, the selected part's box renames it, other parts' bones hide, and "Export..."
// writes the parts with at least one bone.
TEST_F(RigTemplateTool, PartsAreDefinedOverTheRigAndExported)
{
    EXPECT_EQ(module()->mode, QVRigTemplateModule::kImportMode);
    EXPECT_TRUE(module()->boneRenders.empty()) << "no template loaded";
    clickView({200, 35});
    ASSERT_EQ(module()->mode, QVRigTemplateModule::kExportMode);
    ASSERT_EQ(module()->boneRenders.size(), 2u);
    EXPECT_EQ(module()->faintBoneRenders.size(), 2u);
    EXPECT_FALSE(module()->exportButton->enabled()) << "no part yet";

    // Return presses "Ok" as the button does; "Cancel", which takes the focus from the text,
    // adds nothing.
    enum class answer { ok, returnKey, cancel };
    const std::pair<const char*, answer> answers[] = {
        {"  Arm ", answer::returnKey}, {"Arm", answer::ok}, {"   ", answer::ok}, {"Leg", answer::cancel}};
    for (const auto& [typed, how] : answers) {
        clickWidget(module()->addPartButton);
        EXPECT_EQ(module()->inputLabel->caption(), "Enter New Part Name:");
        if (how == answer::ok) {
            answerInput(typed);
            continue;
        }
        QTest::keyClicks(view(), typed);
        if (how == answer::returnKey)
            QTest::keyClick(view(), Qt::Key_Return);
        else
            clickWidget(module()->cancelButton);
        viewFrame();
        EXPECT_FALSE(module()->inputOpen) << typed;
    }
    EXPECT_EQ(partNames(module()->exportParts), std::vector<std::string>{"Arm*"});
    EXPECT_TRUE(module()->exportButton->enabled());

    meshBone* bone0 = rig().getRootBone()->findBoneByName("Bone_0");
    meshBone* bone1 = rig().getRootBone()->findBoneByName("Bone_1");
    clickView(viewAt(middleOf(bone1)));
    EXPECT_TRUE(renderOf("Bone_1")->getSelected());
    EXPECT_FALSE(renderOf("Bone_0")->getSelected());
    ASSERT_TRUE(module()->assignBonesButton->enabled());
    clickWidget(module()->assignBonesButton);
    EXPECT_EQ(module()->exportTemplate->getBoneBodyMap(), (std::map<std::string, std::string>{{"Bone_1", "Arm"}}));
    EXPECT_FALSE(renderOf("Bone_1")->getSelected());

    // The selected part's box again: rename.
    clickView(QPointF(module()->exportParts[0].position.x, module()->exportParts[0].position.y));
    EXPECT_EQ(module()->inputLabel->caption(), "Rename:");
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Backspace, Qt::Key_Backspace,
                        Qt::Key_Backspace})
        QTest::keyClick(view(), key);
    answerInput("Leg");
    EXPECT_EQ(partNames(module()->exportParts), std::vector<std::string>{"Leg*"});
    EXPECT_EQ(module()->exportTemplate->getBonePart(bone1), "Leg");

    // A second part takes Bone_0 by a box drawn from empty ground around it alone.
    clickWidget(module()->addPartButton);
    answerInput("Body");
    const glm::vec2 s(bone0->getWorldRestStartPt()), e(bone0->getWorldRestEndPt());
    const glm::vec2 low = glm::min(s, e) - glm::vec2(1.0f), high = glm::max(s, e) + glm::vec2(0.5f, 1.0f);
    dragView(viewAt({low.x, high.y}), viewAt({high.x, low.y}));
    EXPECT_TRUE(renderOf("Bone_0")->getSelected());
    EXPECT_FALSE(renderOf("Bone_1")->getSelected()) << "reaches past the box";
    clickWidget(module()->assignBonesButton);
    viewFrame();
    EXPECT_FALSE(renderOf("Bone_1")->isVisible()) << "a bone of another part hides";
    EXPECT_TRUE(renderOf("Bone_0")->isVisible());
    EXPECT_TRUE(module()->faintBoneRenders[1]->isVisible()) << "its faint copy stays";
    const QImage exportTab = viewFrame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("rig_template_export", exportTab));
    EXPECT_TRUE(tvk::test::displayShowsExpected("rig_template_export", view()));

    const std::string file = path("parts.tvkRig");
    answerNextFileDialog(QString::fromStdString(file));
    auto exported = answerNextAlert("OK", {}, "Rig Template Exported");
    clickWidget(module()->exportButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return exported->shown; }));
    EXPECT_EQ(exported->informativeText, "The rig template was written to " + file + ".");
    meshBoneTemplate read(nullptr);
    ASSERT_TRUE(read.readFile(file));
    EXPECT_EQ(read.getBoneBodyMap(),
              (std::map<std::string, std::string>{{"Bone_0", "Body"}, {"Bone_1", "Leg"}}));
    engine_state::freeBoneTree(read.getRoot());

    // The exported file comes back through the Import tab and becomes the rig again. (The
    // bone is removed behind the modal window once the tab no longer shows the rig's bones.)
    clickView({80, 35});
    ASSERT_EQ(module()->mode, QVRigTemplateModule::kImportMode);
    canvas->removeBone("Bone_1");
    frames();
    ASSERT_EQ(rig().getAllBoneNames(), std::vector<std::string>{"Bone_0"});
    loadThroughPanel(file);
    EXPECT_EQ(partNames(module()->importParts), (std::vector<std::string>{"Body*", "Leg"}));
    clickWidget(module()->importButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !templates->isVisible(); }));
    frames();
    EXPECT_EQ(rig().getAllBoneNames(), (std::vector<std::string>{"Bone_0", "Bone_1"}));
}

// Import tab: a loaded template is stretched over the regions' box, its parts listed with the
// first selected; regions are assigned to parts, the skeleton mirrored, a bone end and a sizer
// corner dragged; "Close & Import" makes it the rig with each bone weighted to its part's
// regions, as one undo step.
TEST_F(RigTemplateTool, ALoadedTemplateIsFittedShapedAndImported)
{
    EXPECT_FALSE(module()->importButton->enabled());
    EXPECT_EQ(module()->regionListBox->items().size(), 3u);
    EXPECT_EQ(module()->regionCountLabel->caption(), "0 Regions Assigned.");
    loadThroughPanel(writeTemplate("hip.tvkRig"));
    meshBoneTemplate& loaded = *module()->importTemplate;
    const auto [regionLow, regionHigh] = regionBounds();
    const auto [boneLow, boneHigh] = loaded.getRestBounds();
    EXPECT_NEAR(boneLow.x, regionLow.x, 1e-3f);
    EXPECT_NEAR(boneLow.y, regionLow.y, 1e-3f);
    EXPECT_NEAR(boneHigh.x, regionHigh.x, 1e-3f);
    EXPECT_NEAR(boneHigh.y, regionHigh.y, 1e-3f);
    EXPECT_TRUE(module()->importButton->enabled());
    EXPECT_EQ(partNames(module()->importParts), (std::vector<std::string>{"Arm*", "Body"}));
    ASSERT_EQ(module()->boneRenders.size(), 2u);
    // Whether the display told the view the pointer left for the file dialog depends on when
    // the dialog was answered; the hand taken off the mouse leaves no hover either way.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view(), &leave);
    const QImage fitted = viewFrame();
    EXPECT_TRUE(tvk::test::displayShowsExpected("rig_template_import", view()));

    // Regions: the first row goes to "Arm"; under "Body" it is no longer listed.
    const nanogui::Vector2i list = module()->regionListBox->absolutePosition();
    clickView(QPointF(list.x() + 20, list.y() + 5));
    viewFrame();
    ASSERT_EQ(module()->regionListBox->getSelection(), std::vector<int>{0});
    ASSERT_TRUE(module()->assignRegionsButton->enabled());
    clickWidget(module()->assignRegionsButton);
    EXPECT_EQ(module()->regionCountLabel->caption(), "1 Regions Assigned.");
    const std::string armRegion = rig().getTriPackages()[0]->getName();
    EXPECT_EQ(loaded.getRegionPart(armRegion), "Arm");
    const QVRigTemplatePartNode body = module()->importParts[1];
    clickView(QPointF(body.position.x, body.position.y));
    EXPECT_EQ(partNames(module()->importParts), (std::vector<std::string>{"Arm", "Body*"}));
    EXPECT_EQ(module()->regionListBox->items().size(), 2u);
    EXPECT_EQ(module()->regionCountLabel->caption(), "0 Regions Assigned.");

    // Mirrored about the middle of the bones' box.
    meshBone* leg = loaded.getRoot()->findBoneByName("leg");
    const float legEndX = leg->getWorldRestEndPt().x, middle = (boneLow.x + boneHigh.x) / 2.0f;
    clickWidget(module()->flipXButton);
    EXPECT_NEAR(leg->getWorldRestEndPt().x, 2.0f * middle - legEndX, 1e-3f);

    // The leg picked, then its end dragged.
    clickView(viewAt(middleOf(leg)));
    ASSERT_TRUE(renderOf("leg")->getSelected());
    const glm::vec2 newEnd = glm::vec2(leg->getWorldRestEndPt()) + glm::vec2(2.0f, -1.0f);
    dragView(viewAt(glm::vec2(leg->getWorldRestEndPt())), viewAt(newEnd));
    EXPECT_NEAR(leg->getWorldRestEndPt().x, newEnd.x, 0.1f);
    EXPECT_NEAR(leg->getWorldRestEndPt().y, newEnd.y, 0.1f);

    // The sizer's top-right corner dragged right widens the skeleton, its height unchanged.
    const auto [beforeLow, beforeHigh] = loaded.getRestBounds();
    const b2Vec2 corner = module()->boneSizer->cornerPosition(3);
    dragView(viewAt({corner.x, corner.y}), viewAt({corner.x + 3.0f, corner.y}));
    const auto [afterLow, afterHigh] = loaded.getRestBounds();
    EXPECT_GT(afterHigh.x - afterLow.x, beforeHigh.x - beforeLow.x + 1.0f);
    EXPECT_NEAR(afterHigh.y - afterLow.y, beforeHigh.y - beforeLow.y, 1e-3f);
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("rig_template_import", fitted));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("rig_template_import.png", {fitted, viewFrame()}, false));

    const glm::vec4 legEnd = leg->getWorldRestEndPt();
    const size_t undos = undoCount();
    clickWidget(module()->importButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !templates->isVisible(); }));
    frames();
    EXPECT_EQ(rig().getAllBoneNames(), (std::vector<std::string>{"hip", "leg"}));
    meshBone* rigLeg = rig().getRootBone()->findBoneByName("leg");
    EXPECT_NEAR(rigLeg->getWorldRestEndPt().x, legEnd.x, 1e-3f);
    EXPECT_NEAR(rigLeg->getWorldRestEndPt().y, legEnd.y, 1e-3f);
    const std::vector<meshTriPackage*> legRegions = meshBoneUtil::getBoneTriPackages(&rig(), rigLeg);
    ASSERT_EQ(legRegions.size(), 1u);
    EXPECT_EQ(legRegions[0]->getName(), armRegion);
    EXPECT_EQ(undoCount(), undos + 1);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Imported the rig template's 2 bones; Edit > Undo brings back the rig as it was");
    window->undoOrRedoOperation(true);
    frames();
    EXPECT_EQ(rig().getAllBoneNames(), (std::vector<std::string>{"Bone_0", "Bone_1"}));
}

// Files that hold no template with bones are refused with a message; the loaded template,
// its fit and "Close & Import" stay as they were.
TEST_F(RigTemplateTool, AFileWithoutATemplateIsRefusedAndChangesNothing)
{
    loadThroughPanel(writeTemplate("hip.tvkRig"));
    const meshBoneTemplate* loaded = module()->importTemplate.get();
    const glm::vec4 legEnd = loaded->getRoot()->findBoneByName("leg")->getWorldRestEndPt();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"list.tvkRig", "[1, 2]"},
        {"empty.tvkRig", "{}"},
        {"text.tvkRig", "not a template"},
        {"rootless.tvkRig", R"({"all_bones": {}, "bone_body_map": {"x": "Arm"}})"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::ofstream(path(name)) << text;
        auto refusal = answerNextAlert("OK", {}, "Invalid Rig Template");
        EXPECT_FALSE(view()->loadTemplateFile(path(name)));
        EXPECT_TRUE(refusal->shown);
        EXPECT_EQ(module()->importTemplate.get(), loaded);
        EXPECT_EQ(loaded->getRoot()->findBoneByName("leg")->getWorldRestEndPt(), legEnd);
        EXPECT_EQ(partNames(module()->importParts), (std::vector<std::string>{"Arm*", "Body"}));
    }
    auto refusal = answerNextAlert("OK", {}, "Invalid Rig Template");
    EXPECT_FALSE(view()->loadTemplateFile(path("missing.tvkRig")));
    EXPECT_TRUE(refusal->shown);
    viewFrame();
    EXPECT_TRUE(module()->importButton->enabled());
    EXPECT_EQ(module()->boneRenders.size(), 2u);
}

// The tabs' boxes overlap between the labels, where the Import tab wins; a press on a tab goes
// no further. The wheel zooms by whole steps only; the right button pans the view.
TEST_F(RigTemplateTool, TabsZoomAndPanFollowThePointer)
{
    loadThroughPanel(writeTemplate("hip.tvkRig"));
    meshBone* leg = module()->importTemplate->getRoot()->findBoneByName("leg");
    clickView(viewAt(middleOf(leg)));
    ASSERT_TRUE(renderOf("leg")->getSelected());
    clickView({130, 35});
    EXPECT_EQ(module()->mode, QVRigTemplateModule::kImportMode);
    EXPECT_TRUE(renderOf("leg")->getSelected()) << "the press stopped at the tab";
    clickView({190, 60});
    EXPECT_EQ(module()->mode, QVRigTemplateModule::kExportMode);
    clickView({20, 20});
    EXPECT_EQ(module()->mode, QVRigTemplateModule::kImportMode);

    const auto wheel = [&](int angle) {
        const QPointF at(view()->width() / 2.0, view()->height() / 2.0);
        QWheelEvent event(at, view()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &event);
    };
    const float zoom = module()->zoomY;
    wheel(6);
    EXPECT_FLOAT_EQ(module()->zoomY, zoom) << "a twentieth of a notch is no step";
    wheel(120);
    EXPECT_NEAR(module()->zoomY, zoom / 1.1f, 1e-3f);
    wheel(-120);
    EXPECT_NEAR(module()->zoomY, zoom / 1.1f / 0.9f, 1e-3f);

    // The world point under the pointer stays under it.
    const QPointF from(400, 400), to(500, 450);
    const glm::vec2 grabbed = module()->viewToWorld({400.0f, 400.0f});
    dragView(from, to, Qt::RightButton);
    const glm::vec2 now = module()->viewToWorld({500.0f, 450.0f});
    EXPECT_NEAR(now.x, grabbed.x, 1e-2f);
    EXPECT_NEAR(now.y, grabbed.y, 1e-2f);
}

} // namespace

// However the window closes, the rig canvas behind shows no box of the template's: in Select
// its one box is its own bone sizer, around the rig's bones as they are after the close.
TEST_F(RigTemplateTool, TheCanvasShowsOnlyItsOwnSizerOnceTheWindowCloses)
{
    templates->close();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !templates->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(
        tvk::test::clickToolbarSegment(*window, &MainWindowController::getBoneModeSegmentControl, 1));
    ASSERT_NO_FATAL_FAILURE(
        tvk::test::clickToolbarSegment(*window, &MainWindowController::getBoneEditSegmentControl, 1));
    // Empty ground: no bone selected, so Select shows the sizer.
    click(b2Vec2(0, 30));
    frames();
    // The boxes the canvas draws (the layer-1 sprites shown) as centre and size.
    const auto canvasBoxes = [&] {
        std::vector<glm::vec4> boxes;
        for (renderBasicEntity* entity : canvas->getRenderManager()->entities)
            if (auto* sprite = dynamic_cast<renderBasicTextureEntity*>(entity);
                sprite && sprite->visible && sprite->tag == 1)
                boxes.emplace_back(sprite->position.x, sprite->position.y, sprite->size.x, sprite->size.y);
        return boxes;
    };
    const auto rigBox = [&] {
        glm::vec2 low(1e9f), high(-1e9f);
        for (meshBone* bone : rig().getRootBone()->getAllChildren())
            for (const glm::vec4& p : {bone->getWorldRestStartPt(), bone->getWorldRestEndPt()}) {
                low = glm::min(low, glm::vec2(p));
                high = glm::max(high, glm::vec2(p));
            }
        return std::pair{(low + high) * 0.5f, high - low};
    };
    const auto expectOneBoxAroundTheRig = [&](const char* when) {
        frames();
        const std::vector<glm::vec4> boxes = canvasBoxes();
        ASSERT_EQ(boxes.size(), 1u) << when;
        const auto [centre, size] = rigBox();
        EXPECT_NEAR(boxes[0].x, centre.x, 1e-3f) << when;
        EXPECT_NEAR(boxes[0].y, centre.y, 1e-3f) << when;
        // The sizer keeps a margin of 1.5 around the bones.
        EXPECT_NEAR(boxes[0].z, size.x + 3.0f, 1e-3f) << when;
        EXPECT_NEAR(boxes[0].w, size.y + 3.0f, 1e-3f) << when;
    };
    ASSERT_NO_FATAL_FAILURE(expectOneBoxAroundTheRig("before the window"));
    const QImage before = grab();

    const std::string file = writeTemplate("hip.tvkRig");
    struct closing {
        const char* name;
        std::function<void()> close;
    };
    const closing closings[] = {
        {"Escape", [&] { QTest::keyClick(view(), Qt::Key_Escape); }},
        {"the window's close", [&] { templates->close(); }},
        {"Close & Import", [&] { clickWidget(module()->importButton); }},
    };
    for (const closing& way : closings) {
        window->getBoneBoneView()->getRigTemplateButton()->click();
        templates = window->getBoneBoneView()->getRigTemplateController();
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return templates->isVisible() && view()->isActive() && module() && module()->screen; }));
        viewFrame();
        loadThroughPanel(file);
        way.close();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !templates->isVisible(); })) << way.name;
        ASSERT_NO_FATAL_FAILURE(expectOneBoxAroundTheRig(way.name));
    }
    EXPECT_EQ(rig().getAllBoneNames(), (std::vector<std::string>{"hip", "leg"}));
    // No region was assigned to a part: every weight went, and the user is told why.
    EXPECT_EQ(
        window->statusBar()->currentMessage(),
        "Imported the rig template's 2 bones without weights, no region being assigned to its parts; Edit > "
        "Undo brings back the rig as it was");
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("rig_template_closed.png", {before, grab()}, false));
}

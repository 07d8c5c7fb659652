// The particle tool window on the animating page of the "walk" and "run" project, driven with
// synthetic Qt events: nodes made from the creation menu, wired by dragging from sockets,
// values edited in the node panels, the graph saved with the project and read back, and every
// edit undone by the main window's undo.
#include "app/graphs/graph_window_fixture.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/key_cells.h"
#include "app/particles/particle_gl_window.h"
#include "export/texture_atlas.h"
#include "foundation/data_serialize.h"
#include "model/mesh_render_region.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "particles/data_flow_object.h"
#include "particles/data_nodes.h"
#include "particles/particle_cache.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "document/clip_operations.h"
#include "model/mesh_anim_clip.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state_undo.h"
#include "state/posed_character_mesh.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "tools/particles/node_bezier_widget.h"
#include "tools/particles/particles_dialogs.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;
using NanoComponent::nodeParticlePanel;
using NanoComponent::nodePopupMenu;

class ParticleToolWindow : public tvk::test::graphWindowProject {
protected:
    void open() { openTool("animateAnimParticlesToolItem", "ParticleGLWindowController"); }
    QVParticlesToolModule* module() const { return static_cast<QVParticlesToolModule*>(toolView->getStartModule()); }
    static ParticleEngine::ParticlesManager& graph() { return *engine_state::getParticlesManager(); }

    // The saved form of the graph, as the project writes it.
    static std::string graphText()
    {
        rapidjson::Document doc;
        doc.SetObject();
        dataExSerialize::dataNode::runPrepareWrite(&graph(), doc);
        graph().dataWrite(doc);
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        graph().getValue().Accept(writer);
        return text.GetString();
    }

    // Empty when equal, else both texts around their first difference.
    static std::string difference(const std::string& a, const std::string& b)
    {
        if (a == b) return "";
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        const size_t from = i > 200 ? i - 200 : 0;
        return "got ..." + a.substr(from, 300) + "\nwant ..." + b.substr(from, 300);
    }
    static QPointF centreOf(const NanoComponent::ComponentWidget& widget)
    {
        const glm::vec2 c = nodeParticlePanel::socketCentre(widget);
        return QPointF(c.x, c.y);
    }
    nodePopupMenu* popup() const
    {
        for (const auto& c : module()->componentManager->getComponentForMode(QVParticlesToolModule::kGraphMode))
            if (auto* menu = dynamic_cast<nodePopupMenu*>(c.get()); menu && !menu->removeRequested) return menu;
        return nullptr;
    }
    void hover(const QPointF& at)
    {
        pointer(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        toolFrame();
    }
    static QPointF itemCentre(const nodePopupMenu& menu, const nodePopupMenu::menu& m, const std::string& name)
    {
        for (size_t i = 0; i < m.items.size(); ++i)
            if (m.items[i].name == name) {
                const nodePopupMenu::rect r = menu.itemRect(m, int(i));
                return QPointF((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
            }
        ADD_FAILURE() << "no item " << name;
        return {};
    }
    // A right click on empty canvas at the point, the category hovered, the kind chosen; the
    // point of that last click is kept.
    std::shared_ptr<dataFlow::Object> create(const QPointF& at, const std::string& category, const std::string& kind)
    {
        pointer(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        pointer(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        toolFrame();
        nodePopupMenu* menu = popup();
        if (!menu) {
            ADD_FAILURE() << "no creation menu";
            return nullptr;
        }
        hover(itemCentre(*menu, *menu->menus[0], category));
        toolFrame();
        for (size_t i = 0; i < menu->menus[0]->items.size(); ++i)
            if (menu->menus[0]->items[i].name == category) {
                const auto sub = menu->menus[0]->items[i].submenu.lock();
                EXPECT_TRUE(sub && sub->visible) << category << " opens its kinds";
                const QPointF item = itemCentre(*menu, *sub, kind);
                lastItemClick = item;
                hover(item);
                const size_t before = graph().getObjects().size();
                clickAt(item);
                EXPECT_EQ(graph().getObjects().size(), before + 1) << kind;
                EXPECT_EQ(popup(), nullptr) << "the menu closes";
                return graph().getObjects().back();
            }
        return nullptr;
    }
    // The node's panel dragged by its title so that its corner lands at the view point.
    void movePanel(const std::shared_ptr<dataFlow::Object>& object, const QPointF& corner)
    {
        const glm::vec2 at = panel(object)->getAbsolutePos();
        const QPointF grip(40, 8);
        dragFromTo(QPointF(at.x, at.y) + grip, corner + grip);
    }
    nodeParticlePanel* panel(const std::shared_ptr<dataFlow::Object>& object) const
    {
        return module()->findPanel(object.get());
    }
    nodeParticlePanel::propertyRow* row(const std::shared_ptr<dataFlow::Object>& object, const std::string& name)
    {
        nodeParticlePanel* p = panel(object);
        nodeParticlePanel::propertyRow* found = p ? p->findRow(object->getProperty(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPointF socketOf(const std::shared_ptr<dataFlow::Object>& object, const std::string& name)
    {
        nodeParticlePanel::propertyRow* r = row(object, name);
        return r ? centreOf(*r->socket) : QPointF();
    }
    QPointF valueOf(const std::shared_ptr<dataFlow::Object>& object, const std::string& name)
    {
        nodeParticlePanel::propertyRow* r = row(object, name);
        return r && r->value ? centreOf(*r->value) : QPointF();
    }
    std::string shownValue(const std::shared_ptr<dataFlow::Object>& object, const std::string& name)
    {
        nodeParticlePanel::propertyRow* r = row(object, name);
        auto* label = r ? dynamic_cast<NanoComponent::nodeLabel*>(r->value) : nullptr;
        return label ? label->text : "";
    }
    setPropWindow* valueEditor() const
    {
        for (nanogui::Widget* shown : module()->screen->children())
            if (auto* editor = dynamic_cast<setPropWindow*>(shown); editor && !editor->disposeRequested())
                return editor;
        return nullptr;
    }
    void undo()
    {
        QTest::keyClick(toolView, Qt::Key_Z, Qt::ControlModifier);
        tvk::test::runQueued();
        toolFrame();
    }

    QPointF lastItemClick;
};

TEST_F(ParticleToolWindow, AGraphIsBuiltWiredEditedSavedAndEveryEditUndone)
{
    open();
    ASSERT_TRUE(graph().getObjects().empty());
    // Each edit's graph, to walk back through by undo.
    std::vector<std::string> history{graphText()};

    // Zoomed out to hold the tall panels.
    for (int i = 0; i < 6; ++i) scroll(-1);
    const float scale = module()->graphCanvas->scale;
    EXPECT_NEAR(scale, std::pow(0.95f, 6.0f), 1e-5f);
    const QPointF menuSpot(820, 560);
    const auto solver = create(menuSpot, "Solvers", "Regular Solver");
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(solver->m_objType, "PARTICLES_SOLVER");
    const glm::vec2 corner = module()->graphCanvas->getAbsolutePos();
    EXPECT_EQ(static_cast<dataFlow::NodeUIObject&>(*solver).m_uiPos,
              glm::vec2((std::floor(lastItemClick.x()) - corner.x) / scale - 80,
                        (std::floor(lastItemClick.y()) - corner.y) / scale - 80))
        << "the panel's corner 80 canvas units up and left of the chosen item";
    history.push_back(graphText());
    movePanel(solver, QPointF(240, 40));
    history.push_back(graphText());
    const auto source = create(menuSpot, "Sources", "Radial");
    history.push_back(graphText());
    movePanel(source, QPointF(520, 40));
    history.push_back(graphText());
    const auto field = create(menuSpot, "Fields", "Gravity");
    history.push_back(graphText());
    movePanel(field, QPointF(800, 40));
    history.push_back(graphText());
    const auto bezier = create(menuSpot, "Operations", "Bezier Map");
    history.push_back(graphText());
    movePanel(bezier, QPointF(800, 250));
    history.push_back(graphText());
    ASSERT_TRUE(source && field && bezier);
    EXPECT_EQ(source->m_objType, "RADIAL_SOURCE");
    EXPECT_EQ(field->m_objType, "GRAVITY_FIELD");
    EXPECT_EQ(module()->graphCanvas->children.size(), 4u);
    EXPECT_NEAR(panel(bezier)->getAbsolutePos().y, 250.0f, 1.0f);
    EXPECT_EQ(static_cast<dataFlow::NodeUIObject&>(*bezier).m_uiPos, panel(bezier)->position)
        << "the node keeps its panel's place";
    const QImage built = toolFrame();

    // The source and the field listed by the solver: dragged from their own sockets onto its lists.
    dragFromTo(centreOf(*panel(source)->objectSocket), socketOf(solver, "Source"));
    history.push_back(graphText());
    dragFromTo(centreOf(*panel(field)->objectSocket), socketOf(solver, "Fields"));
    history.push_back(graphText());
    auto& solverNode = static_cast<ParticleEngine::ParticlesSolver&>(*solver);
    ASSERT_EQ(solverNode.getSourceProperty().size(), 1u);
    EXPECT_EQ(solverNode.getSourceProperty().front(), source);
    ASSERT_EQ(solverNode.getFields().size(), 1u);
    EXPECT_EQ(solverNode.getFields().front(), field);
    // The curve's output wired into the source's radius.
    dragFromTo(socketOf(bezier, "YVal"), socketOf(source, "Radius"));
    history.push_back(graphText());
    ASSERT_EQ(source->getProperty("Radius")->m_connections.size(), 1u);
    EXPECT_EQ(source->getProperty("Radius")->m_connections.front().m_obj, bezier.get());
    EXPECT_EQ(module()->getWires().size(), 3u);
    // A float into an int is refused with the model's message.
    dragFromTo(socketOf(bezier, "YVal"), socketOf(source, "SpawnNum"));
    history.push_back(graphText());
    EXPECT_TRUE(source->getProperty("SpawnNum")->m_connections.empty());
    EXPECT_EQ(module()->message.first, 1);
    EXPECT_THAT(module()->message.second, testing::HasSubstr("Incorrect Type for Connection"));
    // Shown: drawn, and still counting down.
    EXPECT_GT(module()->messageFramesLeft, 0);
    EXPECT_LT(module()->messageFramesLeft, QVParticlesToolModule::kMessageFrames);
    const QImage wired = toolFrame();

    // A value typed into the editor; Enter applies it.
    clickAt(valueOf(source, "VelStart"));
    ASSERT_NE(valueEditor(), nullptr);
    EXPECT_TRUE(module()->dialogOpen);
    const QImage editing = toolFrame();
    QTest::keyClicks(toolView, "42.5");
    QTest::keyClick(toolView, Qt::Key_Return);
    toolFrame();
    history.push_back(graphText());
    EXPECT_EQ(valueEditor(), nullptr);
    EXPECT_FALSE(module()->dialogOpen);
    EXPECT_FLOAT_EQ(source->getFloatVal("VelStart"), 42.5f);
    EXPECT_EQ(shownValue(source, "VelStart"), "42.5");
    // "abc" for an integer stores 0; "Cancel" changes nothing.
    clickAt(valueOf(source, "TrailNum"));
    QTest::keyClicks(toolView, "abc");
    QTest::keyClick(toolView, Qt::Key_Return);
    toolFrame();
    history.push_back(graphText());
    EXPECT_EQ(source->getIntVal("TrailNum"), 0);
    clickAt(valueOf(source, "Lifetime"));
    const float lifetime = source->getFloatVal("Lifetime");
    QTest::keyClicks(toolView, "7");
    ASSERT_NE(valueEditor(), nullptr);
    // The snapshot of the click stays: it undoes to the same graph.
    history.push_back(graphText());
    for (nanogui::Widget* child : valueEditor()->children())
        for (nanogui::Widget* button : child->children())
            if (auto* b = dynamic_cast<nanogui::Button*>(button); b && b->caption() == "Cancel") clickWidget(b);
    EXPECT_EQ(valueEditor(), nullptr);
    EXPECT_FLOAT_EQ(source->getFloatVal("Lifetime"), lifetime);
    // A check box flips its boolean.
    const bool trail = source->getBoolVal("UseTrail");
    clickAt(valueOf(source, "UseTrail"));
    history.push_back(graphText());
    EXPECT_EQ(source->getBoolVal("UseTrail"), !trail);

    // Saved with the project.
    const std::string edited = graphText();
    const std::string saved = (folder / "saved.tvkProj").string();
    ASSERT_TRUE(window->saveProjectFromPath(saved));

    // Every edit taken back in turn.
    history.pop_back();
    while (!history.empty()) {
        undo();
        EXPECT_EQ(difference(graphText(), history.back()), "") << "undo step " << history.size();
        history.pop_back();
    }
    EXPECT_TRUE(module()->graphCanvas->children.empty()) << "the view follows the undone graph";
    const QImage undone = toolFrame();

    // The saved project read back has the edited graph.
    qobject_cast<ParticleGLWindowController*>(toolWindow)->close();
    ASSERT_TRUE(window->loadProjectFromPath(saved, false));
    drawFrame();
    drawUntilBaked();
    EXPECT_EQ(difference(graphText(), edited), "");
    open();
    EXPECT_EQ(module()->graphCanvas->children.size(), 4u);
    EXPECT_EQ(module()->getWires().size(), 3u);
    EXPECT_TRUE(
        tvk::test::saveScreenshotSheet("particle_tool_window.png", {built, wired, editing, undone, toolFrame()}, true));
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("particle_tool_window", built));
}

// The creation menu stops at the most nodes a project may hold: a larger graph would keep the
// project from opening again.
TEST_F(ParticleToolWindow, TheCreationMenuRefusesANodeBeyondTheMostAGraphHolds)
{
    open();
    // Plain nodes without panels: only their count matters here.
    while (graph().getObjects().size() < size_t(dataFlow::kMaxGraphNodes))
        graph().getObjects().push_back(std::make_shared<dataFlow::Object>());
    const QPointF menuSpot(820, 560);
    pointer(QEvent::MouseButtonPress, menuSpot, Qt::RightButton, Qt::RightButton);
    pointer(QEvent::MouseButtonRelease, menuSpot, Qt::RightButton, Qt::NoButton);
    toolFrame();
    nodePopupMenu* menu = popup();
    ASSERT_NE(menu, nullptr);
    hover(itemCentre(*menu, *menu->menus[0], "Fields"));
    toolFrame();
    std::shared_ptr<nodePopupMenu::menu> fields;
    for (const auto& item : menu->menus[0]->items)
        if (item.name == "Fields") fields = item.submenu.lock();
    ASSERT_TRUE(fields);
    const QPointF gravity = itemCentre(*menu, *fields, "Gravity");
    hover(gravity);
    clickAt(gravity);
    EXPECT_EQ(module()->message, std::make_pair(1, std::string("A particle graph holds at most 4096 nodes!")));
    EXPECT_EQ(graph().getObjects().size(), size_t(dataFlow::kMaxGraphNodes));
}


// A graph of a solver, a radial source emitting from a point embedded in the character and a
// gravity field, with a bezier node beside it: the sprite, the region and the point are picked,
// the graph runs and the rig canvas draws its particles; a bezier handle and a deletion follow.
class ParticlePickersAndRun : public ParticleToolWindow {
protected:
    void SetUp() override
    {
        ParticleToolWindow::SetUp();
        solver = add("PARTICLES_SOLVER", {240, 40});
        source = add("RADIAL_SOURCE", {520, 40});
        point = add("CHAR_EMBED_POS", {800, 40});
        field = add("GRAVITY_FIELD", {800, 300});
        bezier = add("CALC_BEZIER_CURVE_VAL", {1050, 300});
        auto& list = *solver->getObjectNodeProperty("Source");
        EXPECT_TRUE(list.addObjectConnection(source));
        EXPECT_TRUE(solver->getObjectNodeProperty("Fields")->addObjectConnection(field));
        for (const char* axis : {".X", ".Y", ".Z"})
            EXPECT_TRUE(source->getProperty(std::string("Position") + axis)
                            ->addConnection(point->getProperty(std::string("OutputPoint") + axis), point.get()));
        graph().rebuildDependencies();
        engine_state::refreshParticleEmbedPositions();
    }
    std::shared_ptr<dataFlow::Object> add(const char* kind, glm::vec2 at)
    {
        std::shared_ptr<dataFlow::Object> object = graph().createObjectForEditor(kind);
        static_cast<dataFlow::NodeUIObject&>(*object).m_uiPos = at;
        // Large enough to see on the canvas.
        object->setVec2Val("Size", {3.0f, 3.0f});
        graph().addObject(object);
        return object;
    }
    template <class W> W* openWindow() const
    {
        for (nanogui::Widget* shown : module()->screen->children())
            if (auto* w = dynamic_cast<W*>(shown); w && !w->disposeRequested()) return w;
        return nullptr;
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

    // While the picker waits for a click in the Animation Window the tool's window is off the
    // rig canvas, with the whole picker in sight in its view.
    testing::AssertionResult stepsAsideFor(const particlePickWindow& picker)
    {
        const QRect canvasArea(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
        if (!tvk::test::processEventsUntil([&] {
                toolFrame();
                return !toolWindow->frameGeometry().intersects(canvasArea);
            }))
            return testing::AssertionFailure() << "the tool window still covers the rig canvas";
        toolFrame();
        const QRect pickerArea(picker.position().x(), picker.position().y(), picker.width(), picker.height());
        if (!toolView->rect().contains(pickerArea))
            return testing::AssertionFailure() << "the picker is not wholly in the tool's view";
        return testing::AssertionSuccess();
    }
    // Once the picker closes, the window is back as it was.
    testing::AssertionResult backAt(const QRect& frame)
    {
        if (tvk::test::processEventsUntil([&] { return toolWindow->frameGeometry() == frame; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the tool window did not come back to its size and place";
    }

    std::shared_ptr<dataFlow::Object> solver, source, point, field, bezier;
};

TEST_F(ParticlePickersAndRun, ASpriteARegionAndAPointArePickedAndTheRunShowsOnTheCanvas)
{
    open();
    for (int i = 0; i < 6; ++i) scroll(-1);
    ASSERT_EQ(module()->graphCanvas->children.size(), 5u);
    EXPECT_EQ(module()->getWires().size(), 5u) << "two listed objects, three position wires";

    // "Run" without a sprite atlas: the run says why it does not start and writes nothing.
    meshRenderRegion* body = character()->getRenderCompositions().front()->getRegionsMap().at("body");
    source->getIntProperty("RegionIdx")->m_value[0] = body->getTagId();
    clickWidget(module()->runButton);
    EXPECT_FALSE(module()->computing);
    EXPECT_EQ(module()->message.second,
              "The particles need a sprite atlas: pick a Sprite Image for a source first!");
    const QImage noAtlas = toolFrame();
    EXPECT_FALSE(std::filesystem::exists(folder / "particles_meta.json"));
    source->getIntProperty("RegionIdx")->m_value[0] = -5;
    clickWidget(module()->runButton);
    EXPECT_EQ(module()->message.second, "A source does not have any Mesh Region assigned!");

    // The sprite: the manager opens on an empty atlas, imports a picture and picks it.
    clickAt(valueOf(source, "SpriteImage"));
    toolFrame();
    auto* sprites = openWindow<SpriteSwapWindow>();
    ASSERT_NE(sprites, nullptr);
    EXPECT_TRUE(sprites->panel->images().empty());
    EXPECT_EQ(sprites->panel->container->getWidth(), 4096);
    module()->importNewSpriteImgs({(folder / "character.png").string()});
    toolFrame();
    ASSERT_EQ(sprites->panel->images().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder / "atlas.json"));
    const nanogui::Vector2i thumb = sprites->panel->absolutePosition() + nanogui::Vector2i(20, 20);
    clickAt(QPointF(thumb.x(), thumb.y()));
    ASSERT_EQ(sprites->panel->selection, std::vector<int>{0});
    const int picked = std::atoi(sprites->panel->images()[0].second.c_str());
    const QImage picking = toolFrame();
    clickWidget(findButton(sprites, "Ok"));
    EXPECT_FALSE(module()->dialogOpen);
    EXPECT_EQ(source->getIntVal("SpriteImage"), picked);

    // A sprite animation: a second picture imported, a plain click then a Control-click pick
    // two thumbnails, a plain click alone would replace the choice.
    clickAt(valueOf(source, "SpriteAnimation"));
    toolFrame();
    auto* several = openWindow<SpriteSwapWindow>();
    ASSERT_NE(several, nullptr);
    module()->importNewSpriteImgs({(folder / "character.png").string()});
    toolFrame();
    ASSERT_EQ(several->panel->images().size(), 2u);
    const nanogui::Vector2i firstThumb = several->panel->absolutePosition() + nanogui::Vector2i(20, 20);
    const QPointF secondThumb(firstThumb.x() + several->panel->thumbSize() + 10, firstThumb.y());
    clickAt(secondThumb);
    clickAt(QPointF(firstThumb.x(), firstThumb.y()));
    ASSERT_EQ(several->panel->selection, std::vector<int>{0});
    clickAt(secondThumb, Qt::ControlModifier);
    ASSERT_EQ(several->panel->selection, (std::vector<int>{0, 1}));
    const QImage pickingTwo = toolFrame();
    std::vector<int32_t> bothIds;
    for (const auto& [image, name] : several->panel->images()) bothIds.push_back(std::atoi(name.c_str()));
    clickWidget(findButton(several, "Ok"));
    EXPECT_EQ(*static_cast<dataFlow::PropertyIntArray*>(source->getProperty("SpriteAnimation"))->m_value, bothIds);

    // The region: the one selected on the rig canvas when "Set" is pressed; its name is shown.
    // The window steps aside from the canvas meanwhile.
    const QRect placeBefore = toolWindow->frameGeometry();
    clickAt(valueOf(source, "RegionIdx"));
    toolFrame();
    auto* regionPick = openWindow<particlePickWindow>();
    ASSERT_NE(regionPick, nullptr);
    ASSERT_TRUE(stepsAsideFor(*regionPick));
    engine_state::getSelectedRegions() = {body};
    clickWidget(findButton(regionPick, "Set"));
    engine_state::getSelectedRegions().clear();
    EXPECT_EQ(source->getIntVal("RegionIdx"), body->getTagId());
    EXPECT_EQ(shownValue(source, "RegionIdx"), "body");
    EXPECT_TRUE(backAt(placeBefore));

    // The emission point: picked on the character in the rig canvas.
    clickAt(valueOf(point, "EmbedTri"));
    toolFrame();
    auto* pointPick = openWindow<particlePickWindow>();
    ASSERT_NE(pointPick, nullptr);
    ASSERT_NE(canvas->getBaryCentricDraw(), nullptr) << "the canvas picks while the window is open";
    ASSERT_TRUE(stepsAsideFor(*pointPick));
    const glm::vec2 onBody = middle("root");
    click(onBody);
    clickWidget(findButton(pointPick, "Set"));
    EXPECT_EQ(canvas->getBaryCentricDraw(), nullptr);
    EXPECT_TRUE(backAt(placeBefore));
    const triangleHit hit = character()->pickTriangle(onBody);
    ASSERT_GE(hit.triangle, 0);
    EXPECT_EQ(point->getIntVal("EmbedTri"), hit.triangle);
    EXPECT_NEAR(point->getVec3Val("BaryCentricCoords").x, hit.w0, 1e-4f);

    // The run: computed on its thread, saved with the clip, counted and drawn on the canvas.
    clickWidget(module()->runButton);
    EXPECT_TRUE(module()->computing || std::filesystem::exists(folder / "particles_meta.json"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        tvk::test::runQueued();
        toolFrame();
        return !module()->computing;
    }));
    EXPECT_TRUE(std::filesystem::exists(folder / "particles_meta.json"));
    EXPECT_THAT(module()->avgParticlesLabel->caption(), testing::StartsWith("Avg Particles: "));
    EXPECT_NE(module()->avgParticlesLabel->caption(), "Avg Particles: 0");
    EXPECT_EQ(module()->nodesLabel->caption(), "Nodes: 5");
    showFrame(6);
    const QImage after = drawFrame();
    character()->setParticlesEnabled(false);
    showFrame(6);
    const QImage before = drawFrame();
    character()->setParticlesEnabled(true);
    EXPECT_NE(before, after) << "the particles are drawn";

    // A bezier handle dragged past the panel's top: one snapshot, the tangent kept in the square.
    const size_t snapshots = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    auto* curve = static_cast<NanoComponent::nodeBezierWidget*>(panel(bezier))->bezierPanel;
    const glm::vec2 handle = curve->plotToView(bezier->getVec2Val("Tangent2"));
    dragFromTo(QPointF(handle.x, handle.y), QPointF(handle.x - 60, handle.y - 400));
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), snapshots + 1);
    EXPECT_FLOAT_EQ(bezier->getVec2Val("Tangent2").y, 1.0f);
    EXPECT_LT(bezier->getVec2Val("Tangent2").x, 1.0f);
    EXPECT_FALSE(curve->dragging);

    // The field's wire picked at its middle and deleted: the field stays, unlisted.
    std::shared_ptr<particleGraphWire> fieldWire;
    for (const auto& wire : module()->getWires())
        if (wire->referencedObject == field.get()) fieldWire = wire;
    ASSERT_NE(fieldWire, nullptr);
    const glm::vec2 mid = fieldWire->points[fieldWire->points.size() / 2];
    clickAt(QPointF(mid.x, mid.y));
    ASSERT_EQ(module()->getSelectedConnections().size(), 1u);
    QTest::keyClick(toolView, Qt::Key_Backspace);
    toolFrame();
    EXPECT_TRUE(static_cast<ParticleEngine::ParticlesSolver&>(*solver).getFields().empty());
    EXPECT_EQ(graph().getObjects().size(), 5u);
    // The point's panel selected and deleted: its wires go with it.
    const glm::vec2 title = panel(point)->getAbsolutePos() + glm::vec2(40, 8);
    clickAt(QPointF(title.x, title.y));
    ASSERT_EQ(module()->getSelectedPanels(), std::vector<nodeParticlePanel*>{panel(point)});
    QTest::keyClick(toolView, Qt::Key_Backspace);
    toolFrame();
    EXPECT_EQ(graph().getObjects().size(), 4u);
    EXPECT_TRUE(source->getProperty("Position.X")->m_connections.empty());
    EXPECT_EQ(module()->getWires().size(), 1u);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("particle_tool_run.png", {noAtlas, picking, pickingTwo, toolFrame(), before, after}, true));

    // Each clip has a graph of its own: on another clip the window says whose graph it shows.
    const std::string open = engine_state::getActiveClipName();
    EXPECT_EQ(module()->graphClipLabel->caption(), "Graph of the clip " + open);
    std::string other;
    for (const meshAnimClip& clip : engine_state::getAnimClips())
        if (clip.getName() != open) other = clip.getName();
    ASSERT_FALSE(other.empty());
    ASSERT_TRUE(engine_state::switchAnimClip(other, true));
    engine_state::setActiveClipByName(other);
    canvas->tryInstantCreatePose();
    toolFrame();
    EXPECT_EQ(module()->graphClipLabel->caption(), "Graph of the clip " + other);
    EXPECT_EQ(module()->nodesLabel->caption(), "Nodes: 0");
}

// An "Animation Knots" node made from the menu lists its curve in the key editor; keyed there at
// two frames and wired to the source's width, it changes the particles emitted between them.
TEST_F(ParticlePickersAndRun, ACurveNodeKeyedInTheKeyEditorChangesTheParticlesBetweenItsKeys)
{
    open();
    for (int i = 0; i < 6; ++i) scroll(-1);
    meshRenderRegion* body = character()->getRenderCompositions().front()->getRegionsMap().at("body");
    source->getIntProperty("RegionIdx")->m_value[0] = body->getTagId();
    clickAt(valueOf(source, "SpriteImage"));
    toolFrame();
    ASSERT_NE(openWindow<SpriteSwapWindow>(), nullptr);
    module()->importNewSpriteImgs({(folder / "character.png").string()});
    toolFrame();
    clickWidget(findButton(openWindow<SpriteSwapWindow>(), "Ok"));

    const std::shared_ptr<dataFlow::Object> knots = create(QPointF(500, 750), "Data", "Animation Knots");
    ASSERT_NE(knots, nullptr);
    auto* curveNode = dynamic_cast<ParticleEngine::ParticleDataSplineInterp*>(knots.get());
    ASSERT_NE(curveNode, nullptr);
    toolFrame();
    // Wired as the fixture wires the others: the width follows the curve.
    ASSERT_TRUE(source->getProperty("Size.X")->addConnection(knots->getProperty("OutVal"), knots.get()));
    graph().rebuildDependencies();

    // The key editor lists the curve under its particle value name and keys it like any other.
    KnotEditorHolderView* keys = window->getTimelineView()->getKnotHolderView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        for (const auto& row : keys->getEditorViews())
            if (row->getMotorName() == curveNode->getParticleValName()) return true;
        return false;
    }));
    EXPECT_EQ(tvk::test::keyRow(*keys, "value")->getMotorGroup(), "ParticleMotor");
    keys->zoom_slider->setValue(15);
    tvk::test::runQueued();
    const auto keyAt = [&](int frame, const QString& value) {
        const QPointF cell = tvk::test::keyCellPoint(*keys, "value", frame);
        tvk::test::keySurfaceMouse(*keys, QEvent::MouseButtonPress, cell, Qt::LeftButton);
        tvk::test::keySurfaceMouse(*keys, QEvent::MouseButtonRelease, cell, Qt::NoButton);
        ASSERT_TRUE(keys->keyBtn->isVisible());
        const auto typed = tvk::test::answerNextAlert("OK", value);
        QTest::mouseClick(keys->keyBtn, Qt::LeftButton);
        ASSERT_TRUE(typed->shown);
    };
    ASSERT_NO_FATAL_FAILURE(keyAt(1, "0.5"));
    ASSERT_NO_FATAL_FAILURE(keyAt(10, "6"));
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(curveNode->interpMotor->getInterpolator("value"));
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(curve->valueAtStep(1.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(curve->valueAtStep(10.0f), 6.0f, 1e-4f);
    const QImage keyed = keys->grab().toImage();

    clickWidget(module()->runButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        tvk::test::runQueued();
        toolFrame();
        return !module()->computing;
    }));
    ParticleEngine::ParticleCache& cache = static_cast<ParticleEngine::ParticlesSolver&>(*solver).getParticleCache();
    const auto widest = [&](int frame) {
        float most = 0.0f;
        const auto found = cache.frames.find(frame);
        if (found == cache.frames.end()) return most;
        for (const auto& [region, snapshots] : found->second)
            for (const ParticleEngine::ParticleSnapshot& particle : snapshots) most = std::max(most, particle.size.x);
        return most;
    };
    ASSERT_GT(cache.countFrameParticles(3), 0);
    EXPECT_LT(widest(3), 2.0f) << "emitted near the first key";
    EXPECT_GT(widest(9), 3.0f) << "emitted near the second key";
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("particle_curve_keyed.png", {keyed, toolFrame()}, false));
}

} // namespace

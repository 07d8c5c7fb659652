/*
 * Drives the particle tool's frame, its statistics window and the simulation run. Each frame first
 * rebuilds a stale graph, then draws the canvas, a pending link line, the widgets and the banners
 * in that order. A run begins on the main thread, which checks the graph, gives the solvers their
 * sprites and collects the character's points; a worker thread then simulates, and its result
 * comes back through the main queue to finishRun. The computing flag joins the two halves: while
 * it is set, a second run and a graph rebuild are refused. initUI has to come before renderFrame,
 * which uses the component manager unchecked.
 */
#include "tools/particles/qv_particles_tool_module.h"

#include "document/engine_values.h"
#include "export/texture_atlas.h"
#include "foundation/file_util.h"
#include "model/mesh_render_bone_composition.h"
#include "particles/data_flow_message.h"
#include "particles/particle_sources.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "platform/ui_bridge.h"
#include "render/vg/nanovg.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "widgets/busy_banner.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

namespace engine_state = tvk::engine_state;

namespace {

// Adds the atlas file's sprite rectangles to the solver's; false when it cannot be read.
bool loadParticleSpriteAtlas(ParticleEngine::ParticlesSolver& solver, const std::string& jsonPath)
{
    TextureAtlas::Container atlas;
    if (!atlas.readJSONFile(jsonPath))
        return false;
    // Keyed by image id, so if two members share an id the later rectangle replaces the earlier
    // one.
    std::unordered_map<int32_t, ParticleEngine::spriteRect> members;
    for (const auto& member : atlas.getMembers())
        members[member->img_id] = {member->x, member->y, member->width, member->height};
    solver.addSpriteAtlas(atlas.getWidth(), atlas.getHeight(), members);
    return true;
}

} // namespace

QVParticlesToolModule::QVParticlesToolModule() = default;

QVParticlesToolModule::~QVParticlesToolModule()
{
    // A run still going is stopped at its next frame; its hand-back finds the module gone.
    cancelRun = true;
    // The worker reads cancelRun and writes computeProgress through this module, so the members
    // must outlive it; the join guarantees that.
    if (runThread.joinable())
        runThread.join();
    // Still set means finishRun has not run for the last run, so the host UI that runParticles
    // disabled is given back here.
    if (computing && enableHostUI)
        enableHostUI(true);
}

void QVParticlesToolModule::initUI()
{
    // The manager and the screen come first: createWidgetsUI parents its window to the screen, and
    // openGraph adds the canvas to the manager.
    componentManager = std::make_unique<NanoComponent::Manager>();
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createWidgetsUI();
    openGraph();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
}

void QVParticlesToolModule::createWidgetsUI()
{
    const float s = engine_state::getUIScale(2.0f);
    const auto column = [] {
        return new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5);
    };
    // Widgets are made with plain new because a nanogui parent owns its children; the pointers
    // kept in members are valid only as long as the screen holds them.
    statsWindow = new nanogui::Window(screen.get(), "Particle FX");
    statsWindow->setPosition(nanogui::Vector2i(10, 10));
    statsWindow->setLayout(column());
    toolWindows.push_back(statsWindow);

    auto* stats = new nanogui::Widget(statsWindow);
    stats->setLayout(column());
    new nanogui::Label(stats, "Statistics:", "sans-bold", int(20 * s));
    auto* lines = new nanogui::Widget(stats);
    lines->setLayout(column());
    graphClipLabel = new nanogui::Label(lines, "", "sans", int(20 * s));
    nodesLabel = new nanogui::Label(lines, "None", "sans", int(20 * s));
    avgParticlesLabel = new nanogui::Label(lines, "None", "sans", int(20 * s));
    for (nanogui::Label* label : {graphClipLabel, nodesLabel, avgParticlesLabel})
        label->setColor(nanogui::Color(1.0f, 1.0f, 0.3f, 1.0f));

    auto* buttons = new nanogui::Widget(statsWindow);
    buttons->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Minimum, 5, 5));
    runButton = new nanogui::Button(buttons, "Run", 0x1F680);
    runButton->setFontSize(int(20 * s));
    runButton->setFixedSize(nanogui::Vector2i(int(200 * s), int(25 * s)));
    runButton->setCallback([this] { runParticles(); });
}

void QVParticlesToolModule::openGraph()
{
    // The canvas is shared between this module and the component manager, so closeGraph has to let
    // go of it in both places.
    graphCanvas = std::make_shared<NanoComponent::ScreenWidget>();
    componentManager->addComponent(kGraphMode, graphCanvas, true);
    reloadGraph();
}

void QVParticlesToolModule::closeGraph()
{
    // The canvas and its panels are released before shownObjects and shownManager, because the
    // panels point at objects those two keep alive.
    if (componentManager)
        componentManager->clearComponents();
    graphCanvas.reset();
    shownObjects.clear();
    shownManager.reset();
    linkDragKind = 0;
}

void QVParticlesToolModule::renderFrame(int width, int height, float aspect)
{
    // During a run the worker uses the manager's objects, so the rebuild waits. A request made
    // meanwhile stays in reloadPending and is met by the first frame after computing is cleared.
    if (graphCanvas && !computing && (reloadPending || graphIsStale()))
        reloadGraph();
    render(width, height, false, aspect);
    std::vector<nanogui::Window*> windows = toolWindows;
    clampWindowsToScreen(width, height, windows);
    // The canvas picker stays in the middle while its window steps aside, shrunk around it.
    if (meshPickWindow)
        meshPickWindow->setPosition(((nanogui::Vector2i(width, height) - meshPickWindow->size()) / 2).cwiseMax(0));
    // Kept for drawLinkDrag, which takes no size of its own.
    viewSize = glm::vec2(float(width), float(height));
    componentManager->render(nvgContext, kGraphMode, width, height);
    if (linkDragKind > 0)
        drawLinkDrag();
    drawUI(width, height, aspect);
    runDeferredDraws(width, height);
    const float s = engine_state::getUIScale(2.0f);
    if (computing)
        drawBusyBanner("Computing...", nvgContext, width, height, computeProgress, 55.0f * s);
    // The count drops before the draw, so a message set to 300 shows in exactly 300 frames, the
    // last one with the count at 0. It measures frames, not time.
    if (messageFramesLeft >= 1) {
        --messageFramesLeft;
        drawMessageBanner(width, height);
    }
}

void QVParticlesToolModule::drawLinkDrag()
{
    // This opens a nanovg frame of its own, so it must not be called between another nvgBeginFrame
    // and its nvgEndFrame.
    nvgBeginFrame(nvgContext, viewSize.x, viewSize.y, 1.0f);
    nvgSave(nvgContext);
    nvgBeginPath(nvgContext);
    nvgMoveTo(nvgContext, linkDragLine.first.x, linkDragLine.first.y);
    nvgLineTo(nvgContext, linkDragLine.second.x, linkDragLine.second.y);
    nvgStrokeWidth(nvgContext, 2.0f);
    nvgStrokeColor(nvgContext, nvgRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    nvgStroke(nvgContext);
    nvgRestore(nvgContext);
    nvgEndFrame(nvgContext);
}

void QVParticlesToolModule::drawMessageBanner(int width, int height)
{
    const float s = engine_state::getUIScale(2.0f);
    NVGcontext* vg = nvgContext;
    nvgBeginFrame(vg, float(width), float(height), float(width / std::max(1, height)));
    nvgBeginPath(vg);
    // The strip hugs the bottom edge: with s at 2 and a view 800 high, it covers y from 740 to
    // 800.
    nvgRect(vg, 0.0f, float(height) - 30.0f * s, float(width), 30.0f * s);
    nvgFillColor(vg, message.first == 1 ? nvgRGBA(60, 10, 10, 220) : nvgRGBA(10, 10, 10, 220));
    nvgFill(vg);
    nvgFontFace(vg, "sans-bold");
    nvgFontSize(vg, 30.0f * s);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BOTTOM);
    nvgText(vg, float(width / 2), float(height), message.second.c_str(), nullptr);
    nvgEndFrame(vg);
}

void QVParticlesToolModule::runDeferredDraws(int width, int height)
{
    // Taken first: a callback may queue more, for the next frame.
    std::vector<deferredDraw> due;
    due.swap(deferredDraws);
    for (deferredDraw& work : due)
        work(nvgContext, width, height);
    // The callbacks may have added or resized widgets, so the layout is done after them.
    if (screen)
        screen->performLayout();
}

void QVParticlesToolModule::showMessage(int kind, const std::string& text)
{
    // A new message replaces the one on show and starts the full count again; nothing is queued.
    message = {kind, text};
    messageFramesLeft = kMessageFrames;
}

void QVParticlesToolModule::showFirstDataFlowMessage()
{
    const std::vector<dataFlow::dataFlowMessage> queued = dataFlow::takeMessages();
    // Shown as kind 1 whatever kind the message was posted with.
    if (!queued.empty())
        showMessage(1, queued.front().text);
}

void QVParticlesToolModule::refreshPanels()
{
    if (!graphCanvas)
        return;
    // Children that are not node panels fail the cast and are passed over.
    for (const auto& child : graphCanvas->children)
        if (auto* panel = dynamic_cast<NanoComponent::nodeParticlePanel*>(child.get()))
            panel->rebuild(nvgContext);
}

void QVParticlesToolModule::updateStatistics()
{
    const std::shared_ptr<ParticleEngine::ParticlesManager> manager = engine_state::getParticlesManager();
    const auto [start, end] = engine_state::getGlobalTimeRange();
    // Both ends belong to the range: 1 to 30 is 30 frames. A reversed range gives zero or less,
    // which the loop skips so that the division below stays valid.
    const int frames = end - start + 1;
    int64_t total = 0;
    for (const auto& object : manager->getSolvers()) {
        auto* solver = dynamic_cast<ParticleEngine::ParticlesSolver*>(object.get());
        if (!solver || frames <= 0)
            continue;
        int64_t sum = 0;
        for (int f = start; f <= end; ++f)
            sum += solver->getParticleCache().countFrameParticles(f);
        // Integer averages are added up per solver: over 10 frames, sums of 95 and 28 give 9 and
        // 2, so the label shows 11.
        total += sum / frames;
    }
    if (graphClipLabel)
        graphClipLabel->setCaption("Graph of the clip " + engine_state::getActiveClipName());
    if (nodesLabel)
        nodesLabel->setCaption("Nodes: " + std::to_string(manager->getObjects().size()));
    if (avgParticlesLabel)
        avgParticlesLabel->setCaption("Avg Particles: " + std::to_string(total));
}

// ---- The run ----

void QVParticlesToolModule::runParticles()
{
    // The flag stays set until finishRun has handled the previous result, not merely until the
    // worker has stopped.
    if (computing)
        return;
    const std::shared_ptr<ParticleEngine::ParticlesManager> manager = engine_state::getParticlesManager();
    const bool runnable = manager->canRunSolvers();
    bool sourcesPlaced = true;
    posedCharacterMesh* character = engine_state::getRenderPoseEntity();
    for (const auto& object : manager->getObjects()) {
        if (!dynamic_cast<ParticleEngine::Source*>(object.get()) || !character ||
            character->getRenderCompositions().empty())
            continue;
        // The region is looked up in the character's first render composition. Without a character
        // or a composition the source is passed over here; a missing character is caught after the
        // loop.
        if (!character->getRenderCompositions().front()->getRegionWithId(object->getIntVal("RegionIdx"))) {
            dataFlow::postMessage("A source does not have any Mesh Region assigned!", 1);
            sourcesPlaced = false;
            break;
        }
    }
    if (runnable && sourcesPlaced && !character) {
        // The run poses the character at every frame: without one there is nothing to emit from.
        dataFlow::postMessage("Open a character before running the particles!", 1);
        sourcesPlaced = false;
    }
    if (!runnable || !sourcesPlaced) {
        showFirstDataFlowMessage();
        return;
    }

    // The sprites come from the project's atlas: without it the run would draw nothing.
    const std::string atlasJson = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath()).first;
    if (!fileExists(atlasJson)) {
        showMessage(1, "The particles need a sprite atlas: pick a Sprite Image for a source first!");
        return;
    }
    // The file is read again for each solver. All of this happens before computing is set, so an
    // early return has no host UI or thread to restore.
    for (const auto& object : manager->getSolvers()) {
        auto* solver = dynamic_cast<ParticleEngine::ParticlesSolver*>(object.get());
        if (!solver || !loadParticleSpriteAtlas(*solver, atlasJson)) {
            showMessage(1, "The sprite atlas of the project could not be read!");
            return;
        }
    }

    // Set before the thread starts, so that no frame drawn from here on rebuilds the graph under
    // the worker.
    computing = true;
    computeProgress = 0.0f;
    if (enableHostUI)
        enableHostUI(false);
    engine_state::refreshParticleEmbedPositions();
    // Named apart: clang 14 cannot capture structured bindings.
    const auto range = engine_state::getGlobalTimeRange();
    const int32_t first = range.first, last = range.second;
    // Collected on the main thread, then moved into the worker so that the points are not copied.
    std::vector<std::vector<float>> buffers = character->getGhostFramePoints(first, last);

    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program.
    if (runThread.joinable())
        runThread.join();
    cancelRun = false;
    // Held weakly, so the queued hand-back does not prolong the token's life: once the module is
    // destroyed, lock gives null and the result is dropped.
    std::weak_ptr<int> alive = aliveToken;
    // The lambda is mutable because it moves the buffers onward, and its shared manager pointer
    // keeps the graph's manager alive if the engine state switches to another.
    runThread = std::thread([this, manager, first, last, buffers = std::move(buffers), alive]() mutable {
        const auto onComputeProgress = [this, first, last](int32_t frame) {
            // For frames 10 to 20, frame 15 gives 0.5. A range of a single frame reports 1 instead
            // of dividing by zero.
            computeProgress = last > first ? float(frame - first) / float(last - first) : 1.0f;
        };
        ParticleEngine::runOptions options;
        options.cancelled = [this] { return cancelRun.load(); };
        const ParticleEngine::solverRunResult result =
            manager->runSolvers(first, last, std::move(buffers), onComputeProgress, options);
        // The result is captured by value because this callback can run after the worker's stack
        // is gone.
        tvk::ui_bridge::queueOnMain([this, alive, result] {
            if (alive.lock())
                finishRun(result);
        });
    });
}

void QVParticlesToolModule::finishRun(const ParticleEngine::solverRunResult& result)
{
    // Queuing this call is the worker's last step, so the join waits only for the thread to
    // return.
    if (runThread.joinable())
        runThread.join();
    // A failed run keeps the clip's saved caches as they were.
    if (result.ok)
        engine_state::saveParticlesCache();
    else
        showMessage(1, "The particles could not be computed: " + result.text);
    // From the next frame on, renderFrame may rebuild the graph again and runParticles accepts a
    // new run.
    computing = false;
    updateStatistics();
    // The character draws the new caches.
    engine_state::refreshParticleEmbedPositions();
    if (enableHostUI)
        enableHostUI(true);
}

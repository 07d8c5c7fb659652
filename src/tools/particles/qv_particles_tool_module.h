#pragma once

// The particle tool: a node-graph editor of the open clip's particle graph and the runner that
// simulates it. Every object of the particles manager is a node panel on a pannable, zoomable
// canvas; every wire between properties and every object reference is a wire. A right click
// on empty canvas opens the creation menu; values open the property dialogs; the "Particle FX"
// window shows statistics and "Run", which simulates every solver over the global frame range
// on a thread of its own and saves the active clip's particle caches.
//
// The model is the truth: each edit changes the particles manager (after an animation undo
// snapshot) and the view is rebuilt from it. The view also rebuilds itself whenever the
// manager's objects were replaced behind it (an undo, a clip switch, a project load), so a
// panel never points at an object that is gone.
//
// The host view calls everything on the main thread under its draw lock. During a run the
// thread alone uses the graph; the graph then ignores input. The run's end is handed back to
// the main queue.

#include "tools/particles/node_particle_panel.h"
#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dataFlow {
class Object;
class Property;
struct PropertyConnection;
} // namespace dataFlow

namespace ParticleEngine {
class ParticlesManager;
struct solverRunResult;
}

namespace nanogui {
class Button;
class Label;
class Window;
} // namespace nanogui

class QVParticlesToolModule;
class particlePickWindow;

// A wire of the graph: a property link (a copy of the input's link record) or, with
// referencedObject set, an object-list entry.
class particleGraphWire : public NanoComponent::nodePropConnection {
public:
    std::string linkPropName;
    dataFlow::Property* linkProp = nullptr;
    int32_t linkObjId = -1;
    dataFlow::Object* linkObj = nullptr;
    dataFlow::Object* referencedObject = nullptr;
};

class QVParticlesToolModule : public QVBaseProcessModule {
public:
    using deferredDraw = std::function<void(NVGcontext*, int, int)>;
    // The rig canvas's barycentric point picker: on or off, the callback told of every pick,
    // the embedding shown at first.
    using baryPickerSwitch =
        std::function<void(bool on, std::function<void(int, const glm::vec3&)> pick, std::pair<int, glm::vec3>)>;

    static constexpr int kGraphMode = 0;
    static constexpr int kMessageFrames = 300;

    QVParticlesToolModule();
    ~QVParticlesToolModule() override;

    void initUI() override;
    void createWidgetsUI();
    // A fresh canvas rebuilt from the model / every component dropped.
    void openGraph();
    void closeGraph();
    void renderFrame(int width, int height, float aspect);

    // "Run": checks the graph and the project's sprite atlas, saying what stops it, then
    // simulates on the run's thread; a run that fails says why and saves no caches.
    void runParticles();
    void updateStatistics();
    using QVBaseProcessModule::showMessage;
    // The bottom banner for kMessageFrames frames; kind 1 is an error.
    void showMessage(int kind, const std::string& text);
    // The banner counts its frames down, and the run's progress moves.
    bool keepsDrawing() const override
    {
        return QVBaseProcessModule::keepsDrawing() || messageFramesLeft > 0 || computing;
    }
    // The images are added to the sprite atlas in the next frame.
    void importNewSpriteImgs(const std::vector<std::string>& paths);
    // The picker waiting for a click in the Animation Window, if any, closed as its Cancel
    // closes it.
    void cancelCanvasPick();
    // Every panel's values and layout refreshed from the model.
    void refreshPanels();

    // ---- Graph view (qv_particles_graph.cpp) ----
    void reloadGraph();
    void clearGraph();
    // Rebuilt at the end of the current event or frame: a callback must not destroy the
    // panel or wire it runs in.
    void requestReload() { reloadPending = true; }
    // True when the manager's objects are no longer those the panels show.
    bool graphIsStale() const;
    // View pixels, origin top left.
    void mouseDown(const glm::vec2& p, bool right);
    void mouseDrag(const glm::vec2& p);
    void mouseUp(const glm::vec2& p, bool right);
    void scroll(int amount);
    void deleteSelection();
    void selectPanel(NanoComponent::nodeParticlePanel* panel);
    void selectConnection(NanoComponent::nodeConnection* wire);
    std::vector<NanoComponent::nodeParticlePanel*> getSelectedPanels() const;
    std::vector<std::shared_ptr<particleGraphWire>> getSelectedConnections() const;
    std::vector<std::shared_ptr<particleGraphWire>> getWires() const;
    NanoComponent::nodeParticlePanel* findPanel(const dataFlow::Object* object) const;
    // The creation menu at the point (qv_particles_create_menu.cpp).
    void showCreatePopupMenu(const glm::vec2& p);
    // A new object of the kind with its panel's corner 80 canvas units up and left of the
    // view point (x, y).
    void createNodeAt(const std::string& typeKey, int x, int y);

    // ---- Panel callbacks ----
    void onPropertyClicked(dataFlow::Object* object, dataFlow::Property* property);
    std::string meshRegionValueText(dataFlow::Property* property) const;
    void onLinkDropped(dataFlow::Property* target, dataFlow::Object* targetObject);
    void onPanelMoveStart();
    // One undo snapshot of the project on the animation list.
    static void pushGraphUndo();

    // ---- Dialogs (particles_dialogs.cpp) ----
    void openValueEditor(dataFlow::Object* object, dataFlow::Property* property);
    void openSpriteManager(dataFlow::Property* property, bool several);
    void openRegionPicker(dataFlow::Property* property);
    void openBaryPicker(dataFlow::Object* object, int triangle, const glm::vec3& coords);
    // A picker shown over the graph, waiting for a click in the Animation Window, and closed.
    void openCanvasPicker(particlePickWindow* window);
    void closeCanvasPicker(particlePickWindow* window);

    bool panning = false;
    bool undoTakenForGesture = false;
    glm::vec2 lastMousePos{0.0f, 0.0f};
    glm::vec2 pressPos{0.0f, 0.0f};
    glm::vec2 panPrevPos{0.0f, 0.0f};
    glm::vec2 viewSize{0.0f, 0.0f};
    std::unique_ptr<NanoComponent::Manager> componentManager;
    std::shared_ptr<NanoComponent::ScreenWidget> graphCanvas;
    bool dialogOpen = false;
    const int32_t propertyLinkKind = 1;
    const int32_t objectLinkKind = 2;
    int32_t linkDragKind = 0;
    std::pair<glm::vec2, glm::vec2> linkDragLine{{0.0f, 0.0f}, {0.0f, 0.0f}};
    dataFlow::Property* linkDragProperty = nullptr;
    dataFlow::Object* linkDragObject = nullptr;
    std::vector<deferredDraw> deferredDraws;
    std::function<void()> importSpritesRequest;
    nanogui::Window* spriteWindow = nullptr;
    nanogui::Window* meshPickWindow = nullptr;
    nanogui::Window* statsWindow = nullptr;
    // Each clip has a graph of its own: the one shown is the open clip's.
    nanogui::Label* graphClipLabel = nullptr;
    nanogui::Label* nodesLabel = nullptr;
    nanogui::Label* avgParticlesLabel = nullptr;
    nanogui::Button* runButton = nullptr;
    std::vector<nanogui::Window*> toolWindows;
    std::function<void(bool)> enableHostUI;
    // Set by the host view: the sprite atlas files changed, so the rig canvas reloads its picture.
    std::function<void()> atlasChanged;
    baryPickerSwitch baryPicker;
    // Set by the host view: a picker opened (with its size in points) to wait for a click in the
    // Animation Window, or closed (with a zero size), so that the tool's window can step aside
    // from the rig canvas meanwhile.
    std::function<void(glm::ivec2 pickerSize)> canvasPickWaits;
    std::atomic<bool> computing{false};
    std::atomic<float> computeProgress{0.0f};
    std::pair<int32_t, std::string> message{0, ""};
    int32_t messageFramesLeft = 0;

private:
    void runDeferredDraws(int width, int height);
    void drawLinkDrag();
    void drawMessageBanner(int width, int height);
    void installPanelCallbacks(NanoComponent::nodeParticlePanel& panel, dataFlow::Object* object);
    void makePanel(const std::shared_ptr<dataFlow::Object>& object);
    void addWire(std::shared_ptr<particleGraphWire> wire);
    // The queued messages' first as an error banner; the queue is emptied.
    void showFirstDataFlowMessage();
    // The run's end on the main thread: its caches saved, or why it failed shown.
    void finishRun(const ParticleEngine::solverRunResult& result);

    // The objects the panels show, kept alive while the panels point at them.
    std::shared_ptr<ParticleEngine::ParticlesManager> shownManager;
    std::vector<std::shared_ptr<dataFlow::Object>> shownObjects;
    bool reloadPending = false;
    std::thread runThread;
    std::atomic<bool> cancelRun{false};
    // The run's hand-back to the main queue checks that the module still lives.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

#pragma once

// The layer-order tool: edits the active clip's region draw-order switches ("Regions" tab)
// and its named events ("Events" tab) as rows of nodes on a pannable, zoomable canvas.
//
// The tracks live in the engine state's layer and events managers; the module keeps only a
// view model (one node per switch time, one per event time) rebuilt from them. Every edit
// that needs a number or a name opens the input window and runs when its "Ok" is pressed;
// edits take an animation undo snapshot first (Cut and Copy excepted).
//
// The host view creates the module once its GL context exists and calls render, the pointer
// entry points and the rebuilds on the main thread under its draw lock. layerOrderLock
// serialises the module state between the frame, the pointer and the panel buttons.

#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class meshEventsMotorManager;
class meshLayerMotor;
class meshLayerMotorManager;

namespace nanogui {
class Button;
class Label;
class TextBox;
class Window;
} // namespace nanogui

// One draw-order switch on the canvas.
struct QVLayerOrderNode {
    glm::vec2 pos{0.0f, 0.0f};
    glm::vec2 dragPos{0.0f, 0.0f};
    bool selected = false;
    float width = 150.0f;
    float height = 0.0f;
    // The switch shown. Shared so that a node outliving its switch (an undo replaced the
    // manager before the reload) never reads freed memory.
    std::shared_ptr<meshLayerMotor> motor;
    int dragRegionId = -1;
    int dropTargetId = -1;
    // Row rectangles (min, max) by region id, canvas coordinates, stored by the drawing.
    std::map<int, std::pair<glm::vec2, glm::vec2>> rowBoxes;
    bool dropAbove = false;
    bool dropBelow = false;

    bool contains(const glm::vec2& canvasPoint) const;
    // The region id of the row under the point, -1 when none.
    int regionRowAt(const glm::vec2& canvasPoint) const;
};

// All events at one frame.
struct QVlayerEventNode {
    struct entry {
        std::string name;
        glm::vec2 boxMin{0.0f, 0.0f};
        glm::vec2 boxMax{0.0f, 0.0f};
    };

    glm::vec2 pos{0.0f, 0.0f};
    float width = 150.0f;
    float height = 0.0f;
    meshEventsMotorManager* manager = nullptr;
    int selectedEntry = -1;
    int time = 0;
    std::vector<entry> entries;

    // The index of the entry under the point, -1 when none.
    int entryAt(const glm::vec2& canvasPoint) const;
};

// What the tool asks of the application.
struct layerOrderToolHost {
    // Moves the timeline's current frame.
    std::function<void(int)> setPlaybackTime;
    // A vector image of the named bundle image, 0 when there is none.
    std::function<int(NVGcontext*, const std::string&)> loadImage;
};

class QVLayerOrderModule : public QVBaseProcessModule {
public:
    enum tab { regionsTab = 0, eventsTab = 1 };
    enum inputModes { inputNone = 0, inputChange = 1, inputAdd = 2 };

    QVLayerOrderModule();
    ~QVLayerOrderModule() override;

    void render(int width, int height, bool offscreen, float time) override;
    void initUI() override;
    void createUI();

    // Pointer entry points: view pixels, origin top left.
    void mouseDown(const glm::vec2& pos, bool rightButton);
    void mouseDrag(const glm::vec2& pos);
    void mouseUp();
    void zoomBy(int delta);

    void rebuildRegionNodes(bool lock);
    void rebuildEventNodes(bool lock);

    // The panel buttons; each acts on the active tab.
    void processAdd();
    void removeSelected();
    void processChangeTime();
    void copySelected();
    void cutSelected();
    void processPaste();

    void openInputStringWindow(const std::string& title, const std::string& text);
    void closeInputStringWindow();
    std::set<int> getSelectedRegionTimes() const;
    int getSelectedNodeCount() const;

    glm::vec2 toCanvas(const glm::vec2& viewPoint) const;
    glm::vec2 toView(const glm::vec2& canvasPoint) const;
    void applyViewTransform();

    layerOrderToolHost host;
    int inputMode = inputNone;
    int activeTab = regionsTab;
    // The tab titles' text boxes as last drawn (left, top, right, bottom in view pixels); a
    // press on the title bar picks Regions up to the middle of the gap, Events from there to
    // the end of its title.
    glm::vec4 tabTitleBoxes[2] = {{10.0f, 0.0f, 170.0f, 52.0f}, {180.0f, 0.0f, 320.0f, 52.0f}};
    bool isPanning = false;
    bool inputWindowOpen = false;
    glm::vec2 lastPanPos{0.0f, 0.0f};
    glm::vec2 boxStart{0.0f, 0.0f}, boxEnd{0.0f, 0.0f};
    bool isBoxSelecting = false;
    bool isDraggingRegion = false;
    glm::vec2 dragPos{0.0f, 0.0f};
    int renameEventIndex = -1, renameEventTime = -1;
    int selectedEventIndex = -1, selectedEventTime = -1;
    std::vector<std::shared_ptr<meshLayerMotor>> clipboard;
    std::map<int, QVLayerOrderNode> regionNodes;
    std::map<int, QVlayerEventNode> eventNodes;

    nanogui::Window* regionsPanel = nullptr;
    nanogui::Window* eventsPanel = nullptr;
    nanogui::Window* inputWindow = nullptr;
    nanogui::Button* addRegionButton = nullptr;
    nanogui::Button* removeRegionButton = nullptr;
    nanogui::Button* setRegionTimeButton = nullptr;
    nanogui::Button* copyButton = nullptr;
    nanogui::Button* cutButton = nullptr;
    nanogui::Button* pasteButton = nullptr;
    nanogui::Button* addEventButton = nullptr;
    nanogui::Button* removeEventButton = nullptr;
    nanogui::Button* setEventTimeButton = nullptr;
    nanogui::Label* inputLabel = nullptr;
    nanogui::TextBox* inputTextBox = nullptr;
    nanogui::Button* okButton = nullptr;
    nanogui::Button* cancelButton = nullptr;

    // The view: pan, zoom (never below 0.1), the vector transform and its inverse.
    glm::vec2 pan{0.0f, 0.0f};
    float zoom = 1.0f;
    float viewXform[6] = {1, 0, 0, 1, 0, 0};
    float viewInverse[6] = {1, 0, 0, 1, 0, 0};
    std::mutex layerOrderLock;

private:
    // Runs the pending Ok action: the text, an undo snapshot, the edit, then the close.
    void runOk();
    void mouseDownEvent(const glm::vec2& pos, bool rightButton);
    void applyBoxSelection();
    void dropDraggedRow();
    void openEventRename();
    void setPlaybackTime(int frame);
    static std::shared_ptr<meshLayerMotorManager> layers();

    void drawRegionsView(int w, int h);
    void drawEventsView(int w, int h);
    void drawLayerOrderNode(QVLayerOrderNode& node);
    void drawEventNode(QVlayerEventNode& node);
    void drawNodeHeader(const glm::vec2& pos, float width, float height, float rowHeight, int time);
    void drawConnector(const glm::vec2& from, float fromWidth, const glm::vec2& to, float toWidth);
    void drawTabTitles(int w, int h);
    void updateButtonStates();

    std::function<void(const std::string&)> okAction;
};

#pragma once

// The region node tool: edits the active clip's deform execution graph, a forest of nodes
// each bound to a chainable deform motor (mean-value cage, grid, poly), whose links decide that
// a parent's motor runs before its children's. Regions carrying such a motor are listed and
// added as boxes; a drag from a box's "Children" port to another box's "Parent" port links
// them (a link that would make a node its own descendant is refused with a message); the
// delete key removes the selected box (its children become roots) or link; "Enabled" switches
// the graph's use on and off.
//
// The graph lives in the clip's deform motor manager; the boxes and links on screen are
// rebuilt from it after every edit. Edits take an animation undo snapshot first. The host
// view calls everything on the main thread under its draw lock.

#include "widgets/node_widgets.h"
#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

class meshDeformExecNode;
class meshDeformMotorManager;

namespace nanogui {
class Button;
class CheckBox;
class ListboxPanel;
class Window;
} // namespace nanogui

namespace RegionNodeTool {

// A box showing one graph node: its entries are the title, "Children" and "Parent".
class execNodeContainer : public NanoComponent::nodeContainer {
public:
    std::weak_ptr<meshDeformExecNode> execNode;
};

// The line dragged out of a "Children" port.
class assignNodeConnection : public NanoComponent::nodeConnection {
public:
    int childId = -1;
    int parentId = -1;
};

class QVRegionNodeTool : public QVBaseProcessModule {
public:
    QVRegionNodeTool();
    ~QVRegionNodeTool() override;

    void render(int width, int height, bool offscreen, float aspect) override;
    void initUI() override;
    void createUI();
    // The regions of the clip's chainable motors, and the "Enabled" state.
    void refreshRegionList();
    // Boxes and links rebuilt from the graph.
    void rebuildNodes();

    // A root node for the first motor on the region of that name, unless it has one.
    void addRegionNode(const std::string& regionName);
    void deleteSelection();
    void centerView();

    // Pointer entry points: view pixels, origin top left.
    void mouseDown(const glm::vec2& pos, bool rightButton);
    void mouseDrag(const glm::vec2& pos);
    void mouseUp(const glm::vec2& pos);
    void scrollZoom(int delta);

    // The box showing the motor's node, or null.
    execNodeContainer* findBox(int motorId) const;
    // The links between boxes, in the order drawn.
    std::vector<std::shared_ptr<NanoComponent::nodeConnection>> links() const;

    nanogui::Window* mainWindow = nullptr;
    nanogui::ListboxPanel* regionList = nullptr;
    nanogui::Button* addRegionButton = nullptr;
    nanogui::CheckBox* enabledCheck = nullptr;
    std::unique_ptr<NanoComponent::Manager> componentManager;
    std::shared_ptr<NanoComponent::ScreenWidget> nodeArea;
    std::shared_ptr<assignNodeConnection> dragConnection;
    glm::vec2 viewSize{0.0f, 0.0f};
    bool panning = false;
    glm::vec2 panLast{0.0f, 0.0f};
    std::vector<nanogui::Window*> windows;
    // The full region name of each list row (the captions may be shortened).
    std::vector<std::string> rowRegionNames;

private:
    static meshDeformMotorManager* motors();
    void pushUndo();
    void addSelectedRegion();
    void selectOnly(NanoComponent::ComponentWidget* box, NanoComponent::nodeConnection* link);
    void startLinkDrag(execNodeContainer& box, NanoComponent::nodeEntry& port);
    void endLinkDrag(execNodeContainer& box);
    std::unique_ptr<execNodeContainer> makeBox(const std::shared_ptr<meshDeformExecNode>& node);
    void addLinks(meshDeformExecNode& node);

    // A rebuild asked for inside a component's callback waits until the event is over: the
    // boxes and links it replaces are still being walked.
    bool rebuildPending = false;
};

} // namespace RegionNodeTool

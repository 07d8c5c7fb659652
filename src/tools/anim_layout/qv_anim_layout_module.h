#pragma once

// The animation layout graph: an overview of the active clip's bone motors in two views.
// "Motor Class" is a tree whose root "Character" has one box per motor type and under each a
// column of that type's motors; "Bone Hierarchy" has one row per motor-driven bone, indented by
// depth, over bands that group consecutive rows driven by the same first motor.
//
// Both views are rebuilt whole from the engine state, never edited in place. A press on a
// motor selects its first bone on the rig canvas, a press on a type shows only that type's
// motors there, a second press on a selected motor or bone renames it, and the find box
// highlights the names holding its text. What the tool needs of the application (the canvas's
// motor-class visibility) comes through layoutToolHost.
//
// The host view creates the module once its GL context exists and calls everything on the
// main thread under its draw lock; the module lock serialises drawing with the pointer.

#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class meshBone;
class meshBonesMotorManager;

namespace nanogui {
class TextBox;
class Window;
} // namespace nanogui

// One box of the motor-class tree: depth 0 the root, 1 a motor type, 2 a motor.
class layoutBaseNode {
public:
    layoutBaseNode(float x, float y, const std::string& name);
    virtual ~layoutBaseNode() = default;

    // A copy of the prototype appended as this node's last child.
    void addChild(const layoutBaseNode& prototype);
    // Places the children (and, below the root, their columns) from this node's position.
    void layout();
    // The selection rules of a press: the root clears every mark and dimming, a type dims
    // every other box, a motor is marked alone. Nothing for null or deeper nodes.
    static void select(layoutBaseNode* node, layoutBaseNode& root);
    // The first node of that name in pre-order, or null.
    layoutBaseNode* find(const std::string& nodeName);
    // Pre-order over this node and its subtree.
    void forEach(const std::function<void(layoutBaseNode&)>& visit);

    float x, y;
    std::string name;
    std::vector<std::shared_ptr<layoutBaseNode>> children;
    layoutBaseNode* parent = nullptr;
    int depth = 0;
    float width = 170.0f, height = 45.0f;
    float spacingX = 255.0f, spacingY = 67.5f;
    bool selected = false;
    float alpha = 1.0f;
    // The motor lacks enough bones; drawn red.
    bool invalid = false;
};

// One row of the bone hierarchy; (x, y) is its top left.
struct hGroupEntity {
    std::string boneName, motorName, motorType;
    float x = 0.0f, y = 0.0f;
    bool selected = false;
    float width = 150.0f, height = 50.0f;
};

// A band behind the rows of one motor.
struct hGroupSpan {
    std::string name, type;
    glm::vec2 from{0.0f, 0.0f}, to{0.0f, 0.0f};
    bool highlighted = false;
    // Set each time the band is drawn.
    float width = 0.0f, height = 0.0f;
    float x = 10.0f;
};

struct hGroupEntities {
    std::vector<hGroupEntity> entities;
    std::vector<hGroupSpan> spans;
    // The last hierarchy click selected a motor's band rather than a bone's row.
    bool spanClicked = false;
};

// The tree of the manager's motors: types in byte-wise name order, motors in manager order,
// laid out from the root at (400, 30).
std::shared_ptr<layoutBaseNode> buildMotorGraph(meshBonesMotorManager& manager);
// The rows (depth-first from root, stopping at bones no motor drives) and their bands.
std::shared_ptr<hGroupEntities> buildBoneHierarchy(meshBonesMotorManager& manager, meshBone* root);

class QVAnimLayoutModule;

// What the tool asks of the application.
struct layoutToolHost {
    // The press's selection applied to the rig canvas (the bone selection or the visible
    // motor classes).
    std::function<void(QVAnimLayoutModule&)> applySelection;
    // The canvas's motor classes rebuilt from the clip's motors, all visible.
    std::function<void(meshBonesMotorManager&)> setClasses;
};

class QVAnimLayoutModule : public QVBaseProcessModule {
public:
    enum layoutMode { modeMotorClass = 0, modeRenameMotor = 1, modeHierarchy = 2, modeRenameBone = 3,
                      modeRenameBandMotor = 4 };

    QVAnimLayoutModule();
    ~QVAnimLayoutModule() override;

    void initUI() override;
    void createUI();
    virtual void renderFrame(int width, int height, float time);
    // The tree or the hierarchy, whichever view is shown, in one vector frame.
    void drawGraph(int width, int height);

    void rebuildMotorGraph();
    void rebuildBoneHierarchy();
    // Rebuilds when the tree no longer names the clip's motors or a rename was confirmed, and
    // refreshes the red marks.
    void syncWithEngine();
    void selectNodeByName(const std::string& nodeName);
    void markHierarchySelection(const std::vector<meshBone*>& bones);
    // The name of the selected tree box at that depth (1 type, 2 motor), else "".
    std::string getSelectedName(int depth) const;
    // Whether the name holds the find text (letters in any case); never for an empty text.
    bool matchesFind(const std::string& name) const;

    // Pointer entry points: view pixels, origin top left.
    void mouseDown(const glm::vec2& p, bool rightButton);
    void mouseDrag(const glm::vec2& p);
    void rightMouseDrag(float dx, float dy);
    void mouseUp();
    void scrollZoom(int steps);

    void beginRename(const std::string& name);
    void confirmRename();
    void cancelRename();

    void applyViewTransform();
    void resetView();
    // A point through viewTransform.
    glm::vec2 toView(const glm::vec2& p) const;

    layoutToolHost host;
    std::shared_ptr<layoutBaseNode> rootNode;
    std::shared_ptr<hGroupEntities> hierarchy;
    bool panning = false;
    bool commandHeld = false;
    glm::vec2 lastPanPos{0.0f, 0.0f};
    glm::vec2 panDelta{0.0f, 0.0f};
    int mode = modeMotorClass;
    nanogui::Window* renameWindow = nullptr;
    nanogui::Window* findWindow = nullptr;
    nanogui::TextBox* renameBox = nullptr;
    nanogui::TextBox* findBox = nullptr;
    glm::vec2 motorClassTabPos{0.0f, 0.0f};
    glm::vec2 boneHierarchyTabPos{0.0f, 0.0f};
    glm::vec2 boxStart{0.0f, 0.0f}, boxEnd{0.0f, 0.0f};
    bool boxSelecting = false;
    std::string pressedBoneName;
    bool renameConfirmed = false;

    glm::vec2 panOffset{0.0f, 0.0f};
    float zoom = 1.0f;
    float viewTransform[6] = {1, 0, 0, 1, 0, 0};
    std::string findFilter;
    std::mutex moduleLock;

private:
    void treePress(const glm::vec2& p, bool rightButton);
    void hierarchyPress(const glm::vec2& p, bool rightButton);
    void hierarchyClick(const glm::vec2& p, bool additive);
    void selectByRectangle();
    void updateBandHighlights();
    bool hitsTreeBox(const layoutBaseNode& node, const glm::vec2& p) const;
    bool hitsRow(const hGroupEntity& row, const glm::vec2& p) const;
    bool hitsBand(const hGroupSpan& band, const glm::vec2& p) const;

    void drawTree();
    void drawHierarchy();
    void drawModeBar(int w, int h);
    void drawDragRectangle(int w, int h);
    void updateFindWindow(int w);
    void drawBoxShadow(float x, float y, float w, float h);
    void highlightText(float x, float y, const std::string& text);
};

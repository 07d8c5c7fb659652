// The layer-order tool's panels and its drawing: the two tracks as rows of nodes joined by
// connectors, the tab titles and the button states.

#include "tools/layer_order/qv_layer_order_module.h"

#include "document/engine_values.h"
#include "foundation/string_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_layer_motor.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

namespace engine_state = tvk::engine_state;

namespace {

constexpr float kLayerRowHeight = 20.0f;
constexpr float kActiveTitleSize = 52.0f;
constexpr float kTitleGap = 40.0f;

// A three-column grid starts a new line after every third button, so the panels here, with at most
// three buttons to a row, keep each group on one line. The widget is created with a parent, which
// owns it from then on, so callers keep plain pointers.
nanogui::Widget* layerButtonRow(nanogui::Widget* parent)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::GridLayout(nanogui::Orientation::Horizontal, 3, nanogui::Alignment::Middle, 0, 6));
    return row;
}

nanogui::Button* layerButton(nanogui::Widget* parent, const std::string& caption, std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, caption);
    button->setCallback(std::move(action));
    return button;
}

// The windows have an empty title and cannot be dragged, because their place is set from code:
// drawTabTitles repositions the visible track panel every frame, and openInputStringWindow centers
// the input window.
nanogui::Window* layerPanel(nanogui::Widget* parent)
{
    auto* window = new nanogui::Window(parent, "");
    window->setDraggable(false);
    window->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));
    return window;
}

// The point is the middle of the text on both axes, so callers pass the center of a row or header
// instead of a baseline. Font, size, color and alignment stay set on the context afterwards.
void layerText(NVGcontext* ctx, float x, float y, const std::string& text, float size, NVGcolor color)
{
    nvgFontFace(ctx, "sans-bold");
    nvgFontSize(ctx, size);
    nvgFillColor(ctx, color);
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(ctx, x, y, text.c_str(), nullptr);
}

void layerFillRect(NVGcontext* ctx, float x, float y, float w, float h, NVGcolor color)
{
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgFillColor(ctx, color);
    nvgFill(ctx);
}

// Unlike layerFillRect, which takes the top-left corner, this takes the center of the box,
// matching how nodes store pos. The 1.5 wide stroke straddles the edge, half of it outside the
// box.
void layerOutline(NVGcontext* ctx, const glm::vec2& pos, float w, float h, NVGcolor color)
{
    nvgBeginPath(ctx);
    nvgRect(ctx, pos.x - w * 0.5f, pos.y - h * 0.5f, w, h);
    nvgStrokeWidth(ctx, 1.5f);
    nvgStrokeColor(ctx, color);
    nvgStroke(ctx);
}

NVGcolor rowFill(size_t row)
{
    return row % 2 == 1 ? nvgRGBA(10, 10, 10, 150) : nvgRGBA(60, 60, 60, 220);
}

// Only the first composition of the posed character is drawn. The result is null without a
// character or with one that has no compositions, so callers have to check it.
meshRenderBoneComposition* drawnComposition()
{
    posedCharacterMesh* pose = engine_state::getRenderPoseEntity();
    if (!pose || pose->getRenderCompositions().empty()) return nullptr;
    return pose->getRenderCompositions().front();
}

} // namespace

// The order matters: the screen needs the NanoVG context, createUI parents its panels to the
// screen, and the layout can only measure the widgets once they exist.
void QVLayerOrderModule::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
}

// Builds two track panels and the shared input window under the screen, with the events panel and
// the input window hidden at first. The button callbacks capture this, so the module has to
// outlive its widgets. They run the handlers that take layerOrderLock themselves, so they must not
// be fired while that lock is held.
void QVLayerOrderModule::createUI()
{
    regionsPanel = layerPanel(screen.get());
    nanogui::Widget* editRow = layerButtonRow(regionsPanel);
    addRegionButton = layerButton(editRow, "+ Add", [this] { processAdd(); });
    removeRegionButton = layerButton(editRow, "- Remove", [this] { removeSelected(); });
    setRegionTimeButton = layerButton(editRow, "Set Time", [this] { processChangeTime(); });
    nanogui::Widget* clipRow = layerButtonRow(regionsPanel);
    // This array, clipSlots and clipActions are read with the same index, so a button added or
    // moved in one has to change in all three: index 1 is the Cut caption, cutButton and
    // cutSelected.
    const std::pair<const char*, const char*> clipButtons[] = {{"        Copy", "ui-toolbar-copy-button.png"},
                                                                {"     Cut", "ui-toolbar-cut-button.png"},
                                                                {"       Paste", "ui-toolbar-paste-button.png"}};
    nanogui::Button** clipSlots[] = {&copyButton, &cutButton, &pasteButton};
    const std::function<void()> clipActions[] = {[this] { copySelected(); }, [this] { cutSelected(); },
                                                 [this] { processPaste(); }};
    for (int i = 0; i < 3; ++i) {
        // Sized to the caption after the picture's room rather than a fixed width, which
        // cut the captions short.
        nanogui::Button* button = layerButton(clipRow, clipButtons[i].first, clipActions[i]);
        // The icon is optional: without a loadImage hook, or when it returns 0, the button keeps
        // its caption alone.
        if (const int image = host.loadImage ? host.loadImage(nvgContext, clipButtons[i].second) : 0) {
            button->setIcon(image);
            button->setIconSize(35, 35);
        }
        *clipSlots[i] = button;
    }
    // Nothing is selected or copied yet, so these start disabled; updateButtonStates sets them
    // again on every frame.
    for (nanogui::Button* button : {removeRegionButton, setRegionTimeButton, copyButton, cutButton, pasteButton})
        button->setEnabled(false);

    eventsPanel = layerPanel(screen.get());
    nanogui::Widget* eventRow = layerButtonRow(eventsPanel);
    addEventButton = layerButton(eventRow, "+ Add", [this] { processAdd(); });
    removeEventButton = layerButton(eventRow, "- Remove", [this] { removeSelected(); });
    setEventTimeButton = layerButton(eventRow, "Set Time", [this] { processChangeTime(); });
    eventsPanel->setVisible(false);

    inputWindow = layerPanel(screen.get());
    inputLabel = new nanogui::Label(inputWindow, "Enter:", "sans");
    inputLabel->setFixedWidth(200);
    inputTextBox = new nanogui::TextBox(inputWindow, "");
    inputTextBox->setEditable(true);
    inputTextBox->setFixedWidth(200);
    nanogui::Widget* okRow = layerButtonRow(inputWindow);
    okButton = layerButton(okRow, "Ok", [this] { runOk(); });
    okButton->setFixedWidth(100);
    cancelButton = layerButton(okRow, "Cancel", [this] { closeInputStringWindow(); });
    cancelButton->setFixedWidth(100);
    inputWindow->setVisible(false);
    // Fills the view matrix and its inverse once before the first frame, so that pointer positions
    // can be converted from the start.
    applyViewTransform();
}

// The lock is held for the whole drawing, because the input handlers rebuild the node maps and
// drawing also writes positions and hit boxes into the nodes. Panel placement and button states
// come before drawUI so that it works with this frame's values. The unnamed flag is ignored and
// the base class is given false.
void QVLayerOrderModule::render(int width, int height, bool, float time)
{
    QVBaseProcessModule::render(width, height, false, time);
    std::lock_guard<std::mutex> hold(layerOrderLock);
    if (activeTab == regionsTab)
        drawRegionsView(width, height);
    else
        drawEventsView(width, height);
    drawTabTitles(width, height);
    updateButtonStates();
    drawUI(width, height, time);
}

// Runs from the right edge of one node to the left edge of the next and ends in a dot. With
// centers at 230 and 530 and both widths 200, the line goes from x 330 to 430. The bar uses only
// the first node's y, which suits nodes laid out at one height.
void QVLayerOrderModule::drawConnector(const glm::vec2& from, float fromWidth, const glm::vec2& to, float toWidth)
{
    NVGcontext* ctx = nvgContext;
    const float x0 = from.x + fromWidth * 0.5f, x1 = to.x - toWidth * 0.5f;
    layerFillRect(ctx, x0, from.y - 1.0f, x1 - x0, 2.0f, nvgRGBA(255, 255, 0, 255));
    nvgBeginPath(ctx);
    nvgCircle(ctx, x1, to.y, 5.0f);
    nvgFillColor(ctx, nvgRGBA(255, 255, 0, 255));
    nvgFill(ctx);
}

void QVLayerOrderModule::drawRegionsView(int w, int h)
{
    NVGcontext* ctx = nvgContext;
    nvgBeginFrame(ctx, float(w), float(h), 1.0f);
    // nvgBeginFrame resets the context's transform, so pan and zoom have to be applied again after
    // it; otherwise the nodes would be drawn where the hit tests do not look for them.
    applyViewTransform();
    int i = 0;
    const QVLayerOrderNode* previous = nullptr;
    for (auto& [time, node] : regionNodes) {
        // Nodes are spaced evenly by their place in the map, not by their time: the centers stand
        // at x 230, 530, 830 and so on. The stored pos is what contains and the box selection test
        // against, so a rebuilt node gets its real place only when it is next drawn.
        node.pos = glm::vec2(230.0f + 300.0f * float(i++), float(h) * 0.5f);
        drawLayerOrderNode(node);
        if (previous) drawConnector(previous->pos, previous->width, node.pos, node.width);
        previous = &node;
    }
    if (isBoxSelecting) {
        // The box corners are kept in view points, while drawing happens under the view transform,
        // so they are converted first. Taking the minimum and maximum keeps the size positive
        // whichever way the pointer was dragged.
        const glm::vec2 a = toCanvas(boxStart), b = toCanvas(boxEnd);
        const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
        layerFillRect(ctx, lo.x, lo.y, hi.x - lo.x, hi.y - lo.y, nvgRGBA(255, 255, 0, 50));
    }
    nvgEndFrame(ctx);
}

void QVLayerOrderModule::drawEventsView(int w, int h)
{
    NVGcontext* ctx = nvgContext;
    nvgBeginFrame(ctx, float(w), float(h), 1.0f);
    applyViewTransform();
    int i = 0;
    const QVlayerEventNode* previous = nullptr;
    for (auto& [time, node] : eventNodes) {
        // Uses the same spacing as the regions track, so switching tabs keeps the columns in
        // place.
        node.pos = glm::vec2(230.0f + 300.0f * float(i++), float(h) * 0.5f);
        drawEventNode(node);
        if (previous) drawConnector(previous->pos, previous->width, node.pos, node.width);
        previous = &node;
    }
    nvgEndFrame(ctx);
}

// With y pointing down, the time label sits below the node, a quarter row away from it. For a
// center y of 300, a height of 100 and rows of 20, the label covers y 355 to 375.
void QVLayerOrderModule::drawNodeHeader(const glm::vec2& pos, float width, float height, float rowHeight, int time)
{
    NVGcontext* ctx = nvgContext;
    const float x = pos.x - width * 0.5f, y = pos.y + height * 0.5f + 0.25f * rowHeight;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x, y, width, rowHeight, 8.0f);
    nvgFillColor(ctx, nvgRGBA(10, 10, 70, 150));
    nvgFill(ctx);
    layerText(ctx, pos.x, y + rowHeight * 0.5f, intToString(time), 22.0f, nvgRGBAf(1, 1, 0, 1));
}

void QVLayerOrderModule::drawLayerOrderNode(QVLayerOrderNode& node)
{
    meshRenderBoneComposition* composition = drawnComposition();
    if (!composition || !node.motor) return;
    NVGcontext* ctx = nvgContext;
    const std::vector<int>& order = node.motor->getOrder();
    // An empty order would divide by zero, so it falls back to the fixed height, which then only
    // sizes the time label. Otherwise a height of 100 with five ids gives rows of 20.
    const float rowHeight = order.empty() ? kLayerRowHeight : node.height / float(order.size());
    const float left = node.pos.x - node.width * 0.5f, top = node.pos.y - node.height * 0.5f;
    // The boxes are collected again on each draw, keyed by region id, and regionRowAt searches
    // them for both the press and the drop. The dragged row's box follows the pointer along with
    // its picture.
    node.rowBoxes.clear();
    for (size_t row = 0; row < order.size(); ++row) {
        const int id = order[row];
        const bool dragged = id == node.dragRegionId;
        const glm::vec2 corner = dragged ? node.dragPos : glm::vec2(left, top + float(row) * rowHeight);
        layerFillRect(ctx, corner.x, corner.y, node.width, rowHeight,
                      dragged ? nvgRGBA(60, 60, 0, 220) : rowFill(row));
        node.rowBoxes[id] = {corner, corner + glm::vec2(node.width, rowHeight)};
        // An id in the order may have no region in this composition; its row is still drawn,
        // without a name, so it can be moved like the others.
        meshRenderRegion* region = composition->getRegionWithId(id);
        layerText(ctx, corner.x + node.width * 0.5f, corner.y + rowHeight * 0.5f, region ? region->getName() : "",
                  22.0f, nvgRGBA(255, 255, 255, 255));
    }
    layerOutline(ctx, node.pos, node.width, node.height,
                 node.selected ? nvgRGBA(255, 255, 10, 255) : nvgRGBA(30, 30, 30, 180));
    if (node.dragRegionId >= 0) {
        // The row under the dragged row's top-left corner is the drop target.
        const int target = node.regionRowAt(node.dragPos);
        for (size_t row = 0; row < order.size(); ++row) {
            const int id = order[row];
            if (id != target || id == node.dragRegionId) continue;
            const float rowTop = top + float(row) * rowHeight;
            node.dropTargetId = id;
            // The half of the target row that holds the point decides the side. For a row from 100
            // to 120, a point at y 106 gives above with the marker at 100, and y 114 gives below
            // with the marker at 120. These fields are what dropDraggedRow uses when the button is
            // released.
            node.dropAbove = rowTop + rowHeight * 0.5f > node.dragPos.y;
            node.dropBelow = !node.dropAbove;
            layerFillRect(ctx, left, node.dropAbove ? rowTop : rowTop + rowHeight, node.width, 3.0f,
                          nvgRGBA(60, 160, 225, 255));
        }
    }
    drawNodeHeader(node.pos, node.width, node.height, rowHeight, node.motor->getSwitchTime());
}

void QVLayerOrderModule::drawEventNode(QVlayerEventNode& node)
{
    NVGcontext* ctx = nvgContext;
    const float left = node.pos.x - node.width * 0.5f, top = node.pos.y - node.height * 0.5f;
    for (size_t row = 0; row < node.entries.size(); ++row) {
        QVlayerEventNode::entry& entry = node.entries[row];
        const float y = top + float(row) * kLayerRowHeight;
        layerFillRect(ctx, left, y, node.width, kLayerRowHeight,
                      int(row) == node.selectedEntry ? nvgRGBA(120, 120, 0, 220) : rowFill(row));
        // entryAt tests presses against these boxes, so an entry can be hit where it was last
        // drawn.
        entry.boxMin = glm::vec2(left, y);
        entry.boxMax = glm::vec2(left + node.width, y + kLayerRowHeight);
        layerText(ctx, node.pos.x, y + kLayerRowHeight * 0.5f, entry.name, 22.0f, nvgRGBA(255, 255, 255, 255));
    }
    layerOutline(ctx, node.pos, node.width, node.height, nvgRGBA(30, 30, 30, 180));
    drawNodeHeader(node.pos, node.width, node.height, kLayerRowHeight, node.time);
}

void QVLayerOrderModule::drawTabTitles(int w, int h)
{
    // Only the active tab's panel is visible. Its position is worked out from its own width on
    // every frame, which keeps it at the right edge when the view is resized.
    nanogui::Window* shown = activeTab == regionsTab ? regionsPanel : eventsPanel;
    nanogui::Window* hidden = activeTab == regionsTab ? eventsPanel : regionsPanel;
    shown->setPosition(nanogui::Vector2i(w - shown->width(), 0));
    shown->setVisible(true);
    hidden->setVisible(false);

    NVGcontext* ctx = nvgContext;
    nvgBeginFrame(ctx, float(w), float(h), 1.0f);
    // The titles ignore pan and zoom. That also puts the boxes measured below in view points, the
    // units in which mouseDown compares them.
    nvgResetTransform(ctx);
    nvgFontFace(ctx, "sans");
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    // "Events" starts a gap after the widest "Regions" (the active size), so the titles never
    // run into each other and stay put when the tab changes.
    nvgFontSize(ctx, kActiveTitleSize);
    const float regionsWidth = nvgTextBounds(ctx, 0.0f, 0.0f, "Regions", nullptr, nullptr);
    // If "Regions" measures 180 at the active size, "Events" starts at 10 + 180 + 40 = 230,
    // whichever tab is active.
    const std::pair<const char*, float> titles[] = {{"Regions", 10.0f},
                                                    {"Events", 10.0f + regionsWidth + kTitleGap}};
    for (int i = 0; i < 2; ++i) {
        const bool active = i == activeTab;
        nvgFontSize(ctx, active ? kActiveTitleSize : 42.0f);
        nvgFillColor(ctx, active ? nvgRGBAf(1, 1, 1, 1) : nvgRGBAf(0.8f, 0.8f, 0.8f, 0.8f));
        float bounds[4];
        nvgTextBounds(ctx, titles[i].second, 20.0f, titles[i].first, nullptr, bounds);
        // Stored as left, top, right, bottom, so z is the right edge that mouseDown reads.
        tabTitleBoxes[i] = glm::vec4(bounds[0], bounds[1], bounds[2], bounds[3]);
        nvgText(ctx, titles[i].second, 20.0f, titles[i].first, nullptr);
    }
    nvgEndFrame(ctx);
}

// Polls the selection and the clipboard on every frame, so handlers that change them need not
// touch the buttons. It reads the shared state without locking, relying on render to hold
// layerOrderLock.
void QVLayerOrderModule::updateButtonStates()
{
    const bool anySelected = getSelectedNodeCount() > 0;
    for (nanogui::Button* button : {removeRegionButton, setRegionTimeButton, copyButton, cutButton})
        button->setEnabled(anySelected);
    pasteButton->setEnabled(!clipboard.empty());
    removeEventButton->setEnabled(selectedEventIndex >= 0);
    setEventTimeButton->setEnabled(selectedEventIndex >= 0);
}

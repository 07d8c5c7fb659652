// The layout graph's windows and its drawing: the tree's links and boxes, the hierarchy's
// bands and rows, the mode bar and the drag rectangle.

#include "tools/anim_layout/qv_anim_layout_module.h"

#include "document/engine_values.h"
#include "motors/framework/data_exchange_worker.h"
#include "render/vg/nanovg.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

// A resolution of 2 means two columns in a horizontal grid and two rows in a vertical one, so the
// label and box sit side by side in the find window and stacked in the rename window. As with
// other nanogui children, the parent owns the new widget, so nothing here deletes it.
nanogui::Widget* layoutGridPanel(nanogui::Widget* parent, nanogui::Orientation orientation)
{
    auto* panel = new nanogui::Widget(parent);
    panel->setLayout(new nanogui::GridLayout(orientation, 2, nanogui::Alignment::Middle, 0, 6));
    return panel;
}

// The position is only a starting value: updateFindWindow moves the find window every frame, and
// beginRename centres the rename window when it opens.
nanogui::Window* layoutToolWindow(nanogui::Widget* parent)
{
    auto* window = new nanogui::Window(parent, "");
    window->setPosition(nanogui::Vector2i(-5, 515));
    window->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));
    return window;
}

// The invalid mark wins over depth, and depths beyond 2 stay white. All four channels are scaled
// by the node's alpha, so a box dimmed to 0.5 turns both darker and more transparent: the root's
// green of 80/255 (0.31) becomes 0.16 at opacity 0.5.
NVGcolor layoutBoxColor(const layoutBaseNode& node)
{
    NVGcolor c = nvgRGBA(255, 255, 255, 255);
    if (node.invalid)
        c = nvgRGBA(255, 0, 0, 255);
    else if (node.depth == 0)
        c = nvgRGBA(0, 80, 120, 255);
    else if (node.depth == 1)
        c = nvgRGBA(0, 30, 50, 255);
    else if (node.depth == 2)
        c = nvgRGBA(60, 60, 90, 255);
    return nvgRGBAf(c.r * node.alpha, c.g * node.alpha, c.b * node.alpha, c.a * node.alpha);
}

// Sets font, size, alignment and fill on each call, because NanoVG keeps them as state and an
// earlier draw may have left other values. Needs an open NanoVG frame.
void layoutLabel(NVGcontext* ctx, float x, float y, const std::string& text, float size, int align, NVGcolor color)
{
    nvgFontFace(ctx, "sans-bold");
    nvgFontSize(ctx, size);
    nvgTextAlign(ctx, align);
    nvgFillColor(ctx, color);
    nvgText(ctx, x, y, text.c_str(), nullptr);
}

} // namespace

// The screen must exist before createUI, which parents its windows on it. performLayout comes last
// because it sizes the widgets that exist by then.
void QVAnimLayoutModule::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
}

void QVAnimLayoutModule::createUI()
{
    findWindow = layoutToolWindow(screen.get());
    nanogui::Widget* findPanel = layoutGridPanel(findWindow, nanogui::Orientation::Horizontal);
    auto* findLabel = new nanogui::Label(findPanel, "Find:", "sans");
    findLabel->setFixedWidth(50);
    findBox = new nanogui::TextBox(findPanel, "");
    findBox->setEditable(true);
    findBox->setFixedWidth(100);

    renameWindow = layoutToolWindow(screen.get());
    nanogui::Widget* renamePanel = layoutGridPanel(renameWindow, nanogui::Orientation::Vertical);
    auto* renameLabel = new nanogui::Label(renamePanel, "Rename:", "sans");
    renameLabel->setFixedWidth(200);
    renameBox = new nanogui::TextBox(renamePanel, "None");
    renameBox->setEditable(true);
    renameBox->setFixedWidth(200);
    nanogui::Widget* buttons = layoutGridPanel(renameWindow, nanogui::Orientation::Horizontal);
    auto* ok = new nanogui::Button(buttons, "Ok");
    ok->setFixedWidth(100);
    // Both button callbacks hold a raw this, so the module must outlive the widgets.
    ok->setCallback([this] { confirmRename(); });
    auto* cancel = new nanogui::Button(buttons, "Cancel");
    cancel->setFixedWidth(100);
    cancel->setCallback([this] { cancelRename(); });
    renameWindow->setVisible(false);
}

// Later calls paint over earlier ones. The graph, mode bar and drag rectangle each open and close
// a NanoVG frame of their own, so none may be called from inside another. The find text is read
// after the graph is drawn, so a changed filter shows in the highlights from the next frame on.
void QVAnimLayoutModule::renderFrame(int width, int height, float time)
{
    QVBaseProcessModule::render(width, height, false, time);
    drawGraph(width, height);
    drawModeBar(width, height);
    drawDragRectangle(width, height);
    updateFindWindow(width);
    drawUI(width, height, time);
}

void QVAnimLayoutModule::drawGraph(int width, int height)
{
    NVGcontext* ctx = nvgContext;
    const bool treeShown = mode == modeMotorClass || mode == modeRenameMotor;
    // Leaving before nvgBeginFrame keeps begin and end paired when the shown view has no data yet.
    if (!(treeShown ? bool(rootNode) : bool(hierarchy))) return;
    nvgBeginFrame(ctx, float(width), float(height), 1.0f);
    {
        // mouseDown, mouseDrag, rightMouseDrag and scrollZoom take the same mutex, so they cannot
        // change the view transform halfway through a drawing. nvgEndFrame can run after the
        // release because the paths and text have been recorded by then.
        std::lock_guard<std::mutex> hold(moduleLock);
        treeShown ? drawTree() : drawHierarchy();
    }
    nvgEndFrame(ctx);
}

// The path is an outer rectangle with the box cut out as a hole, so the shadow is painted only
// around the box. The outer rectangle reaches 10 units beyond the left, right and top edges and 20
// below the bottom (h + 30, starting at y - 10). nvgPathWinding affects the latest sub-path, so it
// must directly follow the rounded rectangle.
void QVAnimLayoutModule::drawBoxShadow(float x, float y, float w, float h)
{
    NVGcontext* ctx = nvgContext;
    const NVGpaint shadow = nvgBoxGradient(ctx, x, y, w, h, 10.0f, 10.0f, nvgRGBA(0, 0, 0, 128), nvgRGBA(0, 0, 0, 0));
    nvgBeginPath(ctx);
    nvgRect(ctx, x - 10.0f, y - 10.0f, w + 20.0f, h + 30.0f);
    nvgRoundedRect(ctx, x, y, w, h, 5.0f);
    nvgPathWinding(ctx, NVG_HOLE);
    nvgFillPaint(ctx, shadow);
    nvgFill(ctx);
}

// nvgTextBounds measures with the current font, size and alignment, so callers must set these to
// the caption's values first. They also call this before drawing the text, which keeps the yellow
// behind the letters.
void QVAnimLayoutModule::highlightText(float x, float y, const std::string& text)
{
    if (!matchesFind(text)) return;
    NVGcontext* ctx = nvgContext;
    float bounds[4];
    nvgTextBounds(ctx, x, y, text.c_str(), nullptr, bounds);
    nvgBeginPath(ctx);
    nvgRect(ctx, bounds[0], bounds[1], bounds[2] - bounds[0], bounds[3] - bounds[1]);
    nvgFillColor(ctx, nvgRGBAf(1.0f, 1.0f, 0.0f, 0.5f));
    nvgFill(ctx);
}

void QVAnimLayoutModule::drawTree()
{
    NVGcontext* ctx = nvgContext;
    nvgResetTransform(ctx);
    nvgTransform(ctx, viewTransform[0], viewTransform[1], viewTransform[2], viewTransform[3], viewTransform[4],
                 viewTransform[5]);
    // Links first, so that the boxes cover them.
    rootNode->forEach([&](layoutBaseNode& node) {
        if (!node.parent) return;
        // Half the child's height also serves for the parent's bottom edge, so links meet both
        // boxes only while the two are equally tall. With the parent at (400, 30), the child at
        // (200, 130) and height 40, the curve runs from (400, 50) to (200, 110) with control
        // points (300, 50) and (200, 80).
        const float hh = node.height / 2.0f, px = node.parent->x, py = node.parent->y;
        nvgSave(ctx);
        nvgBeginPath(ctx);
        nvgStrokeColor(ctx, nvgRGBA(255, 255, 255, 255));
        nvgStrokeWidth(ctx, 1.0f);
        nvgMoveTo(ctx, px, py + hh);
        nvgBezierTo(ctx, (px + node.x) / 2.0f, py + hh, node.x, (py + hh + node.y - hh) / 2.0f, node.x, node.y - hh);
        nvgStroke(ctx);
        nvgRestore(ctx);
    });
    rootNode->forEach([&](layoutBaseNode& node) {
        const float left = node.x - node.width / 2.0f, top = node.y - node.height / 2.0f;
        drawBoxShadow(left, top + 2.0f, node.width, node.height);
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, left, top, node.width, node.height, 5.0f);
        nvgFillColor(ctx, layoutBoxColor(node));
        nvgFill(ctx);
        if (node.selected) {
            nvgStrokeColor(ctx, nvgRGBAf(1.0f, 0.8f, 0.0f, 1.0f));
            nvgStrokeWidth(ctx, 2.0f);
            // No new path has begun since the fill, so this outlines the same rounded rectangle.
            nvgStroke(ctx);
        }
        // Type boxes keep the type name for lookups but show the name users know the type by.
        const std::string caption =
            node.depth == 1 ? dataExchangeWorker::displayNameOf(node.name) : node.name;
        // Set here for highlightText's measurement, although layoutLabel sets the same values
        // again.
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, 18.0f);
        nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        highlightText(node.x, node.y, caption);
        layoutLabel(ctx, node.x, node.y, caption, 18.0f, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE,
                    nvgRGBAf(node.alpha, node.alpha, node.alpha, node.alpha));
        // The dot marks the middle of the bottom edge, where links to the children start; motor
        // boxes have no children and get none.
        if (node.depth <= 1) {
            nvgBeginPath(ctx);
            nvgCircle(ctx, node.x, node.y + node.height / 2.0f, 3.0f);
            nvgFillColor(ctx, nvgRGB(255, 255, 255));
            nvgFill(ctx);
        }
    });
}

void QVAnimLayoutModule::drawHierarchy()
{
    NVGcontext* ctx = nvgContext;
    nvgResetTransform(ctx);
    nvgTransform(ctx, viewTransform[0], viewTransform[1], viewTransform[2], viewTransform[3], viewTransform[4],
                 viewTransform[5]);
    // Bands reach 200 units past the rightmost row's left edge: with that row at x = 560, each
    // band is 760 wide.
    float maxX = 0.0f;
    for (const hGroupEntity& row : hierarchy->entities) maxX = std::max(maxX, row.x);
    for (size_t i = 0; i < hierarchy->spans.size(); ++i) {
        hGroupSpan& band = hierarchy->spans[i];
        // Width and height are stored in the band because hitsBand reads them, so the clickable
        // area is the one computed by the latest drawing.
        band.width = maxX + 200.0f;
        band.height = band.to.y - band.from.y;
        nvgBeginPath(ctx);
        nvgRect(ctx, band.x, band.from.y, band.width, band.height);
        nvgFillColor(ctx, i % 2 == 1 ? nvgRGBA(10, 30, 80, 255) : nvgRGBA(5, 15, 50, 255));
        nvgFill(ctx);
        if (band.highlighted) {
            nvgStrokeColor(ctx, nvgRGBAf(1.0f, 0.8f, 0.0f, 1.0f));
            nvgStrokeWidth(ctx, 2.0f);
            nvgStroke(ctx);
        }
        const float middle = band.from.y + band.height / 2.0f;
        layoutLabel(ctx, band.x + 50.0f, middle, band.name, 18.0f, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE,
                    nvgRGBAf(1, 1, 1, 1));
        layoutLabel(ctx, band.x + 200.0f, middle, dataExchangeWorker::displayNameOf(band.type), 22.0f,
                    NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE, nvgRGBAf(1, 1, 0.3f, 1));
    }
    for (const hGroupEntity& row : hierarchy->entities) {
        // A row's x and y are its top left corner, whereas a tree node's are its centre.
        drawBoxShadow(row.x, row.y, row.width, row.height);
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, row.x, row.y, row.width, row.height, 5.0f);
        nvgFillColor(ctx, nvgRGBA(0, 80, 120, 255));
        nvgFill(ctx);
        if (row.selected) {
            nvgStrokeColor(ctx, nvgRGBAf(1.0f, 0.8f, 0.0f, 1.0f));
            nvgStrokeWidth(ctx, 2.0f);
            nvgStroke(ctx);
        }
        const float cx = row.x + row.width / 2.0f, cy = row.y + row.height / 2.0f;
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, 18.0f);
        nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        highlightText(cx, cy, row.boneName);
        layoutLabel(ctx, cx, cy, row.boneName, 18.0f, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE, nvgRGBAf(1, 1, 1, 1));
    }
}

// Works in window coordinates, untouched by pan and zoom. The caption positions are stored on each
// draw because mouseDown tests presses against them; in a window 600 high they lie at y = 550,
// inside a bar from 520 to 600. Renaming a tree motor still counts as the tree view, and the other
// rename modes as the hierarchy.
void QVAnimLayoutModule::drawModeBar(int w, int h)
{
    NVGcontext* ctx = nvgContext;
    nvgBeginFrame(ctx, float(w), float(h), 1.0f);
    nvgResetTransform(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, 0.0f, float(h) - 80.0f, float(w), 80.0f);
    nvgFillColor(ctx, nvgRGBA(10, 10, 10, 150));
    nvgFill(ctx);
    const bool treeShown = mode == modeMotorClass || mode == modeRenameMotor;
    motorClassTabPos = glm::vec2(150.0f, float(h) - 50.0f);
    boneHierarchyTabPos = glm::vec2(450.0f, float(h) - 50.0f);
    const NVGcolor shown = nvgRGBA(255, 255, 255, 255), other = nvgRGB(100, 100, 100);
    const int centred = NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE;
    layoutLabel(ctx, motorClassTabPos.x, motorClassTabPos.y, "Motor Class", treeShown ? 50.0f : 32.0f, centred,
                treeShown ? shown : other);
    layoutLabel(ctx, boneHierarchyTabPos.x, boneHierarchyTabPos.y, "Bone Hierarchy", treeShown ? 32.0f : 50.0f,
                centred, treeShown ? other : shown);
    nvgEndFrame(ctx);
}

// The corners are pointer positions, so the view transform is reset first. Taking minimum and
// absolute difference lets the drag go in any direction: from (300, 200) to (100, 260) gives a
// rectangle at (100, 200) sized 200 x 60.
void QVAnimLayoutModule::drawDragRectangle(int w, int h)
{
    if (!boxSelecting) return;
    NVGcontext* ctx = nvgContext;
    nvgBeginFrame(ctx, float(w), float(h), 1.0f);
    nvgResetTransform(ctx);
    const glm::vec2 lo = glm::min(boxStart, boxEnd), size = glm::abs(boxEnd - boxStart);
    nvgBeginPath(ctx);
    nvgRect(ctx, lo.x, lo.y, size.x, size.y);
    nvgFillColor(ctx, nvgRGBA(150, 150, 80, 90));
    nvgFill(ctx);
    nvgEndFrame(ctx);
}

/*
 * Runs the window in which baked clips are lined up, composed into a preview and turned into a new
 * clip. startComputeAnimCache starts the source bake, render steps it once a frame, and when it
 * ends a queued task loads the preview character and empties the node list. The node list lives in
 * the widgets themselves: edits copy the nodes out, change the copy and queue a rebuild that the
 * next render runs. composePreview folds the nodes into the preview entity's bone cache, which
 * playback, the frame label and the export then read. Export creates and activates the clip at
 * once but leaves the motor bake to a task list that outlives the tool.
 */
#include "tools/compositor/qv_anim_compose.h"

#include "document/clip_operations.h"
#include "document/engine_values.h"
#include "document/undo_snapshots.h"
#include "foundation/string_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_render_bone_composition.h"
#include "platform/deferred_task_list.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "render/vg/nanovg.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "widgets/busy_banner.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"
#include "widgets/theme.h"
#include "widgets/vscrollpanel.h"

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kComposeFont = 22;
constexpr float kComposeBannerFont = 70.0f;
constexpr int kIconAdd = 0x2295;
constexpr int kIconRemove = 0x2296;
constexpr int kIconUp = 0x2B06;
constexpr int kIconDown = 0x2B07;
constexpr int kIconGenerate = 0xE74D;
constexpr int kIconPlay = 0x25B6;
constexpr int kIconPause = 0x2016;
constexpr int kIconCreate = 0xE778;
constexpr int kIconClip = 0x1F3AC;

// Stacks its children in either orientation, despite the name. The parent widget owns the result,
// so callers keep plain pointers.
nanogui::Widget* composeRow(nanogui::Widget* parent, nanogui::Orientation orientation)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setLayout(new nanogui::BoxLayout(orientation, nanogui::Alignment::Minimum, 5, 5));
    return widget;
}

nanogui::Label* composeLabel(nanogui::Widget* parent, const std::string& caption)
{
    return new nanogui::Label(parent, caption, "sans", kComposeFont);
}

nanogui::Button* composeIconButton(nanogui::Widget* parent, int icon, const std::string& tooltip,
                                   std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, "", icon);
    button->setTooltip(tooltip);
    button->setCallback(std::move(action));
    return button;
}

} // namespace

// ---- BlendNodeWidget ----

BlendNodeWidget::BlendNodeWidget(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    using nanogui::Orientation;
    setLayout(new nanogui::BoxLayout(Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
    nanogui::Widget* clipRow = composeRow(this, Orientation::Horizontal);
    composeLabel(clipRow, "Clip:");
    clipButton = new nanogui::Button(clipRow, "", kIconClip);
    clipButton->setFontSize(kComposeFont);
    clipButton->setDrawBackground(false);
    nanogui::Widget* panel = composeRow(this, Orientation::Vertical);
    composeLabel(panel, "Blend Frames:");
    nanogui::Widget* frames = composeRow(panel, Orientation::Horizontal);
    // The pointer to member lets one lambda build both boxes, each writing its own end of the
    // blend window. The initial text is only what the box shows; the node's field changes when the
    // user commits a value or the node is replaced.
    const auto frameBox = [&](const char* caption, const char* initial, int AnimCompose::blendNode::*field) {
        composeLabel(frames, caption);
        auto* box = new nanogui::TextBox(frames, initial);
        box->setFontSize(kComposeFont);
        box->setEditable(true);
        box->setFixedWidth(60);
        // Returning true accepts the text as typed. The window is not checked against the clip
        // here; composeBlendNodes reports one that does not fit when the preview is generated.
        box->setCallback([this, field](const std::string& text) {
            node.*field = stringToInt(text);
            return true;
        });
        return box;
    };
    startBox = frameBox("Start:", "0", &AnimCompose::blendNode::blendStart);
    endBox = frameBox("End:", "100", &AnimCompose::blendNode::blendEnd);
}

// Copies the node into the button and boxes. Nothing ties the two together in this direction, so
// call it after assigning node, as reloadBlendNodeWidgets does.
void BlendNodeWidget::refreshLabels()
{
    clipButton->setCaption(node.clipName + " [ " + std::to_string(node.cache.getStartTime()) + " - " +
                           std::to_string(node.cache.getEndTime()) + " ]");
    startBox->setValue(std::to_string(node.blendStart));
    endBox->setValue(std::to_string(node.blendEnd));
}

bool BlendNodeWidget::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    // The children get the event first, so the text boxes and the clip button still work while the
    // same click selects the node.
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    for (nanogui::Widget* sibling : parent()->children())
        if (auto* other = dynamic_cast<BlendNodeWidget*>(sibling)) other->selected = false;
    // Set after the loop, because the loop clears this widget too: it is among its parent's
    // children. At most one node thus stays selected after a click.
    selected = true;
    // Runs after the selection is final, since the listener reads it back to enable the remove and
    // move buttons.
    if (onSelect) onSelect();
    return true;
}

void BlendNodeWidget::draw(NVGcontext* ctx)
{
    nvgStrokeWidth(ctx, 2.0f);
    nvgBeginPath(ctx);
    // The outline is drawn in the parent's coordinates, before Widget::draw moves the origin to
    // this widget, and half a pixel outside the bounds so the children do not cover it.
    nvgRect(ctx, float(mPos.x()) - 0.5f, float(mPos.y()) - 0.5f, float(mSize.x()) + 1.0f, float(mSize.y()) + 1.0f);
    nvgStrokeColor(ctx, selected ? nvgRGBA(255, 255, 0, 255) : nvgRGBA(100, 100, 100, 100));
    nvgStroke(ctx);
    nanogui::Widget::draw(ctx);
}

// ---- MainCustomScrollWindow ----

MainCustomScrollWindow::MainCustomScrollWindow(nanogui::Widget* parent, const std::string& title, float fraction)
    : nanogui::Window(parent, title), scrollFraction(fraction)
{
    // Created first so that it is child 0; performLayout relies on the next widget added to the
    // window being the footer.
    scrollPanel = new nanogui::VScrollPanel(this);
    content = new nanogui::Widget(scrollPanel);
    content->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
}

void MainCustomScrollWindow::performLayout(NVGcontext* ctx)
{
    const int header = theme() ? theme()->mWindowHeaderHeight : 0;
    // The scroll area takes its share of the height below the header and the footer gets what
    // remains. With a height of 700, a header of 30 and a fraction of 0.85, d is 569 and the
    // footer is 101 high, so rounding leaves no gap.
    const int d = int(float(height() - header) * scrollFraction);
    scrollPanel->setPosition(nanogui::Vector2i(0, header));
    scrollPanel->setSize(nanogui::Vector2i(width(), d));
    // The fixed size is set along with the size so that a layout pass that asks for the panel's
    // preferred size gets this one and not the height of its content.
    scrollPanel->setFixedSize(nanogui::Vector2i(width(), d));
    scrollPanel->performLayout(ctx);
    // Without exactly one widget beside the scroll panel there is no footer to place. A third
    // child added straight to the window would leave the footer where it was; put new controls
    // inside the footer.
    if (childCount() != 2) return;
    nanogui::Widget* footer = childAt(1);
    footer->setPosition(nanogui::Vector2i(0, header + d));
    footer->setSize(nanogui::Vector2i(width(), height() - header - d));
    footer->performLayout(ctx);
}

// ---- Module ----

QVAnimCompose::QVAnimCompose() = default;

QVAnimCompose::~QVAnimCompose()
{
    // The bake puts the clip that was active back when it goes.
    sourceBake.reset();
}

void QVAnimCompose::initUI()
{
    // The screen has to exist and hold the drawing context before createUI, which parents both
    // windows to it and lays them out.
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
}

void QVAnimCompose::createUI()
{
    using nanogui::Orientation;
    composeWindow = new MainCustomScrollWindow(screen.get(), "Animation Clip Composition", 0.85f);
    composeWindow->setPosition(nanogui::Vector2i(10, 10));
    // The window's second child, after the scroll panel from its constructor, so performLayout
    // places it as the footer below the node list.
    nanogui::Widget* panel = composeRow(composeWindow, Orientation::Vertical);
    nanogui::Widget* buttons = composeRow(panel, Orientation::Horizontal);
    addButton = composeIconButton(buttons, kIconAdd, "Add Animation Clip", [this] {
        if (onAddClip) onAddClip();
    });
    removeButton =
        composeIconButton(buttons, kIconRemove, "Remove Animation Clip", [this] { removeSelectedBlendNode(); });
    upButton = composeIconButton(buttons, kIconUp, "Move Animation Clip UP", [this] { moveSelectedBlendNode(true); });
    downButton =
        composeIconButton(buttons, kIconDown, "Move Animation Clip DOWN", [this] { moveSelectedBlendNode(false); });
    generateButton = composeIconButton(buttons, kIconGenerate, "Generate new Animation Clip", [this] {
        composePreview();
        // A new preview starts playing, so the button offers pause. The states are refreshed last
        // because Create depends on the frames just composed.
        playButton->setIcon(kIconPause);
        updateUIStates();
    });
    nanogui::Widget* options = composeRow(panel, Orientation::Horizontal);
    blendingBox = new nanogui::CheckBox(options, "Blending");
    blendingBox->setTooltip("Composed Clips will be blended");
    blendingBox->setFontSize(20);
    preserveFKBox = new nanogui::CheckBox(options, "Preserve FK");
    preserveFKBox->setTooltip("Do not change the knots of origial FK motors. Non blending only.");
    preserveFKBox->setFontSize(20);
    composeWindow->setFixedSize(nanogui::Vector2i(300, 700));
    composeWindow->setVisible(true);

    newClipWindow = new nanogui::Window(screen.get(), "New Animation Clip");
    newClipWindow->setLayout(
        new nanogui::BoxLayout(Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
    newClipWindow->setPosition(nanogui::Vector2i(900, 0));
    new nanogui::Label(newClipWindow, "Playback Preview:", "sans", kComposeFont);
    nanogui::Widget* playback = composeRow(newClipWindow, Orientation::Horizontal);
    playButton = new nanogui::Button(playback, "", kIconPlay);
    playButton->setFontSize(19);
    playButton->setCallback([this] { togglePlay(); });
    previewSlider = new nanogui::Slider(playback);
    previewSlider->setFixedHeight(22);
    previewSlider->setFixedWidth(200);
    previewSlider->setCallback([this](float v) { setPreviewTime(v); });
    previewNote = new nanogui::Label(newClipWindow, "", "sans", 20);
    previewNote->setFixedWidth(260);
    previewNote->setColor(nanogui::Color(255, 200, 80, 255));
    previewNote->setVisible(false);
    new nanogui::Label(newClipWindow, "New Clip Options:", "sans", kComposeFont);
    nanogui::Widget* clipOptions = composeRow(newClipWindow, Orientation::Vertical);
    nanogui::Widget* detailRow = composeRow(clipOptions, Orientation::Horizontal);
    composeLabel(detailRow, "Export Detail:");
    exportDetailSlider = new nanogui::Slider(detailRow);
    exportDetailSlider->setFixedHeight(22);
    exportDetailSlider->setFixedWidth(180);
    // Full detail by default: exportToNewAnimClip multiplies the slider's value by 100.
    exportDetailSlider->setValue(1.0f);
    nanogui::Widget* nameRow = composeRow(clipOptions, Orientation::Horizontal);
    composeLabel(nameRow, "Name:");
    nameBox = new nanogui::TextBox(nameRow, "NewClip");
    nameBox->setFontSize(kComposeFont);
    nameBox->setEditable(true);
    nameBox->setFixedWidth(140);
    createButton = new nanogui::Button(nameRow, "Create", kIconCreate);
    createButton->setFontSize(kComposeFont);
    createButton->setEnabled(false);
    createButton->setCallback([this] { exportToNewAnimClip(); });

    updateUIStates();
    screen->performLayout();
    // render passes this list to clampWindowsToScreen every frame; a new top-level window needs an
    // entry to be kept on screen as well.
    windows = {composeWindow, newClipWindow};
}

bool QVAnimCompose::nameIsFree(const std::string& name) const
{
    return !name.empty() && !engine_state::hasAnimClip(name);
}

// Derives the buttons' state afresh from the selection, the preview and the name. Call it after
// changing any of these, as nothing else turns Remove, Up and Down on or off.
void QVAnimCompose::updateUIStates()
{
    const bool selection = getSelectedBlendNodeIndex() >= 0;
    removeButton->setEnabled(selection);
    upButton->setEnabled(selection);
    downButton->setEnabled(selection);
    // Repeats the test below with the committed text, so Create follows a rename without waiting
    // for another change in the list or the preview.
    nameBox->setCallback([this](const std::string& text) {
        createButton->setEnabled(nameIsFree(text) && previewEntity &&
                                 AnimCompose::frameCount(*previewEntity->getBoneCacheManager()) > 0);
        return true;
    });
    // A taken or empty name keeps Create off as much as an empty preview does.
    createButton->setEnabled(previewEntity && AnimCompose::frameCount(*previewEntity->getBoneCacheManager()) > 0 &&
                             nameIsFree(nameBox->value()));
}

// ---- The node list ----

std::vector<BlendNodeWidget*> QVAnimCompose::blendNodeWidgets() const
{
    // The order of the content's children is the order of the composition, and the indices used by
    // the selection and the edits count in this list. Before createUI there is no window and the
    // list is empty.
    std::vector<BlendNodeWidget*> widgets;
    if (!composeWindow) return widgets;
    for (nanogui::Widget* child : composeWindow->content->children())
        if (auto* node = dynamic_cast<BlendNodeWidget*>(child)) widgets.push_back(node);
    return widgets;
}

int QVAnimCompose::getSelectedBlendNodeIndex() const
{
    const std::vector<BlendNodeWidget*> widgets = blendNodeWidgets();
    for (size_t i = 0; i < widgets.size(); ++i)
        if (widgets[i]->selected) return int(i);
    return -1;
}

// An index outside the list, such as -1, clears the selection. onSelect is not called, so the
// caller refreshes the buttons itself.
void QVAnimCompose::selectBlendNode(int index)
{
    const std::vector<BlendNodeWidget*> widgets = blendNodeWidgets();
    for (size_t i = 0; i < widgets.size(); ++i)
        widgets[i]->selected = int(i) == index;
}

std::vector<AnimCompose::blendNode> QVAnimCompose::collectBlendNodes() const
{
    std::vector<AnimCompose::blendNode> nodes;
    for (const BlendNodeWidget* widget : blendNodeWidgets())
        nodes.push_back(widget->node);
    // The ranges are computed on the copies each time. Those stored in a widget's node may date
    // from before an edit, so use the result of this method when compStart or compEnd matter.
    AnimCompose::assignCompositionRanges(nodes);
    return nodes;
}

void QVAnimCompose::addBlendNode(const AnimCompose::blendNode& node, bool before)
{
    std::vector<AnimCompose::blendNode> nodes = collectBlendNodes();
    const int i = getSelectedBlendNodeIndex();
    // With three nodes and the second selected (i = 1), before gives position 1 and after gives
    // position 2. Without a selection the node goes to the end.
    const size_t at = i < 0 ? nodes.size() : before ? size_t(i) : size_t(i) + 1;
    nodes.insert(nodes.begin() + std::ptrdiff_t(std::min(at, nodes.size())), node);
    // The rebuild destroys the node widgets, so it waits for the next render instead of running
    // inside an event that may still be using them. The task holds its own copy of the nodes.
    pendingTasks.push_back([this, nodes] {
        reloadBlendNodeWidgets(nodes);
        updateUIStates();
    });
}

void QVAnimCompose::removeSelectedBlendNode()
{
    const int i = getSelectedBlendNodeIndex();
    if (i < 0) return;
    std::vector<AnimCompose::blendNode> nodes = collectBlendNodes();
    nodes.erase(nodes.begin() + i);
    pendingTasks.push_back([this, nodes] {
        reloadBlendNodeWidgets(nodes);
        updateUIStates();
    });
}

void QVAnimCompose::moveSelectedBlendNode(bool up)
{
    const int i = getSelectedBlendNodeIndex();
    if (i < 0) return;
    std::vector<AnimCompose::blendNode> nodes = collectBlendNodes();
    const int j = up ? i - 1 : i + 1;
    // Moving the first node up or the last one down does nothing, and queues no rebuild.
    if (j < 0 || j >= int(nodes.size())) return;
    std::swap(nodes[size_t(i)], nodes[size_t(j)]);
    pendingTasks.push_back([this, nodes, j] {
        reloadBlendNodeWidgets(nodes);
        // The rebuild replaces the widgets, and the selection with them. Selecting the new index
        // keeps the moved node selected, so repeated clicks carry it further.
        selectBlendNode(j);
        updateUIStates();
    });
}

void QVAnimCompose::clearAllBlendNodes()
{
    pendingTasks.push_back([this] {
        reloadBlendNodeWidgets({});
        updateUIStates();
    });
}

// Replaces the whole list. The nodes must not refer to data inside the current widgets, which are
// gone before the first new one is made; the queued tasks pass copies.
void QVAnimCompose::reloadBlendNodeWidgets(const std::vector<AnimCompose::blendNode>& nodes)
{
    nanogui::Widget* content = composeWindow->content;
    while (content->childCount() > 0)
        content->removeChild(content->childCount() - 1);
    for (const AnimCompose::blendNode& node : nodes) {
        auto* widget = new BlendNodeWidget(content);
        widget->node = node;
        widget->onSelect = [this] { updateUIStates(); };
        widget->refreshLabels();
    }
    // Widgets added after the last layout have no position or size yet.
    screen->performLayout();
}

// ---- Source bake and preview character ----

void QVAnimCompose::setStatusText(const std::string& text)
{
    std::lock_guard<std::mutex> hold(auxLock);
    statusText = text;
}

void QVAnimCompose::startComputeAnimCache()
{
    // The preview goes first, while the tool still shows the old bake's results; the new character
    // is loaded when this bake has finished.
    removePreviewEntity();
    // A bake still running puts its clip back before the new one reads the active clip.
    sourceBake.reset();
    clips.clear();
    setStatusText("Computing...");
    sourceBake = std::make_unique<AnimCompose::sourceClipBake>();
    // Set once sourceBake exists, because render steps the bake without a null check whenever this
    // flag is on.
    computing = true;
}

// Dropping the bake restores the active clip. The flag has to fall with it, as render would
// otherwise step a null bake. The clip list was emptied at the start and is filled only on
// completion, so a cancelled bake leaves none.
void QVAnimCompose::cancelComputeAnimCache()
{
    sourceBake.reset();
    computing = false;
}

void QVAnimCompose::delayLoadChar()
{
    // Runs in the next render, when the computing branch no longer returns early. The node list is
    // emptied because its nodes hold caches copied from an earlier bake.
    pendingTasks.push_back([this] {
        loadPreviewCharacter(charTexture, atlasTexture);
        reloadBlendNodeWidgets({});
        updateUIStates();
    });
}

void QVAnimCompose::removePreviewEntity()
{
    if (!previewEntity) return;
    previewEntity->removeMark = true;
    renderMgr->removeMarkedEntities();
    // Cleared as soon as the render manager has dropped the entity: the other methods take a null
    // pointer to mean there is no preview.
    previewEntity = nullptr;
}

void QVAnimCompose::loadPreviewCharacter(textureObject* charTex, textureObject* atlasTex)
{
    removePreviewEntity();
    characterTexture = charTex;
    atlasTexture = atlasTex;
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    // Without a rig the tool stays usable but has no preview: composing, playback and export
    // return early on the null entity.
    if (!rig || !rig->getRootBone()) return;
    auto* entity = new renderPoseMeshEntity(programs[kBaseTextureSlot], charTex);
    entity->setLinearFiltering(false);
    entity->setGhostProgram(programs[kLuminanceSlot]);
    entity->setUpdateParents(false);
    entity->setOwnsMotorManagers(false);
    meshBoneRenderManager builder;
    builder.addRender(rig);
    entity->initFromRenderManager(&builder, false, 1, true);
    entity->setTexture(charTex);
    entity->setBorrowedBuffers(true);
    entity->setAtlasTexture(atlasTex);
    entity->setCachePlayback(true);
    entity->refreshLayerState();
    entity->getLightingSettings()->ambientFactor = 0.5f;
    // Hidden until composePreview has given it a cache to play.
    entity->visible = false;
    renderMgr->addEntity(entity, false);
    previewEntity = entity;

    // Framed on the character at rest.
    const float* points = entity->getPoints();
    glm::vec2 low(0.0f), high(0.0f);
    for (int i = 0; i < entity->getPointCount(); ++i) {
        const glm::vec2 p(points[3 * i], points[3 * i + 1]);
        // The first point seeds both corners, so the origin does not count as part of the
        // character. With no points the box stays empty and the 1e-3 floor below keeps the zoom
        // above zero.
        low = i == 0 ? p : glm::min(low, p);
        high = i == 0 ? p : glm::max(high, p);
    }
    // The longer side plus a margin becomes the visible height. A character 2 wide and 5 high
    // gives a size of 8, and a view of 1600 by 800 then shows 16 by 8.
    const float size = std::max({high.x - low.x, high.y - low.y, 1e-3f}) * 1.6f;
    const float aspect = float(viewWidth) / float(std::max(1, viewHeight));
    setCamCentre(b2Vec2(0.5f * (low.x + high.x), 0.5f * (low.y + high.y)));
    setZoom(aspect * size, size);
}

// ---- Preview ----

void QVAnimCompose::composePreview()
{
    if (!previewEntity) return;
    const std::vector<AnimCompose::blendNode> nodes = collectBlendNodes();
    // Preserve FK overrides Blending, since the clips' own knots can be kept only when their
    // frames are joined whole.
    const bool noBlend = !blendingBox->checked() || preserveFKBox->checked();
    std::string why;
    meshBoneCacheManager composed = AnimCompose::composeBlendNodes(nodes, noBlend, &why);
    // Shown before the early return below, so the user learns why nothing was composed. The layout
    // follows because the note changes the window's height. An empty reason hides the note left by
    // an earlier attempt.
    previewNote->setCaption(why);
    previewNote->setVisible(!why.empty());
    screen->performLayout();
    // Too few clips leave the preview as it was.
    if (nodes.size() < 2) return;
    *previewEntity->getBoneCacheManager() = std::move(composed);
    // The time left from the previous composition may lie outside the new one, so playback
    // restarts at its first frame. With two or more nodes even an empty result replaces the old
    // preview, which turns Create off until a composition succeeds.
    previewEntity->setRenderTime(float(previewEntity->getBoneCacheManager()->getStartTime()));
    previewEntity->visible = true;
    playing = true;
    previewSpeed = 1.0f;
}

void QVAnimCompose::togglePlay()
{
    // The icon shows what the next click will do, so it is picked from the state before the flip:
    // a playing preview is about to pause and gets the play icon.
    playButton->setIcon(playing ? kIconPlay : kIconPause);
    playing = !playing;
}

void QVAnimCompose::setPreviewTime(float v)
{
    if (!previewEntity) return;
    const meshBoneCacheManager& cache = *previewEntity->getBoneCacheManager();
    // Maps the slider's 0 to 1 onto the cache's range. From 10 to 50, a value of 0.25 gives frame
    // 20; advancePreview does the reverse, (20 - 10) / 40.
    previewEntity->setRenderTime((1.0f - v) * float(cache.getStartTime()) + v * float(cache.getEndTime()));
}

void QVAnimCompose::advancePreview()
{
    if (!previewEntity || !playing) return;
    const meshBoneCacheManager& cache = *previewEntity->getBoneCacheManager();
    const float start = float(cache.getStartTime()), end = float(cache.getEndTime());
    // Moves by previewSpeed frames per rendered frame, not by elapsed time, so playback follows
    // the display's rate.
    float t = previewEntity->getRenderTime() + previewSpeed;
    // The end frame itself is shown before the wrap. Over 0 to 30 at speed 1, frame 30 is drawn,
    // then 31 exceeds the end and becomes 0.
    if (t > end) t = start;
    previewEntity->setRenderTime(t);
    // A single frame has no range to place the slider in: it stays at the start.
    previewSlider->setValue(end > start ? (t - start) / (end - start) : 0.0f);
}

void QVAnimCompose::drawFrameLabel(int width, int height)
{
    if (!previewEntity) return;
    nvgBeginFrame(nvgContext, float(width), float(height), float(width) / float(std::max(1, height)));
    nvgFontSize(nvgContext, 50.0f);
    nvgTextAlign(nvgContext, NVG_ALIGN_CENTER | NVG_ALIGN_BOTTOM);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFillColor(nvgContext, nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    const std::string text = "Frame: " + std::to_string(int(previewEntity->getRenderTime())) + "/" +
                             std::to_string(previewEntity->getBoneCacheManager()->getEndTime());
    nvgText(nvgContext, float(width) * 0.5f, float(height), text.c_str(), nullptr);
    nvgEndFrame(nvgContext);
}

void QVAnimCompose::render(int width, int height, bool, float time)
{
    // Kept at 1 or more because the framing and the panning use them later, outside this call.
    viewWidth = std::max(1, width);
    viewHeight = std::max(1, height);
    QVBaseProcessModule::render(width, height, false, time);
    clampWindowsToScreen(width, height, windows);
    if (computing) {
        {
            // The lock covers only the banner. It must be released before step, whose progress
            // callback takes the same non-recursive mutex in setStatusText and would hang.
            std::lock_guard<std::mutex> hold(auxLock);
            drawBusyBanner(statusText, nvgContext, width, height, 0.0f, kComposeBannerFont);
        }
        // One clip a frame, so the banner shows which one is being baked.
        if (!sourceBake->step([this](const std::string& text) { setStatusText(text); })) {
            clips = sourceBake->takeClips();
            sourceBake.reset();
            computing = false;
            delayLoadChar();
        }
        // While a bake runs, queued tasks wait and the windows are not drawn, so nodes cannot be
        // edited against a half-filled clip list.
        return;
    }
    // Work queued by the last frame or an event runs first; the frame shows its result, as no
    // frame may come after it (a bake it starts shows from the next).
    std::vector<std::function<void()>> tasks;
    // Swapping first means a task may queue more work without changing the vector being walked;
    // that work runs in the next frame.
    tasks.swap(pendingTasks);
    for (const auto& task : tasks)
        task();
    // One of the tasks may have started a bake, which removes the preview and leaves nothing to
    // advance.
    if (computing) return;
    advancePreview();
    drawFrameLabel(width, height);
    drawUI(width, height, time);
}

// ---- The new clip ----

void QVAnimCompose::exportToNewAnimClip()
{
    if (!previewEntity) return;
    const std::string name = nameBox->value();
    if (engine_state::hasAnimClip(name)) return;
    // Checked before the undo state is pushed and the clip created, so a refusal leaves the
    // project and the undo list as they were.
    if (preserveFKBox->checked() &&
        !AnimCompose::joinsWholeClips(*previewEntity->getBoneCacheManager(), collectBlendNodes())) {
        // The preview was blended before Preserve FK was ticked.
        showMessage("Cannot Create Clip", "Preserve FK keeps the clips' own keys: Generate again with it ticked.");
        return;
    }
    // Undo takes the new clip away again and brings back the clip that was active.
    engine_state::pushUndoState(engine_state::undoContextOfMode(engine_state::getMainMode()), false, true);
    if (!engine_state::createAnimClip(name)) {
        // Nothing changed, so the state pushed above would be an undo step with no effect.
        engine_state::discardLastUndoState(engine_state::undoContextOfMode(engine_state::getMainMode()));
        return;
    }
    // The order matters: the clip has to be active before the range is set and stored, since
    // storeRangeInActiveClip writes to whichever clip is active.
    engine_state::setActiveClipByName(name);
    const meshBoneCacheManager& cache = *previewEntity->getBoneCacheManager();
    engine_state::setGlobalTimeRange(cache.getStartTime(), cache.getEndTime());
    engine_state::storeRangeInActiveClip();
    if (runTasks) {
        // The task runs once the tool has closed: it takes its own copy of the composition.
        auto composed = std::make_shared<meshBoneCacheManager>(cache);
        // Everything is captured by value and this is not, so the task does not need the module to
        // exist. The shared pointer also gives the bake the mutable cache it asks for, which a
        // plain capture in a const lambda would not.
        runTasks->append([composed, nodes = collectBlendNodes(), preserveFK = preserveFKBox->checked(),
                          detail = exportDetailSlider->value() * 100.0f, exported = onExported] {
            bakeIntoActiveClip(*composed, nodes, preserveFK, detail);
            if (exported) exported();
        });
    }
    // Called right after the clip is created, while its motors may still be waiting for the task;
    // onExported is the call that follows the bake.
    if (onClipCreated) onClipCreated(name);
}

void QVAnimCompose::bakeIntoActiveClip(meshBoneCacheManager& composed,
                                       const std::vector<AnimCompose::blendNode>& nodes, bool preserveFK,
                                       float detail)
{
    // Looked up when the task runs, so the bake goes into the clip active at that moment; the new
    // clip must still be the active one.
    posedCharacterMesh* entity = engine_state::getRenderPoseEntity();
    meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
    if (!entity || !manager || entity->getRenderCompositions().empty()) return;
    // Uses the first render composition and plain FK motors, keyed from the composition's own
    // first frame, which matches the range stored for the clip at export.
    AnimCompose::bakeCompositionIntoClip(*entity->getRenderCompositions().front(), composed, *manager, false,
                                         composed.getStartTime(), detail, nodes, preserveFK);
}

// ---- Pointer ----

void QVAnimCompose::mouseDownEvent(const glm::vec2& position, bool rightButton)
{
    if (!rightButton) return;
    panning = true;
    lastPanPos = position;
}

void QVAnimCompose::mouseDragEvent(const glm::vec2& position)
{
    if (!panning) return;
    const glm::vec2 from = screenToWorld(lastPanPos, float(viewWidth), float(viewHeight));
    const glm::vec2 to = screenToWorld(position, float(viewWidth), float(viewHeight));
    // Moves the camera against the drag so the grabbed point stays under the pointer: dragging
    // from world x 3 to 5 shifts it by -2. Both positions are converted with the camera as it is
    // before the move.
    panCamera(b2Vec2(from.x - to.x, from.y - to.y));
    // The next drag event measures from here; keeping the first position would add the earlier
    // movement again each time.
    lastPanPos = position;
}

void QVAnimCompose::mouseUpEvent()
{
    panning = false;
}

void QVAnimCompose::scrollZoom(int steps)
{
    // Only the direction counts: three steps zoom by the same 1.1 as one, and zero leaves the view
    // unchanged.
    if (steps >= 1)
        zoom(1.1f);
    else if (steps < 0)
        zoom(0.9f);
}

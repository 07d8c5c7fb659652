/*
 * Implements the modal windows of the particle tool: a text editor for one value, a sprite chooser
 * on the texture atlas, and small windows that wait for a pick on another canvas. The module's
 * open functions create a window, set dialogOpen and install onClose; the window's buttons call
 * onClose, which clears the flag. The value editor writes the property itself, while the sprite
 * and pick results are written inside onClose. Those handlers hold plain pointers to the property
 * or object, which must stay alive until the window closes. Atlas edits are saved to the two atlas
 * files and then read back into the chooser.
 */
#include "tools/particles/particles_dialogs.h"

#include "document/engine_values.h"
#include "export/atlas_files.h"
#include "export/texture_atlas.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "model/mesh_render_region.h"
#include "particles/data_flow_object.h"
#include "particles/data_flow_property.h"
#include "particles/data_nodes.h"
#include "particles/particles_manager.h"
#include "platform/ui_bridge.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "tools/particles/qv_particles_tool_module.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/vscrollpanel.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace engine_state = tvk::engine_state;

namespace {

const nanogui::Color kParticleDialogText(1.0f, 1.0f, 0.3f, 1.0f);

nanogui::Button* particleDialogButton(nanogui::Widget* row, const std::string& caption, std::function<void()> action)
{
    // A nanogui parent owns its children, so the plain new here and in the other builders needs no
    // matching delete.
    auto* button = new nanogui::Button(row, caption);
    button->setFontSize(20);
    button->setCallback(std::move(action));
    return button;
}

nanogui::Widget* particleDialogRow(nanogui::Widget* parent)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 5, 5));
    return row;
}

} // namespace

void showParticleDialog(NVGcontext* ctx, nanogui::Window* window)
{
    // Size, then layout, then centring: the window can be centred only once its final size is
    // known.
    window->setSize(window->preferredSize(ctx));
    window->performLayout(ctx);
    if (nanogui::ScreenX* screen = nanogui::ScreenX::getScreenX(window)) {
        screen->centerWindow(window);
        const nanogui::Vector2i at = window->position();
        // A window larger than the screen is centred at a negative position, for example (800 -
        // 1000) / 2 = -100, with its title bar partly out of reach. It goes to the top left corner
        // instead, even if only one coordinate is negative.
        if (at.x() < 0 || at.y() < 0)
            window->setPosition(nanogui::Vector2i(0, 0));
        screen->moveWindowToFront(window);
    }
    window->setModal(true);
    window->setVisible(true);
    window->requestFocus();
}

// ---- Value editor ----

std::string particleValueEditorText(const dataFlow::Property& property)
{
    switch (property.kind()) {
    case dataFlow::PropertyKind::str:
        return *static_cast<const dataFlow::PropertyStr&>(property).m_value;
    case dataFlow::PropertyKind::integer:
        return std::to_string(*static_cast<const dataFlow::PropertyInt&>(property).m_value);
    case dataFlow::PropertyKind::floating: {
        std::ostringstream out;
        // Four significant digits, as in the panel's row, so the editor opens with the text that
        // was clicked: 0.123456 gives 0.1235.
        out << std::setprecision(4) << *static_cast<const dataFlow::PropertyFloat&>(property).m_value;
        return out.str();
    }
    // Kinds without a text form get the placeholder the box is created with; applyValue stores
    // nothing for them unless a setter is installed.
    default:
        return "10000";
    }
}

setPropWindow::setPropWindow(NVGcontext* ctx, nanogui::Widget* parent, dataFlow::Property* property)
    : nanogui::Window(parent, "Set Value"), property(property)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
    nanogui::Widget* first = particleDialogRow(this);
    new nanogui::Label(first, property->m_name, "sans", 20);
    auto* box = new nanogui::TextBox(first, "10000");
    box->setEditable(true);
    box->setFontSize(20);
    box->setFixedWidth(200);
    // Enter applies the value; losing the focus (to "Cancel", say) does not.
    box->setEnterCallback([this] { applyValue(); });
    textBox = box;
    nanogui::Widget* second = particleDialogRow(this);
    particleDialogButton(second, "Ok", [this] { applyValue(); });
    particleDialogButton(second, "Cancel", [this] {
        dispose();
        if (onClose)
            onClose(false);
    });
    showParticleDialog(ctx, this);
    textBox->setValue(particleValueEditorText(*property));
    if (nanogui::ScreenX* screen = nanogui::ScreenX::getScreenX(this))
        screen->updateFocus(textBox);
    // Sends Ctrl+A to the box, so the old value is selected and the first typed character replaces
    // it. The box must already have the focus, hence the order.
    textBox->keyboardEvent(nanogui::key::A, 0, nanogui::key::Press, nanogui::key::ControlModifier);
}

void setPropWindow::applyValue()
{
    // Enter and "Ok" can both arrive before the window is gone; the second call must not write the
    // value or report the closing again.
    if (disposeRequested())
        return;
    // The box's text as typed, committed or not.
    const std::string text = textBox->focused() ? textBox->editText() : textBox->value();
    // A setter replaces the switch entirely, so it can refuse the text. The window closes as
    // accepted either way.
    if (setter) {
        setter(property, text);
    } else {
        switch (property->kind()) {
        case dataFlow::PropertyKind::str:
            *static_cast<dataFlow::PropertyStr*>(property)->m_value = text;
            break;
        case dataFlow::PropertyKind::integer:
            *static_cast<dataFlow::PropertyInt*>(property)->m_value = stringToInt(text);
            break;
        // strtof stops at the first character that doesn't fit: "1.5x" stores 1.5, and a text that
        // doesn't start with a number stores 0.
        case dataFlow::PropertyKind::floating:
            *static_cast<dataFlow::PropertyFloat*>(property)->m_value = std::strtof(text.c_str(), nullptr);
            break;
        default:
            break;
        }
    }
    // onClose is still read after this call, so the window has to outlive the handler that
    // disposes it.
    dispose();
    if (onClose)
        onClose(true);
}

// ---- Sprite image manager ----

SpriteSwapPanel::SpriteSwapPanel(nanogui::Widget* parent) : nanogui::ImagePanel(parent)
{
    setThumbSize(150);
    // The callback carries only the index, so the modifier keys are asked from the screen; without
    // a screen the click counts as a plain one.
    setCallback([this](int index) {
        nanogui::ScreenX* screen = nanogui::ScreenX::getScreenX(this);
        clickThumbnail(index, screen ? screen->modifiers() : 0);
    });
    // Selected thumbnails get a yellow frame and their place in the selection: with selection {4,
    // 1}, thumbnail 4 shows 1 and thumbnail 1 shows 2.
    setThumbDrawCallback([this](NVGcontext* ctx, int index, float x, float y, float size) {
        const auto at = std::find(selection.begin(), selection.end(), index);
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, x + 0.5f, y + 0.5f, size - 1.0f, size - 1.0f, 3.5f);
        nvgStrokeWidth(ctx, 1.0f);
        nvgStrokeColor(ctx, at != selection.end() ? nvgRGBA(255, 255, 0, 255) : nvgRGBA(255, 255, 255, 80));
        nvgStroke(ctx);
        if (at == selection.end())
            return;
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, size / 5.0f);
        nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
        nvgTextAlign(ctx, NVG_ALIGN_RIGHT | NVG_ALIGN_BOTTOM);
        const std::string number = std::to_string(at - selection.begin() + 1);
        nvgText(ctx, x + size - 10.0f, y + size, number.c_str(), nullptr);
    });
}

SpriteSwapPanel::~SpriteSwapPanel() { releaseImages(); }

// The images are deleted through the context that created them, which rebuildImages remembers, so
// that context has to outlive the panel. Before the first rebuild there is no context and just the
// list is cleared.
void SpriteSwapPanel::releaseImages()
{
    if (imageContext)
        for (const auto& [image, name] : mImages)
            nvgDeleteImage(imageContext, image);
    mImages.clear();
}

void SpriteSwapPanel::loadAtlas(const std::string& jsonPath, const std::string& pngPath)
{
    // A missing file and a failed load both end with a new container, so that a first import has
    // something to add to. The thumbnails keep showing the old atlas until rebuildImages runs.
    container = fileExists(jsonPath) ? loadContainerWithImage(jsonPath, pngPath) : nullptr;
    if (!container)
        container = createContainer(4096);
}

// Replaces the thumbnails but leaves the selection alone. The selection holds indexes into
// mImages, so a caller that changes the set of images has to clear it.
void SpriteSwapPanel::rebuildImages(NVGcontext* ctx)
{
    releaseImages();
    imageContext = ctx;
    if (!container)
        return;
    // Must come before the loop, which reads the image that each member holds.
    container->extractMemberImages();
    for (const auto& member : container->getMembers()) {
        if (!member->image || member->width <= 0 || member->height <= 0)
            continue;
        const int image = nvgCreateImageRGBA(ctx, member->width, member->height, 0, member->image->data());
        // The member's id travels as the image's name, and selectById and selectedImageId parse it
        // back. The skipped members above mean that a thumbnail's index can differ from the
        // member's index.
        mImages.emplace_back(image, std::to_string(member->img_id));
    }
}

void SpriteSwapPanel::selectById(int imgId)
{
    // An id without a thumbnail selects nothing, and an id given twice is selected once.
    for (size_t i = 0; i < mImages.size(); ++i)
        if (std::atoi(mImages[i].second.c_str()) == imgId &&
            std::find(selection.begin(), selection.end(), int(i)) == selection.end())
            selection.push_back(int(i));
}

int SpriteSwapPanel::selectedImageId(int index) const
{
    // -1 asks for the first selected thumbnail. With nothing selected it becomes -2, which the
    // range check below turns into the result -1. An explicit index also gives -1 unless it is
    // part of the selection.
    if (index == -1)
        index = selection.empty() ? -2 : selection.front();
    if (index < 0 || size_t(index) >= mImages.size() ||
        std::find(selection.begin(), selection.end(), index) == selection.end())
        return -1;
    return std::atoi(mImages[size_t(index)].second.c_str());
}

void SpriteSwapPanel::clickThumbnail(int index, int modifiers)
{
    if (index < 0 || size_t(index) >= mImages.size())
        return;
    // An exact comparison: Ctrl together with another modifier acts as a plain click and replaces
    // the selection.
    if (multiSelect && modifiers == nanogui::key::ControlModifier) {
        const auto at = std::find(selection.begin(), selection.end(), index);
        // Erasing keeps the order of the rest, so the numbers drawn after the removed thumbnail
        // move down by one.
        if (at != selection.end())
            selection.erase(at);
        else
            selection.push_back(index);
        return;
    }
    selection = {index};
}

bool SpriteSwapPanel::removeSelected()
{
    if (selection.empty() || !container)
        return false;
    bool removed = false;
    for (int index : selection) {
        // Ids are looked up in mImages, which does not change during the loop, so taking a member
        // out of the container does not shift the indexes still to come.
        const int id = selectedImageId(index);
        if (id < 0)
            continue;
        if (!container->removeMemberAndRepack(id, false))
            return false;
        removed = true;
    }
    if (removed)
        selection.clear();
    return removed;
}

SpriteSwapWindow::SpriteSwapWindow(QVParticlesToolModule* module, NVGcontext* ctx, nanogui::Widget* parent,
                                   std::string json, std::string png)
    : nanogui::Window(parent, "Sprite Image Manager"), jsonPath(std::move(json)), pngPath(std::move(png)),
      module(module), context(ctx)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
    auto* scroll = new nanogui::VScrollPanel(this);
    scroll->setFixedSize(nanogui::Vector2i(800, 600));
    panel = new SpriteSwapPanel(scroll);
    panel->loadAtlas(jsonPath, pngPath);
    panel->rebuildImages(ctx);
    nanogui::Widget* row = particleDialogRow(this);
    // This merely raises a request; the chosen paths reach the window later through importImages.
    particleDialogButton(row, "Import", [this] {
        if (this->module->importSpritesRequest)
            this->module->importSpritesRequest();
    });
    particleDialogButton(row, "Remove", [this] { removeSelected(); });
    // The window passes itself along, because the receiver reads the chosen thumbnails from its
    // panel.
    particleDialogButton(row, "Ok", [this] {
        dispose();
        if (onClose)
            onClose(true, this);
    });
    particleDialogButton(row, "Cancel", [this] {
        dispose();
        if (onClose)
            onClose(false, this);
    });
    showParticleDialog(ctx, this);
}

void SpriteSwapWindow::removeSelected()
{
    if (!panel->removeSelected())
        return;
    // The change is announced only after a successful save, so that whoever listens finds the new
    // files.
    if (saveContainerAndImage(*panel->container, jsonPath, pngPath) && module->atlasChanged)
        module->atlasChanged();
    // Read back from the files, so the chooser shows what is stored; after a failed save the
    // removed sprites are not simply left out of view.
    panel->loadAtlas(jsonPath, pngPath);
    panel->rebuildImages(context);
}

void SpriteSwapWindow::importImages(NVGcontext* ctx, const std::vector<std::string>& paths)
{
    // All or nothing: the first image that can't be added stops the import and prevents the save,
    // and the reload below drops the ones already added. If the second of three paths fails, none
    // of the three stays.
    bool allAdded = true;
    for (const std::string& path : paths)
        if (!addImageToContainer(*panel->container, path, false)) {
            allAdded = false;
            break;
        }
    if (allAdded && saveContainerAndImage(*panel->container, jsonPath, pngPath) && module->atlasChanged)
        module->atlasChanged();
    // The reload can put other images at the old indexes, so the selection must not survive it.
    panel->selection.clear();
    panel->loadAtlas(jsonPath, pngPath);
    panel->rebuildImages(ctx);
}

// ---- Picking on the rig canvas ----

particlePickWindow::particlePickWindow(nanogui::Widget* parent, const std::string& text)
    : nanogui::Window(parent, "Grab Region Mesh")
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 5, 5));
    auto* label = new nanogui::Label(this, text, "sans", 20);
    label->setColor(kParticleDialogText);
    nanogui::Widget* row = particleDialogRow(this);
    // Unlike the other windows, this one reports before it disposes itself, so the window is not
    // yet marked as disposed while onClose runs. It isn't shown by its constructor either;
    // openCanvasPicker does that.
    particleDialogButton(row, "Set", [this] {
        if (onClose)
            onClose(true);
        dispose();
    });
    particleDialogButton(row, "Cancel", [this] {
        if (onClose)
            onClose(false);
        dispose();
    });
}

// ---- The tool's openers ----

void QVParticlesToolModule::openValueEditor(dataFlow::Object* object, dataFlow::Property* property)
{
    auto* window = new setPropWindow(nvgContext, screen.get(), property);
    if (property->m_uiKind == "DATA_SPLINE_INTERP") {
        // A name another curve node uses is refused, keeping the old one.
        window->setter = [object](dataFlow::Property*, const std::string& text) {
            // The text goes through the curve node instead of the property, and an object of
            // another type stays unchanged.
            if (auto* curve = dynamic_cast<ParticleEngine::ParticleDataSplineInterp*>(object))
                curve->setValName(*engine_state::getParticlesManager(), text);
        };
    }
    dialogOpen = true;
    window->onClose = [this](bool accepted) {
        dialogOpen = false;
        // Cancelling changes no value, so the panels need no refresh then.
        if (accepted)
            refreshPanels();
    };
}

void QVParticlesToolModule::openSpriteManager(dataFlow::Property* property, bool several)
{
    const auto [json, png] = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
    dialogOpen = true;
    auto* window = new SpriteSwapWindow(this, nvgContext, screen.get(), json, png);
    // several has to match the property: it promises an integer array, and the casts here and in
    // onClose don't check it.
    if (several) {
        // The ids are selected in stored order, which is also the order of the numbers on the
        // thumbnails.
        for (int32_t id : *static_cast<dataFlow::PropertyIntArray*>(property)->m_value)
            window->panel->selectById(id);
        window->panel->multiSelect = true;
    } else if (property->kind() == dataFlow::PropertyKind::integer) {
        window->panel->selectById(*static_cast<dataFlow::PropertyInt*>(property)->m_value);
    }
    // Lets importNewSpriteImgs reach the window while it is open. onClose clears it only if it
    // still names the window being closed.
    spriteWindow = window;
    window->onClose = [this, property, several](bool accepted, SpriteSwapWindow* closing) {
        dialogOpen = false;
        if (spriteWindow == closing)
            spriteWindow = nullptr;
        SpriteSwapPanel& panel = *closing->panel;
        // "Ok" with nothing selected keeps the old value, so an array can't be emptied from this
        // window.
        if (!accepted || panel.selection.empty())
            return;
        if (several) {
            // Atlas member order, as the atlas lists them.
            std::vector<int> chosen = panel.selection;
            // Sorting drops the order of the clicks: thumbnails picked as 5, then 2 are stored as
            // the ids of 2, then 5.
            std::sort(chosen.begin(), chosen.end());
            std::vector<int32_t> ids;
            for (int index : chosen)
                ids.push_back(std::atoi(panel.images()[size_t(index)].second.c_str()));
            *static_cast<dataFlow::PropertyIntArray*>(property)->m_value = ids;
        } else if (property->kind() == dataFlow::PropertyKind::integer) {
            *static_cast<dataFlow::PropertyInt*>(property)->m_value = panel.selectedImageId(-1);
        }
        refreshPanels();
    };
}

void QVParticlesToolModule::importNewSpriteImgs(const std::vector<std::string>& paths)
{
    // Creating thumbnails needs a NanoVG context, so the work waits for a draw that supplies one.
    // The window is looked up only then, so if it has been closed in the meantime the import is
    // dropped. The paths are copied into the callback because the argument is gone by that time.
    deferredDraws.push_back([this, paths](NVGcontext* ctx, int, int) {
        if (auto* window = dynamic_cast<SpriteSwapWindow*>(spriteWindow))
            window->importImages(ctx, paths);
    });
}

void QVParticlesToolModule::openCanvasPicker(particlePickWindow* window)
{
    dialogOpen = true;
    // Comes before the size is reported below, because width and height are only final after the
    // layout.
    showParticleDialog(nvgContext, window);
    meshPickWindow = window;
    if (canvasPickWaits)
        canvasPickWaits(glm::ivec2(window->width(), window->height()));
}

void QVParticlesToolModule::closeCanvasPicker(particlePickWindow* window)
{
    dialogOpen = false;
    // A picker that is no longer the current one must not end the wait of the one that replaced
    // it.
    if (meshPickWindow != window)
        return;
    meshPickWindow = nullptr;
    // A zero size is the counterpart of the window size sent on opening and tells the receiver
    // that the wait is over.
    if (canvasPickWaits)
        canvasPickWaits(glm::ivec2(0));
}

void QVParticlesToolModule::cancelCanvasPick()
{
    auto* picker = dynamic_cast<particlePickWindow*>(meshPickWindow);
    // A picker that is already closing has made its report, so it is not cancelled a second time.
    if (!picker || picker->disposeRequested())
        return;
    // The same steps in the same order as the window's own "Cancel" button.
    if (picker->onClose)
        picker->onClose(false);
    picker->dispose();
}

void QVParticlesToolModule::openRegionPicker(dataFlow::Property* property)
{
    auto* window =
        new particlePickWindow(screen.get(), "Select your Region Mesh in the Animation Window in Regions Mode");
    openCanvasPicker(window);
    window->onClose = [this, property, window](bool accepted) {
        closeCanvasPicker(window);
        // The selection is read when the window closes, so what counts is the choice made while it
        // was open. Only the first region is used, and with none selected the property keeps its
        // value.
        const std::vector<meshRenderRegion*>& regions = engine_state::getSelectedRegions();
        if (accepted && !regions.empty() && regions.front() && property->kind() == dataFlow::PropertyKind::integer)
            *static_cast<dataFlow::PropertyInt*>(property)->m_value = regions.front()->getTagId();
        refreshPanels();
    };
}

void QVParticlesToolModule::openBaryPicker(dataFlow::Object* object, int triangle, const glm::vec3& coords)
{
    auto* window = new particlePickWindow(screen.get(), "Set the source point in the Animation Window");
    openCanvasPicker(window);
    // The last pick, kept until "Set".
    auto picked = std::make_shared<std::pair<int, glm::vec3>>(triangle, coords);
    // Each pick overwrites the shared pair, which both this callback and onClose keep alive after
    // the function returns. It starts with the values passed in, so "Set" without a pick stores
    // those again.
    if (baryPicker)
        baryPicker(true, [picked](int tri, const glm::vec3& weights) { *picked = {tri, weights}; }, *picked);
    window->onClose = [this, object, picked, window](bool accepted) {
        // Switched off for "Set" and "Cancel" alike, before the result is looked at, so that no
        // pick can arrive after the window has closed.
        if (baryPicker)
            baryPicker(false, nullptr, {-1, glm::vec3(0.0f)});
        closeCanvasPicker(window);
        if (!accepted)
            return;
        // A node without "EmbedTri" skips just the triangle; the coordinates are still passed on.
        if (dataFlow::PropertyInt* tri = object->getIntProperty("EmbedTri"))
            *tri->m_value = picked->first;
        object->setVec3Val("BaryCentricCoords", picked->second);
        refreshPanels();
    };
}

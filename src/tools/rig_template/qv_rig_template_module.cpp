// The rig template tool's set-up, frame, templates and buttons; its pointer handling is in
// qv_rig_template_pointer.cpp.

#include "tools/rig_template/qv_rig_template_module.h"

#include "document/engine_values.h"
#include "document/rig_template_import.h"
#include "foundation/image_file.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_template.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "platform/platform_services.h"
#include "render/basic_game.h"
#include "render/components/bone_render_component.h"
#include "render/components/rig_bone_sizer.h"
#include "render/plain_texture.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

namespace engine_state = tvk::engine_state;

namespace {

// Opacity of the second render made for each bone. That copy is left showing when
// updateExportBoneVisibility hides the full one, so bones of other parts stay faintly in view.
constexpr float kFaintOpacity = 0.2f;
// Besides spacing the part boxes across a row, this is the margin at the sides of the free area in
// fitCameraToRegions, so a change here also moves the first camera fit.
constexpr float kPartGap = 20.0f;
constexpr float kPartRowGap = 10.0f;
constexpr float kCurrentTabFontSize = 50.0f;
constexpr float kOtherTabFontSize = 32.0f;
// Least space between the two tab labels.
constexpr float kTabLabelGap = 12.0f;
// The character takes this share of the free area when the camera is first fitted.
constexpr float kCameraFitShare = 0.9f;
// Room kept below the free area for the part boxes.
constexpr float kFreeAreaBottomMargin = 60.0f;

// A panel of cells centred on both axes, the first column right-aligned and the second centred.
nanogui::Widget* gridPanel(nanogui::Widget* parent, nanogui::Orientation orientation, int margin,
                           int spacingAcross, int spacingDown, int cellsPerRow = 6)
{
    // The parent widget takes ownership of a child made this way, and the panel owns its layout,
    // so these raw allocations need no delete here.
    auto* panel = new nanogui::Widget(parent);
    // For a horizontal grid cellsPerRow counts the columns; for a vertical one it counts the rows,
    // so the vertical panels in createUI stack up to six widgets in one column.
    auto* grid = new nanogui::GridLayout(orientation, cellsPerRow, nanogui::Alignment::Middle, margin, 0);
    grid->setSpacing(0, spacingAcross);
    grid->setSpacing(1, spacingDown);
    grid->setColAlignment({nanogui::Alignment::Maximum, nanogui::Alignment::Middle});
    panel->setLayout(grid);
    return panel;
}

nanogui::Window* toolWindow(nanogui::ScreenX* screen, const std::string& title)
{
    auto* window = new nanogui::Window(screen, title);
    window->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));
    return window;
}

// For actions that need something selected or loaded first. The button stays grey until other code
// enables it, as loadTemplate does for "Flip X" and onRegionSelection for the region buttons.
nanogui::Button* disabledButton(nanogui::Widget* parent, const std::string& caption, std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, caption);
    button->setCallback(std::move(action));
    button->setEnabled(false);
    return button;
}

// Makes name the whole selection: parts with that name are marked and the rest unmarked, so a name
// that matches nothing leaves no part selected.
void selectPartsIn(std::vector<QVRigTemplatePartNode>& parts, const std::string& name)
{
    for (QVRigTemplatePartNode& part : parts)
        part.selected = part.name == name;
}

// Returns a pointer into the vector, or null when nothing is selected. Adding or erasing parts can
// invalidate it, so take what is needed from it before changing the vector.
QVRigTemplatePartNode* firstSelected(std::vector<QVRigTemplatePartNode>& parts)
{
    for (QVRigTemplatePartNode& part : parts)
        if (part.selected) return &part;
    return nullptr;
}

} // namespace

// Position is the centre of the box, so half the size is compared on each side. The box is taken
// in by 0.1 and the test is strict: a box 100 wide accepts points less than 49.9 from its centre.
bool QVRigTemplatePartNode::contains(const glm::vec2& point) const
{
    const glm::vec2 half = size * 0.5f - glm::vec2(0.1f);
    return std::abs(point.x - position.x) < half.x && std::abs(point.y - position.y) < half.y;
}

QVRigTemplateModule::QVRigTemplateModule() = default;

QVRigTemplateModule::~QVRigTemplateModule()
{
    // The icon belongs to the drawing context rather than to the button, so it is deleted by hand,
    // and only if createUI managed to load it.
    if (nvgContext && downloadIcon > 0) nvgDeleteImage(nvgContext, downloadIcon);
    // Bone renders and the sizer only point at the bones; the scene container goes after.
    if (importTemplate) engine_state::freeBoneTree(importTemplate->getRoot());
}

// Needs nvgContext and game to exist already: the screen draws with the first, and createUI hands
// the bone sizer to the second. The layout runs last, once all the widgets are in place.
void QVRigTemplateModule::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
}

// Builds the four windows and the bone sizer once. The export, import and regions windows are
// shown, hidden and placed afterwards by drawInterface on each frame, while the input window is
// governed by openInputStringWindow and closeInputStringWindow.
void QVRigTemplateModule::createUI()
{
    using nanogui::Orientation;
    nanogui::ScreenX* s = screen.get();

    exportWindow = toolWindow(s, "");
    {
        nanogui::Widget* panel = gridPanel(exportWindow, Orientation::Horizontal, 5, 10, 5, 3);
        nanogui::Widget* parts = gridPanel(panel, Orientation::Horizontal, 0, 0, 0);
        addPartButton = new nanogui::Button(parts, "+ Add Part");
        addPartButton->setCallback([this] { runAddPart(); });
        removePartButton = disabledButton(parts, "- Remove Part", [this] { removePart(); });
        nanogui::Widget* bones = gridPanel(panel, Orientation::Horizontal, 0, 0, 0);
        assignBonesButton = disabledButton(bones, "Assign Bones", [this] { assignBones(); });
        removeBonesButton = disabledButton(bones, "Remove Bones", [this] { removeBones(); });
        exportButton = disabledButton(panel, "Export...", [this] {
            if (callbacks) callbacks->fileExport();
        });
    }

    importWindow = toolWindow(s, "");
    {
        nanogui::Widget* panel = gridPanel(importWindow, Orientation::Horizontal, 5, 10, 5, 3);
        const std::string iconPath = getResourcePathString("ui-toolbar-save.png", "");
        int w = 0, h = 0;
        // With no path or an unreadable picture the block is skipped and the button is made
        // without an icon. Creating the image uploads the pixels, so the buffer can be freed
        // straight after.
        if (unsigned char* pixels = iconPath.empty() ? nullptr : loadAppleImage(iconPath, w, h)) {
            downloadIcon = nvgCreateImageRGBA(nvgContext, w, h, NVG_IMAGE_PREMULTIPLIED, pixels);
            std::free(pixels);
        }
        downloadButton = new nanogui::Button(panel, "  Download", downloadIcon > 0 ? downloadIcon : 0);
        downloadButton->setFixedWidth(200);
        downloadButton->setIconPosition(nanogui::Button::IconPosition::Left);
        downloadButton->setIconSize(40, 40);
        // setDownloadAvailable may be called before the widgets exist; the flag it stored then is
        // applied here.
        downloadButton->setEnabled(downloadAvailable);
        downloadButton->setCallback([this] {
            if (callbacks) callbacks->webBrowse();
        });
        nanogui::Widget* edits = gridPanel(panel, Orientation::Horizontal, 0, 0, 0);
        flipXButton = disabledButton(edits, "Flip X", [this] { flipX(); });
        assignRegionsButton = disabledButton(edits, "Assign Regions", [this] { assignRegions(); });
        removeRegionsButton = disabledButton(edits, "Remove Regions", [this] { removeRegions(); });
        nanogui::Widget* files = gridPanel(panel, Orientation::Horizontal, 0, 0, 0);
        loadButton = new nanogui::Button(files, "Load...");
        loadButton->setCallback([this] {
            if (callbacks) callbacks->fileLoad();
        });
        importButton = disabledButton(files, "Close & Import", [this] {
            if (callbacks) callbacks->fileImport();
        });
    }

    inputWindow = toolWindow(s, "");
    {
        nanogui::Widget* panel = gridPanel(inputWindow, Orientation::Vertical, 0, 0, 0);
        inputLabel = new nanogui::Label(panel, "Enter:", "sans");
        inputLabel->setFixedWidth(200);
        inputBox = new nanogui::TextBox(panel, "");
        inputBox->setEditable(true);
        inputBox->setDefaultValue("");
        inputBox->setFixedWidth(200);
        // Return presses "Ok", as in a dialog.
        inputBox->setEnterCallback([this] {
            // The callback is copied before it runs because the action usually ends in
            // closeInputStringWindow, which replaces the button's callback. The copy keeps the
            // function alive until it returns. The test covers a button whose action has been
            // cleared.
            if (const std::function<void()> ok = okButton->callback()) ok();
        });
        nanogui::Widget* buttons = gridPanel(inputWindow, Orientation::Horizontal, 0, 0, 0);
        okButton = new nanogui::Button(buttons, "Ok");
        okButton->setFixedWidth(100);
        cancelButton = new nanogui::Button(buttons, "Cancel");
        cancelButton->setFixedWidth(100);
        cancelButton->setCallback([this] { closeInputStringWindow(); });
    }
    inputWindow->setVisible(false);

    regionsWindow = toolWindow(s, "Regions");
    regionsWindow->setPosition(nanogui::Vector2i(850, 250));
    {
        nanogui::Widget* panel = gridPanel(regionsWindow, Orientation::Vertical, 0, 0, 0);
        regionListBox = new nanogui::ListBox(panel, "", "sans");
        regionListBox->setFixedSize(nanogui::Vector2i(250, 300));
        regionListBox->setSelectionMode(nanogui::ListBox::Toggle);
        regionListBox->mCallback = [this] { onRegionSelection(); };
        clearSelectionButton = new nanogui::Button(panel, "Clear Selection");
        clearSelectionButton->setFixedWidth(250);
        clearSelectionButton->setCallback([this] {
            // The handler is called by hand after the clear, so that the region buttons are
            // disabled and the meshes go back to full colour along with the emptied selection.
            regionListBox->clearSelection();
            onRegionSelection();
        });
        regionCountLabel = new nanogui::Label(panel, "", "sans");
    }

    boneSizer = new QVRigBoneSizer("bone_sizer_component", game.get(), "black.png", "bone-dark-circle.png");
    game->addGameProcessObject("ui", boneSizer);
    boneSizer->setModeFlag(true);
}

// Storing the packages does not request a rebuild. The region meshes are made from them at the
// next full rebuild, such as the one setRigRoot asks for. The pointers are kept, so the packages
// must outlive their use here.
void QVRigTemplateModule::setTriPackets(const std::vector<meshTriPackage*>& packages)
{
    triPackets = packages;
}

// Only records the root and raises a flag; the templates and renders change in updateTemplates on
// the next frame. The skeleton stays the caller's: the destructor and loadTemplate free import
// skeletons only.
void QVRigTemplateModule::setRigRoot(meshBone* root)
{
    rigRoot = root;
    rebuildTemplates = true;
}

void QVRigTemplateModule::setDownloadAvailable(bool available)
{
    downloadAvailable = available;
    if (downloadButton) downloadButton->setEnabled(available);
}

// The order matters. The view size is stored before updateTemplates because the first camera fit
// needs it, and drawInterface sets window positions and visibility before drawUI draws the
// widgets. Scene objects made by updateTemplates come after render, so they are first seen on the
// following frame.
void QVRigTemplateModule::renderFrame(int width, int height, float aspect)
{
    aspectOverride = aspect;
    render(width, height, false, 0.0f);
    viewWidth = width;
    viewHeight = height;
    updateTemplates();
    drawInterface(width, height);
    drawUI(width, height, 0.0f);
}

// Null until updateTemplates has made the templates, and the template returned may have no root,
// so callers check both.
meshBoneTemplate* QVRigTemplateModule::shownTemplate() const
{
    return mode == kExportMode ? exportTemplate.get() : importTemplate.get();
}

// Carries out the rebuilds that other methods only flag, so several requests between two frames
// cost one rebuild. rebuildTemplates redoes everything; rebuildBones redoes the bone renders
// alone.
void QVRigTemplateModule::updateTemplates()
{
    if (rebuildTemplates) {
        rebuildTemplates = false;
        // An export template with an unchanged root is kept, and with it the bones' part
        // assignments. Loading an import template also comes through here and must not lose them.
        if (!exportTemplate || exportTemplate->getRoot() != rigRoot)
            exportTemplate = std::make_shared<meshBoneTemplate>(rigRoot);
        // An empty template stands in until a file is loaded, so the setBone call below can ask
        // for its root without a null check.
        if (!importTemplate) importTemplate = std::make_shared<meshBoneTemplate>(nullptr);
        // The regions first: they are drawn under the bones.
        rebuildRegionMeshes();
        // Bone renders, then parts, then the list: rebuildImportParts colours the new renders and
        // selects the first part, and refreshRegionList filters its rows by that selection.
        rebuildBoneRenders();
        rebuildImportParts();
        refreshRegionList();
        boneSizer->setBone(importTemplate->getRoot());
    }
    if (rebuildBones) {
        rebuildBones = false;
        rebuildBoneRenders();
    }
    // Done on every frame rather than only after a rebuild, so it also takes in changes made to
    // the import bones in between.
    if (importTemplate && importTemplate->getRoot()) importTemplate->getRoot()->computeRestParentTransforms();
}

// Marks both sets of renders and empties the vectors before the game removes the objects, so no
// pointer to a removed render remains. loadTemplate relies on this before it frees the old
// skeleton.
void QVRigTemplateModule::clearBoneRenders()
{
    for (boneRenderComponent* render : boneRenders)
        render->markedForRemoval = true;
    for (boneRenderComponent* render : faintBoneRenders)
        render->markedForRemoval = true;
    boneRenders.clear();
    faintBoneRenders.clear();
    // Gone now: a marked object is still updated once, and its bones may be about to go.
    game->removeMarkedProcessObjects();
}

// Makes two renders per bone of the template for the current mode: a faint one, and a full one
// that takes the colours, selection and visibility. Selection on the old renders is lost with
// them.
void QVRigTemplateModule::rebuildBoneRenders()
{
    clearBoneRenders();
    meshBoneTemplate* shown = shownTemplate();
    if (!shown || !shown->getRoot()) return;
    for (meshBone* bone : shown->getRoot()->getAllChildren()) {
        auto* faint = new boneRenderComponent(game.get(), bone);
        faint->opacityFactor = kFaintOpacity;
        faintBoneRenders.push_back(faint);
        boneRenders.push_back(new boneRenderComponent(game.get(), bone));
    }
}

void QVRigTemplateModule::rebuildRegionMeshes()
{
    // The entities are marked for removal instead of being deleted here, since the render manager
    // holds them as well.
    for (rigTemplateRegionMesh& mesh : regionMeshes)
        mesh.render->removeMark = true;
    regionMeshes.clear();
    if (reloadTexture || !characterTexture) {
        // Once per request: every rebuild would otherwise add another copy of the picture.
        reloadTexture = false;
        meshGrid* grid = engine_state::getGlobalMeshGrid();
        // With no grid or an unreadable picture this is null and the texture already held, if
        // there is one, stays in use. While there is none, each full rebuild tries again. On
        // success the pointer is released to the texture manager.
        std::unique_ptr<textureObject> picture =
            grid ? AppSideUtil::loadPlainTexture(grid->getTextureFilename(true))
                 : nullptr;
        if (picture) {
            characterTexture = picture.release();
            textureMgr->addTexture(characterTexture);
        }
    }
    textureObject* texture = characterTexture ? characterTexture : game->getPlainTexture();
    // Walked backwards because each mesh is moved to the head of the list. For packages A, B, C
    // the moves are C, B, A, which leaves A, B, C. Inserting at the front gives regionMeshes that
    // same order.
    for (auto package = triPackets.rbegin(); package != triPackets.rend(); ++package) {
        auto* mesh = new renderGeneralTrianglesEntity(game->getPlainProgram(), texture);
        // Hidden at first; drawInterface shows the meshes on every frame spent in import mode.
        mesh->visible = false;
        mesh->linearFiltering = false;
        renderMgr->addEntity(mesh);
        renderMgr->moveEntityToListHead(mesh);
        const std::vector<glm::vec2>& points = (*package)->getFinalTriPts();
        // The arrays are sized before they are filled. There are three indices to a triangle, so
        // 12 indices give 4 triangles.
        mesh->resize(int(points.size()), int((*package)->getTriIndices().size() / 3));
        // Grid UVs count v from the picture's bottom row; the texture starts at its top.
        mesh->fillData(points, (*package)->getTriIndices(), (*package)->getTriUvs(), true);
        mesh->setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
        regionMeshes.insert(regionMeshes.begin(), rigTemplateRegionMesh{*package, mesh, 1.0f});
    }
    // Called after every rebuild, but it acts only until it has succeeded once.
    fitCameraToRegions();
}

// The box around all packages, grown from an inverted start. With no packages it stays inverted,
// lowest corner above the highest, so both callers check triPackets first.
std::pair<glm::vec2, glm::vec2> QVRigTemplateModule::regionBounds() const
{
    glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (const meshTriPackage* package : triPackets) {
        low = glm::min(low, package->getBoundingBox().first);
        high = glm::max(high, package->getBoundingBox().second);
    }
    return {low, high};
}

void QVRigTemplateModule::fitCameraToRegions()
{
    // The flag is set only when the fit goes ahead, so a call with no regions or no view size yet
    // leaves it to a later rebuild. Once set, it keeps rebuilds from undoing the user's own zoom
    // and pan.
    if (cameraFitted || triPackets.empty() || viewWidth <= 0 || viewHeight <= 0) return;
    cameraFitted = true;
    // The free area, in view points (y down): below the tabs, above the part boxes, left of the
    // regions window when there is room for the character there.
    const float w = float(viewWidth), h = float(viewHeight);
    const float windowLeft = float(regionsWindow->position().x()) - kPartGap;
    // With the window at its initial x of 850 in a view 1000 wide, windowLeft is 830, more than a
    // third of 1000, so the free area runs from 20 to 830. In a view 3000 wide 830 is under a
    // third, and the area runs to 2980.
    const float left = kPartGap, right = windowLeft > w / 3.0f ? windowLeft : w - kPartGap;
    const float top = kTabBarHeight + kPartRowGap, bottom = std::max(top + 1.0f, h - kFreeAreaBottomMargin);
    const auto [low, high] = regionBounds();
    const glm::vec2 size = glm::max(high - low, glm::vec2(1e-3f)), centre = (low + high) * 0.5f;
    // World units per view point.
    const float unit = std::max(size.x / (right - left), size.y / (bottom - top)) / kCameraFitShare;
    // For a free area from 20 to 830 in a view 1000 wide, the middle is 425, 75 points left of the
    // view's middle. The camera therefore goes 75 units to the right of the character, which puts
    // the character in the free area. The y term has the opposite sign because view y runs down
    // and world y up.
    setZoom(w * unit, h * unit);
    setCamCentre(b2Vec2(centre.x - ((left + right) / 2.0f - w / 2.0f) * unit,
                        centre.y + ((top + bottom) / 2.0f - h / 2.0f) * unit));
}

// Makes the boxes anew from the part names in the import template and selects the first, so an
// earlier choice of part does not survive a full rebuild.
void QVRigTemplateModule::rebuildImportParts()
{
    importParts.clear();
    if (!importTemplate) return;
    for (const std::string& name : importTemplate->getPartNames())
        importParts.push_back(QVRigTemplatePartNode{name});
    if (!importParts.empty()) selectPartsIn(importParts, importParts.front().name);
    highlightPartBones();
}

QVRigTemplatePartNode* QVRigTemplateModule::selectedPart()
{
    return firstSelected(modeParts());
}

// Changes the flags alone. The bone colours and the region list follow only when
// highlightPartBones and refreshRegionList are called.
void QVRigTemplateModule::selectParts(const std::string& name)
{
    selectPartsIn(modeParts(), name);
}

// Colours bones by whether they belong to the selected import part. Bones in no part keep the
// colour they have, and with no part selected nothing is recoloured.
void QVRigTemplateModule::highlightPartBones()
{
    const QVRigTemplatePartNode* part = firstSelected(importParts);
    if (!part || !importTemplate) return;
    for (boneRenderComponent* render : boneRenders) {
        const std::string& bonePart = importTemplate->getBonePart(render->getBone());
        if (bonePart.empty()) continue;
        if (bonePart == part->name)
            render->setColor(2.0f, 2.0f, 0.0f);
        else
            render->setColor(1.0f, 1.0f, 1.0f);
    }
}

// Lists the regions open to the selected part: its own, already selected, and those in no part.
// With "arm" selected, r1 in "arm", r2 in "leg" and r3 unassigned, the rows are r1 and r3, row 0
// is selected and the count is 1. With no part, every region is listed and none is selected.
void QVRigTemplateModule::refreshRegionList()
{
    if (!regionListBox) return;
    regionListBox->clearItems();
    const QVRigTemplatePartNode* part = firstSelected(importParts);
    std::vector<int> assigned;
    for (const meshTriPackage* package : triPackets) {
        const std::string& region = package->getName();
        const std::string& regionPart = importTemplate ? importTemplate->getRegionPart(region) : std::string();
        if (part && !regionPart.empty() && regionPart != part->name) continue;
        // The row about to be added gets the current item count as its index, so this must come
        // before addItem. The rows are selected once the list is complete.
        if (part && regionPart == part->name) assigned.push_back(int(regionListBox->items().size()));
        regionListBox->addItem(region);
    }
    for (int index : assigned)
        regionListBox->toggleSelection(index, false);
    regionCountLabel->setCaption(std::to_string(assigned.size()) + " Regions Assigned.");
    // The label's new width.
    screen->performLayout();
    highlightSelectedRegions();
}

void QVRigTemplateModule::onRegionSelection()
{
    // A part is required too, because assignRegions needs one to assign the selected regions to.
    const bool usable = !regionListBox->getSelection().empty() && !importParts.empty();
    assignRegionsButton->setEnabled(usable);
    removeRegionsButton->setEnabled(usable);
    highlightSelectedRegions();
}

// Dims the meshes of regions that are not selected. An empty selection counts as no filter and
// shows them all in full. Meshes are matched by name, so packages sharing a name light up
// together.
void QVRigTemplateModule::highlightSelectedRegions()
{
    const std::vector<std::string> rows = regionListBox->getSelectedItems();
    const std::unordered_set<std::string> selected(rows.begin(), rows.end());
    for (rigTemplateRegionMesh& mesh : regionMeshes) {
        if (selected.empty() || selected.count(mesh.package->getName()))
            mesh.render->setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
        else
            mesh.render->setAllColors(0.3f, 0.3f, 0.3f, 0.3f);
    }
}

// Runs on each frame in export mode, so changes to bones or parts show without a separate refresh.
// While a part is selected, its bones are highlighted and bones in no part stay visible for
// picking; bones of other parts are left with their faint copies.
void QVRigTemplateModule::updateExportBoneVisibility()
{
    const QVRigTemplatePartNode* part = firstSelected(exportParts);
    for (boneRenderComponent* render : boneRenders) {
        if (!part) {
            render->setHighlighted(false);
            continue;
        }
        const std::string& bonePart = exportTemplate->getBonePart(render->getBone());
        render->setVisible(bonePart.empty() || bonePart == part->name);
        render->setHighlighted(!bonePart.empty() && bonePart == part->name);
    }
}

// Besides drawing the tabs and part boxes, this brings windows, meshes, the export button and the
// bone sizer into line with the current mode on every frame. Code that switches mode therefore
// need not update them itself.
void QVRigTemplateModule::drawInterface(int width, int height)
{
    const float w = float(width), h = float(height);
    nvgBeginFrame(nvgContext, w, h, 1.0f);
    nvgBeginPath(nvgContext);
    nvgRect(nvgContext, 0.0f, 0.0f, w, kTabBarHeight);
    nvgFillColor(nvgContext, nvgRGBA(10, 10, 10, 150));
    nvgFill(nvgContext);
    nvgFontFace(nvgContext, "sans-bold");
    nvgTextAlign(nvgContext, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    importTabPos = glm::vec2(80.0f, 35.0f);
    exportTabPos = glm::vec2(200.0f, 35.0f);
    const bool importing = mode == kImportMode;
    const auto labelWidth = [&](const char* label, float size) {
        nvgFontSize(nvgContext, size);
        return nvgTextBounds(nvgContext, 0.0f, 0.0f, label, nullptr, nullptr);
    };
    // The current tab's label is the larger. Both shrink by one factor when the font would make
    // them run into each other between their centres.
    const float importSize = importing ? kCurrentTabFontSize : kOtherTabFontSize;
    const float exportSize = importing ? kOtherTabFontSize : kCurrentTabFontSize;
    // Only the halves facing each other matter. The centres are 120 apart, leaving 108 after the
    // gap; labels 160 and 100 wide need 130, so both sizes are multiplied by 108 / 130, about
    // 0.83. Measuring relies on the font face set above and leaves the font size changed, so tab
    // sets it again.
    const float halves = 0.5f * (labelWidth("Import", importSize) + labelWidth("Export", exportSize));
    const float room = exportTabPos.x - importTabPos.x - kTabLabelGap;
    const float fit = halves > room ? room / halves : 1.0f;
    const auto tab = [&](const char* label, const glm::vec2& at, float size, bool current) {
        nvgFontSize(nvgContext, size * fit);
        nvgFillColor(nvgContext, current ? nvgRGBA(255, 255, 255, 255) : nvgRGBA(100, 100, 100, 255));
        nvgText(nvgContext, at.x, at.y, label, nullptr);
    };
    tab("Import", importTabPos, importSize, importing);
    tab("Export", exportTabPos, exportSize, !importing);
    nvgEndFrame(nvgContext);

    // Placed again every frame, so the windows stay against the right edge when the view or their
    // own width changes.
    for (nanogui::Window* window : {exportWindow, importWindow})
        window->setPosition(nanogui::Vector2i(width - window->width(), 0));

    const bool exporting = mode == kExportMode;
    // Hidden while a name is being typed, so its buttons cannot change the parts or bones in the
    // middle of that.
    exportWindow->setVisible(exporting && !inputOpen);
    importWindow->setVisible(!exporting);
    regionsWindow->setVisible(!exporting);
    for (rigTemplateRegionMesh& mesh : regionMeshes)
        mesh.render->visible = !exporting;
    if (exporting) {
        updateExportBoneVisibility();
        layoutAndDrawParts(exportParts, width, height);
        if (boxSelecting) drawSelectionBox(width, height);
        exportButton->setEnabled(!exportParts.empty() && exportAllowed);
        boneSizer->setModeFlag(true);
    } else {
        layoutAndDrawParts(importParts, width, height);
        // True as long as there is no import skeleton to size, just as it is in export mode.
        boneSizer->setModeFlag(!importTemplate || !importTemplate->getRoot());
    }
}

// Places the boxes from left to right, wraps them into rows, and lifts the whole block if it runs
// off the bottom. The first box's size sets the row height and the starting point. The positions
// are centres and stay in the parts, where contains() uses them.
void QVRigTemplateModule::layoutAndDrawParts(std::vector<QVRigTemplatePartNode>& parts, int width, int height)
{
    if (parts.empty()) return;
    const glm::vec2 first = parts.front().size;
    const float w = float(width), h = float(height);
    // The empty case has returned by now, as front() needs an element. A first box 100 wide has
    // its centre at 120, and so its left edge at 70.
    glm::vec2 at(kPartGap + first.x, h - first.y - kPartRowGap);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            at.x += kPartGap + parts[i - 1].size.x;
            // The test is on the centre, not the right edge. With boxes 100 wide in a view 400
            // wide, the centres are 120, 240 and 360; the next would be 480, so it starts a new
            // row at 120.
            if (at.x > w) {
                at.x = kPartGap + first.x;
                at.y += first.y + kPartRowGap;
            }
        }
        parts[i].position = at;
    }
    // In a view 600 high with boxes 40 high, one row sits at 550 and needs no shift. A second row
    // at 600 reaches 620, an overflow of 20, so everything goes up by 30: rows at 520 and 570,
    // with 10 left below.
    const float overflow = at.y + first.y / 2.0f - h;
    if (overflow > 0.0f)
        for (QVRigTemplatePartNode& part : parts)
            part.position.y -= overflow + kPartRowGap;

    nvgBeginFrame(nvgContext, w, h, 1.0f);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFontSize(nvgContext, 22.0f);
    nvgTextAlign(nvgContext, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    for (const QVRigTemplatePartNode& part : parts) {
        const glm::vec2 corner = part.position - part.size * 0.5f;
        nvgBeginPath(nvgContext);
        nvgRoundedRect(nvgContext, corner.x, corner.y, part.size.x, part.size.y, 0.2f);
        nvgFillColor(nvgContext, nvgRGBA(10, 10, 10, 150));
        nvgFill(nvgContext);
        // Filling keeps the current path, so the stroke outlines the same rounded box without
        // building it again.
        if (part.selected) {
            nvgStrokeWidth(nvgContext, 1.0f);
            nvgStrokeColor(nvgContext, nvgRGBA(255, 255, 10, 255));
            nvgStroke(nvgContext);
        }
        nvgFillColor(nvgContext, nvgRGBA(255, 255, 255, 255));
        nvgText(nvgContext, part.position.x, part.position.y, part.name.c_str(), nullptr);
    }
    nvgEndFrame(nvgContext);
}

void QVRigTemplateModule::drawSelectionBox(int width, int height)
{
    // The drag may go in any direction, so the lower corner and a non-negative size are worked out
    // from its two ends.
    const glm::vec2 low = glm::min(boxStart, boxEnd), size = glm::abs(boxEnd - boxStart);
    nvgBeginFrame(nvgContext, float(width), float(height), 1.0f);
    nvgBeginPath(nvgContext);
    nvgRect(nvgContext, low.x, low.y, size.x, size.y);
    nvgFillColor(nvgContext, nvgRGBA(10, 10, 10, 150));
    nvgFill(nvgContext);
    nvgEndFrame(nvgContext);
}

// ---- Parts, bones and regions ----

std::string QVRigTemplateModule::inputText() const
{
    // While the box has focus, the typed text may not be in its value yet, so the edit text is
    // read instead. Trimming turns a name made only of spaces into an empty one, which addPart and
    // renamePart refuse.
    std::string text = inputBox->focused() ? inputBox->editText() : inputBox->value();
    return trimString(text);
}

// Shared by the name prompts. The Ok action has to read inputText and then call
// closeInputStringWindow itself, since nothing else closes the window after Ok.
void QVRigTemplateModule::openInputStringWindow(const std::string& prompt, const std::string& text,
                                                std::function<void()> onOk)
{
    inputOpen = true;
    inputLabel->setCaption(prompt);
    inputBox->setValue(text);
    okButton->setCallback(std::move(onOk));
    inputWindow->setVisible(true);
    // Laid out before centring, because the window's size depends on the new prompt.
    screen->performLayout();
    screen->centerWindow(inputWindow);
    // Typing goes straight into the box.
    inputBox->requestFocus();
}

// Drops the focus so that keys no longer go to a hidden box, and clears the Ok action so that it
// cannot run again. Call inputText first.
void QVRigTemplateModule::closeInputStringWindow()
{
    inputOpen = false;
    if (inputBox->focused()) screen->updateFocus(nullptr);
    inputWindow->setVisible(false);
    okButton->setCallback({});
}

void QVRigTemplateModule::runAddPart()
{
    openInputStringWindow("Enter New Part Name:", "", [this] { addPart(); });
}

// An empty or taken name adds nothing, but the window closes all the same. A new part is just a
// box, selected at once; the template learns of it when assignBones gives it bones.
void QVRigTemplateModule::addPart()
{
    const std::string name = inputText();
    const bool taken = std::any_of(exportParts.begin(), exportParts.end(),
                                   [&](const QVRigTemplatePartNode& part) { return part.name == name; });
    if (!name.empty() && !taken) {
        exportParts.push_back(QVRigTemplatePartNode{name});
        selectPartsIn(exportParts, name);
        removePartButton->setEnabled(true);
    }
    closeInputStringWindow();
}

void QVRigTemplateModule::renamePart()
{
    const std::string name = inputText();
    QVRigTemplatePartNode* part = firstSelected(exportParts);
    // A part without bones is not in the template yet, so its name is checked on the boxes too.
    const bool taken = std::any_of(exportParts.begin(), exportParts.end(),
                                   [&](const QVRigTemplatePartNode& other) { return other.name == name; });
    // The box takes the new name only once the template has accepted it, which keeps the two in
    // step. The part's current name counts as taken, so entering it again changes nothing.
    if (!name.empty() && part && !taken && exportTemplate && exportTemplate->renamePart(part->name, name))
        part->name = name;
    closeInputStringWindow();
}

void QVRigTemplateModule::removePart()
{
    const QVRigTemplatePartNode* part = firstSelected(exportParts);
    if (!part || !exportTemplate) return;
    // Copied because part points into the vector that the erase below changes.
    const std::string name = part->name;
    exportTemplate->removePart(name);
    std::erase_if(exportParts, [&](const QVRigTemplatePartNode& node) { return node.name == name; });
    updateExportBoneVisibility();
}

// Puts the selected bones into the selected part and then clears the bone selection, so the next
// group starts from nothing. Only the full renders are consulted, as the faint copies do not carry
// the selection.
void QVRigTemplateModule::assignBones()
{
    const QVRigTemplatePartNode* part = firstSelected(exportParts);
    if (!part || !exportTemplate) return;
    for (boneRenderComponent* render : boneRenders)
        if (render->getSelected()) exportTemplate->setBonePart(render->getBone(), part->name);
    for (boneRenderComponent* render : boneRenders)
        render->setSelected(false);
}

// Needs no selected part: each selected bone is taken out of whichever part holds it.
void QVRigTemplateModule::removeBones()
{
    if (!exportTemplate) return;
    for (boneRenderComponent* render : boneRenders)
        if (render->getSelected()) exportTemplate->removeBonePart(render->getBone());
}

// Adds the selected rows to the part. The part's own regions are already selected, so they are
// assigned again, and deselecting one here does not remove it: the refresh selects it once more.
// Use removeRegions to take it out.
void QVRigTemplateModule::assignRegions()
{
    const QVRigTemplatePartNode* part = firstSelected(importParts);
    if (!part || !importTemplate) return;
    for (const std::string& region : regionListBox->getSelectedItems())
        importTemplate->addRegionPart(region, part->name);
    refreshRegionList();
}

// Clears the assignment of the selected rows. They stay in the list after the refresh, unselected,
// because regions in no part are shown for every part.
void QVRigTemplateModule::removeRegions()
{
    if (!firstSelected(importParts) || !importTemplate) return;
    for (const std::string& region : regionListBox->getSelectedItems())
        importTemplate->removeRegionPart(region);
    refreshRegionList();
}

// Changes the loaded template in place and requests no rebuild; the bone renders go on pointing at
// the same bones.
void QVRigTemplateModule::flipX()
{
    if (importTemplate) importTemplate->flipX();
}

// ---- Files ----

bool QVRigTemplateModule::loadTemplate(const std::string& path)
{
    // Read into a separate template, so a failed load leaves the current one and its renders
    // untouched.
    auto read = std::make_shared<meshBoneTemplate>(nullptr);
    // A file that reads without giving a root also counts as a failure. The template does not free
    // its bones, so whatever was read is freed by hand.
    if (!read->readFile(path) || !read->getRoot()) {
        engine_state::freeBoneTree(read->getRoot());
        return false;
    }
    // Fits the skeleton to the character's bounds. Without packages those bounds are inverted, so
    // the skeleton keeps the coordinates from the file.
    if (!triPackets.empty()) {
        const auto [low, high] = regionBounds();
        read->fitToBox(low, high);
    }
    // Nothing may point into the old skeleton once it is freed.
    clearBoneRenders();
    boneSizer->setBone(read->getRoot());
    if (importTemplate) engine_state::freeBoneTree(importTemplate->getRoot());
    importTemplate = std::move(read);

    rigRoot = exportTemplate ? exportTemplate->getRoot() : rigRoot;
    // The new bone renders, part boxes and region list are made in updateTemplates on the next
    // frame; until then there are no bone renders at all.
    rebuildTemplates = true;
    importButton->setEnabled(true);
    flipXButton->setEnabled(true);
    return true;
}

bool QVRigTemplateModule::exportTemplateFile(const std::string& path)
{
    // False when there is no template, no skeleton or the write fails; the first two are tested
    // before any file is touched.
    return exportTemplate && exportTemplate->getRoot() && exportTemplate->writeFile(path);
}

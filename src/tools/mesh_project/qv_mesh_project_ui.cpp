// The projection tool's windows: "3D to 2D Project" with its Pose and Edit tabs, the region
// name dialog "Options" and "Create New Tarvick Project", and the region operations behind
// their controls.

#include "tools/mesh_project/qv_mesh_project_module.h"

#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/colorwheel.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace meshProjectUI {

namespace {

// The parent owns the new button, as nanogui widgets attach themselves to the parent passed to
// them, so the returned pointer is only for further setup and must not be deleted. An empty
// tooltip leaves the button without one, as for the captioned Back button.
nanogui::Button* projectIconButton(nanogui::Widget* parent, int icon, const std::string& tooltip,
                                   int fontSize, std::function<void()> action,
                                   const std::string& caption = "")
{
    auto* button = new nanogui::Button(parent, caption, icon);
    button->setFontSize(fontSize);
    if (!tooltip.empty()) button->setTooltip(tooltip);
    button->setCallback(std::move(action));
    return button;
}

nanogui::Widget* projectRow(nanogui::Widget* parent,
                            nanogui::Alignment alignment = nanogui::Alignment::Middle)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, alignment, 5, 5));
    return row;
}

// 0.5 becomes "0.500000". The largest float needs 39 digits, a point, six decimals and perhaps a
// sign, so 64 bytes hold any finite value.
std::string sixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

// A decimal number, 0 when the text holds none.
float readDecimal(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

// A camera field: label and an editable box that writes the value when editing is committed.
void cameraField(nanogui::Widget* parent, const std::string& label, float& value)
{
    nanogui::Widget* row = projectRow(parent, nanogui::Alignment::Minimum);
    new nanogui::Label(row, label, "sans", 20);
    auto* box = new nanogui::TextBox(row, sixDecimals(value));
    box->setEditable(true);
    box->setFontSize(20);
    box->setFixedWidth(140);
    // The callback keeps a reference to the field itself, so the box must not outlive the object
    // that holds it: replacing the author set calls for building these boxes again. Returning true
    // accepts the text as typed, even when it was read as 0.
    box->setCallback([&value](const std::string& text) {
        value = readDecimal(text);
        return true;
    });
}

// The slider works in its own 0 to 1 range; callers convert their quantity before passing value
// and convert back inside action. The value is set before the callback is attached, so building
// the window cannot write to the author set.
nanogui::Slider* lightingSlider(nanogui::Widget* parent, const std::string& label, float value,
                                std::function<void(float)> action)
{
    new nanogui::Label(parent, label, "sans-bold", 24);
    auto* slider = new nanogui::Slider(parent);
    slider->setFixedHeight(20);
    slider->setValue(value);
    slider->setCallback(std::move(action));
    return slider;
}

} // namespace

void QVMeshProjectModule::createMainWindow()
{
    nanogui::Vector2i position(10, 10);
    if (mainWindow) {
        position = mainWindow->position();
        // The old window leaves the list before it is disposed, so no dead pointer stays in
        // windows. The combo's popup is a separate window on the screen, not a child of the main
        // one, so it is disposed by itself, and first, while the combo that names it still exists.
        windows.erase(std::remove(windows.begin(), windows.end(), mainWindow), windows.end());
        if (cameraCombo) screen->disposeWindow(cameraCombo->popup());
        screen->disposeWindow(mainWindow);
    }
    mainWindow = new nanogui::Window(screen.get(), "3D to 2D Project");
    mainWindow->setPosition(position);
    mainWindow->setLayout(new nanogui::GroupLayout());

    auto* tabs = modeTabs = new nanogui::TabWidget(mainWindow);
    tabs->setHeaderFontSize(24);
    nanogui::Widget* pose = tabs->createTab("Pose");
    nanogui::Widget* edit = tabs->createTab("Edit");
    // The tab is chosen before the callback is attached, so setMode cannot run here while
    // regionList may still point into the disposed window. Tab indices double as mode values, in
    // both directions, so the order of the createTab calls must keep matching the mode constants.
    tabs->setActiveTab(mode);
    tabs->setCallback([this](int index) {
        setMode(index);
        screen->performLayout();
    });

    // Edit.
    edit->setLayout(new nanogui::GroupLayout());
    regionList = new nanogui::ListboxPanel(edit, 1, 15);
    regionList->setClasses({{"Regions", 180}});
    regionList->mListBox->setFixedSize(nanogui::Vector2i(370, 380));
    regionList->mListBox->mMultiSelect = false;
    regionList->mListBox->mSelectionCallback = [this] { selectRegion(selectedRowName()); };
    nanogui::Widget* regionButtons = projectRow(edit);
    projectIconButton(regionButtons, 0x2295, "Add Region", 30,
                      [this] { showNameDialog("Add Region", "Region Name:", author->nextRegionName(), 0); });
    projectIconButton(regionButtons, 0x2296, "Remove Region", 30, [this] { removeSelectedRegion(); });
    projectIconButton(regionButtons, 0x270E, "Rename Region", 30, [this] {
        if (author->selected_region)
            showNameDialog("Rename Region", "Region Name:", author->selected_region->name, 1);
    });
    showLayersBox = new nanogui::CheckBox(edit, "Show Layers");
    showLayersBox->setFontSize(20);
    new nanogui::Label(edit, "Paint Radius:", "sans", 24);
    auto* radius = new nanogui::Slider(edit);
    radius->setFixedHeight(24);
    radius->setValue(author->paint_radius / 100.0f);
    radius->setCallback([this](float value) { author->paint_radius = value * 100.0f; });
    auto* precise = new nanogui::CheckBox(edit, "Precise Paint");
    precise->setChecked(author->precise_paint);
    precise->setCallback([this](bool checked) { author->precise_paint = checked; });
    refreshRegionList();

    // Pose.
    pose->setLayout(new nanogui::GroupLayout());
    new nanogui::Label(pose, "Project", "sans-bold");
    nanogui::Widget* projectButtons = projectRow(pose, nanogui::Alignment::Minimum);
    importMeshButton = projectIconButton(projectButtons, 0xE778, "Import a .obj mesh", 30, [this] {
        if (importMeshCallback) importMeshCallback();
    });
    importTextureButton =
        projectIconButton(projectButtons, 0x1F304, "Import a .png texture image", 30, [this] {
            if (importTextureCallback) importTextureCallback();
        });
    importNormalButton =
        projectIconButton(projectButtons, 0x1F4A8, "Import a .png normal map texture", 30, [this] {
            if (importNormalMapCallback) importNormalMapCallback();
        });
    // The main window is only hidden, so Back can show it again. performLayout comes before center
    // because centring needs the window's final size.
    projectIconButton(projectButtons, 0xE715, "Create a new Tarvick Project", 30, [this] {
        mainWindow->setVisible(false);
        createWindow->setVisible(true);
        screen->performLayout();
        createWindow->center();
    });

    new nanogui::Label(pose, "Authoring", "sans-bold");
    new nanogui::Label(pose, "Camera", "sans-bold");
    nanogui::Widget* cameraRow = projectRow(pose, nanogui::Alignment::Minimum);
    new nanogui::Label(cameraRow, "Type:", "sans", 20);
    cameraCombo = new nanogui::ComboBox(cameraRow, {"Perspective", "Orthographic"});
    cameraCombo->setFontSize(20);
    cameraCombo->setSelectedIndex(author->cam_type == kCameraOrthographic ? 1 : 0);
    cameraCombo->setCallback([this](int index) {
        // Only the two known rows are stored, as the index goes straight into cam_type. Which
        // fields stand below, the four orthographic edges or the FOV, depends on that type, hence
        // the rebuild request.
        if (index != 0 && index != 1) return;
        author->cam_type = index;
        mainWindowRebuildPending = true;
    });
    projectIconButton(cameraRow, 0x2302, "Reset Camera", 20, [this] { author->fitCamera(viewAspect()); });
    if (author->cam_type == kCameraOrthographic) {
        cameraField(pose, "Left:", author->cam_oleft);
        cameraField(pose, "Right:", author->cam_oright);
        cameraField(pose, "Bottom:", author->cam_obottom);
        cameraField(pose, "Top:", author->cam_otop);
    } else {
        cameraField(pose, "FOV:", author->cam_pfov);
    }

    new nanogui::Label(pose, "Lighting", "sans-bold");
    // Angles from -180 to 180 are spread over the slider: 0 sits at 0.5, and 0.75 gives 0.75 * 360
    // - 180 = 90.
    lightingSlider(pose, "Angle X:", (author->light_angle_x + 180.0f) / 360.0f,
                   [this](float v) { author->light_angle_x = v * 360.0f - 180.0f; });
    lightingSlider(pose, "Angle Y:", (author->light_angle_y + 180.0f) / 360.0f,
                   [this](float v) { author->light_angle_y = v * 360.0f - 180.0f; });
    lightingSlider(pose, "Ambient:", author->ambient_intensity,
                   [this](float v) { author->ambient_intensity = v; });
    new nanogui::Label(pose, "Specular Color", "sans-bold", 24);
    const glm::vec3& s = author->specular_color;
    auto* wheel = new nanogui::ColorWheel(pose, nanogui::Color(s.r, s.g, s.b, 1.0f));
    wheel->setCallback(
        [this](const nanogui::Color& c) { author->specular_color = glm::vec3(c.r(), c.g(), c.b()); });
    lightingSlider(pose, "Specular Power", (author->specular_power - 1.0f) / 199.0f,
                   [this](float v) { author->specular_power = std::max(1.0f, v * 200.0f); });
    nanogui::Widget* activeRow = projectRow(pose, nanogui::Alignment::Minimum);
    lightingBox = new nanogui::CheckBox(activeRow, "Active");
    lightingBox->setChecked(author->use_lighting);
    lightingBox->setCallback([this](bool checked) { author->use_lighting = checked; });

    updateStatus();
    windows.push_back(mainWindow);
    screen->performLayout();
}

// Builds the two windows that take the main window's place while open; both start hidden. Their
// callbacks reach mainWindow through the member at click time, so they go on working after
// createMainWindow has replaced it.
void QVMeshProjectModule::createOtherWindows()
{
    nameDialog = new nanogui::Window(screen.get(), "Options");
    nameDialog->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 10, 10));
    nameDialogLabel = new nanogui::Label(nameDialog, "Input:", "sans", 24);
    nameDialogText = new nanogui::TextBox(nameDialog, "Untitled");
    nameDialogText->setEditable(true);
    nameDialogText->setFontSize(24);
    nameDialogText->setFixedWidth(300);
    auto* answers = new nanogui::Widget(nameDialog);
    answers->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 20, 10));
    // Both answers end here. The purpose goes back to -1, which matches neither action in the OK
    // callback, until showNameDialog sets it again.
    const auto closeDialog = [this] {
        nameDialog->setVisible(false);
        mainWindow->setVisible(true);
        nameDialogPurpose = -1;
    };
    auto* ok = new nanogui::Button(answers, "OK");
    ok->setFixedWidth(80);
    // The purpose must be read before closeDialog resets it. closeDialog is copied into the
    // callback because the local goes away when this function returns. The dialog closes even if
    // the name was refused.
    ok->setCallback([this, closeDialog] {
        if (nameDialogPurpose == 1)
            renameRegionFromDialog();
        else if (nameDialogPurpose == 0)
            addRegionFromDialog();
        closeDialog();
    });
    auto* cancel = new nanogui::Button(answers, "Cancel");
    cancel->setFixedWidth(80);
    cancel->setCallback(closeDialog);
    nameDialog->setVisible(false);
    windows.push_back(nameDialog);

    createWindow = new nanogui::Window(screen.get(), "Create New Tarvick Project");
    createWindow->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 5, 5));
    const auto numberRow = [this](const std::string& label, const std::string& value) {
        nanogui::Widget* row = projectRow(createWindow);
        new nanogui::Label(row, label, "sans", 20);
        auto* box = new nanogui::TextBox(row, value);
        box->setEditable(true);
        box->setFontSize(20);
        box->setFixedWidth(120);
        return box;
    };
    imageResolutionText = numberRow("Image Resolution:", "1024");
    atlasResolutionText = numberRow("Atlas Resolution:", "1024");
    paddingText = numberRow("Padding:", "30");
    supersampleBox = new nanogui::CheckBox(projectRow(createWindow), "Supersample");
    supersampleBox->setFontSize(20);
    nanogui::Widget* buttons = projectRow(createWindow);
    projectIconButton(
        buttons, 0xE715, "Create a New Tarvick Project from the 3D Mesh", 20,
        [this] {
            // Nothing to project is said before the folder is asked for.
            const std::string why = whyNothingToProject();
            if (!why.empty()) {
                if (showErrorCallback) showErrorCallback(why);
            } else if (askProjectPathCallback) {
                askProjectPathCallback();
            }
        },
        "Create");
    projectIconButton(
        buttons, 0x1F519, "", 20,
        [this] {
            mainWindow->setVisible(true);
            createWindow->setVisible(false);
        },
        "Back");
    createWindow->setVisible(false);
    windows.push_back(createWindow);
}

// Opens the shared dialog with text as the starting value, hiding the main window until the dialog
// closes. purpose stays in nameDialogPurpose for the OK callback: 0 adds a region, 1 renames the
// selected one. The dialog is laid out before it is centred because a new title or label can
// change its size.
void QVMeshProjectModule::showNameDialog(const std::string& title, const std::string& label,
                                         const std::string& text, int purpose)
{
    nameDialogPurpose = purpose;
    mainWindow->setVisible(false);
    nameDialogLabel->setCaption(label);
    nameDialogText->setValue(text);
    nameDialog->setTitle(title);
    nameDialog->setVisible(true);
    screen->performLayout();
    nameDialog->center();
}

// --- regions ---

int QVMeshProjectModule::regionRow(const std::string& name) const
{
    // A region's place in author->regions is its row, because refreshRegionList adds rows in that
    // order. The answer fits the list only while the list is fresh, so refresh after a change to
    // the regions. With equal names the first one wins.
    int row = 0;
    for (const regionObj& region : author->regions) {
        if (region.name == name) return row;
        ++row;
    }
    return -1;
}

// Reads the name from the caption of the row's first child, the button refreshRegionList puts
// there, so changing how rows are built means changing this too. With no list, no selection or no
// such button the result is an empty string.
std::string QVMeshProjectModule::selectedRowName() const
{
    if (!regionList || regionList->mListBox->getSelection().empty()) return {};
    const int row = regionList->mListBox->getSelection().front();
    nanogui::Widget* item = regionList->mListBox->getItem(row);
    const auto* cell =
        item && item->childCount() > 0 ? dynamic_cast<const nanogui::Button*>(item->childAt(0)) : nullptr;
    return cell ? cell->caption() : std::string();
}

// Makes the named region the current one and moves the highlight to match. When findRegion returns
// null, the highlight is cleared and nothing stays selected. The rows must be up to date, as the
// row number comes from the author's regions.
void QVMeshProjectModule::selectRegion(const std::string& name)
{
    author->selected_region = author->findRegion(name);
    if (!regionList) return;
    regionList->mListBox->clearSelection();
    if (author->selected_region) regionList->mListBox->addToSelection(regionRow(name));
}

// Rebuilds the rows from the author's regions. The list's selection is not put back, so callers
// that need the highlight call selectRegion afterwards.
void QVMeshProjectModule::refreshRegionList()
{
    if (!regionList) return;
    nanogui::ListboxScrollerPanel* list = regionList->mListBox;
    list->clearItems();
    for (const regionObj& region : author->regions) {
        nanogui::Widget* row = list->newItem();
        auto* cell = new nanogui::Button(row, region.name);
        cell->setFontSize(18);
        cell->setDrawBackground(false);
        list->commitItem(row);
    }
    screen->performLayout();
}

void QVMeshProjectModule::removeSelectedRegion()
{
    const std::string name = selectedRowName();
    if (!regionList || regionList->mListBox->getSelection().empty()) return;
    author->removeRegion(name);
    refreshRegionList();
    regionList->mListBox->clearSelection();
    // The old pointer may refer to the removed region, so it is dropped before another is chosen.
    // The first remaining region takes over: removing B from A, B, C selects A.
    author->selected_region = nullptr;
    if (!author->regions.empty()) selectRegion(author->regions.front().name);
}

void QVMeshProjectModule::addRegionFromDialog()
{
    const std::string name = nameDialogText->value();
    // A refused name leaves the list and the selection alone. After an accepted one the rows are
    // rebuilt first, since selectRegion can highlight only a row that exists.
    if (!author->addRegion(name)) return;
    refreshRegionList();
    selectRegion(name);
}

void QVMeshProjectModule::renameRegionFromDialog()
{
    const std::string name = nameDialogText->value();
    if (!author->renameRegion(author->selected_region, name)) return;
    refreshRegionList();
    selectRegion(name);
}

void QVMeshProjectModule::setMode(int newMode)
{
    mode = newMode;
    // Entering Edit rebuilds the list, so it shows the regions as they now stand; another mode
    // only stores the value.
    if (mode != kModeEdit) return;
    refreshRegionList();
    // The refresh made new rows, so the current region's highlight has to be set again.
    if (author->selected_region) selectRegion(author->selected_region->name);
}

} // namespace meshProjectUI

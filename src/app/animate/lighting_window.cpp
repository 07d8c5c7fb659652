/*
 * Runs a small tool window that previews lighting and normal maps on the posed character shown on
 * the canvas. The map buttons keep the picked paths as their own captions, and Apply reads them
 * back and hands them to the canvas as textures. Slider moves and Apply both end in
 * updateLightMat, which converts all the controls into the pose entity's lighting settings under
 * the canvas's draw lock. Opening the window shows it first and then sets the checkbox from the
 * character's current state. Exporting stands apart from this: it copies the character's texture
 * file to a path the user picks.
 */
#include "app/animate/lighting_window.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "foundation/file_util.h"
#include "model/mesh_grid.h"
#include "platform/ui_bridge.h"
#include "render/gl3_component.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QSlider* percentSlider(QWidget* parent, const char* name, int start)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, 100);
    slider->setValue(start);
    return slider;
}

QPushButton* mapButton(QWidget* parent, const char* name, const char* title)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Keeps a reference to the host, not a copy, so the host must outlive the window.
LightingWindowController::LightingWindowController(animatePageHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool), host(host)
{
    // lightingWindow passes this same text to dialogOf, so change the two together.
    setObjectName("LightingWindowController");
    setWindowTitle("Lighting and Normal Map Preview");
    filenameBtn = mapButton(this, "filenameBtn", "Choose Normal Map...");
    ambientFilenameBtn = mapButton(this, "ambientFilenameBtn", "Choose Ambient Map...");
    specularFilenameBtn = mapButton(this, "specularFilenameBtn", "Choose Specular Map...");
    lightXSlider = percentSlider(this, "lightXSlider", 50);
    lightYSlider = percentSlider(this, "lightYSlider", 50);
    lightZSlider = percentSlider(this, "lightZSlider", 20);
    ambientSlider = percentSlider(this, "ambientSlider", 30);
    specularColorPicker = mapButton(this, "specularColorPicker", "");
    specularColorPicker->setFixedWidth(60);
    specularPowerTextbox = new QLineEdit("20", this);
    specularPowerTextbox->setObjectName("specularPowerTextbox");
    enableCheckbox = new QCheckBox("Enable Lighting", this);
    enableCheckbox->setObjectName("enableCheckbox");
    applyBtn = mapButton(this, "applyBtn", "Apply");
    exportBtn = mapButton(this, "exportBtn", "Export Texture...");

    auto* form = new QFormLayout;
    form->addRow("Normal Map:", filenameBtn);
    form->addRow("Ambient Map:", ambientFilenameBtn);
    form->addRow("Specular Map:", specularFilenameBtn);
    form->addRow("Light X:", lightXSlider);
    form->addRow("Light Y:", lightYSlider);
    form->addRow("Light Z:", lightZSlider);
    form->addRow("Ambient:", ambientSlider);
    form->addRow("Specular Color:", specularColorPicker);
    form->addRow("Specular Power:", specularPowerTextbox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(enableCheckbox);
    buttons->addStretch(1);
    buttons->addWidget(exportBtn);
    buttons->addWidget(applyBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(filenameBtn, &QPushButton::clicked, this, &LightingWindowController::filenameClick);
    connect(ambientFilenameBtn, &QPushButton::clicked, this, &LightingWindowController::ambientFilenameClick);
    connect(specularFilenameBtn, &QPushButton::clicked, this, &LightingWindowController::specularFilenameClick);
    // Connected only after percentSlider has set the starting values, so building the window
    // leaves the character's lighting untouched. The checkbox, colour and power field have no
    // connection to updateLightMat; their values are read at the next slider move or Apply.
    for (QSlider* slider : {lightXSlider, lightYSlider, lightZSlider, ambientSlider})
        connect(slider, &QSlider::valueChanged, this, &LightingWindowController::updateLightMat);
    connect(specularColorPicker, &QPushButton::clicked, this, &LightingWindowController::specularColorClick);
    connect(applyBtn, &QPushButton::clicked, this, &LightingWindowController::applyClick);
    connect(exportBtn, &QPushButton::clicked, this, &LightingWindowController::exportClick);
    // Passes the member to itself to paint the button with the starting colour.
    setSpecularColor(specular_color);
    windowDidLoad();
}

// Both flags start false because the captions already hold prompt text, so a caption alone can't
// tell whether a map was picked.
void LightingWindowController::windowDidLoad()
{
    ambient_filename_set = false;
    specular_filename_set = false;
}

// Without a canvas or a posed character the box is cleared. The sliders, colour and power are not
// read back from the settings and keep what the window last held.
void LightingWindowController::initControls()
{
    // Ticked while the character is lit, so that the next slider move keeps it so.
    RigRenderView* canvas = host.canvas();
    renderPoseMeshEntity* entity = canvas ? canvas->getPoseAnimRender() : nullptr;
    enableCheckbox->setChecked(entity && entity->getLightingSettings()->lightingEnabled);
}

// Stores the colour and shows it as the button's background; the lighting itself changes at the
// next updateLightMat.
void LightingWindowController::setSpecularColor(const QColor& colour)
{
    specular_color = colour;
    specularColorPicker->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
}

// Blocks until the dialog closes and returns an empty string on cancel, which callers take as
// "keep the previous map". When several files are selected, only the first is returned, and its
// path is remembered for the next picture dialog.
std::string LightingWindowController::pickMap(const QString& title)
{
    QFileDialog panel(this, title);
    panel.setObjectName("lightingMapPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter("PNG Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    return panel.selectedFiles().front().toStdString();
}

// Needs no flag, unlike the other two maps, because applyClick tests whether the caption names an
// existing file.
void LightingWindowController::filenameClick()
{
    const std::string path = pickMap("Choose Normal Map");
    if (!path.empty()) filenameBtn->setText(QString::fromStdString(path));
}

void LightingWindowController::ambientFilenameClick()
{
    const std::string path = pickMap("Choose Ambient Map");
    if (path.empty()) return;
    ambientFilenameBtn->setText(QString::fromStdString(path));
    ambient_filename_set = true;
}

void LightingWindowController::specularFilenameClick()
{
    const std::string path = pickMap("Choose Specular Map");
    if (path.empty()) return;
    specularFilenameBtn->setText(QString::fromStdString(path));
    specular_filename_set = true;
}

void LightingWindowController::specularColorClick()
{
    const QColor chosen = QColorDialog::getColor(specular_color, this, "Specular Color");
    // A cancelled colour dialog returns an invalid colour, so the old one stays.
    if (chosen.isValid()) setSpecularColor(chosen);
}

void LightingWindowController::updateLightMat()
{
    RigRenderView* canvas = host.canvas();
    renderPoseMeshEntity* entity = canvas ? canvas->getPoseAnimRender() : nullptr;
    if (!entity) return;
    // Held to the end of the method so that a draw taking the same lock can't see half-written
    // settings. The mutex is not recursive, so a caller must not already hold it.
    std::lock_guard<std::mutex> hold(*canvas->getDrawLock());
    renderShaderLightingMat& lighting = *entity->getLightingSettings();
    const float x = float(lightXSlider->value()), y = float(lightYSlider->value());
    const float z = float(lightZSlider->value()), a = float(ambientSlider->value());
    // Maps 0..100 to -7.5..7.5 for X and Y, so the starting value 50 gives 0, the centre.
    lighting.lightPos[0] = x / 100.0f * 15.0f - 7.5f;
    lighting.lightPos[1] = y / 100.0f * 15.0f - 7.5f;
    // Z runs from 3 to 18 and so stays in front of the eye at 2; the starting value 20 gives 0.2 *
    // 15 + 3 = 6.
    lighting.lightPos[2] = z / 100.0f * 15.0f + 3.0f;
    lighting.eyePos[0] = 0.0f;
    lighting.eyePos[1] = 0.0f;
    lighting.eyePos[2] = 2.0f;
    lighting.specularColor[0] = float(specular_color.redF());
    lighting.specularColor[1] = float(specular_color.greenF());
    lighting.specularColor[2] = float(specular_color.blueF());
    lighting.ambientFactor = a / 100.0f;
    // Text that isn't a number converts to 0.
    lighting.specularPower = specularPowerTextbox->text().toFloat();
    lighting.lightingEnabled = enableCheckbox->isChecked();
}

void LightingWindowController::applyClick()
{
    const std::string normal = filenameBtn->text().toStdString();
    // Until a normal map is picked the caption is still the prompt, which names no file, so Apply
    // stops here and the other controls aren't applied either.
    if (!fileExists(normal)) return;
    // Both stay empty unless both maps were picked; with just one, the canvas receives the normal
    // map alone.
    std::string ambient, specular;
    // The ambient and specular maps light the character only as a pair.
    if (ambient_filename_set && specular_filename_set) {
        ambient = ambientFilenameBtn->text().toStdString();
        specular = specularFilenameBtn->text().toStdString();
    }
    RigRenderView* canvas = host.canvas();
    if (!canvas) return;
    canvas->refreshNormalTexture(normal, ambient, specular, true);
    // Called after the textures are handed over, and takes the draw lock itself.
    updateLightMat();
}

void LightingWindowController::exportClick()
{
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    const std::string texture = grid ? grid->getTextureFilename(true) : std::string();
    if (texture.empty() || !fileExists(texture)) {
        tvk::ui_bridge::showErrorAlert("Cannot Export Texture", "No character picture is open.");
        return;
    }
    QFileDialog panel(this, "Export Texture");
    panel.setObjectName("lightingExportPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter("PNG Images (*.png)");
    // Added when the typed name has no extension, so "face" is saved as "face.png".
    panel.setDefaultSuffix("png");
    // Written to be painted over and read back as a map: a picture like the maps.
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    panel.selectFile("textureMap.png");
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    // Remembered before the copy, so the folder is kept even when copying fails.
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    const std::string target = panel.selectedFiles().front().toStdString();
    if (!fileCopy(texture, target))
        tvk::ui_bridge::showErrorAlert("Cannot Export Texture", "The picture could not be copied to " + target + ".");
}

namespace {

LightingWindowController* lightingWindow(animatePageHost& host)
{
    return host.dialogOf<LightingWindowController>("LightingWindowController");
}

} // namespace

// Does nothing when the host gives no window. The checkbox is refreshed at each opening, since
// lighting may have changed meanwhile.
void openLightingWindow(animatePageHost& host)
{
    LightingWindowController* window = lightingWindow(host);
    if (!window) return;
    window->show();
    window->raise();
    window->initControls();
}

void hideLightingWindow(animatePageHost& host)
{
    if (LightingWindowController* window = lightingWindow(host); window && window->isVisible())
        window->hide();
}

/*
 * Builds the tool's dialogs from nanogui widgets and carries what the user enters back into the
 * module. Each createCustomGui fills its widgets, from the module's present state where there is
 * any to show, and edits wait in those widgets until Close, Set or Export copies them over; the
 * SuperSample switch is the exception and acts at once. Settings that drawing also uses are
 * written under the module's locks: filter settings and resolution under renderLock, the start of
 * a recording under moduleLock. Where the module keeps a pointer to an open dialog, that pointer
 * is dropped before the dialog finishes.
 */
#include "tools/video_process/video_process_dialogs.h"

#include "render/gl3_component.h"
#include "render/render_offscreen_filter.h"
#include "render/render_offscreen_object.h"
#include "state/engine_state.h"
#include "tools/video_process/qv_video_process_module.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/colorwheel.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox.h"
#include "widgets/progressbar.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kDialogFont = 20;

nanogui::Widget* dialogPanel(nanogui::Widget* parent)
{
    // The parent passed to the constructor takes ownership in nanogui, so the raw new here and in
    // the helpers below needs no delete.
    auto* panel = new nanogui::Widget(parent);
    panel->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 10, 15));
    return panel;
}

nanogui::Widget* dialogRow(nanogui::Widget* parent)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 10, 15));
    return row;
}

// A panel whose children line up at its right edge, for the closing buttons.
nanogui::Widget* closingPanel(nanogui::Widget* parent)
{
    auto* panel = new nanogui::Widget(parent);
    panel->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Maximum, 0, 0));
    return panel;
}

nanogui::Label* dialogLabel(nanogui::Widget* parent, const std::string& caption, int size = kDialogFont)
{
    return new nanogui::Label(parent, caption, "sans", size);
}

// A width of 0 leaves the size to the layout, and an icon of 0 means none.
nanogui::Button* dialogButton(nanogui::Widget* parent, const std::string& caption, std::function<void()> action,
                              int width = 0, int icon = 0)
{
    auto* button = new nanogui::Button(parent, caption, icon);
    button->setFontSize(kDialogFont);
    if (width > 0) button->setFixedWidth(width);
    button->setCallback(std::move(action));
    return button;
}

// With editable false the user cannot type, so the text changes only through setValue; the path
// fields are made this way.
nanogui::TextBox* dialogField(nanogui::Widget* parent, const std::string& value, bool editable, int width = 0)
{
    auto* field = new nanogui::TextBox(parent, value);
    field->setFontSize(kDialogFont);
    field->setEditable(editable);
    field->setAlignment(nanogui::TextBox::Alignment::Left);
    if (width > 0) field->setFixedWidth(width);
    return field;
}

// The position runs from 0 to 1, so callers scale their value first. A value beyond that is shown
// at the nearer end. A height of 0 fixes the width only.
nanogui::Slider* dialogSlider(nanogui::Widget* parent, float value, int width, int height = 0)
{
    auto* slider = new nanogui::Slider(parent);
    slider->setValue(std::clamp(value, 0.0f, 1.0f));
    if (height > 0)
        slider->setFixedSize(nanogui::Vector2i(width, height));
    else
        slider->setFixedWidth(width);
    return slider;
}

// The C library's reading of a number: leading digits, 0 for text without them.
int parsedInt(const std::string& text)
{
    return std::atoi(text.c_str());
}

// The frame a field holds, inside the animation's range.
int frameInRange(const std::string& text)
{
    const auto [first, last] = engine_state::getGlobalTimeRange();
    // The upper bound is never below the lower one, which std::clamp requires; a reversed range
    // collapses to its first frame. For a range of 10 to 60, "75" gives 60, while "3" and "abc"
    // (read as 0) both give 10.
    return std::clamp(parsedInt(text), int(first), int(std::max(first, last)));
}

float parsedFloat(const std::string& text)
{
    return float(std::atof(text.c_str()));
}

// Stream formatting keeps six significant digits and drops trailing zeros, so 0.5 reads "0.5"
// where std::to_string would give "0.500000". A value with more digits is rounded once the text is
// read back.
std::string decimalText(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

// ---- Filter picker ----

VideoFilterPicker::VideoFilterPicker(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "Pick Video Filter"), module(module)
{
    initDialog();
}

void VideoFilterPicker::createCustomGui()
{
    nanogui::Widget* panel = dialogPanel(this);
    // The inner callback copies add, because addButton's own parameter is gone by the time the
    // button is clicked.
    const auto addButton = [this, panel](const char* caption, std::function<void()> add) {
        dialogButton(panel, caption, [this, add] {
            // The filter is added first, since add reaches the module through this dialog, which
            // is finished next.
            add();
            finishDialog();
        }, 250);
    };
    addButton("Pixel Art", [this] { module->addPixelArtFilter(); });
    addButton("Brightness & Contrast", [this] { module->addBrightnessContrastFilter(); });
    addButton("Shimmer", [this] { module->addShimmerFilter(); });
    addButton("Outline", [this] { module->addOutlineFilter(); });
    dialogButton(closingPanel(this), "Close", [this] { finishDialog(); });
}

// ---- Filter settings ----

VideoFilterConfig::VideoFilterConfig(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "Configure Video Filter"), module(module)
{
    initDialog();
}

// Makes one row per setting of the selected filter and one entry in editors for each, in the same
// order. applySettings relies on that order to pair editors[i] with settings[i].
void VideoFilterConfig::createCustomGui()
{
    const int row = module->filterList ? module->filterList->getSelectedIndex() : -1;
    auto filter = module->offscreen ? module->offscreen->getFilter(row) : nullptr;
    if (!filter) return;
    nanogui::Widget* panel = dialogPanel(this);
    for (const dataExchangeConstant& setting : filter->settings) {
        nanogui::Widget* line = dialogRow(panel);
        new nanogui::Label(line, setting.name, "sans");
        // Kind 1 keeps its value in the integer member; the other kinds use number.
        const bool integer = setting.kind == 1;
        const float value = integer ? float(setting.integer) : setting.number;
        if (setting.ranged) {
            const float span = float(setting.maximum - setting.minimum);
            // An editor pair is (field, slider) with exactly one of them set, which is how
            // applySettings tells them apart. The slider gets the value's share of the range: 15
            // between 10 and 30 stands at 0.25. Equal bounds would divide by zero, so they give 0.
            editors.emplace_back(nullptr,
                                 dialogSlider(line, span != 0.0f ? (value - float(setting.minimum)) / span : 0.0f, 100));
        } else {
            editors.emplace_back(
                dialogField(line, integer ? std::to_string(setting.integer) : decimalText(setting.number), true, 90),
                nullptr);
        }
    }
    dialogButton(closingPanel(this), "Close", [this] {
        applySettings();
        finishDialog();
    });
}

// Writes the editors back into the filter selected at this moment; the row is looked up again, not
// remembered from when the dialog was built. The loop ends at the shorter of the two lists, so
// neither index can run past its end.
void VideoFilterConfig::applySettings()
{
    // moduleLock comes before renderLock in the module's lock order, so nothing called while this
    // is held may take moduleLock.
    std::lock_guard<std::mutex> base(module->renderLock);
    const int row = module->filterList ? module->filterList->getSelectedIndex() : -1;
    auto filter = module->offscreen ? module->offscreen->getFilter(row) : nullptr;
    if (!filter) return;
    for (std::size_t i = 0; i < filter->settings.size() && i < editors.size(); ++i) {
        dataExchangeConstant& setting = filter->settings[i];
        const bool integer = setting.kind == 1;
        if (nanogui::Slider* slider = editors[i].second) {
            const float v = slider->value();
            // Reverses the scaling done when the slider was made: 0.25 between 10 and 30 gives 7.5
            // + 7.5 = 15, and the two ends give the bounds themselves.
            const float mixed = float(setting.minimum) * (1.0f - v) + float(setting.maximum) * v;
            // The conversion to int cuts the fraction: on a range of 0 to 10, a slider at 0.37
            // gives 3.7 and stores 3.
            if (integer)
                setting.integer = int(mixed);
            else
                setting.number = mixed;
        } else if (nanogui::TextBox* field = editors[i].first) {
            // Text that does not begin with a number is stored as 0.
            if (integer)
                setting.integer = parsedInt(field->value());
            else
                setting.number = parsedFloat(field->value());
        }
    }
}

// ---- Save ----

VideoSaveDialog::VideoSaveDialog(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "Save Output"), module(module)
{
    initDialog();
}

void VideoSaveDialog::createCustomGui()
{
    nanogui::Widget* panel = dialogPanel(this);
    const auto [start, end] = engine_state::getGlobalTimeRange();
    nanogui::Widget* range = dialogRow(panel);
    dialogLabel(range, "Start:");
    startField = dialogField(range, std::to_string(start), true, 90);
    dialogLabel(range, "End:");
    endField = dialogField(range, std::to_string(end), true, 90);
    // The record plays frames of the animation's range: a frame typed outside it is kept at its
    // nearer end, and the field shows what was kept.
    for (nanogui::TextBox* field : {startField, endField})
        field->setCallback([field](const std::string& text) {
            field->setValue(std::to_string(frameInRange(text)));
            // Returning true makes the text box keep its value; false would make nanogui put back
            // the text from before the edit.
            return true;
        });

    nanogui::Widget* output = dialogRow(panel);
    dialogLabel(output, "Output Path:");
    // The user cannot type a path, only ask the host's panel for one that suits the current
    // outputKind. The field starts empty, and startExport refuses an empty path.
    pathField = dialogField(output, "", false, 500);
    dialogButton(output, "...", [this] {
        if (module->outputHelper) module->outputHelper->showFileDialog("", module->outputKind);
    });

    // Takes effect on the click, so it stays changed even if the dialog is closed without
    // exporting.
    superSampleBox = new nanogui::CheckBox(panel, "SuperSample", [](bool on) { engine_state::setVideoSuperSample(on); });
    superSampleBox->setFontSize(kDialogFont);
    superSampleBox->setChecked(engine_state::getVideoSuperSample());

    nanogui::Widget* step = dialogRow(panel);
    dialogLabel(step, "Time Delta:");
    deltaField = dialogField(step, decimalText(module->timeDelta), true, 90);

    nanogui::Widget* blur = dialogRow(panel);
    motionBlurBox = new nanogui::CheckBox(blur, "Motion Blur");
    motionBlurBox->setFontSize(kDialogFont);
    dialogLabel(blur, "Samples:");
    samplesField = dialogField(blur, std::to_string(module->motionBlurSamples), true, 90);
    dialogLabel(blur, "Strength:");
    strengthField = dialogField(blur, std::to_string(module->motionBlurStrength), true, 90);

    nanogui::Widget* buttons = dialogRow(panel);
    exportButton = dialogButton(buttons, "Export", [this] {
        // startRecording takes no blur arguments, so these three fields must be in the module
        // before startExport runs. They are stored even when the export is then refused, and the
        // dialog closes in both cases.
        module->motionBlur = motionBlurBox->checked();
        module->motionBlurSamples = parsedInt(samplesField->value());
        module->motionBlurStrength = parsedInt(strengthField->value());
        startExport();
        closeSaveDialog();
    }, 120);
    dialogButton(buttons, "Close", [this] { closeSaveDialog(); }, 120);
}

// Both buttons leave through here. The pointer is compared first so that closing this dialog
// cannot make the module forget another one registered in its place.
void VideoSaveDialog::closeSaveDialog()
{
    // The host's panel must not write into a closed dialog.
    if (module->saveDialog == this) module->saveDialog = nullptr;
    finishDialog();
}

// Checks the input and starts the recording as one step under moduleLock, so no frame runs between
// setting the output path and starting. std::mutex is not recursive: showMessage and
// startRecording are called with it held and must not lock it again.
void VideoSaveDialog::startExport()
{
    std::lock_guard<std::mutex> hold(module->moduleLock);
    if (pathField->value().empty()) {
        module->showMessage("Cannot Export", "Invalid Path Specified");
        return;
    }
    // The fields are clamped again because their callbacks run only when an edit is committed.
    // With a range of 0 to 60, "10" and "90" record 10 to 60, while "70" and "90" both become 60
    // and are refused below.
    const int start = frameInRange(startField->value()), end = frameInRange(endField->value());
    // Equal frames are refused too, so a recording spans at least one frame step.
    if (start >= end) {
        module->showMessage("Cannot Export", "Invalid Frame Range");
        return;
    }
    // Handed over before the recording starts, so the helper already has its destination when
    // frames begin to arrive.
    if (module->outputHelper) module->outputHelper->outputPath = pathField->value();
    module->startRecording(float(start), float(end), parsedFloat(deltaField->value()));
}

// ---- Progress ----

VideoEncodeProgress::VideoEncodeProgress(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "Processing for Recording Operations"), module(module)
{
    initDialog();
}

void VideoEncodeProgress::createCustomGui()
{
    nanogui::Widget* panel = dialogPanel(this);
    label = dialogLabel(panel, "Preprocessed 0 frames...", 23);
    bar = new nanogui::ProgressBar(panel);
    bar->setFixedWidth(300);
    cancelButton = dialogButton(panel, "Cancel", [this] { cancel(); });
}

// Keeps its own count, so it has to be called once for each frame recorded.
void VideoEncodeProgress::countFrame()
{
    ++frameCount;
    label->setCaption("Preprocessed " + std::to_string(frameCount) + " frames...");
}

void VideoEncodeProgress::showEncoding(int percent)
{
    label->setCaption("Encoding results...");
    // The bar takes a fraction, so 45 percent becomes 0.45.
    bar->setValue(float(percent) / 100.0f);
}

// Tells both sides to stop: the host's writer through the helper's atomic flags, which its thread
// shares, and the module through cancelRequested, which is set even when there is no helper.
void VideoEncodeProgress::cancel()
{
    if (module->outputHelper) {
        module->outputHelper->done = true;
        // A writer already running stops after its frame, so the frames it reads stay until
        // it has ended.
        module->outputHelper->stopRequested = true;
    }
    module->cancelRequested = true;
    // The module must drop its pointer before the dialog finishes, or its next progress update
    // could reach a closed window.
    module->progressClosed(this);
    finishDialog();
}

// ---- Reference picture ----

VideoRefImageDialog::VideoRefImageDialog(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "Reference Image"), module(module)
{
    initDialog();
}

void VideoRefImageDialog::createCustomGui()
{
    nanogui::Widget* panel = dialogPanel(this);
    nanogui::Widget* row = dialogRow(panel);
    dialogLabel(row, "Reference Image: ");
    pathField = dialogField(row, "", false, 500);
    dialogButton(row, "...", [this] {
        if (module->outputHelper) module->outputHelper->showRefFileDialog();
    });
    // Empties the field only; the module's path changes when Close is pressed.
    dialogButton(row, "Clear", [this] { pathField->setValue(""); });
    dialogButton(closingPanel(panel), "Close", [this] {
        module->refImagePath = pathField->value();
        // Raised on every Close, even when the path is the same as before, and only after the new
        // path is in place.
        module->refImageChanged = true;
        if (module->refImageDialog == this) module->refImageDialog = nullptr;
        finishDialog();
    });
}

// ---- Crop size ----

VideoSetCropDialog::VideoSetCropDialog(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "Set Cropping Area"), module(module)
{
    initDialog();
}

void VideoSetCropDialog::createCustomGui()
{
    nanogui::Widget* panel = dialogPanel(this);
    nanogui::Widget* size = dialogRow(panel);
    dialogLabel(size, "Width:");
    widthField = dialogField(size, std::to_string(module->outputWidth), true, 90);
    dialogLabel(size, "Height:");
    heightField = dialogField(size, std::to_string(module->outputHeight), true, 90);
    // Output pixels per unit of crop rectangle: an output 960 wide from a crop 480 wide gives 2. A
    // crop side of 0 would divide by zero, so it counts as 1.
    rw = module->cropWidth != 0 ? float(module->outputWidth) / float(module->cropWidth) : 1.0f;
    rh = module->cropHeight != 0 ? float(module->outputHeight) / float(module->cropHeight) : 1.0f;

    nanogui::Widget* buttons = dialogRow(panel);
    dialogButton(buttons, "Set", [this] { setCrop(); });
    dialogButton(buttons, "Cancel", [this] { finishDialog(); });
}

// Turns the wanted output size back into a crop size with the ratios taken when the dialog opened,
// then lets the module correct what rounding leaves over.
void VideoSetCropDialog::setCrop()
{
    const int w = parsedInt(widthField->value()), h = parsedInt(heightField->value());
    // With a ratio of 2, a typed width of 1280 gives a crop of 640, and 101 gives 50 because the
    // fraction is cut. A ratio of 0 comes from an output side of 0; that crop side is then left as
    // it was.
    if (rw != 0.0f) module->cropWidth = int(float(w) / rw);
    if (rh != 0.0f) module->cropHeight = int(float(h) / rh);
    // The targets must be stored before fitCropToOutputSize, which takes no arguments and nudges
    // the crop toward them.
    module->cropTargetWidth = w;
    module->cropTargetHeight = h;
    module->fitCropToOutputSize();
    finishDialog();
}

// ---- Lighting ----

VideoLightingDialog::VideoLightingDialog(nanogui::Widget* screen, QVVideoProcessModule* module)
    : GeneralDialog(screen, "3D Lighting Effects"), module(module)
{
    initDialog();
}

void VideoLightingDialog::createCustomGui()
{
    const renderShaderLightingMat* lit = module->lighting();
    // Works on a copy, so the dialog can open with default settings while no character exists.
    const renderShaderLightingMat shown = lit ? *lit : renderShaderLightingMat{};
    nanogui::Widget* panel = dialogPanel(this);
    const auto mapRow = [&](const char* caption, const std::string& path) {
        nanogui::Widget* row = dialogRow(panel);
        dialogLabel(row, caption);
        nanogui::TextBox* field = dialogField(row, path, false, 300);
        // The button's callback outlives mapRow, so it captures the field pointer by value. The
        // helper writes the chosen path straight into that field.
        dialogButton(row, "...", [this, field] {
            if (module->lightingHelper) module->lightingHelper->showLightingFileDialog(field);
        });
        return field;
    };
    normalField = mapRow("Normal Map:", module->normalMapPath);
    ambientField = mapRow("Ambient Map:", module->ambientMapPath);
    specularField = mapRow("Specular Map:", module->specularMapPath);

    nanogui::Widget* zRow = dialogRow(panel);
    dialogLabel(zRow, "Light Z:");
    // The slider spans a light height of 0 to 20, so 5 stands at 0.25; apply multiplies by the
    // same 20. Change both together.
    zSlider = dialogSlider(zRow, shown.lightPos[2] / 20.0f, 200, 20);

    auto* colourGroup = dialogPanel(panel);
    dialogLabel(colourGroup, "Specular Color:");
    colorWheel = new nanogui::ColorWheel(
        colourGroup, nanogui::Color(shown.specularColor[0], shown.specularColor[1], shown.specularColor[2], 1.0f));

    auto* powerGroup = dialogPanel(panel);
    dialogLabel(powerGroup, "Specular Power:");
    // Spans 0 to 300, so a power of 75 stands at 0.25; apply uses the same factor.
    powerSlider = dialogSlider(powerGroup, shown.specularPower / 300.0f, 200, 20);

    nanogui::Widget* emissiveRow = dialogRow(panel);
    dialogLabel(emissiveRow, "Emissive:");
    // ambientFactor is shown unscaled, so the slider covers 0 to 1.
    emissiveSlider = dialogSlider(emissiveRow, shown.ambientFactor, 200, 20);

    nanogui::Widget* switches = dialogRow(panel);
    enabledBox = new nanogui::CheckBox(switches, "Enabled");
    enabledBox->setFontSize(kDialogFont);
    enabledBox->setChecked(shown.lightingEnabled);
    // Clears the three fields only; the module gets the empty paths when Close runs apply.
    dialogButton(switches, "Clear", [this] {
        normalField->setValue("");
        ambientField->setValue("");
        specularField->setValue("");
    }, 0, 0x232B);

    dialogButton(dialogRow(panel), "Close", [this] {
        apply();
        finishDialog();
    });
}

// The map paths go to the module even when there is no character; the remaining settings live in
// the character's lighting and are dropped without one.
void VideoLightingDialog::apply()
{
    module->setLightingMapPaths(normalField->value(), ambientField->value(), specularField->value());
    // Asked for again instead of being kept from createCustomGui, because the character may have
    // been rebuilt while the dialog was open.
    renderShaderLightingMat* lit = module->lighting();
    if (!lit) return;
    const nanogui::Color colour = colorWheel->color();
    lit->specularColor[0] = colour.r();
    lit->specularColor[1] = colour.g();
    lit->specularColor[2] = colour.b();
    lit->ambientFactor = emissiveSlider->value();
    lit->specularPower = powerSlider->value() * 300.0f;
    lit->lightPos[2] = zSlider->value() * 20.0f;
    lit->lightingEnabled = enabledBox->checked();
}

// ---- Resolution ----

VideoResSet::VideoResSet(nanogui::Widget* screen, QVVideoProcessModule* module, float scale)
    : GeneralDialog(screen, "Set Video Resolution"), startScale(scale), module(module)
{
    initDialog();
}

void VideoResSet::createCustomGui()
{
    nanogui::Widget* panel = dialogPanel(this);
    nanogui::Widget* row = dialogRow(panel);
    new nanogui::Label(row, "Resolution (10 - 100):", "sans-bold", kDialogFont);
    slider = dialogSlider(row, startScale, 150);
    percentField = dialogField(row, std::to_string(int(startScale * 100.0f)), true, 90);
    // The link runs one way: moving the slider rewrites the text, but typing does not move the
    // slider. A position of 0.375 shows as 37, since the fraction is cut.
    slider->setCallback([this](float v) { percentField->setValue(std::to_string(int(v * 100.0f))); });
    dialogButton(closingPanel(panel), "Close", [this] { apply(); finishDialog(); });
}

// Reads the text field, not the slider, so a typed value wins over the slider's position: "75"
// gives a scale of 0.75.
void VideoResSet::apply()
{
    const float percent = parsedFloat(percentField->value());
    // The scale and its dirty flag change together under this lock, so code that holds it never
    // sees one without the other.
    std::lock_guard<std::mutex> base(module->renderLock);
    module->resolutionScale = percent / 100.0f;
    module->resolutionDirty = true;
}

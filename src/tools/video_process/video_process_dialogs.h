#pragma once

// The small modal windows of the video post-process tool, drawn on its screen and acting on
// the module that opened it: picking and configuring filters, setting up a recording and
// showing its progress, the reference picture, the crop size, the 2D lighting and the
// output resolution. Main thread, from the screen's event handling under the host's lock.

#include "widgets/general_dialog.h"

#include <utility>
#include <vector>

class QVVideoProcessModule;

namespace nanogui {
class Button;
class CheckBox;
class ColorWheel;
class Label;
class ProgressBar;
class Slider;
class TextBox;
} // namespace nanogui

class VideoFilterPicker : public nanogui::GeneralDialog {
public:
    VideoFilterPicker(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;

private:
    QVVideoProcessModule* module;
};

// The settings of the filter at the list's selected row.
class VideoFilterConfig : public nanogui::GeneralDialog {
public:
    VideoFilterConfig(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;
    // Writes every editor back into the selected row's filter.
    void applySettings();

    // One pair per setting in order; the editor not used is null.
    std::vector<std::pair<nanogui::TextBox*, nanogui::Slider*>> editors;

private:
    QVVideoProcessModule* module;
};

class VideoSaveDialog : public nanogui::GeneralDialog {
public:
    VideoSaveDialog(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;
    // Checks the fields and starts the recording; a refusal shows a message.
    void startExport();

    nanogui::TextBox* startField = nullptr;
    nanogui::TextBox* endField = nullptr;
    nanogui::TextBox* pathField = nullptr;
    nanogui::TextBox* deltaField = nullptr;
    nanogui::TextBox* samplesField = nullptr;
    nanogui::TextBox* strengthField = nullptr;
    nanogui::CheckBox* motionBlurBox = nullptr;
    nanogui::CheckBox* superSampleBox = nullptr;
    nanogui::Button* exportButton = nullptr;

private:
    void closeSaveDialog();

    QVVideoProcessModule* module;
};

class VideoEncodeProgress : public nanogui::GeneralDialog {
public:
    VideoEncodeProgress(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;
    // One more frame recorded.
    void countFrame();
    void showEncoding(int percent);
    void cancel();

    nanogui::Label* label = nullptr;
    nanogui::ProgressBar* bar = nullptr;
    nanogui::Button* cancelButton = nullptr;
    int frameCount = 0;

private:
    QVVideoProcessModule* module;
};

class VideoRefImageDialog : public nanogui::GeneralDialog {
public:
    VideoRefImageDialog(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;

    nanogui::TextBox* pathField = nullptr;

private:
    QVVideoProcessModule* module;
};

class VideoSetCropDialog : public nanogui::GeneralDialog {
public:
    VideoSetCropDialog(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;
    void setCrop();

    nanogui::TextBox* widthField = nullptr;
    nanogui::TextBox* heightField = nullptr;
    float rw = 1.0f, rh = 1.0f;

private:
    QVVideoProcessModule* module;
};

class VideoLightingDialog : public nanogui::GeneralDialog {
public:
    VideoLightingDialog(nanogui::Widget* screen, QVVideoProcessModule* module);
    void createCustomGui() override;
    // Hands the maps to the module and the settings to the character's lighting.
    void apply();

    nanogui::TextBox* normalField = nullptr;
    nanogui::TextBox* ambientField = nullptr;
    nanogui::TextBox* specularField = nullptr;
    nanogui::Slider* zSlider = nullptr;
    nanogui::Slider* powerSlider = nullptr;
    nanogui::Slider* emissiveSlider = nullptr;
    nanogui::ColorWheel* colorWheel = nullptr;
    nanogui::CheckBox* enabledBox = nullptr;

private:
    QVVideoProcessModule* module;
};

class VideoResSet : public nanogui::GeneralDialog {
public:
    VideoResSet(nanogui::Widget* screen, QVVideoProcessModule* module, float scale);
    void createCustomGui() override;
    void apply();

    nanogui::Slider* slider = nullptr;
    nanogui::TextBox* percentField = nullptr;
    float startScale;

private:
    QVVideoProcessModule* module;
};

#pragma once

// The window's side of the interfaces the motor panels and dialogs are handed: its animating
// canvas, its keys editor and bones panel, and the application's dialogs. The window makes
// one for the panels it makes; the delegate's dialogs use the one over the main window.
// Main thread only.

#include "app/motors/motor_panel_hosts.h"

#include <functional>

class MainWindowController;
class RigRenderView;

// Over the window the getter answers. While it answers null (before the main window exists)
// work meant for the canvas's draw lock runs as it is, nothing is shown and nothing changes.
class motorHostsAdapter final : public rigMotorEdits,
                                public motorPanelsWindow,
                                public motorDialogs,
                                public canvasPaths,
                                public canvasWarps,
                                public canvasGuides,
                                public canvasForceFields {
public:
    explicit motorHostsAdapter(std::function<MainWindowController*()> window) : window(std::move(window)) {}

    motorPanelHosts panelHosts() { return {*this, *this, *this}; }

    void underDrawLock(const std::function<void()>& work) override;
    void askForBake() override;
    void askForBakeAfter(const std::string& done) override;
    void bakeBeforeNextFrame() override;
    void boneMotorSelectionChanged() override;
    void clearKeysEditor() override;
    void showCurrentTime() override;

    void refreshBoneMotorPanel() override;
    void disableConvertFK() override;
    void editDeformMotor(const std::string& typeName) override;
    void showAnimController() override;
    void tellUser(const std::string& message) override;

    MotorInstallWindowController* motorInstallWindow() const override;
    ConvertFKViewController* convertFKWindow() const override;
    PartsTransferWindowController* pathTransferWindow() const override;
    PathBonesListWindowController* pathBonesWindow() const override;
    DeformMotorWindowController* deformInstallWindow() const override;
    SpriteSwapWindowController* spriteSwapWindow() const override;
    SwapImageWindowController* swapImageWindow() const override;
    GuideInstallWindowController* guideInstallWindow() const override;
    FieldInstallMotorWindowController* fieldInstallWindow() const override;
    FieldAssignWindowController* fieldAssignWindow() const override;
    DataInputWindowController* dataInputWindow() const override;
    void openMotionCapture(meshGuideVideo* guide) override;
    std::string pickAnimCapture() override;

    void addPath() override;
    void removePath(const std::string& name) override;
    void duplicatePath(const std::string& name) override;
    void editSelectedPath() override;
    void addWarp() override;
    void removeWarp(meshWarpMotor* warp) override;
    void editSelectedWarp() override;
    bool addGuide(const std::string& kind, const std::string& file) override;
    bool removeGuide(const std::string& name, bool removeFile) override;
    void showForceFields() override;
    void removeForceField(forceFieldMotor* field) override;

private:
    RigRenderView* canvas() const;

    std::function<MainWindowController*()> window;
};

// The host of the motor dialogs the delegate makes: the application's main window.
motorHostsAdapter& applicationMotorHosts();

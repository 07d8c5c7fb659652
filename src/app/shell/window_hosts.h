#pragma once

// The main window's side of the interfaces its panels and dialogs are handed: small adapters
// over its canvases and panels, made by the window (for the panels it makes) or by the
// delegate (for the dialogs it makes). Main thread only.

#include "app/export/export_main_mode_popover.h"
#include "app/motors/motor_panel_hosts.h"
#include "app/outline/outline_hosts.h"

#include <functional>

class AffectedRegionsWindowController;
class AnchorPointWindowController;
class GuideCanvasDialog;
class BoneRenderView;
class MainWindowController;
class RigRenderView;
class QWidget;
class RigBonesDebugWindowController;
class TransformDialog;

// The animating canvas, the keys editor and the motor editors of a window, as its outlines
// use them.
class windowAnimateOutlineHost final : public animateCanvasForOutlines, public animatePanelsForOutlines {
public:
    explicit windowAnimateOutlineHost(MainWindowController& window) : window(window) {}

    void renameBone(meshBone* bone, const std::string& name) override;
    void renameRegion(meshRenderRegion* region, const std::string& name) override;
    void underDrawLock(const std::function<void()>& work) override;
    void showPaths() override;
    void showSelectedPath() override;
    void showGuides() override;
    void showSelectedGuide() override;
    void setRigMode(int mode) override;

    void showInKeysEditor(const std::vector<interpolatorManager*>& motors, const std::string& highlight) override;
    void showMotorPage(int page) override;

private:
    MainWindowController& window;
};

// The animating canvas the getter answers, as the path dialogs use it; while it answers null
// nothing is shown and no path changes.
class rigCanvasPathDialogs final : public canvasPathDialogs {
public:
    explicit rigCanvasPathDialogs(std::function<RigRenderView*()> canvas) : canvas(std::move(canvas)) {}

    void showOnlyPath(const std::string& name) override;
    void transferPath(int32_t kind, bool angle, bool position, float timeOffset, const b2Vec2& distanceOffset,
                      float angleOffset, const std::string& path) override;
    bool importPath(const std::string& file, int32_t mapX, int32_t mapY, float scale) override;

private:
    std::function<RigRenderView*()> canvas;
};

// The rig-building canvas the getter answers, as the rig page's lists and dialogs use it;
// while it answers null every call does nothing.
class rigBuildCanvasHost final : public rigBuildSelection, public rigBuildEdits {
public:
    // The window the transform dialog is shown on; null shows it on its own.
    rigBuildCanvasHost(std::function<BoneRenderView*()> canvas, std::function<QWidget*()> window);

    meshBone* selectedBone() const override;
    void selectBone(meshBone* bone) override;
    bool boneGroupEmpty() const override;
    int selectedRegion() const override;
    std::vector<int> groupRegions() const override;
    void selectRegions(const std::vector<int>& indexes) override;
    meshTriPackage* targetRegion() const override;

    int regionCount() const override;
    std::string regionName(int index) const override;
    bool hasRegion(const std::string& name) const override;
    void renameRegion(const std::string& oldName, const std::string& newName) override;
    void renameBoneInWeights(const std::string& oldName, const std::string& newName) override;
    void removeRegion(const std::string& name) override;
    void removeRegions(const std::set<int>& indexes) override;
    bool moveRegion(const std::string& name, bool up) override;
    void duplicateRegion(int index) override;
    void scaleAllRegions(float factor) override;
    void transformTargetRegion(const b2Vec2& position, float angle, const b2Vec2& scale) override;
    void removeBone(const std::string& name) override;
    void setNewBoneRegion(const std::string& name) override;
    void setAffectedRegions(const std::vector<meshTriPackage*>& regions) override;
    void openTransformDialog() override;
    void filterRegionsByName(const std::string& text) override;

private:
    // The window's status bar says how many regions a removal took.
    void tellRegionsRemoved(int removed) const;

    std::function<BoneRenderView*()> canvas;
    std::function<QWidget*()> window;
};

// The window's export commands, as its export chooser offers them.
class windowExportChoices final : public exportChoices {
public:
    explicit windowExportChoices(MainWindowController& window) : window(window) {}

    void closeChooser() override;
    void exportVideo() override;
    void exportForGameEngine() override;
    void openGameExportTool() override;

private:
    MainWindowController& window;
};

// The window's project undo.
class windowUndo final : public projectUndo {
public:
    explicit windowUndo(MainWindowController& window) : window(window) {}
    void restoreNewestStep(const std::string& done) override;

private:
    MainWindowController& window;
};

// The host of the dialogs the delegate makes: the rig-building canvas of the application's
// main window.
rigBuildCanvasHost& applicationRigBuildCanvas();
// The host of the path dialogs the delegate makes: the animating canvas of its main window.
rigCanvasPathDialogs& applicationPathDialogs();

// The rig page's dialogs the delegate made; null before start-up made them.
TransformDialog* applicationTransformDialog();
AffectedRegionsWindowController* applicationAffectedRegionsWindow();
RigBonesDebugWindowController* applicationRigBonesDebugWindow();
GuideCanvasDialog* applicationGuideCanvasDialog();
AnchorPointWindowController* applicationAnchorPointWindow();

#pragma once

// What the outlines and their dialogs ask of the window around them, one interface per role.
// The main window fills them and hands them to the outlines it makes; an outline never looks
// the window or a canvas up. Main thread only.

#include <functional>
#include <set>
#include <string>
#include <vector>

class interpolatorManager;
class meshBone;
class meshRenderRegion;
class meshTriPackage;
struct b2Vec2;

// The animating canvas as the animate page's outlines use it.
class animateCanvasForOutlines {
public:
    // The canvas's drawn parts follow a rename.
    virtual void renameBone(meshBone* bone, const std::string& name) = 0;
    virtual void renameRegion(meshRenderRegion* region, const std::string& name) = 0;
    // The work holding the canvas's draw lock, notifications delivered after it.
    virtual void underDrawLock(const std::function<void()>& work) = 0;
    // The paths' visibility, or which one is selected, changed.
    virtual void showPaths() = 0;
    virtual void showSelectedPath() = 0;
    // The guides' visibility, or which one is selected, changed.
    virtual void showGuides() = 0;
    virtual void showSelectedGuide() = 0;
    // The canvas's rig mode of an outline tab.
    virtual void setRigMode(int mode) = 0;

    virtual ~animateCanvasForOutlines() = default;
};

// The animate page's panels the outlines fill: the keys editor under the timeline and the
// motor editors beside the canvas.
class animatePanelsForOutlines {
public:
    // The motors' curves are listed in the keys editor (each once), the named motor
    // highlighted; an empty name highlights none.
    virtual void showInKeysEditor(const std::vector<interpolatorManager*>& motors,
                                  const std::string& highlight) = 0;
    // The motor editors show the page.
    virtual void showMotorPage(int page) = 0;

    virtual ~animatePanelsForOutlines() = default;
};

// The project's undo as the window runs it: the snapshot goes back and every page follows.
class projectUndo {
public:
    // The project as the newest undo step holds it, that step taken off the list as Undo takes
    // it; the status bar says what was done, not that a change was undone.
    virtual void restoreNewestStep(const std::string& done) = 0;

    virtual ~projectUndo() = default;
};

// The rig-building canvas's selection as the rig page's lists follow and set it. Regions are
// addressed by their index in the canvas's draw order.
class rigBuildSelection {
public:
    // Null when no bone is selected.
    virtual meshBone* selectedBone() const = 0;
    virtual void selectBone(meshBone* bone) = 0;
    // No group of bones is selected.
    virtual bool boneGroupEmpty() const = 0;
    // -1 when no region is selected.
    virtual int selectedRegion() const = 0;
    // The regions of a group selection; fewer than two when there is no group.
    virtual std::vector<int> groupRegions() const = 0;
    // The first index becomes the selected region; more than one selects them as a group.
    virtual void selectRegions(const std::vector<int>& indexes) = 0;
    // The region the transform dialog edits; null when none.
    virtual meshTriPackage* targetRegion() const = 0;

    virtual ~rigBuildSelection() = default;
};

// The rig-building canvas's edits the rig page's lists and their dialogs run. Each edit pushes
// its undo state on the rig-building context.
class rigBuildEdits {
public:
    virtual int regionCount() const = 0;
    // Empty for an index out of range.
    virtual std::string regionName(int index) const = 0;
    virtual bool hasRegion(const std::string& name) const = 0;
    virtual void renameRegion(const std::string& oldName, const std::string& newName) = 0;
    // The regions' weights follow a bone's rename.
    virtual void renameBoneInWeights(const std::string& oldName, const std::string& newName) = 0;
    virtual void removeRegion(const std::string& name) = 0;
    virtual void removeRegions(const std::set<int>& indexes) = 0;
    // Towards the back (up) or the front; false when the region cannot move.
    virtual bool moveRegion(const std::string& name, bool up) = 0;
    virtual void duplicateRegion(int index) = 0;
    virtual void scaleAllRegions(float factor) = 0;
    virtual void transformTargetRegion(const b2Vec2& position, float angle, const b2Vec2& scale) = 0;
    virtual void removeBone(const std::string& name) = 0;
    // The region new bones are weighted to; empty for all regions.
    virtual void setNewBoneRegion(const std::string& name) = 0;
    // The selected bone, or group, may affect only these regions when weights are computed;
    // none means every region.
    virtual void setAffectedRegions(const std::vector<meshTriPackage*>& regions) = 0;
    // The numeric transform dialog opens on the target region.
    virtual void openTransformDialog() = 0;
    // Regions whose names do not hold the text (any case) show dimmed; empty shows them all.
    virtual void filterRegionsByName(const std::string& text) = 0;

    virtual ~rigBuildEdits() = default;
};

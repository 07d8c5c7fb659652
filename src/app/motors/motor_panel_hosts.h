#pragma once

// What the motor panels beside the animating canvas, and the motor dialogs, ask of the window
// around them, one interface per role: the parts each adds, removes and edits on the canvas,
// the rig changed under the canvas's draw lock, the dialogs they open. The shell fills them
// and hands each to the panel or dialog it makes; none looks the window or the canvas up.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

class ConvertFKViewController;
class DataInputWindowController;
class DeformMotorWindowController;
class FieldAssignWindowController;
class FieldInstallMotorWindowController;
class GuideInstallWindowController;
class MotorInstallWindowController;
class PartsTransferWindowController;
class PathBonesListWindowController;
class SpriteSwapWindowController;
class SwapImageWindowController;
class forceFieldMotor;
class meshGuideVideo;
class meshWarpMotor;
struct b2Vec2;

// The animating canvas and the keys editor as the rig changes under them. Without a canvas
// nothing draws: the work runs as it is and nothing bakes.
class rigMotorEdits {
public:
    // The work holding the canvas's draw lock.
    virtual void underDrawLock(const std::function<void()>& work) = 0;
    // The canvas bakes the clip again.
    virtual void askForBake() = 0;
    // As askForBake, after what the user just did: once the bake ends the status bar says that
    // with the bake's own summary, which would otherwise replace it.
    virtual void askForBakeAfter(const std::string& done) = 0;
    // The canvas bakes the clip before it draws its next frame.
    virtual void bakeBeforeNextFrame() = 0;
    // The canvas lets go at once of the bone motor it held: the change made may have deleted
    // it, and its next frame would use it before any notification. Under the draw lock.
    virtual void boneMotorSelectionChanged() = 0;
    // The keys editor lets go of its motors: a change of the motor list replaced them.
    virtual void clearKeysEditor() = 0;
    // The canvas shows the rig at the present time.
    virtual void showCurrentTime() = 0;

    virtual ~rigMotorEdits() = default;
};

// The rest of the window as the motor panels and the install dialogs reach it.
class motorPanelsWindow {
public:
    // The bones panel shows the selected motor again.
    virtual void refreshBoneMotorPanel() = 0;
    // The bones panel's FK conversion stays off until a motor is selected again.
    virtual void disableConvertFK() = 0;
    // The canvas edits the selected deform motor, of that type, with its bar over the panels.
    virtual void editDeformMotor(const std::string& typeName) = 0;
    virtual void showAnimController() = 0;
    // The window's status bar says what a panel did, or why it did nothing.
    virtual void tellUser(const std::string& message) = 0;

    virtual ~motorPanelsWindow() = default;
};

// The application's dialogs the motor panels open; each null before start-up made it.
class motorDialogs {
public:
    virtual MotorInstallWindowController* motorInstallWindow() const = 0;
    virtual ConvertFKViewController* convertFKWindow() const = 0;
    virtual PartsTransferWindowController* pathTransferWindow() const = 0;
    virtual PathBonesListWindowController* pathBonesWindow() const = 0;
    virtual DeformMotorWindowController* deformInstallWindow() const = 0;
    virtual SpriteSwapWindowController* spriteSwapWindow() const = 0;
    virtual SwapImageWindowController* swapImageWindow() const = 0;
    virtual GuideInstallWindowController* guideInstallWindow() const = 0;
    virtual FieldInstallMotorWindowController* fieldInstallWindow() const = 0;
    virtual FieldAssignWindowController* fieldAssignWindow() const = 0;
    virtual DataInputWindowController* dataInputWindow() const = 0;
    // The motion capture window on the video guide's movie.
    virtual void openMotionCapture(meshGuideVideo* guide) = 0;
    // The animation capture the user picks from the capture list; empty when none was.
    virtual std::string pickAnimCapture() = 0;

    virtual ~motorDialogs() = default;
};

// What a motor panel with a property inspector is handed.
struct motorPanelHosts {
    rigMotorEdits& rig;
    motorDialogs& dialogs;
    motorPanelsWindow& window;
};

// The canvas's paths as the path panel changes them; the panel takes the undo steps.
class canvasPaths {
public:
    // A new path at the origin, keyed at the present time.
    virtual void addPath() = 0;
    // The canvas lets go of the selection with the path.
    virtual void removePath(const std::string& name) = 0;
    virtual void duplicatePath(const std::string& name) = 0;
    // The canvas edits the selected path with its bar.
    virtual void editSelectedPath() = 0;

    virtual ~canvasPaths() = default;
};

// The canvas's paths as the path dialogs (transfer, curve import) use them. Each holds the
// canvas's draw lock.
class canvasPathDialogs {
public:
    // Shows exactly the path of that name; none for a name no path has.
    virtual void showOnlyPath(const std::string& name) = 0;
    // The selected bone motor follows, or is placed by, the named path; a blocked bake follows.
    virtual void transferPath(int32_t kind, bool angle, bool position, float timeOffset,
                              const b2Vec2& distanceOffset, float angleOffset, const std::string& path) = 0;
    // The selected path takes the file's curve; false, the path unchanged, when it could not.
    virtual bool importPath(const std::string& file, int32_t mapX, int32_t mapY, float scale) = 0;

    virtual ~canvasPathDialogs() = default;
};

// The canvas's warps as the warp panel changes them; the canvas takes the undo steps.
class canvasWarps {
public:
    virtual void addWarp() = 0;
    virtual void removeWarp(meshWarpMotor* warp) = 0;
    // The canvas edits the selected warp with its bar.
    virtual void editSelectedWarp() = 0;

    virtual ~canvasWarps() = default;
};

// The canvas's guides as the guide panel removes them and the install dialog adds them.
class canvasGuides {
public:
    // A guide of the kind (a picture or a movie) showing the file; false when the canvas could
    // not add it.
    virtual bool addGuide(const std::string& kind, const std::string& file) = 0;
    // One undo step; removing the guide's file as well asks the user first, as undo cannot
    // bring it back (false when the user declines).
    virtual bool removeGuide(const std::string& name, bool removeFile) = 0;

    virtual ~canvasGuides() = default;
};

// The canvas's force fields as the force-field panel and dialogs change them; removing one,
// the canvas takes the undo step and bakes again.
class canvasForceFields {
public:
    // The canvas draws the fields as they now are.
    virtual void showForceFields() = 0;
    virtual void removeForceField(forceFieldMotor* field) = 0;

    virtual ~canvasForceFields() = default;
};

#pragma once

// What the motor panels beside the animating canvas ask of the canvas, one interface per
// panel: the parts each adds, removes and edits there. The main window fills them and hands
// each to the panel it makes; a panel never looks the window or the canvas up. Main thread
// only.

#include <cstdint>
#include <string>

class forceFieldMotor;
class meshWarpMotor;
struct b2Vec2;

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

// The canvas's guides as the guide panel removes them.
class canvasGuides {
public:
    // One undo step; removing the guide's file as well asks the user first, as undo cannot
    // bring it back (false when the user declines).
    virtual bool removeGuide(const std::string& name, bool removeFile) = 0;

    virtual ~canvasGuides() = default;
};

// The canvas's force fields as the force-field panel removes them; the canvas takes the undo
// step and bakes again.
class canvasForceFields {
public:
    virtual void removeForceField(forceFieldMotor* field) = 0;

    virtual ~canvasForceFields() = default;
};

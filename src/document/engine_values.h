#pragma once

// Process-wide values the interface, the preferences and the exporters share. None is saved
// with the project and none is locked: every user runs on the main thread. (The undo limit
// lives with the undo lists in the engine state.)

#include <cstddef>
#include <string>
#include <utility>

class GuideCanvas;

namespace tvk::engine_state {

// "BACKUP_LIMIT": checkpoints the archive keeps. 15 at start.
int getBackupLimit();
void setBackupLimit(int limit);

// Whether the rig canvas builds its posed render for speed. True at start.
bool getFastRender();
void setFastRender(bool flag);

// "ANIM_PREVIEW": the rig canvas's animation preview. True at start.
bool getAnimPreview();
void setAnimPreview(bool flag);

// The rig canvas's guide canvas, registered when the canvas creates it; null until then.
GuideCanvas* getGuideCanvas();
void setGuideCanvas(GuideCanvas* canvas);

// The PSD file the mesh and rig were built from; empty at start.
std::string getPSDSourcePath();
void setPSDSourcePath(const std::string& path);

// How far the nudge commands move the selection. 0.05 at start.
float getNudgeStep();
void setNudgeStep(float step);

// Packed runtime export settings.
bool getPackUV();
void setPackUV(bool flag);
bool getPackColor();
void setPackColor(bool flag);
int getPackGapStep();
// Stored clamped to 1..20. 3 at start.
void setPackGapStep(int step);

// Lighting map file names of the rig canvas; the canvas reloads a map when its name changes.
std::string getNormalMapName();
void setNormalMapName(const std::string& name);
std::string getAmbientMapName();
void setAmbientMapName(const std::string& name);
std::string getSpecularMapName();
void setSpecularMapName(const std::string& name);

// The widget windows' scale, never above the cap they pass. 1.0 at start.
float getUIScale(float cap);
void setUIScale(float scale);

// Placement of the rig image overlay.
struct rigOverlayTransform {
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    float x_scale = 1.0f;
    float y_scale = 1.0f;
    float alpha = 0.85f;
};
rigOverlayTransform getRigOverlayTransform();
void setRigOverlayTransform(float xOffset, float yOffset, float xScale, float yScale, float alpha);

// The text value bound to a text widget of the rig editing tools.
std::string getToolText();
void setToolText(const std::string& text);

// Region weight snapshots: a stack of the rig's bone weights, each set holding per region name
// that region's weights (bone name -> one weight per point).
void pushWeightSnapshot();
// Takes the newest set off the stack. A region of the rig gets its saved weights back only when
// its bones are exactly the saved ones, each with as many weights; other regions keep theirs.
// Nothing happens with an empty stack.
void popWeightSnapshot();
void clearWeightSnapshots();
std::size_t getWeightSnapshotCount();
// A flag and a frame range carried with the stack.
bool getWeightSnapshotFlag();
void setWeightSnapshotFlag(bool flag);
void setWeightSnapshotRange(int first, int second);
// The range, or (0, 0) when requireFlag is set and the flag is not.
std::pair<int, int> getWeightSnapshotRange(bool requireFlag);

} // namespace tvk::engine_state

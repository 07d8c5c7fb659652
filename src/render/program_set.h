#pragma once

#include <span>
#include <vector>

class renderManager;
class shaderProgram;

// The named programs the canvases and tool modules build into their render manager: the
// main rig canvas builds the rows marked rig, the other canvases (and the preview inset)
// those marked canvas, every tool module those marked tool, each in table order.
enum programSetRow : unsigned {
    programRowRig = 1u << 0,
    programRowCanvas = 1u << 1,
    programRowTool = 1u << 2,
};

struct programSetEntry {
    const char* name;
    // Resource names (extensions "vsh" and "fsh"), or null when the sources below are held
    // in the program.
    const char* vertexFile;
    const char* fragmentFile;
    unsigned rows;
    const char* vertexSource = nullptr;
    const char* fragmentSource = nullptr;
};

std::span<const programSetEntry> getProgramSet();
// The entry of that name, or null.
const programSetEntry* findProgramSetEntry(const char* name);

// Loads the entries of the row into the manager, names them, and returns them in table
// order (null where a file was missing). They are compiled by the next buildAllPrograms.
std::vector<shaderProgram*> loadProgramSet(renderManager& manager, programSetRow row);
// Loads one entry the same way.
shaderProgram* loadProgramSetEntry(renderManager& manager, const programSetEntry& entry);

// "Motion Blur Program": the accumulated frame plus add_blend × the new one.
extern const char* const motionBlurVertexSource;
extern const char* const motionBlurFragmentSource;

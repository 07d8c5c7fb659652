#pragma once

// What a benchmark's project leaves behind, put back: the clip's motors, the rig, the grid
// and the clip snapshot go, and the project's folder with them.

#include <filesystem>

#include "model/mesh_grid.h"
#include "state/engine_state.h"
#include "state/project_state.h"

inline void releaseBenchProject(const std::filesystem::path& folder)
{
    namespace engine_state = tvk::engine_state;
    engine_state::resetMotorManagers();
    engine_state::freeBoneComposition(engine_state::getGlobalBoneComposition());
    engine_state::setGlobalBoneComposition(nullptr);
    delete engine_state::getGlobalMeshGrid();
    engine_state::setGlobalMeshGrid(nullptr);
    engine_state::clearClipSnapshot();
    std::filesystem::remove_all(folder);
}

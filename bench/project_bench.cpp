// Saving a project to its folder and restoring it: a mesh grid of about 20,000 points with all
// its triangles active, and five clips whose deform sections the clip snapshot carries, the
// active one live. Counters report the points and the size of "character.csf".
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "document/project_restore.h"
#include "document/project_sections.h"
#include "document/project_state.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/drovane_utilities.h"
#include "model/mesh_grid.h"
#include "motors/framework/mesh_deform_motor_manager.h"

namespace {

constexpr int kClips = 5;

struct benchProject {
    std::filesystem::path dir;

    benchProject()
    {
        dir = std::filesystem::temp_directory_path() / ("tvk_project_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        DrovaneUtilities::setProjectPath(dir.string());

        auto* grid = new meshGrid(142, 141);
        for (meshGridTri& tri : grid->getGridTris())
            tri.setActive(true);
        DrovaneUtilities::setGlobalMeshGrid(grid);

        // The other clips' sections live in the snapshot, as after switching through them.
        std::string snapshot = R"({"name":"root","type":"root","comments":"None","version":1,)";
        for (int c = 1; c < kClips; ++c) {
            const std::string clip = "clip" + std::to_string(c);
            snapshot += "\"DeformMotorManager." + clip + "\":{\"motors\":{},\"name\":\"" + clip + "\"},";
        }
        snapshot.back() = '}';
        DrovaneUtilities::setClipSnapshot(snapshot);
        auto* deform = new meshDeformMotorManager();
        deform->setName("clip0");
        DrovaneUtilities::setGlobalDeformMotorManager(deform);
    }
    ~benchProject()
    {
        delete DrovaneUtilities::getGlobalMeshGrid();
        DrovaneUtilities::setGlobalMeshGrid(nullptr);
        delete DrovaneUtilities::getGlobalDeformMotorManager();
        DrovaneUtilities::setGlobalDeformMotorManager(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string characterFile() const { return (dir / "character.csf").string(); }
};

void BM_SaveProject(benchmark::State& state)
{
    benchProject project;
    for (auto _ : state) {
        if (!DrovaneUtilities::saveCharacterData(project.characterFile(), "None", true))
            state.SkipWithError("the save failed");
    }
    state.counters["points"] = double(DrovaneUtilities::getGlobalMeshGrid()->getGridPts().size());
    state.counters["file_bytes"] = double(getFileSize(project.characterFile()));
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_RestoreProject(benchmark::State& state)
{
    benchProject project;
    DrovaneUtilities::saveCharacterData(project.characterFile(), "None", true);
    for (auto _ : state) {
        std::string clip = "clip0";
        if (!DrovaneUtilities::restoreProject(project.characterFile(), clip))
            state.SkipWithError("the restore failed");
    }
    state.counters["points"] = double(DrovaneUtilities::getGlobalMeshGrid()->getGridPts().size());
}
BENCHMARK(BM_RestoreProject)->Unit(benchmark::kMillisecond);

} // namespace

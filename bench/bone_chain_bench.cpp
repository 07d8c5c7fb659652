// Opening a project whose rig is one chain of 1,000, 10,000 or 40,000 bones, each the child of
// the one before: the deepest rig a project file can hand the reader. The project is saved once
// and restored each iteration.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "project_teardown.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace {

// Puts a one-chain rig into the global engine state and times how long the engine takes to read it
// back. The constructor fills that state with a grid, a clip and the linked bones, and the
// benchmark then saves it to a file in a temporary directory. The timed loop restores the file
// over the same global state, so the project object must outlive the loop. The destructor hands
// the directory to the shared teardown.
struct chainProject {
    std::filesystem::path dir;

    explicit chainProject(int bones)
    {
        // The process id keeps two runs at once out of one another's directory.
        dir = std::filesystem::temp_directory_path() / ("tvk_chain_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tvk::engine_state::setProjectPath(dir.string());
        tvk::engine_state::clearClipSnapshot();
        tvk::engine_state::setGlobalMeshGrid(new meshGrid(4, 4));
        tvk::engine_state::getAnimClips() = {meshAnimClip("walk", 0, 24)};
        tvk::engine_state::setActiveClipByName("walk");

        meshBone* root = nullptr;
        meshBone* parent = nullptr;
        for (int b = 0; b < bones; ++b) {
            // Bones lie end to end along x, one unit long: bone 3 runs from x = 3 to x = 4.
            const glm::vec4 start(float(b), 0.0f, 0.0f, 1.0f);
            const glm::vec4 end(float(b + 1), 0.0f, 0.0f, 1.0f);
            auto* bone = new meshBone("bone_" + std::to_string(b), start, end, glm::mat4(1.0f));
            bone->setTagId(b);
            if (parent)
                parent->addChild(bone);
            else
                root = bone;
            parent = bone;
        }
        // Every bone was made with an identity matrix, so the transforms are worked out from the
        // root once all the links exist.
        root->computeRestParentTransforms();
        root->resetToRest();
        root->computeParentTransforms();
        auto* rig = new meshBoneComposition();
        rig->setRootBone(root);
        rig->updateBoneTagIdCnter();
        tvk::engine_state::setGlobalBoneComposition(rig);
        dataExSerialize::baseNode empty(1, "");
        empty.loadString("{}");
        tvk::engine_state::readClipSections(empty, "walk");
    }
    ~chainProject()
    {
        releaseBenchProject(dir);
    }

    std::string characterFile() const { return (dir / "character.csf").string(); }
};

void BM_OpenBoneChain(benchmark::State& state)
{
    const int bones = int(state.range(0));
    chainProject project(bones);
    if (!tvk::engine_state::saveCharacterData(project.characterFile(), "None", false)) {
        state.SkipWithError("the save failed");
        return;
    }
    for (auto _ : state) {
        std::string clip = "walk";
        if (!tvk::engine_state::restoreProject(project.characterFile(), clip))
            state.SkipWithError("the restore failed");
    }
    // Counts the rig the last restore left in the global state, so a restore that reports success
    // but loses bones still ends as an error.
    const std::size_t read = tvk::engine_state::getGlobalBoneComposition()->getAllBonesList().size();
    if (read != std::size_t(bones))
        state.SkipWithError("the chain did not come back whole");
    state.counters["bones"] = double(read);
    state.counters["file_bytes"] = double(getFileSize(project.characterFile()));
}
BENCHMARK(BM_OpenBoneChain)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

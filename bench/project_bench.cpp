// Saving a project to its folder and restoring it: a mesh grid of about 20,000 points with all
// its triangles active, a rig of 100 bones, and five clips, each with one keyed FK motor per
// bone and a deform section; the active clip's managers are live, the other clips' sections
// live in the clip snapshot. Counters report the points, bones, motors and the size of
// "character.csf". Big rigs alone (1k, 10k and 40k bones in chains of ten, a small grid, one
// clip) are saved and opened too, with items as bones: the cost per bone must stay flat.
#include <cmath>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "project_teardown.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace {

constexpr int kClips = 5;
constexpr int kChains = 10;
constexpr int kBonesPerChain = 10;

std::string clipName(int c)
{
    return "clip" + std::to_string(c);
}

struct benchProject {
    std::filesystem::path dir;
    int bones = 0;

    benchProject()
    {
        dir = std::filesystem::temp_directory_path() / ("tvk_project_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tvk::engine_state::setProjectPath(dir.string());
        tvk::engine_state::clearClipSnapshot();

        auto* grid = new meshGrid(142, 141);
        for (meshGridTri& tri : grid->getGridTris())
            tri.setActive(true);
        tvk::engine_state::setGlobalMeshGrid(grid);

        std::vector<meshAnimClip>& clips = tvk::engine_state::getAnimClips();
        clips.clear();
        for (int c = 0; c < kClips; ++c)
            clips.emplace_back(clipName(c), 0, 48);
        tvk::engine_state::setActiveClipByName(clipName(0));

        auto* rig = new meshBoneComposition();
        rig->setRootBone(buildRig());
        tvk::engine_state::setGlobalBoneComposition(rig);

        // Every clip is read once from an empty document, as a clip switch would, and given
        // its motors; its sections then go into the snapshot. Clip 0 stays live.
        for (int c = kClips - 1; c >= 0; --c) {
            dataExSerialize::baseNode empty(1, "");
            empty.loadString("{}");
            tvk::engine_state::readClipSections(empty, clipName(c));
            addMotors(*tvk::engine_state::getGlobalBonesMotorManager(), rig->getAllBonesList(), c);
            if (c == 0) break;
            dataExSerialize::baseNode merged(1, "None");
            tvk::engine_state::writeProjectSections(merged, false);
            tvk::engine_state::setClipSnapshot(merged.getJsonString());
        }
    }
    ~benchProject()
    {
        releaseBenchProject(dir);
    }

    meshBone* addBone(meshBone* parent, glm::vec2 s, glm::vec2 e)
    {
        if (parent) parent->computeRestParentTransforms();
        auto* bone = new meshBone("bone_" + std::to_string(bones), glm::vec4(s, 0, 1), glm::vec4(e, 0, 1),
                                  parent ? parent->getRestEndMat() : glm::mat4(1.0f));
        bone->setTagId(bones++);
        if (parent) parent->addChild(bone);
        return bone;
    }

    // A root and chains fanning out from its end: 100 bones.
    meshBone* buildRig()
    {
        meshBone* root = addBone(nullptr, {0, 0}, {0, 10});
        for (int c = 0; c < kChains; ++c) {
            meshBone* parent = root;
            const glm::vec2 dir(std::cos(0.6f * float(c)), std::sin(0.6f * float(c)));
            glm::vec2 at(0, 10);
            const int count = c == 0 ? kBonesPerChain - 1 : kBonesPerChain;
            for (int b = 0; b < count; ++b, at += 8.0f * dir)
                parent = addBone(parent, at, at + 8.0f * dir);
        }
        root->computeRestParentTransforms();
        root->resetToRest();
        root->computeParentTransforms();
        return root;
    }

    static void addMotors(meshBonesMotorManager& manager, const std::vector<meshBone*>& rigBones, int clip)
    {
        int n = 0;
        for (meshBone* bone : rigBones) {
            auto* fk = new meshFKMotor();
            fk->setName("fk_" + std::to_string(n));
            fk->setBoneChain({bone});
            const float swing = 5.0f + float((n + clip) % 7);
            auto* angle = new bezierPathSplineInterpolator(0.0f, 0.0f);
            angle->setKey(12.0f, swing);
            angle->setKey(24.0f, 0.0f);
            angle->setKey(36.0f, -swing);
            angle->setKey(48.0f, 0.0f);
            fk->setInterpolator("angle", angle);
            manager.addMotor(fk);
            ++n;
        }
    }

    std::string characterFile() const { return (dir / "character.csf").string(); }
};

void reportSize(benchmark::State& state, const benchProject& project)
{
    state.counters["points"] = double(tvk::engine_state::getGlobalMeshGrid()->getGridPts().size());
    state.counters["bones"] = double(tvk::engine_state::getGlobalBoneComposition()->getAllBonesList().size());
    state.counters["live_motors"] =
        double(tvk::engine_state::getGlobalBonesMotorManager()->getMotors().size());
    state.counters["file_bytes"] = double(getFileSize(project.characterFile()));
}

void BM_SaveProject(benchmark::State& state)
{
    benchProject project;
    for (auto _ : state) {
        if (!tvk::engine_state::saveCharacterData(project.characterFile(), "None", true))
            state.SkipWithError("the save failed");
    }
    reportSize(state, project);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_RestoreProject(benchmark::State& state)
{
    benchProject project;
    tvk::engine_state::saveCharacterData(project.characterFile(), "None", true);
    for (auto _ : state) {
        std::string clip = clipName(0);
        if (!tvk::engine_state::restoreProject(project.characterFile(), clip))
            state.SkipWithError("the restore failed");
    }
    reportSize(state, project);
}
BENCHMARK(BM_RestoreProject)->Unit(benchmark::kMillisecond);

// A project of only a rig of `count` bones: a root and chains of ten from its end.
struct bigRigProject {
    std::filesystem::path dir;
    int bones = 0;

    // With withMotors, the clip holds one keyed FK motor per bone.
    explicit bigRigProject(int count, bool withMotors = false)
    {
        dir = std::filesystem::temp_directory_path() / ("tvk_bigrig_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tvk::engine_state::setProjectPath(dir.string());
        tvk::engine_state::clearClipSnapshot();
        tvk::engine_state::setGlobalMeshGrid(new meshGrid(8, 8));
        std::vector<meshAnimClip>& clips = tvk::engine_state::getAnimClips();
        clips.clear();
        clips.emplace_back(clipName(0), 0, 48);
        tvk::engine_state::setActiveClipByName(clipName(0));
        dataExSerialize::baseNode empty(1, "");
        empty.loadString("{}");
        tvk::engine_state::readClipSections(empty, clipName(0));
        auto* rig = new meshBoneComposition();
        rig->setRootBone(buildRig(count));
        tvk::engine_state::setGlobalBoneComposition(rig);
        if (withMotors)
            benchProject::addMotors(*tvk::engine_state::getGlobalBonesMotorManager(), rig->getAllBonesList(),
                                    0);
    }
    ~bigRigProject()
    {
        releaseBenchProject(dir);
    }

    meshBone* addBone(meshBone* parent, glm::vec2 s, glm::vec2 e)
    {
        auto* bone = new meshBone("bone_" + std::to_string(bones), glm::vec4(s, 0, 1), glm::vec4(e, 0, 1),
                                  parent ? parent->getRestEndMat() : glm::mat4(1.0f));
        bone->setTagId(bones++);
        if (parent) parent->addChild(bone);
        return bone;
    }

    meshBone* buildRig(int count)
    {
        meshBone* root = addBone(nullptr, {0, 0}, {0, 10});
        root->computeRestParentTransforms();
        for (int c = 0; bones < count; ++c) {
            meshBone* parent = root;
            const glm::vec2 dir(std::cos(0.01f * float(c)), std::sin(0.01f * float(c)));
            glm::vec2 at(0, 10);
            for (int b = 0; b < 10 && bones < count; ++b, at += 2.0f * dir) {
                parent = addBone(parent, at, at + 2.0f * dir);
                parent->computeRestParentTransforms();
            }
        }
        root->resetToRest();
        root->computeParentTransforms();
        return root;
    }

    std::string characterFile() const { return (dir / "character.csf").string(); }
};

// Minor page faults of the process so far: a save or an open that pages in fresh memory for
// its text and document pays for it in its cost per bone.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_SaveBigRig(benchmark::State& state)
{
    bigRigProject project(int(state.range(0)));
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        if (!tvk::engine_state::saveCharacterData(project.characterFile(), "None", true))
            state.SkipWithError("the save failed");
    }
    state.counters["faults_per_save"] = double(minorFaults() - faultsBefore) / double(state.iterations());
    // Items are bones: items_per_second is bones saved a second.
    state.SetItemsProcessed(state.iterations() * project.bones);
    state.counters["file_bytes"] = double(getFileSize(project.characterFile()));
}
BENCHMARK(BM_SaveBigRig)->ArgName("bones")->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_OpenBigRig(benchmark::State& state)
{
    bigRigProject project(int(state.range(0)));
    tvk::engine_state::saveCharacterData(project.characterFile(), "None", true);
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        std::string clip = clipName(0);
        if (!tvk::engine_state::restoreProject(project.characterFile(), clip))
            state.SkipWithError("the open failed");
    }
    state.counters["faults_per_open"] = double(minorFaults() - faultsBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * project.bones);
    state.counters["bones"] = double(tvk::engine_state::getGlobalBoneComposition()->getAllBonesList().size());
}
BENCHMARK(BM_OpenBigRig)->ArgName("bones")->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The big rig with one FK motor per bone: the motors must read back in time linear in their
// number, as the bones do. Items are bones (and motors).
void BM_OpenBigRigMotorPerBone(benchmark::State& state)
{
    bigRigProject project(int(state.range(0)), true);
    tvk::engine_state::saveCharacterData(project.characterFile(), "None", true);
    for (auto _ : state) {
        std::string clip = clipName(0);
        if (!tvk::engine_state::restoreProject(project.characterFile(), clip))
            state.SkipWithError("the open failed");
    }
    state.SetItemsProcessed(state.iterations() * project.bones);
    state.counters["live_motors"] =
        double(tvk::engine_state::getGlobalBonesMotorManager()->getMotors().size());
    state.counters["file_bytes"] = double(getFileSize(project.characterFile()));
}
BENCHMARK(BM_OpenBigRigMotorPerBone)->ArgName("bones")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// Refusing files larger than their kind can be: a character document of 40 GB and a project whose
// side files are of gigabytes (sparse files: they take no room on the disk), and, in a child
// process under an address limit of 4 GB, a document of 5 GB (refused for its size) and one of
// 900 MB under 512 MB (refused when its memory cannot be had). Counters report the peak resident
// memory the refusal added and whether the child refused (1) or fell (0).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/file_limits.h"
#include "model/mesh_grid.h"
#include "project_teardown.h"
#include "resident_memory.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace {

namespace engine_state = tvk::engine_state;

struct limitsProject {
    std::filesystem::path dir;

    limitsProject()
    {
        dir = std::filesystem::temp_directory_path() / ("tvk_limits_bench_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine_state::setProjectPath(dir.string());
        engine_state::clearClipSnapshot();
        engine_state::setGlobalMeshGrid(new meshGrid(8, 8));
    }
    ~limitsProject() { releaseBenchProject(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }
    void sparse(const std::string& name, std::int64_t size) const
    {
        std::ofstream(file(name), std::ios::app).close();
        if (::truncate(file(name).c_str(), size) != 0) std::filesystem::remove(file(name));
    }
};

// The peak resident memory the work added, in MB.
template <class Work> double peakMegabytesOf(Work work)
{
    resetPeakResident();
    const double before = residentBytes("VmRSS");
    work();
    return (residentBytes("VmHWM") - before) / double(1 << 20);
}

void BM_RefuseDocumentOf40GB(benchmark::State& state)
{
    limitsProject project;
    project.sparse("character.csf", 40LL << 30);
    double peak = 0.0;
    for (auto _ : state) {
        peak = std::max(peak, peakMegabytesOf([&] {
                            std::string clip = "default";
                            engine_state::projectOpenNotes notes;
                            if (engine_state::restoreProject(project.file("character.csf"), clip, &notes) ||
                                notes.refusal.empty())
                                state.SkipWithError("the document was not refused");
                        }));
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_RefuseDocumentOf40GB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OpenSettingAsideSideFilesOfGigabytes(benchmark::State& state)
{
    limitsProject project;
    engine_state::saveCharacterData(project.file("character.csf"), "None", false);
    const std::pair<const char*, std::int64_t> sides[] = {{"project_meta.json", 40LL << 30},
                                                         {"sounds.data", 5LL << 30},
                                                         {"particles_meta.json", 5LL << 30},
                                                         {"guide_canvas.data", 3LL << 30},
                                                         {"atlas.json", 40LL << 30}};
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& [name, size] : sides) {
            std::filesystem::remove(project.file(std::string(name) + ".damaged"));
            project.sparse(name, size);
        }
        state.ResumeTiming();
        peak = std::max(peak, peakMegabytesOf([&] {
                            std::string clip = "default";
                            engine_state::projectOpenNotes notes;
                            if (!engine_state::restoreProject(project.file("character.csf"), clip, &notes) ||
                                notes.setAside.size() != std::size(sides))
                                state.SkipWithError("the side files were not set aside");
                        }));
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_OpenSettingAsideSideFilesOfGigabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// In a child under the address limit: 1 when it refused the document, 0 when it fell or read it.
double refusedUnderAddressLimit(const std::string& document, std::int64_t addressLimit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{rlim_t(addressLimit), rlim_t(addressLimit)};
        ::setrlimit(RLIMIT_AS, &limit);
        std::string clip = "default";
        engine_state::projectOpenNotes notes;
        const bool read = engine_state::restoreProject(document, clip, &notes);
        ::_exit(!read && !notes.refusal.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1.0 : 0.0;
}

void BM_RefuseUnderAnAddressLimit(benchmark::State& state)
{
    limitsProject project;
    project.sparse("large.csf", 5LL << 30);
    project.sparse("within_limit.csf", 900LL << 20);
    double bySize = 0.0, byMemory = 0.0;
    for (auto _ : state) {
        bySize = refusedUnderAddressLimit(project.file("large.csf"), 4LL << 30);
        byMemory = refusedUnderAddressLimit(project.file("within_limit.csf"), 512LL << 20);
    }
    state.counters["refused_5gb_under_4gb"] = bySize;
    state.counters["refused_900mb_under_512mb"] = byMemory;
}
BENCHMARK(BM_RefuseUnderAnAddressLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

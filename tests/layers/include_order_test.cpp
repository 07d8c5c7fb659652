// Every quoted include under src/ must point down the layer order: a folder uses only the
// folders below it, the engine never uses the GL layer, and the GL layer never the UI layer.
// Inside the application the same holds between the folders of its own order.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

enum class Library { engine, gl, ui };

// Folders of the engine, from the ground up. "motors" alone is the root of src/motors,
// above every motor kind because its factories build them all.
const std::vector<std::string> kEngineOrder = {
    "platform",    "foundation",    "model",        "scene",    "motors/framework",
    "motors/bone", "motors/deform", "motors/scene", "motors",   "particles",
    "sound",       "state",         "runtime",      "import",   "document",
    "export",      "video",         "capture"};

// Inside the GL and UI libraries: the render and widget layers first, then the GL or UI
// halves of the engine folders, then the application and the tools on top.
std::vector<std::string> displayOrder()
{
    std::vector<std::string> order = {"render", "widgets"};
    order.insert(order.end(), kEngineOrder.begin(), kEngineOrder.end());
    order.insert(order.end(), {"app", "tools"});
    return order;
}

struct Place {
    Library library;
    size_t rank;
    std::string folder;
};

bool startsWithFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Folders of the application, from the ground up: the shared controls; the start screens and
// the outlines, which use no canvas; the editing canvases (animating, rig-building, meshing)
// with the panels drawn over them; then the rig-building and meshing pages' bars, panels and
// windows with the swap sheets the motor panels open; the motor panels beside the canvas, then
// the animate page's timeline, which lists their curves; the export, capture, compose,
// controller, graph and particle windows, each handed the animate page's host or a getter of
// its canvas or playback bar; and on top the shell, which makes and wires them all and alone
// looks the application's windows up. Every application folder has its place.
const std::vector<std::string> kAppOrder = {"app/controls",  "app/start",   "app/outline",    "app/canvas",
                                            "app/editing",   "app/motors",  "app/animate",    "app/export",
                                            "app/capture",   "app/compose", "app/controller", "app/graphs",
                                            "app/particles", "app/shell"};

// The rank of the application folder holding a src-relative path.
std::optional<size_t> appRankOf(const std::string& path)
{
    for (size_t i = 0; i < kAppOrder.size(); ++i)
        if (startsWithFolder(path, kAppOrder[i])) return i;
    return std::nullopt;
}

// Where a src-relative path sits, or nothing when its folder is in no order (a new folder
// must be placed deliberately).
std::optional<Place> placeOf(const std::string& path)
{
    Library library = Library::engine;
    if (path.find("/gl/") != std::string::npos)
        library = Library::gl;
    else if (path.find("/ui/") != std::string::npos || path.find("/qt/") != std::string::npos)
        library = Library::ui;
    else if (startsWithFolder(path, "render") || startsWithFolder(path, "widgets") ||
             startsWithFolder(path, "tools"))
        library = Library::gl;
    else if (startsWithFolder(path, "app"))
        library = Library::ui;

    static const std::vector<std::string> display = displayOrder();
    const std::vector<std::string>& order = library == Library::engine ? kEngineOrder : display;
    // The deepest folder wins: motors/bone/x.h is in motors/bone, motors/x.h in motors.
    std::optional<Place> best;
    for (size_t i = 0; i < order.size(); ++i) {
        if (!startsWithFolder(path, order[i])) continue;
        if (!best || order[i].size() > best->folder.size()) best = Place{library, i, order[i]};
    }
    return best;
}

// The included path relative to src/, or nothing for a header outside src/.
std::optional<std::string> resolveInclude(const fs::path& srcRoot, const fs::path& file,
                                          const std::string& target)
{
    if (fs::exists(file.parent_path() / target))
        return fs::relative(file.parent_path() / target, srcRoot).lexically_normal().generic_string();
    if (target.find('/') != std::string::npos && placeOf(target))
        return fs::path(target).lexically_normal().generic_string();
    return std::nullopt;
}

std::string libraryName(Library library)
{
    switch (library) {
    case Library::engine:
        return "engine";
    case Library::gl:
        return "GL";
    case Library::ui:
        return "UI";
    }
    return "?";
}

// An empty string when the include may stand, else why not.
std::string checkInclude(const std::string& from, const std::string& to)
{
    std::optional<Place> source = placeOf(from);
    std::optional<Place> target = placeOf(to);
    if (!source) return from + " lies in a folder missing from the layer order";
    if (!target) return to + " lies in a folder missing from the layer order";
    if (target->library > source->library)
        return "the " + libraryName(source->library) + " layer includes the " + libraryName(target->library) +
               " layer (" + to + ")";
    if (target->library == source->library && target->rank > source->rank)
        return source->folder + " includes " + to + " from " + target->folder + ", which sits above it";
    const std::optional<size_t> sourceRank = appRankOf(from);
    const std::optional<size_t> targetRank = appRankOf(to);
    for (const std::string* path : {&from, &to})
        if (startsWithFolder(*path, "app") && *path != "app/main.cpp" && !appRankOf(*path))
            return *path + " lies in an application folder missing from the application's order";
    if (sourceRank && targetRank && *targetRank > *sourceRank)
        return kAppOrder[*sourceRank] + " includes " + to + " from " + kAppOrder[*targetRank] +
               ", which sits above it";
    return {};
}

TEST(IncludeOrder, OrderRules)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"model/a.cpp", "foundation/b.h", true},
        {"model/a.cpp", "model/b.h", true},
        {"model/a.cpp", "motors/framework/b.h", false},
        {"motors/bone/a.cpp", "motors/framework/b.h", true},
        {"motors/framework/a.cpp", "motors/bone/b.h", false},
        {"motors/a.cpp", "motors/scene/b.h", true},
        {"motors/scene/a.cpp", "motors/b.h", false},
        {"state/a.cpp", "particles/b.h", true},
        {"particles/a.cpp", "state/b.h", false},
        {"document/a.cpp", "runtime/b.h", true},
        {"runtime/a.cpp", "document/b.h", false},
        {"document/a.cpp", "render/b.h", false},
        {"render/a.cpp", "document/b.h", true},
        {"render/a.cpp", "widgets/b.h", false},
        {"widgets/a.cpp", "render/b.h", true},
        {"render/a.cpp", "render/ui/b.h", false},
        {"render/ui/a.cpp", "app/shell/b.h", false},
        {"app/shell/a.cpp", "render/ui/b.h", true},
        {"tools/paint/a.cpp", "app/shell/b.h", false},
        {"tools/paint/ui/a.cpp", "app/shell/b.h", true},
        {"particles/gl/a.cpp", "render/b.h", true},
        {"render/a.cpp", "particles/gl/b.h", false},
        {"model/a.cpp", "model/qt/b.h", false},
        {"unknown/a.cpp", "model/b.h", false},
        {"app/shell/a.cpp", "app/controls/b.h", true},
        {"app/controls/a.cpp", "app/shell/b.h", false},
        {"app/controls/a.cpp", "app/controls/b.h", true},
        {"app/outline/a.cpp", "app/controls/b.h", true},
        {"app/outline/a.cpp", "app/shell/b.h", false},
        {"app/shell/a.cpp", "app/outline/b.h", true},
        {"app/animate/a.cpp", "app/motors/b.h", true},
        {"app/motors/a.cpp", "app/animate/b.h", false},
        {"app/motors/a.cpp", "app/shell/b.h", false},
        {"app/animate/a.cpp", "app/shell/b.h", false},
        {"app/shell/a.cpp", "app/animate/b.h", true},
        {"app/motors/a.cpp", "app/canvas/b.h", true},
        {"app/canvas/a.cpp", "app/motors/b.h", false},
        {"app/canvas/a.cpp", "app/shell/b.h", false},
        {"app/outline/a.cpp", "app/start/b.h", true},
        {"app/start/a.cpp", "app/outline/b.h", false},
        {"app/motors/a.cpp", "app/editing/b.h", true},
        {"app/editing/a.cpp", "app/motors/b.h", false},
        {"app/export/a.cpp", "app/animate/b.h", true},
        {"app/animate/a.cpp", "app/export/b.h", false},
        {"app/capture/a.cpp", "app/motors/b.h", true},
        {"app/motors/a.cpp", "app/capture/b.h", false},
        {"app/graphs/a.cpp", "app/shell/b.h", false},
        {"app/shell/a.cpp", "app/particles/b.h", true},
        {"app/unplaced/a.cpp", "app/controls/b.h", false},
        {"app/shell/a.cpp", "app/unplaced/b.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkInclude(c.from, c.to).empty(), c.allowed) << c.from << " -> " << c.to;
}

TEST(IncludeOrder, NoIncludeRunsBackUp)
{
    const fs::path srcRoot = fs::path(TVK_SOURCE_DIR) / "src";
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    size_t filesRead = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(srcRoot)) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp")) continue;
        const std::string from = fs::relative(file, srcRoot).generic_string();
        if (from == "app/main.cpp") continue; // the program itself sits above every layer
        ++filesRead;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine)) continue;
            std::optional<std::string> to = resolveInclude(srcRoot, file, match[1].str());
            if (!to) continue;
            std::string fault = checkInclude(from, *to);
            EXPECT_TRUE(fault.empty()) << "src/" << from << ":" << number << ": " << fault;
        }
    }
    EXPECT_GT(filesRead, 0u) << "no sources found under " << srcRoot;
}

} // namespace

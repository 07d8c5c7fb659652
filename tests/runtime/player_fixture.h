#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "runtime/tarvick_json_data.h"

// Hand-made runtime character files for the player's tests: a two-bone character and clips
// that pose it, built as ordered JSON so a test can damage any member before loading.
namespace playertest {

using json = nlohmann::ordered_json;

constexpr float kPi = 3.14159265f;

// A folder of its own for each test process, removed with the fixture.
struct tempFolder {
    std::filesystem::path dir;
    tempFolder()
    {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("tvk_runtime_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
    }
    tempFolder(const tempFolder&) = delete;
    tempFolder& operator=(const tempFolder&) = delete;
    ~tempFolder() { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Parses the document through a file, as a game would load it.
inline std::unique_ptr<TarvickJSONData> load(const json& doc)
{
    tempFolder folder;
    auto data = std::make_unique<TarvickJSONData>();
    EXPECT_TRUE(LoadTarvickJSONData(folder.write("character_data.json", doc.dump()), *data));
    return data;
}

// The bones of one frame: "root" from `shift` along x for 10, and "arm" on its end, turned
// by `armAngle` (radians) and 10 long.
inline json bonesFrame(glm::vec2 shift, float armAngle)
{
    const glm::vec2 armStart = shift + glm::vec2(10.0f, 0.0f);
    const glm::vec2 armEnd = armStart + 10.0f * glm::vec2(std::cos(armAngle), std::sin(armAngle));
    return json{{"root", {{"start_pt", {shift.x, shift.y}}, {"end_pt", {armStart.x, armStart.y}}}},
                {"arm", {{"start_pt", {armStart.x, armStart.y}}, {"end_pt", {armEnd.x, armEnd.y}}}}};
}

inline json regionsFrame(const json& body, const json& hand)
{
    return json{{"body", body}, {"hand", hand}};
}

inline json noDisplacements()
{
    return json{{"use_dq", true}, {"use_local_displacements", false}, {"use_post_displacements", false}};
}

inline json uvWarpOff()
{
    return json{{"local_offset", {0, 0}}, {"global_offset", {0, 0}}, {"scale", {0, 0}}, {"enabled", false}};
}

// A clip with bone key frames (frame, bones) in the given order; "meshes" at the same frames
// without displacements, "uv_swaps" at every frame of the range with the warp off.
inline json clip(const std::vector<std::pair<int, json>>& keys)
{
    json bones = json::object();
    json meshes = json::object();
    int start = keys.empty() ? 0 : keys.front().first;
    int end = start;
    for (const auto& [frame, frameBones] : keys) {
        bones[std::to_string(frame)] = frameBones;
        meshes[std::to_string(frame)] = regionsFrame(noDisplacements(), noDisplacements());
        start = std::min(start, frame);
        end = std::max(end, frame);
    }
    json uvSwaps = json::object();
    for (int frame = start; frame <= end && !keys.empty(); ++frame) {
        uvSwaps[std::to_string(frame)] = regionsFrame(uvWarpOff(), uvWarpOff());
    }
    return json{{"bones", bones}, {"meshes", meshes}, {"uv_swaps", uvSwaps}};
}

// The character: "root" (0, 0)-(10, 0) with child "arm" (10, 0)-(20, 0); region "body" has
// points (5, 1) and (5, -1) on the root, region "hand" (15, 1) and (15, -1) on the arm.
// Clip "wave" turns the arm from 0 to 90 degrees over key frames 0 and 10; clip "slide"
// moves the whole character 4 along x over key frames 0 and 4. "hand" has two swap items,
// tags 1 and 2.
inline json character()
{
    json doc;
    doc["mesh"] = {{"points", {5, 1, 5, -1, 15, 1, 15, -1}},
                   {"uvs", {0, 0, 0, 1, 1, 0, 1, 1}},
                   {"indices", {0, 1, 2, 1, 3, 2}},
                   {"regions",
                    {{"body",
                      {{"start_pt_index", 0},
                       {"end_pt_index", 1},
                       {"start_index", 0},
                       {"end_index", 2},
                       {"id", 7},
                       {"weights", {{"root", {1, 1}}}}}},
                     {"hand",
                      {{"start_pt_index", 2},
                       {"end_pt_index", 3},
                       {"start_index", 3},
                       {"end_index", 5},
                       {"id", 8},
                       {"weights", {{"arm", {1, 1}}}}}}}}};
    const std::vector<float> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    doc["skeleton"] = {{"root",
                        {{"name", "root"},
                         {"id", 0},
                         {"restParentMat", identity},
                         {"localRestStartPt", {0, 0, 0, 1}},
                         {"localRestEndPt", {10, 0, 0, 1}},
                         {"children", {1}}}},
                       {"arm",
                        {{"name", "arm"},
                         {"id", 1},
                         {"restParentMat", identity},
                         {"localRestStartPt", {0, 0, 0, 1}},
                         {"localRestEndPt", {10, 0, 0, 1}},
                         {"children", json::array()}}}};
    doc["animation"] = {{"wave", clip({{0, bonesFrame({0, 0}, 0.0f)}, {10, bonesFrame({0, 0}, kPi / 2)}})},
                        {"slide", clip({{0, bonesFrame({0, 0}, 0.0f)}, {4, bonesFrame({4, 0}, 0.0f)}})}};
    doc["uv_swap_items"] = {
        {"ghost",
         json::array({{{"local_offset", {0, 0}}, {"global_offset", {0, 0}}, {"scale", {1, 1}}, {"tag", 1}}})},
        {"hand",
         json::array(
             {{{"local_offset", {0, 0}}, {"global_offset", {0.5, 0}}, {"scale", {0.5, 0.5}}, {"tag", 1}},
              {{"local_offset", {1, 0}}, {"global_offset", {0, 0.5}}, {"scale", {0.25, 0.5}}, {"tag", 2}}})}};
    doc["anchor_points_items"] = {{"AnchorPoints", json::array()}};
    return doc;
}

// Where a point of "hand" (rest position `rest`) goes when the arm starts at `armStart` and
// points along `armDir`: the arm's rest frame starts at (10, 0) along x.
inline glm::vec2 onArm(glm::vec2 rest, glm::vec2 armStart, glm::vec2 armDir)
{
    const glm::vec2 d = glm::normalize(armDir);
    const glm::vec2 local = rest - glm::vec2(10.0f, 0.0f);
    return armStart + glm::vec2(d.x * local.x - d.y * local.y, d.y * local.x + d.x * local.y);
}

// The x and y of point i of a 3-floats-a-point array.
inline glm::vec2 xy(const float* pts, int i)
{
    return glm::vec2(pts[3 * i], pts[3 * i + 1]);
}

} // namespace playertest

// The skeleton JSON of the skeleton tool's export, converted into a project over a fixed atlas
// and page picture, meshed once. Seeds: tests/data/skeleton.

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/image_file.h"
#include "foundation/file_util.h"
#include "fuzz_support.h"
#include "import/sp_convert.h"

namespace {

SPConvert::meshedAtlas& page()
{
    static auto* meshed = new SPConvert::meshedAtlas();
    return *meshed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    const std::string folder = tvk::fuzz::scratchFolder();
    // The regions the seeds' skeleton names, on a 32 by 32 page: body and arm above, head and
    // tail (packed turned) below.
    const struct {
        const char* name;
        int x, y;
        bool turned;
    } regions[] = {{"arm", 20, 2, false}, {"body", 2, 2, false}, {"head", 2, 20, false}, {"tail", 20, 20, true}};
    std::vector<unsigned char> pixels(32 * 32 * 4, 0);
    std::string atlas = "\nhero.png\nsize: 32,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (const auto& r : regions) {
        for (int y = r.y; y < r.y + 10; ++y)
            for (int x = r.x; x < r.x + 10; ++x)
                for (int k = 0; k < 4; ++k) pixels[std::size_t(4 * (y * 32 + x) + k)] = 200;
        atlas += std::string(r.name) + "\n  rotate: " + (r.turned ? "true" : "false") + "\n  xy: " +
                 std::to_string(r.x) + ", " + std::to_string(r.y) + "\n  size: 10, 10\n  orig: 10, 10\n" +
                 "  offset: 0, 0\n  index: -1\n";
    }
    saveAppleImage(folder + "/hero.png", pixels.data(), 32, 32, false);
    writeStringToFile(folder + "/hero.atlas", atlas);
    if (!SPConvert::meshAtlasPage(folder + "/hero.atlas", 12, 12, {}, page())) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = tvk::fuzz::scratchFolder();
    const std::string json = tvk::fuzz::inputFile(data, size, "hero.json");
    SPConvert::convertSkeleton(page(), json, folder + "/hero.tvkProj", {}, 24.0f, 1.0f);
    return 0;
}

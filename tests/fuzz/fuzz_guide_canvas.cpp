// "guide_canvas.data": the guide strokes of a project, read for a clip and saved again.

#include "fuzz_support.h"
#include "state/guide_canvas.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "guide_canvas.data");
    GuideCanvas canvas(800, 600);
    canvas.loadFromFile(path, "walk");
    canvas.addStrokePoint(10.0f, 10.0f, 0, false);
    canvas.saveToFile(path, "walk");
    // A damaged input is kept beside the file; the copies of earlier inputs would pile up.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tvk::fuzz::scratchFolder(), ec))
        if (entry.path().filename().string().starts_with("guide_canvas.data.damaged"))
            std::filesystem::remove(entry.path(), ec);
    return 0;
}

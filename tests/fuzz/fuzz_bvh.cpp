// BVH motion files, read by the motion player and posed at a fractional frame.

#include <string_view>

#include "capture/bvh_player.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvh::Bvh player;
    if (player.loadFromText(std::string_view(reinterpret_cast<const char*>(data), size))) {
        player.evaluateAtFrame(1.5f);
        std::array<float, 6> bounds{};
        player.computeBounds(bounds);
        player.computePlacementTransform(glm::vec3(0.0f), true, false, true, 15.0f, true, false, nullptr);
    }
    return 0;
}

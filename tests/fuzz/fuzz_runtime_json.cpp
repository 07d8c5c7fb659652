// A runtime character file as a game loads it: the character, then each of its clips played.

#include "fuzz_support.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"
#include "runtime/tarvick_manager.h"

// Parses each input as a character, builds an animation for each clip and poses the character at
// one fixed time, giving up quietly on a load error.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TarvickJSONData json;
    if (!LoadTarvickJSONData(tvk::fuzz::inputFile(data, size, "character_data.json"), json)) return 0;
    try {
        auto character = std::make_shared<TarvickModule::Tarvick>(json);
        TarvickModule::TarvickManager player(character);
        for (const std::string& name : character->GetAnimationNames()) {
            // Caught per clip, so one that fails to load does not keep the rest from being built.
            try {
                player.MakeAnimation(json, name);
            } catch (const TarvickModule::TarvickLoadError&) {
            }
        }
        // Three floats a point and three spare, so 4 points give 15 floats and none still gives 3.
        std::vector<float> out(3 * size_t(character->GetPointCount()) + 3);
        for (const std::string& name : character->GetAnimationNames())
            player.PoseTarvick(name, out.data(), 1.5f);
    } catch (const TarvickModule::TarvickLoadError&) {
    }
    return 0;
}

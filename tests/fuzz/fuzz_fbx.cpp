// Binary FBX files, read into a scene, posed at a few times of every clip, and played by the
// motion player.

#include <vector>

#include "capture/fbx_player.h"
#include "foundation/fbx_scene.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    fbx::Scene scene;
    std::string error;
    if (fbx::readScene(bytes, scene, error)) {
        fbx::Evaluator evaluator(scene);
        std::vector<glm::dmat4> all;
        // Starting at -1 also tries a stack number that is no index into the list. The cast to int
        // matters: compared with an unsigned size, -1 would become a huge value and the loop would
        // not run.
        for (int stack = -1; stack < int(scene.stacks.size()); ++stack) {
            evaluator.setStack(stack);
            evaluator.globalTransforms(fbx::secondsToTicks(0.5), all);
            for (size_t node = 0; node < scene.nodes.size(); ++node)
                evaluator.globalTransform(int(node), fbx::secondsToTicks(0.5));
        }
    }
    // The player gets the same bytes even when readScene refused them, so its own loading is
    // exercised on damaged input too.
    FBXUtils::FbxPlayer player;
    if (player.loadFromBuffer(bytes)) {
        // Frame 2.5 falls between two whole frames.
        player.evaluateAtFrame(2.5f);
        player.computePlacementTransform(glm::vec3(0.0f), true, false, true, 15.0f, true, false, nullptr);
        for (const std::string& name : player.getSkeleton()->getAnimStackNames())
            player.setAnimStack(name);
    }
    return 0;
}

/*
 * Checks how a scene updates, unlinks and deletes the objects put into its named groups. A logging
 * object writes its updates and its destruction into a shared vector, and the tests compare that
 * log with the expected order. The vector is declared before the scene because objects deleted
 * with the scene still write to it.
 */
#include "scene/basic_game_process_interface.h"
#include "scene/canvas_scene_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs its updates and deletion; marks itself for removal on its n-th update.
class loggingObject : public basicGameProcessInterface {
public:
    loggingObject(std::string name, std::vector<std::string>& log, int removeAfter = -1)
        : name(std::move(name)), log(log), removeAfter(removeAfter)
    {
    }
    ~loggingObject() override { log.push_back("delete " + name); }
    void update() override
    {
        log.push_back("update " + name);
        // A start of 1 reaches zero on the first update; the default -1 counts away from zero, so
        // the object stays unmarked.
        if (--removeAfter == 0) markedForRemoval = true;
    }

    std::string name;
    std::vector<std::string>& log;
    int removeAfter;
};

TEST(CanvasSceneGroups, AFrameUpdatesTheUiGroupInOrderThenDropsWhatWasMarked)
{
    std::vector<std::string> log;
    canvasSceneGroups scene;
    auto* handle = new loggingObject("handle", log, 1);
    auto* guide = new loggingObject("guide", log);
    // Lives on the stack, so the scene must not delete it. Being marked on its first update also
    // gets it unlinked before it is destroyed, which happens ahead of the scene.
    loggingObject borrowed("borrowed", log, 1);
    borrowed.notOwned = true;
    scene.addGameProcessObject("ui", handle);
    scene.addGameProcessObject("ui", &borrowed);
    scene.addGameProcessObject("ui", guide);
    scene.addGameProcessObject("other", new loggingObject("elsewhere", log));

    // Saved now because the update deletes the handle, after which its id cannot be read.
    const int handleId = handle->id;
    EXPECT_TRUE(scene.isProcessObjectAlive(handleId, handle));
    scene.update();
    EXPECT_EQ(
        log, (std::vector<std::string>{"update handle", "update borrowed", "update guide", "delete handle"}));
    EXPECT_FALSE(scene.isProcessObjectAlive(handleId, handle));
    // The borrowed one is unlinked, not deleted.
    EXPECT_EQ(scene.getGroup("ui").size(), 1u);
    EXPECT_TRUE(scene.isProcessObjectAlive(guide->id, guide));
    EXPECT_FALSE(scene.isProcessObjectAlive(guide->id, &borrowed));
}

TEST(CanvasSceneGroups, AnObjectIsRegisteredOnceAndTheRestAreDeletedWithTheScene)
{
    std::vector<std::string> log;
    {
        canvasSceneGroups scene;
        auto* object = new loggingObject("once", log);
        EXPECT_TRUE(scene.addGameProcessObject("ui", object));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(scene.addGameProcessObject("other", object));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("is registered already"), std::string::npos);
        EXPECT_TRUE(scene.getGroup("other").empty());
    }
    // The refused second registration leads to no second deletion.
    EXPECT_EQ(log, std::vector<std::string>{"delete once"});
}

} // namespace

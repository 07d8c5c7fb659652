// The scene's script manager and the creator functions over its current context.
#include "platform/platform_services.h"
#include "render/basic_game.h"
#include "render/basic_game_components.h"
#include "render/render_manager.h"
#include "render/texture_manager.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Counts the taps that reach it, to show whether its group is receiving input.
class tapCounter : public basicGameProcessInterface {
public:
    void tap(int, float, float) override { ++taps; }
    int taps = 0;
};

// Gives each test a game with its own renderer, textures and scratch resource folder, where the
// tests write the scripts they load.
class ComponentsManager : public testing::Test {
protected:
    void SetUp() override
    {
        folder = tvk::test::scratchPath("components");
        fs::create_directories(folder);
        setResourceFolder(folder.string());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it. The script records its calls in log, which logText()
        // returns as one string. runEventTime() raises an error on purpose, so that a call to it
        // shows up in the reports.
        std::ofstream(folder / "scene.lua") << R"(
log = {}
function runScene(name, ids)
  log[#log + 1] = name .. ":" .. tostring(ids.hero) .. ":" .. tostring(ids.door)
end
function runEventTime(frame, ids) error("late at " .. frame) end
function runPrepareScene() log[#log + 1] = "prepare" end
function logText() return table.concat(log, ",") end
)";
        tvk::test::captureReports();
        renderer = std::make_unique<renderManager>(0, 0, 0, 320, 200, -10, -6, 10, 6, -1000, -600, 1000, 600);
        textures = std::make_unique<textureManager>();
        game = std::make_unique<localGame>(renderer.get(), nullptr, textures.get(), nullptr);
        // Throws away what was reported during construction and ends the capture, so a test's own
        // capture starts empty.
        tvk::test::takeReports();
    }
    void TearDown() override
    {
        // The game goes first because it was built with plain pointers to the renderer and the
        // textures.
        game.reset();
        renderer.reset();
        textures.reset();
        setResourceFolder("");
        fs::remove_all(folder);
    }

    fs::path folder;
    std::unique_ptr<renderManager> renderer;
    std::unique_ptr<textureManager> textures;
    std::unique_ptr<localGame> game;
};

} // namespace

TEST_F(ComponentsManager, RunsScenesWithTheComponentTableAndInstallsItsContext)
{
    auto* counter = new tapCounter();
    game->addGameProcessObject("menu", counter);
    // Constructing the manager is what makes the "menu" group take taps; the counter was added to
    // that group beforehand.
    auto manager = std::make_unique<basicGameComponentsManager>("menu", game.get());
    game->tap(0, 1.0f, 1.0f);
    EXPECT_EQ(counter->taps, 1) << "the manager's group takes taps";

    ASSERT_TRUE(manager->loadFile("scene.lua", false));
    // Reaches the script as the ids table of runScene(), so hero and door come out in the log as 3
    // and 9.
    manager->componentIds = {{"hero", 3}, {"door", 9}};
    manager->runScene("level1");
    EXPECT_EQ(manager->obtainStringFromFunction("logText"), "level1:3:9");
    EXPECT_TRUE(manager->getEventsEnabled());
    EXPECT_EQ(basicGameComponentsCreator::currentGame, game.get());
    EXPECT_EQ(basicGameComponentsCreator::currentManager, manager.get());
    EXPECT_EQ(basicGameComponentsCreator::currentManagerName, "menu");

    // The script can switch modes through the exposed class.
    std::ofstream(folder / "switch.lua") << "function announceEvent(name, m) m:setSceneModeSwitchTo('level2') end";
    // Loads into the same script state: log and logText() from scene.lua survive, and the new
    // function joins them.
    ASSERT_TRUE(manager->loadFile("switch.lua", false));
    // The script gets the manager as its second argument and asks for level2 through it. That runs
    // runScene() again with the same ids, which adds the second log entry.
    manager->announceEvent("exit");
    EXPECT_EQ(manager->obtainStringFromFunction("logText"), "level1:3:9,level2:3:9");

    tvk::test::captureReports();
    // The script's error comes back as a report that starts with the method's name and contains
    // the script's own message. It neither escapes to the caller nor turns events off.
    manager->runEventTime(4);
    const std::string out = tvk::test::takeReports();
    EXPECT_EQ(out.rfind("basicGameComponentsManager::runEventTime() - ", 0), 0u) << out;
    EXPECT_NE(out.find("late at 4"), std::string::npos);
    EXPECT_TRUE(manager->getEventsEnabled());

    // Bounding boxes are cleared before the script prepares the scene.
    basicGameComponentsCreator::addBoundingBox(0, 0, 10, 10);
    EXPECT_EQ(renderer->scissorBoxes.size(), 1u);
    manager->runPrepareScene();
    EXPECT_TRUE(renderer->scissorBoxes.empty());
    EXPECT_EQ(manager->obtainStringFromFunction("logText"), "level1:3:9,level2:3:9,prepare");

    // A context whose objects are gone is cleared with them.
    manager.reset();
    EXPECT_EQ(basicGameComponentsCreator::currentManager, nullptr);
    // With the manager gone, this call must simply return. The same goes for addAssetName() once
    // the game has been destroyed.
    basicGameComponentsCreator::setRunEventTimes(true);
    game.reset();
    EXPECT_EQ(basicGameComponentsCreator::currentGame, nullptr);
    basicGameComponentsCreator::addAssetName("after");
}

TEST_F(ComponentsManager, AScriptWithoutRunSceneLeavesEventsOff)
{
    std::ofstream(folder / "empty.lua") << "x = 1";
    basicGameComponentsManager manager("ui1", game.get());
    ASSERT_TRUE(manager.loadFile("empty.lua", false));
    manager.runScene("start");
    // Events stay off because the script has no runScene(), and while they are off queueEvent()
    // drops the event instead of storing it.
    EXPECT_FALSE(manager.getEventsEnabled());
    manager.queueEvent("dropped");
    EXPECT_TRUE(manager.getEventQueue().empty());

    // The same manager recovers: once a script with runScene() is loaded and run, events are on
    // and the next one is kept.
    ASSERT_TRUE(manager.loadFile("scene.lua", false));
    manager.runScene("start");
    manager.queueEvent("kept");
    EXPECT_EQ(manager.getEventQueue().size(), 1u);
}

TEST_F(ComponentsManager, CreatorFunctionsActOnTheCurrentContext)
{
    basicGameComponentsManager manager("ui1", game.get());
    ASSERT_TRUE(manager.loadFile("scene.lua", false));
    // Running a scene makes this manager and its game the current context, which the static
    // creator functions below act on.
    manager.runScene("start");

    basicGameComponentsCreator::addAssetName("hero.png");
    // Adding a name twice keeps one entry.
    basicGameComponentsCreator::addAssetName("hero.png");
    EXPECT_EQ(game->assetNames, std::vector<std::string>{"hero.png"});
    // Registers frame 2 for the script's runEventTime(). Three updates are enough to reach it, and
    // the script's error text carries the frame number that proves the call.
    basicGameComponentsCreator::addEventTime(2);
    basicGameComponentsCreator::setRunEventTimes(true);
    tvk::test::captureReports();
    for (int i = 0; i < 3; ++i)
        manager.update();
    EXPECT_NE(tvk::test::takeReports().find("late at 2"), std::string::npos);
    // The measuring functions must give the same results as the current game's own.
    EXPECT_FLOAT_EQ(basicGameComponentsCreator::getScreenWidth(), game->getScreenWidth());
    EXPECT_FLOAT_EQ(basicGameComponentsCreator::getScreenY(0.5f), game->getScreenY(0.5f));
    EXPECT_FLOAT_EQ(basicGameComponentsCreator::getFitWidth(4, 3), game->getFitWidth(4, 3));

    basicGameComponentsCreator::setParticlesTable("emit_number", 40.0f);
    EXPECT_EQ(basicGameComponentsCreator::particleSettings.at("emit_number"), 40.0f);
    tvk::test::captureReports();
    // An unknown key is not stored. The report lists the accepted keys instead, and the comparison
    // below is exact, so adding or reordering a key changes the expected text.
    basicGameComponentsCreator::setParticlesTable("emit_count", 1.0f);
    const std::string out = tvk::test::takeReports();
    EXPECT_EQ(basicGameComponentsCreator::particleSettings.count("emit_count"), 0u);
    EXPECT_EQ(out, "basicGameComponentsCreator::setParticlesTable(): WARNING! No matching member!\n"
                   "basicGameComponentsCreator::setParticlesTable(): Valid members to set are: \n"
                   "position_x\nposition_y\nemit_number\nstart_size\nend_size\nbounds_buffer\nuse_screen_matrix\n"
                   "alpha_delta\nmax_vel_in\nmin_vel_in\nstart_angle_vel\nend_angle_vel\nsize_delta\n"
                   "basicGameComponentsCreator::setParticlesTable(): End of WARNING! \n");
}

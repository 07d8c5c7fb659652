/*
 * Connects a scene's script with its container in both directions. Before calling into its script,
 * a manager stores itself and its container as the static context, and the creator's functions
 * that need a context act on whatever was stored last. The context outlives the call, so it stays
 * in place until another manager takes over or the manager or container is withdrawn. Without a
 * context, those functions do nothing or return 0.
 */
#include "render/basic_game_components.h"

#include "platform/report.h"
#include "render/basic_game.h"
#include "render/render_manager.h"

#include <array>

basicGame* basicGameComponentsCreator::currentGame = nullptr;
std::string basicGameComponentsCreator::currentManagerName = "ui1";
basicGameComponentsManager* basicGameComponentsCreator::currentManager = nullptr;
std::map<std::string, float> basicGameComponentsCreator::particleSettings;

namespace {

// The array size has to match the number of names: a larger one would leave null entries at the
// end, which the string comparison in setParticlesTable cannot take.
const std::array<const char*, 13> particleMembers = {
    "position_x", "position_y",      "emit_number", "start_size", "end_size",        "bounds_buffer", "use_screen_matrix",
    "alpha_delta", "max_vel_in", "min_vel_in", "start_angle_vel", "end_angle_vel", "size_delta"};

} // namespace

basicGameComponentsManager::basicGameComponentsManager(const std::string& name, basicGame* game)
    : basicGameLuaManager(name, game)
{
    // The class is named because a virtual call from a constructor would not reach a derived
    // class's override anyway.
    basicGameComponentsManager::registerScriptClasses();
    if (game)
        game->setGroupTaps(name, true);
}

basicGameComponentsManager::~basicGameComponentsManager()
{
    // Another manager may have become current since, and its context has to survive this one's
    // destruction.
    if (basicGameComponentsCreator::currentManager == this)
        basicGameComponentsCreator::currentManager = nullptr;
}

void basicGameComponentsManager::registerScriptClasses()
{
    exposeManagerClass();
}

void basicGameComponentsManager::callWithComponents(const char* functionName, const scriptArgument& first,
                                                    const char* prefix)
{
    eventsEnabled = false;
    // The context must be in place before the script runs, since the creator functions it calls
    // read it during the call.
    basicGameComponentsCreator::currentGame = game;
    basicGameComponentsCreator::currentManagerName = managerName;
    basicGameComponentsCreator::currentManager = this;
    std::string error;
    const callOutcome outcome = callScriptFunction(functionName, {first, &componentIds}, error);
    if (outcome == callOutcome::missing)
        return;
    // A script error is only reported and events come back on, so one failing call does not
    // silence later ones.
    if (outcome == callOutcome::failed) tvk::report() << prefix << error;
    eventsEnabled = true;
}

void basicGameComponentsManager::runScene(const std::string& sceneName)
{
    callWithComponents("runScene", sceneName, "basicGameComponentsManager::runScene() - ");
}

void basicGameComponentsManager::runEventTime(int32_t frame)
{
    // A double holds every int32_t exactly, so the script sees the precise frame number.
    callWithComponents("runEventTime", double(frame), "basicGameComponentsManager::runEventTime() - ");
}

void basicGameComponentsManager::runPrepareScene()
{
    basicGameComponentsCreator::currentGame = game;
    basicGameComponentsCreator::currentManager = this;
    // Cleared before the call so that boxes the script adds through addBoundingBox replace those
    // of the previous run instead of piling up.
    if (game && game->getRenderer())
        game->getRenderer()->clearScissorBoxes();
    std::string error;
    if (callScriptFunction("runPrepareScene", {}, error) == callOutcome::failed)
        tvk::report() << "basicGameComponentsManager::runPrepareScene() - " << error;
}

void basicGameComponentsCreator::addAssetName(const std::string& name)
{
    if (!currentGame)
        return;
    // Names keep the order in which they were first added, and repeats are dropped by a linear
    // search.
    std::vector<std::string>& names = currentGame->assetNames;
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

void basicGameComponentsCreator::addBoundingBox(float x0, float y0, float x1, float y1)
{
    if (currentGame && currentGame->getRenderer())
        currentGame->getRenderer()->addScissorBox(b2Vec2(x0, y0), b2Vec2(x1, y1));
}

void basicGameComponentsCreator::addEventTime(int32_t frame)
{
    if (currentManager)
        currentManager->addEventTime(frame);
}

void basicGameComponentsCreator::setRunEventTimes(bool flag)
{
    if (currentManager)
        currentManager->setRunEventTimes(flag);
}

void basicGameComponentsCreator::setParticlesTable(const std::string& memberName, float value)
{
    // The match is exact, including case, and a repeated name overwrites its earlier value.
    for (const char* member : particleMembers)
        if (memberName == member) {
            particleSettings[memberName] = value;
            return;
        }
    tvk::report() << "basicGameComponentsCreator::setParticlesTable(): WARNING! No matching member!";
    tvk::report() << "basicGameComponentsCreator::setParticlesTable(): Valid members to set are: ";
    for (const char* member : particleMembers)
        tvk::report() << member;
    tvk::report() << "basicGameComponentsCreator::setParticlesTable(): End of WARNING! ";
}

float basicGameComponentsCreator::getScreenWidth()
{
    return currentGame ? currentGame->getScreenWidth() : 0.0f;
}

float basicGameComponentsCreator::getScreenHeight()
{
    return currentGame ? currentGame->getScreenHeight() : 0.0f;
}

// The factor is a fraction of the screen: 0.5 on a width of 800 gives 400.
float basicGameComponentsCreator::getScreenX(float f)
{
    return currentGame ? currentGame->getScreenX(f) : 0.0f;
}

float basicGameComponentsCreator::getScreenY(float f)
{
    return currentGame ? currentGame->getScreenY(f) : 0.0f;
}

float basicGameComponentsCreator::getFitWidth(float a, float b)
{
    return currentGame ? currentGame->getFitWidth(a, b) : 0.0f;
}

float basicGameComponentsCreator::getFitHeight(float a, float b)
{
    return currentGame ? currentGame->getFitHeight(a, b) : 0.0f;
}

void basicGameComponentsCreator::forgetGame(const basicGame* game)
{
    // Only the addresses are compared, so this can be called while the container is being
    // destroyed, and another container's context is left alone.
    if (currentGame == game)
        currentGame = nullptr;
}

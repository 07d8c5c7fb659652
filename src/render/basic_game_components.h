#pragma once

#include "scene/basic_game_lua_manager.h"

#include <cstdint>
#include <map>
#include <string>

// The script manager of a scene: it calls the script's runScene, runEventTime and
// runPrepareScene with a table of named component ids and exposes itself to the script.
// Before each call it installs itself as the components creator's current context.
class basicGameComponentsManager : public basicGameLuaManager {
public:
    // Also makes the container's group named like the manager receive taps.
    basicGameComponentsManager(const std::string& name, basicGame* game);
    // Leaves the creator without a current manager when it was this one.
    ~basicGameComponentsManager() override;

    // Events the engine queues while the script runs are dropped; a script without the
    // function leaves them disabled.
    void runScene(const std::string& sceneName) override;
    void registerScriptClasses() override;
    void runEventTime(int32_t frame) override;
    // Clears the render manager's bounding boxes, then calls the script's runPrepareScene.
    void runPrepareScene();

    std::map<std::string, int32_t> componentIds;

private:
    void callWithComponents(const char* functionName, const scriptArgument& first, const char* prefix);
};

// What scripts reach of the scene: functions over the context of the manager that last
// called into its script. Main thread only.
class basicGameComponentsCreator {
public:
    static basicGame* currentGame;
    static std::string currentManagerName;
    static basicGameComponentsManager* currentManager;
    static std::map<std::string, float> particleSettings;

    static void addAssetName(const std::string& name);
    static void addBoundingBox(float x0, float y0, float x1, float y1);
    static void addEventTime(int32_t frame);
    static void setRunEventTimes(bool flag);
    // Stores the value under a known member name; any other name prints the valid ones.
    static void setParticlesTable(const std::string& memberName, float value);
    static float getScreenWidth();
    static float getScreenHeight();
    static float getScreenX(float f);
    static float getScreenY(float f);
    static float getFitWidth(float a, float b);
    static float getFitHeight(float a, float b);

    // A container going away leaves no current game behind.
    static void forgetGame(const basicGame* game);
};

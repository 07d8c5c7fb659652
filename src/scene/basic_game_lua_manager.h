#pragma once

#include "scene/basic_game_process_interface.h"
#include "scene/lua_wrap_interface.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

struct lua_State;
class directibleGameProcessInterface;

// A scene object that lets a script drive a scene: it owns a Lua state, loads script files
// from the program's resources, calls global script functions by name, hands queued engine
// events to the script's announceEvent one per frame, asks the script for its scene modes,
// lets the script request a scene mode switch, and fires timed events at chosen frames. It
// also keeps the scene objects it manages, to find, hide, show, signal and raise them together.
//
// Scripts run with the base, table, string, math, coroutine and bit32 libraries and the time
// functions of os; they cannot run commands, open files or load modules or bytecode. A call
// that runs too long, in instructions, in pattern matching or in time, is stopped with an error
// the script cannot catch: pcall, xpcall and coroutine.resume hand it on. Main thread only.
class basicGameLuaManager : public luaWrapInterface, public basicGameProcessInterface {
public:
    basicGameLuaManager(const std::string& name, basicGame* game);
    // Closes the script state and hands the managed objects to the container's clean-up.
    ~basicGameLuaManager() override;

    // One queued event, then the timed event of this frame.
    void update() override;
    virtual void runScene(const std::string& sceneName);
    virtual void registerScriptClasses();
    virtual void runEventTime(int32_t frame);

    // Loads and runs a script: the resource of that name, or with `absolute` that path, which
    // must be a file of the resources too. False, with the error printed, when it fails.
    bool loadFile(const std::string& name, bool absolute);
    // Prints and pops the error on top of the stack when status is not 0.
    static void reportErrors(lua_State* state, int status);

    void addManagedObject(basicGameProcessInterface* object);
    // A managed object going away leaves the list.
    void forgetManagedObject(const basicGameProcessInterface* object);
    directibleGameProcessInterface* findManagedObjectByName(const std::string& name) const;
    // Remembers each directible object's visibility, hides it; returns the number managed.
    size_t hideManagedObjects();
    void showRememberedObjects();
    void signalManagedObjects(int signal);
    void setManagedObjectsOnTop(bool onTop);

    // Calls a global script function without arguments; nothing when it is not defined.
    void runPlainFunction(const std::string& functionName);
    // The string a global function returns; empty for any other result or a failure.
    std::string obtainStringFromFunction(const std::string& functionName);
    // The strings of the table getAvailableModes returns, in index order.
    std::vector<std::string> obtainSceneModes();

    // Dropped while events are disabled.
    void queueEvent(const std::string& eventName);
    // Calls the script's announceEvent(name, manager); a mode switch it requests runs after.
    void announceEvent(const std::string& eventName);
    // The one member the script can call on the manager.
    void setSceneModeSwitchTo(const std::string& modeName) { pendingModeSwitch = modeName; }
    void addEventTime(int32_t frame) { eventTimes.insert(frame); }
    void setRunEventTimes(bool flag) { runEventTimes = flag; }

    const std::string& getManagerName() const { return managerName; }
    basicGame* getGame() const { return game; }
    bool getEventsEnabled() const { return eventsEnabled; }
    int32_t getFrameCounter() const { return frameCounter; }
    const std::deque<std::string>& getEventQueue() const { return eventQueue; }
    const std::vector<basicGameProcessInterface*>& getManagedObjects() const { return managedObjects; }

    // Instructions one call into the script may run before it is stopped.
    static constexpr int instructionLimit = 10000000;
    // Time one call may take: one instruction can do work that grows with the script's data
    // (a full collection, a comparison of long strings), which no instruction count sees.
    static constexpr std::chrono::seconds timeLimit{2};
    // Memory all scripts of one manager may hold.
    static constexpr size_t memoryLimit = size_t(64) << 20;
    // Counts instructions of the running call; true once it has run too many or too long.
    bool countInstructions(int count);
    // The running call was stopped for running too long; cleared when the next call starts.
    void markStopped() { scriptStopped = true; }
    bool wasStopped() const { return scriptStopped; }

protected:
    // What a script function is handed: text, a number, a table of named ids, or this manager.
    using scriptArgument = std::variant<std::string, double, const std::map<std::string, int32_t>*,
                                        basicGameLuaManager*>;
    enum class callOutcome { done, missing, failed };
    // Calls the global function in protected mode, ignoring its results; on failure error
    // holds the message.
    callOutcome callScriptFunction(const std::string& functionName, const std::vector<scriptArgument>& arguments,
                                   std::string& error);
    // Makes "basicGameLuaManager" and its member "setSceneModeSwitchTo" known to the script.
    void exposeManagerClass();

    std::string managerName;
    basicGame* game;
    bool eventsEnabled = true;

private:
    static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);
    // Pushes the global and calls it with the arguments, leaving `results` values; false with
    // the message in error when the call fails.
    callOutcome callGlobal(const std::string& functionName, const std::vector<scriptArgument>& arguments,
                           int results, std::string& error);
    void pushArgument(const scriptArgument& argument);
    // What callGlobal hands to runCall, which runs in protected mode.
    struct pendingCall {
        basicGameLuaManager& manager;
        const std::string& functionName;
        const std::vector<scriptArgument>& arguments;
        int results;
        bool missing = false;
    };
    static int runCall(lua_State* L);

    lua_State* luaState = nullptr;
    std::vector<basicGameProcessInterface*> managedObjects;
    std::string pendingModeSwitch;
    std::deque<std::string> eventQueue;
    std::map<std::string, bool> rememberedVisibility;
    int32_t frameCounter = 0;
    bool runEventTimes = false;
    std::set<int32_t> eventTimes;
    // Starts the count of a call into the script.
    void startCall();

    int instructionsRun = 0;
    std::chrono::steady_clock::time_point callStart;
    bool scriptStopped = false;
    size_t scriptBytes = 0;
};

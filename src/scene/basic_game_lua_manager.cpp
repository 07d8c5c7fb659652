/*
 * Runs scene scripts in one Lua state and bounds what each call into them may cost. loadFile and
 * callGlobal are the two ways in: both call startCall first and then enter the script through
 * lua_pcall. While it runs, the count hook and chargeSteps feed one budget through
 * countInstructions; once that is spent, stopScript marks the manager and raises an error that the
 * replaced pcall, xpcall and coroutine.resume pass on up. callGlobal leaves its results on the
 * stack, so its callers read them and then clear it. Events go out through update and
 * announceEvent, and a mode the script asks for comes back in pendingModeSwitch.
 */
#include "scene/basic_game_lua_manager.h"

#include "platform/platform_services.h"
#include "platform/report.h"
#include "scene/directible_game_process_interface.h"
#include "scene/script_patterns.h"
#include "scene/script_sort.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Serves both as the registry key of the metatable and as the name of the global class table, so
// creating, attaching and checking the metatable must all use this same string.
const char* const managerClassName = "basicGameLuaManager";
// The count hook runs every this many instructions; often enough that instructions doing
// heavy work cannot run far past the time limit between two checks.
constexpr int hookInterval = 100;

basicGameLuaManager* managerOf(lua_State* L)
{
    // The constructor gives lua_newstate the manager as the allocator's user data. All coroutines
    // of a state share that allocator, so this finds the manager from whichever thread is running.
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<basicGameLuaManager*>(ud);
}

// Library functions a scene script has no use for and that reach outside the program.
void removeFields(lua_State* L, const char* table, std::initializer_list<const char*> names)
{
    lua_getglobal(L, table);
    for (const char* name : names) {
        // Assigning nil removes the field; the table sits at -2 because the nil lies above it.
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

// Ends the running call for good: the error is raised again by every catcher the script
// has, up to the call the manager made.
[[noreturn]] void stopScript(lua_State* L)
{
    // The mark must be set before the error is raised, because the catchers ask stopped() while
    // the error is on its way up.
    if (basicGameLuaManager* manager = managerOf(L))
        manager->markStopped();
    luaL_error(L, "the script was stopped after %d instructions or %d seconds, whichever came first; does it "
                  "loop forever?",
               basicGameLuaManager::instructionLimit, int(basicGameLuaManager::timeLimit.count()));
    // luaL_error does not return, but it is declared as returning int; the abort keeps the
    // noreturn promise for the compiler.
    std::abort();
}

// Tells the error of a stopped script from an ordinary one by the manager's flag, not by the error
// value, which a script could imitate or replace.
bool stopped(lua_State* L)
{
    const basicGameLuaManager* manager = managerOf(L);
    return manager && manager->wasStopped();
}

// Charges a whole interval each time it fires. With 100 instructions per firing, 100,000 firings
// reach the limit of 10,000,000 exactly and the next one stops the script, since the limit itself
// is still allowed.
void countHook(lua_State* L, lua_Debug*)
{
    basicGameLuaManager* manager = managerOf(L);
    if (manager && manager->countInstructions(hookInterval))
        stopScript(L);
}

// Work done inside a single C function executes no Lua instructions, so the count hook does not
// fire during it. The pattern and sort functions are given this callback to add their steps to the
// same budget.
void chargeSteps(lua_State* L, int steps)
{
    basicGameLuaManager* manager = managerOf(L);
    if (manager && manager->countInstructions(steps))
        stopScript(L);
}

// pcall and xpcall as the base library has them, except that a stopped script's error goes
// on up. The stock xpcall runs its handler inside the error, where the instruction count is
// off; this one calls it afterwards like any function.
int finishProtectedCall(lua_State* L, bool succeeded)
{
    // The error value is still on top of the stack, so lua_error raises the same one again.
    if (!succeeded && stopped(L))
        return lua_error(L);
    // The results may have filled the stack, and the flag needs one more slot. Without it the call
    // answers false and a message instead of its results.
    if (!lua_checkstack(L, 1)) {
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        lua_pushstring(L, "stack overflow");
        return 2;
    }
    // Slot 1 holds a placeholder that the flag overwrites, so the whole stack becomes the return
    // values. For pcall(f, 5) with f returning 7, the stack goes from nil, f, 5 to nil, 7 and then
    // to true, 7.
    lua_pushboolean(L, succeeded);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// Lua continues here instead of after lua_pcallk when the called function yielded in between. The
// context status is then LUA_YIELD if the function went on to finish normally, and an error code
// if it failed.
int protectedCallResumed(lua_State* L)
{
    return finishProtectedCall(L, lua_getctx(L, nullptr) == LUA_YIELD);
}

int protectedCall(lua_State* L)
{
    luaL_checkany(L, 1);
    // Reserves slot 1 for the success flag, below the function and its arguments.
    lua_pushnil(L);
    lua_insert(L, 1);
    // The placeholder and the function are not arguments, hence the 2 taken off. The continuation
    // is what allows the called function to yield through this pcall.
    const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, protectedCallResumed);
    return finishProtectedCall(L, status == LUA_OK);
}

// Stack: the handler, then what the call left: its results or its error.
int finishHandledCall(lua_State* L, bool succeeded)
{
    if (succeeded || stopped(L))
        return finishProtectedCall(L, succeeded);
    // Turns handler, error into handler, handler, error, so that the call uses up the copy and
    // slot 1 stays free for the flag.
    lua_pushvalue(L, 1);
    lua_insert(L, -2);
    // The status is not needed: a handler that fails leaves its own error where its result would
    // be, and one that is stopped is noticed by the check in finishProtectedCall.
    lua_pcall(L, 1, 1, 0);
    return finishProtectedCall(L, false);
}

int handledCallResumed(lua_State* L)
{
    return finishHandledCall(L, lua_getctx(L, nullptr) == LUA_YIELD);
}

int handledCall(lua_State* L)
{
    const int count = lua_gettop(L);
    luaL_argcheck(L, count >= 2, 2, "value expected");
    // The handler goes first, where the results' flag will replace it.
    lua_pushvalue(L, 1);
    // For xpcall(f, h, 7) the stack goes from f, h, 7, f to h, h, 7, f here, and the next line
    // makes it h, f, 7. With a count of 3, that leaves one argument for the call.
    lua_copy(L, 2, 1);
    lua_replace(L, 2);
    const int status = lua_pcallk(L, count - 2, LUA_MULTRET, 0, 0, handledCallResumed);
    return finishHandledCall(L, status == LUA_OK);
}

// coroutine.resume, raising a stopped script's error in the thread that resumed it.
int resumeCoroutine(lua_State* L)
{
    // The upvalue is the stock resume, placed below the arguments so that it can be called with
    // them.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // The stock resume turns an error inside the coroutine into false and the error value, which
    // would let the resuming script carry on after a stop. Cutting the stack to two values puts
    // the error on top for lua_error.
    if (!lua_toboolean(L, 1) && stopped(L)) {
        lua_settop(L, 2);
        return lua_error(L);
    }
    return lua_gettop(L);
}

// string.rep, except that repeating nothing returns at once: the stock loop runs the count
// through however empty the result, for seconds near 2^31. Any other result is held to the
// memory limit before the loop starts.
int repeatString(lua_State* L)
{
    size_t length = 0, separatorLength = 0;
    // The arguments are checked before the shortcut, so a wrong type is an error even when the
    // result would be empty.
    luaL_checklstring(L, 1, &length);
    luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    // Both lengths count: string.rep("", 3, ",") has a length of 1 in all, goes to the stock
    // function and gives two commas, while string.rep("", 3) ends here.
    if (length + separatorLength == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Opens the libraries first and then removes or replaces single functions. The order matters
// because the replacements for resume and rep take the stock functions as upvalues, which must be
// read before their fields are overwritten.
void openSceneLibraries(lua_State* L)
{
    const luaL_Reg libraries[] = {{"_G", luaopen_base},           {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_COLIBNAME, luaopen_coroutine}, {LUA_BITLIBNAME, luaopen_bit32},
                                  {LUA_OSLIBNAME, luaopen_os}};
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        // luaL_requiref sets the global and also leaves the module on the stack.
        lua_pop(L, 1);
    }
    removeFields(L, "_G", {"dofile", "loadfile", "load"});
    removeFields(L, LUA_OSLIBNAME, {"execute", "exit", "getenv", "remove", "rename", "setlocale", "tmpname"});
    lua_register(L, "pcall", protectedCall);
    lua_register(L, "xpcall", handledCall);
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, resumeCoroutine, 1);
    lua_setfield(L, -2, "resume");
    lua_pop(L, 1);
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, repeatString, 1);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
    installCountedPatterns(L, chargeSteps);
    installCountedSort(L, chargeSteps);
}

int setSceneModeSwitchToFromScript(lua_State* L)
{
    // The userdata holds only a pointer to the manager, hence the double pointer. Any other first
    // argument raises an error in the script. The mode is merely noted here; announceEvent acts on
    // it once the script has returned.
    auto** manager = static_cast<basicGameLuaManager**>(luaL_checkudata(L, 1, managerClassName));
    (*manager)->setSceneModeSwitchTo(luaL_checkstring(L, 2));
    return 0;
}

std::string errorOnTop(lua_State* L)
{
    // An error can be any Lua value. Strings and numbers give their text, while a table or nil
    // ends up as "missing error".
    const char* message = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tostring(L, -1)
                                                                                           : nullptr;
    // Copied before the pop, since Lua may free the string once it has left the stack.
    std::string text = message ? message : "missing error";
    lua_pop(L, 1);
    return text;
}

// The resource of that name, or, for an absolute path, the path when it is the resource of
// its file name; empty otherwise.
std::string scriptPath(const std::string& name, bool absolute)
{
    if (!absolute)
        return getResourcePathString(name, "");
    const fs::path requested(name);
    // Only the file name is looked up, then the file found is compared with the one requested. A
    // file of the same name in another folder is therefore refused.
    const std::string resource = getResourcePathString(requested.filename().string(), "");
    std::error_code ec;
    // With the error code, equivalent reports a path it cannot examine instead of throwing, and
    // that counts as a refusal.
    if (resource.empty() || !fs::equivalent(fs::path(resource), requested, ec) || ec) {
        tvk::report() << "basicGameLuaManager::loadFile() - ERROR! Scripts are loaded only from the "
                         "program's resources.";
        return {};
    }
    return resource;
}

} // namespace

// Serves every allocation of the state and keeps scriptBytes equal to the total size of its live
// blocks. On a null result for a non-zero size, Lua collects garbage, tries again and then raises
// a memory error.
void* basicGameLuaManager::allocate(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* manager = static_cast<basicGameLuaManager*>(ud);
    // Without a block, osize names the kind of object rather than a size.
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        manager->scriptBytes -= old;
        return nullptr;
    }
    // Only growth is checked against the limit. With 67,108,800 bytes in use, growing a block from
    // 32 to 128 would make 67,108,896, which is above 67,108,864, so it is refused.
    if (nsize > old && manager->scriptBytes - old + nsize > memoryLimit)
        return nullptr;
    // A failed realloc leaves the old block valid, so the total changes only on success.
    void* block = std::realloc(ptr, nsize);
    if (block)
        manager->scriptBytes = manager->scriptBytes - old + nsize;
    return block;
}

basicGameLuaManager::basicGameLuaManager(const std::string& name, basicGame* game) : managerName(name), game(game)
{
    // The state keeps this pointer for allocate and managerOf, so the manager must stay at its
    // address as long as the state is open.
    luaState = lua_newstate(allocate, this);
    if (!luaState) {
        tvk::report()
            << "basicGameLuaManager::basicGameLuaManager() - ERROR! Could not initialize lua state!";
        std::abort();
    }
    openSceneLibraries(luaState);
    // New coroutines inherit the hook from the thread that creates them, so their instructions are
    // counted too.
    lua_sethook(luaState, countHook, LUA_MASKCOUNT, hookInterval);
    lua_settop(luaState, 0);
}

basicGameLuaManager::~basicGameLuaManager()
{
    // Closing runs the remaining finalizers and frees memory through allocate, so it has to happen
    // while the manager's members still exist.
    lua_close(luaState);
    for (basicGameProcessInterface* object : managedObjects) {
        // Without this the object's destructor would later call forgetManagedObject on a manager
        // that is gone.
        object->scriptManager = nullptr;
        object->markedForRemoval = true;
    }
}

// Has to run before each entry into the script; otherwise the count, the clock and the stop mark
// of the previous call would carry over and end the new one early.
void basicGameLuaManager::startCall()
{
    instructionsRun = 0;
    callStart = std::chrono::steady_clock::now();
    scriptStopped = false;
}

bool basicGameLuaManager::countInstructions(int count)
{
    instructionsRun += count;
    // Neither the count nor the elapsed time falls until startCall, so once this is true every
    // later charge in the same call gives true again.
    return instructionsRun > instructionLimit || std::chrono::steady_clock::now() - callStart > timeLimit;
}

void basicGameLuaManager::update()
{
    if (!eventQueue.empty()) {
        // Copied and removed before the announcement, because handling the event may queue others;
        // those wait for later updates.
        const std::string event = eventQueue.front();
        eventQueue.pop_front();
        announceEvent(event);
    }
    // The counter stands still while timed events are off. It starts at 0, so an event at frame 0
    // fires on the first update with them on, and a frame added after the counter has passed it
    // does not fire.
    if (runEventTimes) {
        if (eventTimes.count(frameCounter))
            runEventTime(frameCounter);
        ++frameCounter;
    }
}

// The empty versions of this and the next two are defaults for derived classes, so that update and
// announceEvent can call them on any manager.
void basicGameLuaManager::runScene(const std::string&) {}

void basicGameLuaManager::registerScriptClasses() {}

void basicGameLuaManager::runEventTime(int32_t) {}

bool basicGameLuaManager::loadFile(const std::string& name, bool absolute)
{
    const std::string path = scriptPath(name, absolute);
    // Starts out as a failure, so a name that resolves to nothing reaches the same closing report
    // and return value.
    int status = LUA_ERRFILE;
    if (path.empty()) {
        tvk::report() << "basicGameLuaManager::reportErrors() LUA ERROR -- no script named " << name;
    }
    else {
        // One budget covers both loading the file and running its top level.
        startCall();
        // Text only: precompiled chunks are not checked by the interpreter.
        status = luaL_loadfilex(luaState, path.c_str(), "t");
        if (status == LUA_OK)
            status = lua_pcall(luaState, 0, LUA_MULTRET, 0);
        if (status != LUA_OK)
            reportErrors(luaState, status);
    }
    if (status != LUA_OK)
        tvk::report() << "basicGameLuaManager::loadFile() - ERROR! Could not load file: " << name;
    // Drops whatever values the script file returned.
    lua_settop(luaState, 0);
    return status == LUA_OK;
}

void basicGameLuaManager::reportErrors(lua_State* state, int status)
{
    if (status == 0)
        return;
    // Null for an error value that is neither a string nor a number.
    const char* message = lua_tostring(state, -1);
    tvk::report() << "basicGameLuaManager::reportErrors() LUA ERROR -- "
                  << (message ? message : "missing error");
    lua_pop(state, 1);
}

// The back pointer lets the object's destructor take it off the list, which is why the list can
// hold plain pointers without owning the objects.
void basicGameLuaManager::addManagedObject(basicGameProcessInterface* object)
{
    object->scriptManager = this;
    managedObjects.push_back(object);
}

void basicGameLuaManager::forgetManagedObject(const basicGameProcessInterface* object)
{
    std::erase(managedObjects, object);
}

directibleGameProcessInterface* basicGameLuaManager::findManagedObjectByName(const std::string& name) const
{
    // Objects that are not directible have no name to compare and are passed over; the first match
    // in order of adding wins.
    for (basicGameProcessInterface* object : managedObjects)
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object);
            directible && directible->name == name)
            return directible;
    return nullptr;
}

size_t basicGameLuaManager::hideManagedObjects()
{
    // Only the latest hiding is remembered. Entries are kept by name, so directible objects
    // sharing a name share one entry, and the last of them decides it.
    rememberedVisibility.clear();
    for (basicGameProcessInterface* object : managedObjects)
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object)) {
            rememberedVisibility[directible->name] = directible->visible;
            directible->setVisible(false);
        }
    // Counts the objects that are not directible as well, though they were not hidden.
    return managedObjects.size();
}

void basicGameLuaManager::showRememberedObjects()
{
    for (basicGameProcessInterface* object : managedObjects)
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object)) {
            const auto remembered = rememberedVisibility.find(directible->name);
            // Objects that were already hidden stay hidden, and those whose name was not recorded
            // are left as they are.
            if (remembered != rememberedVisibility.end() && remembered->second)
                directible->setVisible(true);
        }
}

// The loop walks the list itself, so receiving a signal must not add or destroy managed objects of
// this manager.
void basicGameLuaManager::signalManagedObjects(int signal)
{
    for (basicGameProcessInterface* object : managedObjects)
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object))
            directible->receiveSignal(signal);
}

void basicGameLuaManager::setManagedObjectsOnTop(bool onTop)
{
    for (basicGameProcessInterface* object : managedObjects)
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object))
            directible->setDrawOnTop(onTop);
}

// Body of the protected call: finds the function, pushes the arguments and makes the call. The
// light userdata in slot 1 points to callGlobal's local pendingCall, which outlives this call.
int basicGameLuaManager::runCall(lua_State* L)
{
    auto& call = *static_cast<pendingCall*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    // A raw read: a script's metamethod on the globals is not to run here.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    // The stack goes from globals to globals, name, then globals, function, and after the removal
    // just the function.
    lua_pushlstring(L, call.functionName.data(), call.functionName.size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        // lua_pcall pads absent results with nil, so only this flag tells an undefined function
        // from one that returned nil. A global that is neither nil nor callable fails in lua_call
        // instead.
        call.missing = true;
        return 0;
    }
    // pushArgument pushes onto luaState, which is the same thread as L because callGlobal makes
    // its call there.
    for (const scriptArgument& argument : call.arguments)
        call.manager.pushArgument(argument);
    lua_call(L, int(call.arguments.size()), call.results);
    return call.results;
}

basicGameLuaManager::callOutcome basicGameLuaManager::callGlobal(const std::string& functionName,
                                                                 const std::vector<scriptArgument>& arguments,
                                                                 int results, std::string& error)
{
    lua_settop(luaState, 0);
    startCall();
    // The look-up and the arguments are made inside the protected call too: any allocation
    // may run a script's finalizer, and an error outside protection would end the program.
    pendingCall call{*this, functionName, arguments, results};
    lua_pushcfunction(luaState, runCall);
    lua_pushlightuserdata(luaState, &call);
    if (lua_pcall(luaState, 1, results, 0) != LUA_OK) {
        error = errorOnTop(luaState);
        return callOutcome::failed;
    }
    if (call.missing) {
        lua_settop(luaState, 0);
        return callOutcome::missing;
    }
    // The requested number of results is still on the stack; the caller must read and then clear
    // them.
    return callOutcome::done;
}

basicGameLuaManager::callOutcome basicGameLuaManager::callScriptFunction(
    const std::string& functionName, const std::vector<scriptArgument>& arguments, std::string& error)
{
    const callOutcome outcome = callGlobal(functionName, arguments, 0, error);
    lua_settop(luaState, 0);
    return outcome;
}

void basicGameLuaManager::pushArgument(const scriptArgument& argument)
{
    if (const auto* text = std::get_if<std::string>(&argument)) {
        // Passing the length keeps zero bytes inside the text.
        lua_pushlstring(luaState, text->data(), text->size());
    }
    else if (const auto* number = std::get_if<double>(&argument)) {
        lua_pushnumber(luaState, *number);
    }
    else if (const auto* ids = std::get_if<const std::map<std::string, int32_t>*>(&argument)) {
        // The map must not be null. The size only reserves room; the script gets its own table, so
        // changes it makes do not reach the map.
        lua_createtable(luaState, 0, int((*ids)->size()));
        for (const auto& [name, id] : **ids) {
            lua_pushinteger(luaState, id);
            lua_setfield(luaState, -2, name.c_str());
        }
    }
    else {
        // Lua owns just this pointer-sized slot, so collecting it does not touch the manager.
        auto** slot = static_cast<basicGameLuaManager**>(lua_newuserdata(luaState, sizeof(basicGameLuaManager*)));
        *slot = std::get<basicGameLuaManager*>(argument);
        // Without the class exposed the manager reaches the script as a plain value.
        luaL_setmetatable(luaState, managerClassName);
    }
}

void basicGameLuaManager::exposeManagerClass()
{
    luaL_newmetatable(luaState, managerClassName);
    lua_newtable(luaState);
    lua_pushcfunction(luaState, setSceneModeSwitchToFromScript);
    lua_setfield(luaState, -2, "setSceneModeSwitchTo");
    // lua_setglobal uses up the copy, and the original becomes __index. The global and the method
    // look-up on a manager value thus share one table.
    lua_pushvalue(luaState, -1);
    lua_setglobal(luaState, managerClassName);
    lua_setfield(luaState, -2, "__index");
    // Scripts may not swap the class of the manager they are handed.
    lua_pushboolean(luaState, 0);
    lua_setfield(luaState, -2, "__metatable");
    lua_pop(luaState, 1);
}

void basicGameLuaManager::runPlainFunction(const std::string& functionName)
{
    std::string error;
    if (callScriptFunction(functionName, {}, error) == callOutcome::failed)
        tvk::report() << "basicGameLuaManager::runPlainFunction() - " << error;
}

std::string basicGameLuaManager::obtainStringFromFunction(const std::string& functionName)
{
    std::string error;
    std::string text;
    const callOutcome outcome = callGlobal(functionName, {}, 1, error);
    // A number is not converted: a function returning 5 gives an empty string, just as a missing
    // one does.
    if (outcome == callOutcome::failed)
        tvk::report() << "basicGameLuaManager::obtainStringFromFunction() - " << error;
    else if (outcome == callOutcome::done && lua_type(luaState, -1) == LUA_TSTRING)
        text = lua_tostring(luaState, -1);
    lua_settop(luaState, 0);
    return text;
}

std::vector<std::string> basicGameLuaManager::obtainSceneModes()
{
    std::string error;
    std::vector<std::string> modes;
    const callOutcome outcome = callGlobal("getAvailableModes", {}, 1, error);
    if (outcome == callOutcome::failed) {
        tvk::report() << "basicGameLuaManager::obtainSceneModes() - " << error;
    }
    else if (outcome == callOutcome::done && lua_istable(luaState, -1)) {
        // Raw reads: a metamethod failing here would be outside protected mode.
        const size_t length = lua_rawlen(luaState, -1);
        for (size_t i = 1; i <= length; ++i) {
            lua_rawgeti(luaState, -1, int(i));
            // Other values are skipped rather than ending the list: {"day", 3, "night"} gives day
            // and night.
            if (lua_type(luaState, -1) == LUA_TSTRING)
                modes.emplace_back(lua_tostring(luaState, -1));
            lua_pop(luaState, 1);
        }
    }
    lua_settop(luaState, 0);
    return modes;
}

void basicGameLuaManager::queueEvent(const std::string& eventName)
{
    // The flag matters only when queuing; events already waiting are still announced by update.
    if (eventsEnabled)
        eventQueue.push_back(eventName);
}

void basicGameLuaManager::announceEvent(const std::string& eventName)
{
    // Forgets a switch requested outside an event, so that only a request made during this call is
    // acted on.
    pendingModeSwitch.clear();
    std::string error;
    if (callScriptFunction("announceEvent", {eventName, this}, error) == callOutcome::failed)
        tvk::report() << "basicGameLuaManager::announceEvent() - " << error;
    // Checked after a failure too: a switch requested before the script failed still takes place.
    if (!pendingModeSwitch.empty()) {
        // Copied because running the scene may change pendingModeSwitch, which runScene would
        // otherwise hold by reference.
        const std::string mode = pendingModeSwitch;
        runScene(mode);
    }
    // A request made while the scene was being run is dropped, so one event leads to at most one
    // switch here.
    pendingModeSwitch.clear();
}

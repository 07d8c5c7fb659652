// The counted pattern functions of scene scripts against the stock string library: the same
// call on the same subject, pattern and replacement gives the same results, or fails in both.
// Calls the counted functions stop for running long are not tried on the stock ones, which
// would run as long; on a short input, running long is itself a fault.
//
// Input: a byte choosing the call and the start, then subject, pattern and replacement text
// separated by zero bytes.

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene/script_patterns.h"

namespace {

constexpr int kStepBudget = 1 << 20;
constexpr size_t kShortInput = 16;
int stepsLeft = 0;
bool overBudget = false;

void charge(lua_State* L, int steps)
{
    stepsLeft -= steps;
    if (stepsLeft < 0) {
        overBudget = true;
        luaL_error(L, "over budget");
    }
}

lua_State* newState(bool counted)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (counted) installCountedPatterns(L, charge);
    return L;
}

const char* const kCalls[] = {"find", "match", "gsub", "gmatch"};

// Runs the call and describes its outcome: the results, or that it failed.
std::string run(lua_State* L, int call, int start, const std::string& subject, const std::string& pattern,
                const std::string& replacement)
{
    lua_settop(L, 0);
    lua_getglobal(L, "string");
    lua_getfield(L, -1, kCalls[call]);
    lua_remove(L, 1);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    int arguments = 2;
    if (call == 2) {
        lua_pushlstring(L, replacement.data(), replacement.size());
        lua_pushinteger(L, start);
        arguments = 4;
    }
    else if (call != 3) {
        lua_pushinteger(L, start);
        arguments = 3;
    }
    if (lua_pcall(L, arguments, LUA_MULTRET, 0) != LUA_OK) return "failed";
    if (call == 3) {
        // Every match of the iterator, at most a few hundred.
        const int iterator = lua_gettop(L);
        std::string all;
        for (int i = 0; i < 300; ++i) {
            lua_pushvalue(L, iterator);
            if (lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) return "failed";
            if (lua_gettop(L) == iterator) break;
            while (lua_gettop(L) > iterator) {
                size_t length = 0;
                const char* text = luaL_tolstring(L, iterator + 1, &length);
                all.append(text, length).push_back('\x1f');
                lua_pop(L, 1);
                lua_remove(L, iterator + 1);
            }
            all.push_back('\x1e');
        }
        return all;
    }
    std::string all;
    for (int i = 1, top = lua_gettop(L); i <= top; ++i) {
        size_t length = 0;
        const char* text = luaL_tolstring(L, i, &length);
        all.append(text, length).push_back('\x1f');
        lua_pop(L, 1);
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int call = data[0] % 4;
    const int start = int(data[0] / 4 % 16) - 4;
    std::vector<std::string> parts(3);
    size_t part = 0;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0 && part < 2)
            ++part;
        else
            parts[part].push_back(char(data[i]));
    }
    static lua_State* counted = newState(true);
    static lua_State* stock = newState(false);
    stepsLeft = kStepBudget;
    overBudget = false;
    const std::string ours = run(counted, call, start, parts[0], parts[1], parts[2]);
    if (overBudget) {
        // Honest matching of a few characters takes a few thousand steps at most: running out
        // on them is a miscount.
        if (parts[0].size() + parts[1].size() + parts[2].size() <= kShortInput) {
            std::fprintf(stderr, "string.%s ran out of steps on a short input\n", kCalls[call]);
            std::abort();
        }
        return 0;
    }
    const std::string theirs = run(stock, call, start, parts[0], parts[1], parts[2]);
    if (ours != theirs) {
        std::fprintf(stderr, "string.%s differs:\n  counted: %s\n  stock:   %s\n", kCalls[call], ours.c_str(),
                     theirs.c_str());
        std::abort();
    }
    return 0;
}

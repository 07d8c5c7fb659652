#include "scene/script_sort.h"

#include <lua.hpp>

#include <climits>

// Errors leave these functions by the interpreter's long jump, so nothing on their stack may
// need a destructor.

namespace {

// Comparisons are handed to the charge in lots of this many.
constexpr int kComparisonsPerCharge = 256;

// The sorted table at 1, the comparison (or nil) at 2, the merge buffer at 3.
constexpr int kSortedTable = 1;
constexpr int kOrder = 2;
constexpr int kMergeBuffer = 3;

struct sortRun {
    lua_State* L;
    scriptCharge charge;
    int uncharged;
};

// Whether the value under the top precedes the top; pops neither.
bool precedes(sortRun& state)
{
    lua_State* L = state.L;
    if (++state.uncharged == kComparisonsPerCharge) {
        state.uncharged = 0;
        state.charge(L, kComparisonsPerCharge);
    }
    if (lua_isnil(L, kOrder)) return lua_compare(L, -2, -1, LUA_OPLT);
    lua_pushvalue(L, kOrder);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    const bool result = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return result;
}

// Merges the sorted runs [low, middle) and [middle, high) of the table through the buffer.
void merge(sortRun& state, int low, int middle, int high)
{
    lua_State* L = state.L;
    for (int i = low; i < high; ++i) {
        lua_rawgeti(L, kSortedTable, i);
        lua_rawseti(L, kMergeBuffer, i);
    }
    int left = low, right = middle, out = low;
    while (left < middle && right < high) {
        lua_rawgeti(L, kMergeBuffer, right);
        lua_rawgeti(L, kMergeBuffer, left);
        // The right one goes first only when it strictly precedes: equal runs keep their order.
        if (precedes(state)) {
            lua_pop(L, 1);
            lua_rawseti(L, kSortedTable, out++);
            ++right;
        } else {
            lua_rawseti(L, kSortedTable, out++);
            lua_pop(L, 1);
            ++left;
        }
    }
    for (; left < middle; ++left) {
        lua_rawgeti(L, kMergeBuffer, left);
        lua_rawseti(L, kSortedTable, out++);
    }
    // What is left of the right run is already in place.
}

void mergeSort(sortRun& state, int low, int high)
{
    if (high - low < 2) return;
    const int middle = low + (high - low) / 2;
    mergeSort(state, low, middle);
    mergeSort(state, middle, high);
    merge(state, low, middle, high);
}

int countedSort(lua_State* L)
{
    luaL_checktype(L, kSortedTable, LUA_TTABLE);
    const lua_Integer length = luaL_len(L, kSortedTable);
    luaL_argcheck(L, length < INT_MAX, kSortedTable, "array too big");
    if (!lua_isnoneornil(L, kOrder)) luaL_checktype(L, kOrder, LUA_TFUNCTION);
    lua_settop(L, kOrder);
    lua_createtable(L, static_cast<int>(length), 0);
    luaL_checkstack(L, 8, "sorting");
    sortRun state{L, reinterpret_cast<scriptCharge>(lua_touserdata(L, lua_upvalueindex(1))), 0};
    mergeSort(state, 1, static_cast<int>(length) + 1);
    return 0;
}

} // namespace

void installCountedSort(lua_State* L, scriptCharge charge)
{
    lua_getglobal(L, LUA_TABLIBNAME);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(charge));
    lua_pushcclosure(L, countedSort, 1);
    lua_setfield(L, -2, "sort");
    lua_pop(L, 1);
}

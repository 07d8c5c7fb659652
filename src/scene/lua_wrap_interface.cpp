#include "scene/lua_wrap_interface.h"

#include <lua.hpp>

void registerLuaWrapClass(lua_State* state, const char* className)
{
    lua_getglobal(state, "luaWrapInterface");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setglobal(state, "luaWrapInterface");
    }
    // The class table, with a metatable whose __index is the shared base.
    lua_newtable(state);
    lua_newtable(state);
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    lua_setglobal(state, className);
    lua_pop(state, 1);
}

#pragma once

// Marks a class that the script layer may expose. It carries nothing: the script
// bindings key on the type alone.
class luaWrapInterface {};

struct lua_State;

// Makes a class known to scripts by name: a global table of the class's name whose look-ups
// fall through to the shared "luaWrapInterface" table, made on first use. Classes that expose
// no members to scripts register with this alone.
void registerLuaWrapClass(lua_State* state, const char* className);

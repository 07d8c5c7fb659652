#pragma once

#include "scene/script_charge.h"

// The string library's pattern functions (find, match, gmatch and gsub) with the language's
// pattern syntax and results, whose matching work is counted. The stock ones run a
// backtracking pattern inside one call, where no instruction count reaches them, for as long
// as the pattern makes them.
// Replaces the four functions of the string table (and so of the string methods) in L.
void installCountedPatterns(lua_State* L, scriptCharge charge);

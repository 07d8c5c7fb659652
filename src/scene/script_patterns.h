#pragma once

struct lua_State;

// The string library's pattern functions (find, match, gmatch and gsub) with the language's
// pattern syntax and results, whose matching work is counted. The stock ones run a
// backtracking pattern inside one call, where no instruction count reaches them, for as long
// as the pattern makes them; these hand every so many matching steps to charge, which raises
// a script error once the script has had its share.
using patternCharge = void (*)(lua_State* L, int steps);

// Replaces the four functions of the string table (and so of the string methods) in L.
void installCountedPatterns(lua_State* L, patternCharge charge);

#pragma once

struct lua_State;

// Library functions whose work no instruction count reaches (a backtracking pattern, a sort)
// hand every so many of their steps to a charge, which raises a script error once the script
// has had its share.
using scriptCharge = void (*)(lua_State* L, int steps);

#pragma once

#include "scene/script_charge.h"

// table.sort with the stock results (any order of the elements that the comparison, or "<"
// without one, accepts) whose comparisons are counted. The stock quicksort compares inside
// one call, where no instruction count reaches it, and a crafted order makes it quadratic;
// this one is a merge sort, at most n log n comparisons, every one of them charged.
void installCountedSort(lua_State* L, scriptCharge charge);

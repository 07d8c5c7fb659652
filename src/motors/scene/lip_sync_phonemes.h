#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The timed mouth shapes of a lip-sync phoneme file, in file order: what the sprite swaps are
// keyed from. The file's reader fills it.
struct lipSyncPhoneme {
    int frame = 0;
    std::string phoneme;
};
using lipSyncPhonemeList = std::vector<lipSyncPhoneme>;

// (smallest frame, largest frame); (0, 0) for an empty list.
inline std::pair<int, int> frameRange(const lipSyncPhonemeList& list)
{
    if (list.empty()) return {0, 0};
    const auto [lo, hi] = std::minmax_element(list.begin(), list.end(),
                                              [](const lipSyncPhoneme& a, const lipSyncPhoneme& b) { return a.frame < b.frame; });
    return {lo->frame, hi->frame};
}

#pragma once

#include <cstddef>

// Whether a stored index (read from a file, possibly negative) names one of count entries.
inline bool inRange(int index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

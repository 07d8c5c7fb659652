// Block decompression, into an output of every size up to what the input could expand to.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/block_compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16) return 0;
    // The first byte picks the output's capacity, so too small outputs are met as well.
    const int capacity = int(data[0]) * 64 + 1;
    std::vector<unsigned char> out(static_cast<size_t>(capacity));
    const int produced = blockDecompress(data + 1, int(size - 1), out.data(), capacity);
    if (produced < 0 || produced > capacity) __builtin_trap();
    return 0;
}

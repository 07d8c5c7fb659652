#include "foundation/block_compress.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kHashSize = 8192;
constexpr int kMaxLiteralRun = 32;
constexpr int kLevel1MaxDistance = 8191;
constexpr int kLevel2MaxDistance = 73724;
// At level 2 the biased distance 8191 (31 / 255) announces the far form.
constexpr int kFarBias = 8191;
constexpr int kLevel1MaxMatch = 264;
constexpr int kLevel1MatchPiece = 262;

inline uint32_t hashAt(const uint8_t* p)
{
    const uint32_t v = p[0] | (uint32_t(p[1]) << 8);
    const uint32_t w = p[1] | (uint32_t(p[2]) << 8);
    return (v ^ w ^ (v >> 3)) & (kHashSize - 1);
}

// Length of the common run of a and b, at most limit bytes.
inline int commonLength(const uint8_t* a, const uint8_t* b, int limit)
{
    int n = 0;
    // Both sides are input bytes, so an overlapping match (distance below 8) compares
    // just as well eight bytes at a time. Little-endian: the lowest set bit is the first
    // differing byte.
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + __builtin_ctzll(x ^ y) / 8;
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

uint8_t* emitLevel1Match(uint8_t* op, int length, int biased)
{
    const uint8_t hi = uint8_t(biased >> 8), lo = uint8_t(biased & 255);
    while (length > kLevel1MaxMatch) {
        *op++ = uint8_t((7 << 5) + hi);
        *op++ = uint8_t(kLevel1MatchPiece - 9);
        *op++ = lo;
        length -= kLevel1MatchPiece;
    }
    if (length < 9) {
        *op++ = uint8_t(((length - 2) << 5) + hi);
    } else {
        *op++ = uint8_t((7 << 5) + hi);
        *op++ = uint8_t(length - 9);
    }
    *op++ = lo;
    return op;
}

uint8_t* emitLevel2Match(uint8_t* op, int length, int biased)
{
    const bool far = biased >= kFarBias;
    const int high = far ? 31 : biased >> 8;
    if (length < 9) {
        *op++ = uint8_t(((length - 2) << 5) + high);
    } else {
        *op++ = uint8_t((7 << 5) + high);
        int extra = length - 9;
        for (; extra >= 255; extra -= 255)
            *op++ = 255;
        *op++ = uint8_t(extra);
    }
    if (far) {
        const int d = biased - kFarBias;
        *op++ = 255;
        *op++ = uint8_t(d >> 8);
        *op++ = uint8_t(d & 255);
    } else {
        *op++ = uint8_t(biased & 255);
    }
    return op;
}

int compressBlock(int level, const uint8_t* in, int length, uint8_t* out)
{
    if (length < 4) {
        // One literal run; the level bits are set as on every other block.
        out[0] = uint8_t(length - 1) | uint8_t(level == 2 ? 1 << 5 : 0);
        std::memcpy(out + 1, in, size_t(length));
        return length + 1;
    }

    int32_t table[kHashSize] = {};
    const int maxDistance = level == 1 ? kLevel1MaxDistance : kLevel2MaxDistance;
    // A match ends two bytes before the end: hashing its last position reads two ahead.
    const int matchBound = length - 2;
    const int scanLimit = length - 12;

    uint8_t* op = out;
    *op++ = kMaxLiteralRun - 1;
    *op++ = in[0];
    *op++ = in[1];
    int literals = 2;
    int ip = 2;

    while (ip < scanLimit) {
        int distance = 0;
        int minimum = 3;
        if (level == 2 && in[ip] == in[ip - 1] && in[ip + 1] == in[ip] && in[ip + 2] == in[ip]) {
            distance = 1;
        } else {
            const uint32_t h = hashAt(in + ip);
            const int candidate = table[h];
            table[h] = ip;
            const int d = ip - candidate;
            if (d >= 1 && d <= maxDistance && in[candidate] == in[ip] &&
                in[candidate + 1] == in[ip + 1] && in[candidate + 2] == in[ip + 2]) {
                if (level == 2 && d >= kFarBias) {
                    if (in[candidate + 3] == in[ip + 3] && in[candidate + 4] == in[ip + 4]) {
                        distance = d;
                        minimum = 5;
                    }
                } else {
                    distance = d;
                }
            }
        }

        if (distance == 0) {
            *op++ = in[ip++];
            if (++literals == kMaxLiteralRun) {
                literals = 0;
                *op++ = kMaxLiteralRun - 1;
            }
            continue;
        }

        const int matchLength = minimum + commonLength(in + ip + minimum, in + ip + minimum - distance,
                                                   matchBound - (ip + minimum));
        if (literals)
            op[-literals - 1] = uint8_t(literals - 1);
        else
            --op; // the open run is empty: drop its placeholder
        literals = 0;

        op = level == 1 ? emitLevel1Match(op, matchLength, distance - 1)
                        : emitLevel2Match(op, matchLength, distance - 1);

        const int end = ip + matchLength;
        table[hashAt(in + end - 2)] = end - 2;
        table[hashAt(in + end - 1)] = end - 1;
        ip = end;
        *op++ = kMaxLiteralRun - 1;
    }

    while (ip < length) {
        *op++ = in[ip++];
        if (++literals == kMaxLiteralRun) {
            literals = 0;
            *op++ = kMaxLiteralRun - 1;
        }
    }
    if (literals)
        op[-literals - 1] = uint8_t(literals - 1);
    else
        --op;

    if (level == 2)
        out[0] |= 1 << 5;
    return int(op - out);
}

} // namespace

int blockCompressLevel(int level, const void* input, int length, void* output)
{
    if ((level != 1 && level != 2) || length <= 0 || !input || !output)
        return 0;
    return compressBlock(level, static_cast<const uint8_t*>(input), length,
                         static_cast<uint8_t*>(output));
}

int blockCompress(const void* input, int length, void* output)
{
    return blockCompressLevel(length > 65535 ? 2 : 1, input, length, output);
}

int blockDecompress(const void* input, int length, void* output, int capacity)
{
    if (length <= 0 || capacity <= 0 || !input || !output)
        return 0;
    const uint8_t* ip = static_cast<const uint8_t*>(input);
    const uint8_t* const ipEnd = ip + length;
    uint8_t* const outStart = static_cast<uint8_t*>(output);
    uint8_t* op = outStart;
    uint8_t* const opEnd = outStart + capacity;

    const int level = (ip[0] >> 5) + 1;
    if (level > 2)
        return 0;

    // Every read below is checked against ipEnd: a truncated or damaged block fails
    // instead of reading past the input.
    uint32_t control = *ip++ & 31;
    for (;;) {
        if (control < 32) {
            const size_t run = control + 1;
            if (size_t(ipEnd - ip) < run || size_t(opEnd - op) < run)
                return 0;
            // A fixed size is one inlined copy; bytes past the run are overwritten later.
            if (size_t(ipEnd - ip) >= 32 && size_t(opEnd - op) >= 32)
                std::memcpy(op, ip, 32);
            else
                std::memcpy(op, ip, run);
            ip += run;
            op += run;
        } else {
            size_t copy = (control >> 5) + 2;
            const size_t high = (control & 31) << 8;
            if (copy == 9) {
                uint8_t extra;
                do {
                    if (ip == ipEnd)
                        return 0;
                    extra = *ip++;
                    copy += extra;
                    if (copy > size_t(opEnd - op))
                        return 0;
                } while (level == 2 && extra == 255);
            }
            if (ip == ipEnd)
                return 0;
            const uint8_t low = *ip++;
            size_t back = high + low + 1;
            if (level == 2 && low == 255 && high == (31u << 8)) {
                if (ipEnd - ip < 2)
                    return 0;
                back = 8192 + (size_t(ip[0]) << 8) + ip[1];
                ip += 2;
            }
            if (back > size_t(op - outStart) || copy > size_t(opEnd - op))
                return 0;
            const uint8_t* ref = op - back;
            if (back == 1) {
                std::memset(op, ref[0], copy);
            } else if (back >= 8 && size_t(opEnd - op) >= copy + 8) {
                // Eight bytes at a time, possibly past the end of the copy into free output:
                // each piece reads only bytes written before it, so overlaps repeat correctly.
                for (size_t i = 0; i < copy; i += 8)
                    std::memcpy(op + i, ref + i, 8);
            } else {
                // Overlapping source: byte by byte so the copy repeats what it just wrote.
                for (size_t i = 0; i < copy; ++i)
                    op[i] = ref[i];
            }
            op += copy;
        }
        if (ip == ipEnd)
            break;
        control = *ip++;
    }
    return int(op - outStart);
}

#pragma once

// Byte-oriented LZ77 block compression in the FastLZ block format, levels 1 and 2.
// A block has no header: bits 5 to 7 of its first byte carry the level minus one.

// Compresses at level 2 when length is more than 65535, else at level 1.
// The output must hold at least 2 * length + 2 bytes. Returns the compressed size.
int blockCompress(const void* input, int length, void* output);

// Compresses at the given level (1 or 2); any other level writes nothing and returns 0.
int blockCompressLevel(int level, const void* input, int length, void* output);

// Decodes one block into output, producing at most capacity bytes. Returns the number of
// bytes produced, or 0 when the block is damaged, truncated or would not fit.
int blockDecompress(const void* input, int length, void* output, int capacity);

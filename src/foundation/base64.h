#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64Encode(const unsigned char* bytes, std::size_t length);

// Reads up to the first "=" or the first character outside the alphabet; a trailing group of
// 2 or 3 characters gives 1 or 2 bytes, a lone trailing character gives none.
std::vector<unsigned char> base64Decode(const std::string& text);

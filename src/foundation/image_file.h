#pragma once

#include <string>

// Image files: PNG and the other formats stb decodes, read into and written from RGBA pixel
// buffers. Failures are reported by printed lines, never thrown.

// Decodes an image file into a new buffer of width * height RGBA pixels, 8 bits a channel,
// premultiplied by alpha, rows from the top. The caller releases it with free().
// Returns nullptr for a file that cannot be decoded (width and height 0) or an image
// narrower or lower than 2 pixels (width and height as decoded).
unsigned char* loadAppleImage(const std::string& path, int& width, int& height);

// Writes width * height RGBA pixels (rows of 4 * width bytes) as a PNG file, replacing the
// file only once the new one is complete. flipVertically writes the last row first, for
// buffers read back from OpenGL. Returns whether the file was written.
bool saveAppleImage(const std::string& path, const unsigned char* pixels, int width, int height,
                    bool flipVertically);

#pragma once

// Thin owners of the GL objects the small 3D preview draws with: a linked program with its
// uniform and attribute lookups, buffers, a vertex array and a 2D texture. Each deletes its
// GL name when it goes (the context must be current). GL errors raised while making or
// filling them are thrown as glError, carrying the GL error text and the failing call.
// No GL header is included here; names are plain unsigned integers.

#include <stdexcept>
#include <string>
#include <vector>

namespace Simple3D {

class glError : public std::runtime_error {
public:
    glError(const std::string& errorText, const std::string& call)
        : std::runtime_error(errorText + " (" + call + ")"), errorText(errorText), call(call)
    {
    }
    std::string errorText;
    std::string call;
};

// Throws glError when GL reports an error since the last check.
void checkGLError(const char* call);
// "Invalid OpenGL enum argument", "OpenGL numeric argument out of range",
// "Invalid OpenGL operation" or "Unknown error".
std::string glErrorText(unsigned code);

class glProgram {
public:
    // Compiles and links; a failed compile or link throws glError with the log as its text.
    glProgram(const char* vertexSource, const char* fragmentSource);
    ~glProgram();
    glProgram(const glProgram&) = delete;
    glProgram& operator=(const glProgram&) = delete;

    void use() const;
    // -1 when the program has no such (active) uniform or attribute.
    int uniform(const char* name) const;
    int attribute(const char* name) const;
    unsigned name() const { return program; }

private:
    unsigned program = 0;
};

class glBuffer {
public:
    // An array buffer, or an element buffer when elements is set.
    explicit glBuffer(bool elements = false);
    ~glBuffer();
    glBuffer(const glBuffer&) = delete;
    glBuffer& operator=(const glBuffer&) = delete;

    // Replaces the contents; static for data that never changes, else dynamic. Contents of the
    // size the buffer has already are written into its storage in place.
    void upload(const void* data, size_t bytes, bool staticData);
    void bind() const;
    unsigned name() const { return buffer; }

private:
    unsigned buffer = 0;
    unsigned target;
    size_t storedBytes = 0;
    bool storedStatic = false;
};

class glVertexArray {
public:
    glVertexArray();
    ~glVertexArray();
    glVertexArray(const glVertexArray&) = delete;
    glVertexArray& operator=(const glVertexArray&) = delete;

    void bind() const;
    // Points the attribute at the buffer (components floats a vertex); nothing for -1.
    static void attach(int attribute, const glBuffer& buffer, int components);
    // The attribute reads this constant for every vertex instead.
    static void constant(int attribute, const float* value4);

private:
    unsigned vao = 0;
};

class glTexture2D {
public:
    glTexture2D();
    ~glTexture2D();
    glTexture2D(const glTexture2D&) = delete;
    glTexture2D& operator=(const glTexture2D&) = delete;

    // RGBA8 pixels, rows from the bottom; linear filtering, edges clamped.
    void upload(const unsigned char* pixels, int width, int height);
    void bind(int unit) const;
    unsigned name() const { return texture; }

private:
    unsigned texture = 0;
};

} // namespace Simple3D

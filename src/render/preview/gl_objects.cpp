/*
 * Wraps GL names in owning objects and turns GL failures into glError exceptions. A glProgram is
 * compiled and linked on construction, whereas buffers and textures start as bare names and get
 * their storage from upload, which ends with checkGLError. Vertex array attachments are static and
 * act on whichever vertex array is bound, so bind comes before attach.
 */
#include "render/preview/gl_objects.h"

#include <epoxy/gl.h>

namespace Simple3D {

std::string glErrorText(unsigned code)
{
    switch (code) {
    case GL_INVALID_ENUM:
        return "Invalid OpenGL enum argument";
    case GL_INVALID_VALUE:
        return "OpenGL numeric argument out of range";
    case GL_INVALID_OPERATION:
        return "Invalid OpenGL operation";
    default:
        return "Unknown error";
    }
}

// An error left behind by earlier GL code is also reported under this call's name.
void checkGLError(const char* call)
{
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR) {
        // Later errors of the same call are stale once this one is reported.
        while (glGetError() != GL_NO_ERROR) {
        }
        throw glError(glErrorText(code), call);
    }
}

namespace {

GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Zero-filled and passed one byte short, so the text is terminated even when GL writes no
        // log.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        glDeleteShader(shader);
        throw glError(log, kind == GL_VERTEX_SHADER ? "compile vertex shader" : "compile fragment shader");
    }
    return shader;
}

} // namespace

glProgram::glProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        // The vertex shader has no owner yet, so a failing fragment shader must release it before
        // the exception goes on.
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL keeps them until the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        // The destructor does not run when a constructor throws, so the name is released here.
        glDeleteProgram(program);
        program = 0;
        throw glError(log, "link program");
    }
    checkGLError("make program");
}

glProgram::~glProgram()
{
    if (program)
        glDeleteProgram(program);
}

void glProgram::use() const
{
    glUseProgram(program);
}

int glProgram::uniform(const char* name) const
{
    return glGetUniformLocation(program, name);
}

int glProgram::attribute(const char* name) const
{
    return glGetAttribLocation(program, name);
}

glBuffer::glBuffer(bool elements) : target(elements ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER)
{
    glGenBuffers(1, &buffer);
}

glBuffer::~glBuffer()
{
    glDeleteBuffers(1, &buffer);
}

void glBuffer::upload(const void* data, size_t bytes, bool staticData)
{
    // For an element buffer this also changes the element binding of the vertex array bound at the
    // time.
    glBindBuffer(target, buffer);
    // Storage is reused only when size and usage both match: 1200 dynamic bytes after 1200 dynamic
    // bytes go in place, while 1200 static ones allocate anew. Empty data takes the other path.
    if (bytes > 0 && bytes == storedBytes && staticData == storedStatic) {
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    } else {
        glBufferData(target, GLsizeiptr(bytes), data, staticData ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        storedBytes = bytes;
        storedStatic = staticData;
    }
    checkGLError("upload buffer");
}

void glBuffer::bind() const
{
    glBindBuffer(target, buffer);
}

glVertexArray::glVertexArray()
{
    glGenVertexArrays(1, &vao);
}

glVertexArray::~glVertexArray()
{
    glDeleteVertexArrays(1, &vao);
}

void glVertexArray::bind() const
{
    glBindVertexArray(vao);
}

void glVertexArray::attach(int attribute, const glBuffer& buffer, int components)
{
    if (attribute < 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer.name());
    // Stride 0 means tightly packed floats. The pointer keeps the buffer bound just above, so
    // later binds do not affect it.
    glVertexAttribPointer(GLuint(attribute), components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(GLuint(attribute));
}

void glVertexArray::constant(int attribute, const float* value4)
{
    if (attribute < 0)
        return;
    glDisableVertexAttribArray(GLuint(attribute));
    // The constant is context state and not stored in the vertex array, unlike the disabled flag,
    // so it holds for other vertex arrays as well.
    glVertexAttrib4fv(GLuint(attribute), value4);
}

glTexture2D::glTexture2D()
{
    glGenTextures(1, &texture);
}

glTexture2D::~glTexture2D()
{
    glDeleteTextures(1, &texture);
}

void glTexture2D::upload(const unsigned char* pixels, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // A leftover alignment of 8 would skew odd widths: 3 pixels take 12 bytes, and GL would step
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Only level 0 exists, so the default filter, which wants mipmaps, would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    checkGLError("upload texture");
}

void glTexture2D::bind(int unit) const
{
    // The unit counts from 0 and stays active after the call.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

} // namespace Simple3D

/*
 * Clears a host framebuffer to blue through the tvk::gl helpers, draws a red triangle over half of
 * it with plain GL calls, and checks one pixel on each side of the diagonal. The framebuffer has
 * to be set before it is bound, and bound before the clear and the draw, for both to land in the
 * pixels read back.
 */
#include "render/gl_host.h"
#include "support/gl_context.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace {

// A failed compile is recorded but does not stop here; the link assertion in the test ends the
// run.
GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

struct HostRgba {
    int r, g, b, a;
};

// Expects tightly packed rows of four bytes per pixel: (8, 8) at width 64 starts at byte (8 × 64 +
// 8) × 4 = 2080.
HostRgba hostPixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(GlHost, DrawsTriangleIntoHostFramebuffer)
{
    tvk::test::OffscreenGLContext ctx(64, 64);
    TVK_REQUIRE_GL(ctx);

    tvk::gl::setHostFramebuffer(ctx.framebuffer());
    tvk::gl::bindHostFramebuffer();
    tvk::gl::setViewport(0, 0, 64, 64);
    tvk::gl::clearColorAndDepth(0.0f, 0.0f, 1.0f, 1.0f);

    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, "#version 330 core\n"
                                                      "layout(location = 0) in vec2 pos;\n"
                                                      "void main() { gl_Position = vec4(pos, 0.0, 1.0); }\n"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, "#version 330 core\n"
                                                        "out vec4 color;\n"
                                                        "void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n"));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // A triangle over the lower-left half of the view, below the diagonal.
    const float vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    // The null pointer is an offset into the buffer bound at this moment, so vbo must be bound
    // first.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const auto pixels = ctx.readPixels();
    // The diagonal runs where x + y = 64: 8 + 8 falls inside the triangle, 56 + 56 outside.
    const HostRgba inside = hostPixelAt(pixels, 64, 8, 8);
    const HostRgba outside = hostPixelAt(pixels, 64, 56, 56);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.b, 0);
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(outside.b, 255);

    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

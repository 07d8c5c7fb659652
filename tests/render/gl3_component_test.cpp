/*
 * Draws meshes and quads through the gl3Component classes on an offscreen GL context, then reads
 * back buffers, uniforms, GL state or pixels to check what was sent. A test points a component at
 * the manager's resources, gives it a program and up to four textures, and then draws. The first
 * two steps come before the draw in each test. The buffers belong to the manager's resources
 * rather than to a component, which is why the tests look there for uploaded data.
 */
#include "render/gl3_component.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Fixture that builds a render manager with its programs loaded, a plain white texture and an
// identity matrix for each test. Reports raised during set-up and tear-down are captured and
// dropped, so they stay out of what a test checks.
class DrawComponent : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because building the programs and the texture below needs a working GL
        // context.
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        captureReports();
        manager = std::make_unique<renderManager>(0, 0, 0, 32, 32, 0, 0, 32, 32, 0, 0, 32, 32);
        loadProgramSet(*manager, programRowRig);
        manager->shaders->buildAllPrograms();
        texture = makePlainWhiteTexture();
        takeReports();
        matrix4Identity();
    }
    void TearDown() override
    {
        // The texture and manager are dropped by hand, while reports are captured and before the
        // context member is destroyed. Left to the fixture's destructor, anything they report
        // would fall outside the capture.
        captureReports();
        texture.reset();
        manager.reset();
        takeReports();
    }
    // Fills the matrix member, which holds indeterminate values until SetUp calls this. With the
    // identity, the matrix leaves positions as the test wrote them.
    void matrix4Identity()
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                matrix[i][j] = i == j ? 1.0f : 0.0f;
    }
    // Returns the size in bytes that GL holds for a buffer. Index buffers are bound to
    // GL_ARRAY_BUFFER here as well, since a buffer may be bound to any target and
    // GL_ELEMENT_ARRAY_BUFFER would alter the current vertex array. The array binding is left at
    // 0.
    static int bufferSize(unsigned buffer)
    {
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return size;
    }
    // Copies the first count elements, not bytes, out of a buffer. T must match the type that was
    // uploaded. Asking for more than the buffer holds is a GL error and leaves the values at zero.
    template <typename T>
    static std::vector<T> bufferContents(unsigned buffer, int count)
    {
        std::vector<T> values(static_cast<std::size_t>(count));
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(T)), values.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return values;
    }
    // Lists the recorded capacities in elements, then the sizes in bytes that GL reports, both in
    // the order position, uv, colour, index. Comparing the two halves shows that the records agree
    // with the real storage: 12 position floats go with 48 bytes.
    std::vector<int> capacities() const
    {
        const auto* r = manager->resources.get();
        return {r->positionCapacity, r->uvCapacity, r->colourCapacity, r->indexCapacity, bufferSize(r->positionBuffer),
                bufferSize(r->uvBuffer), bufferSize(r->colourBuffer), bufferSize(r->indexBuffer)};
    }
    shaderProgram* program(const char* name) const { return manager->shaders->findProgram(name); }

    // Declared first so that it is destroyed last, after the objects that were made in it.
    tvk::test::OffscreenGLContext context{32, 32};
    std::unique_ptr<renderManager> manager;
    std::unique_ptr<textureObject> texture;
    float matrix[4][4];
};

} // namespace

// The shared buffers grow to exactly a larger mesh's sizes, whichever of its vertex or
// index need is larger, and smaller meshes reuse them.
TEST_F(DrawComponent, SharedBuffersGrowToTheLargerMeshExactly)
{
    // Sized for 30 vertices, well over the largest step of 10. The zero indices are valid for any
    // vertex count and make degenerate triangles, so the draws exercise uploads and put no pixels
    // down.
    const std::vector<float> points(30 * 3, 0.0f), uvs(30 * 2, 0.0f), colours(30 * 4, 0.0f);
    const std::vector<unsigned> indices(30, 0u);
    gl3Component::drawMesh mesh(4, 2);
    mesh.resources = manager->resources.get();
    mesh.setProgramAndTextures(program("Base Texture Program"), texture.get(), nullptr, nullptr, nullptr, true);

    // Each vertex takes 3 position, 2 uv and 4 colour floats, and each triangle 3 indices. Ten
    // vertices and one triangle give 30, 20, 40 and 3, or 120, 80, 160 and 12 bytes. That step
    // lowers the index capacity from 6 to 3, so the last mesh, with fewer vertices but 6 indices,
    // sets the sizes again.
    const struct {
        int vertices, triangles;
        std::vector<int> expected;
    } steps[] = {
        {4, 2, {12, 8, 16, 6, 48, 32, 64, 24}},
        {3, 1, {12, 8, 16, 6, 48, 32, 64, 24}},
        {10, 1, {30, 20, 40, 3, 120, 80, 160, 12}},
        {4, 2, {12, 8, 16, 6, 48, 32, 64, 24}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.vertices) + " vertices, " + std::to_string(step.triangles) + " triangles");
        mesh.setCounts(step.vertices, step.triangles);
        mesh.draw(matrix, mesh.indexCount, 0, indices.data(), points.data(), uvs.data(), colours.data());
        EXPECT_EQ(capacities(), step.expected);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(DrawComponent, QuadsTakeTheTextureRectangleAndPremultiplyTheirColour)
{
    // Four different edges, so a swapped pair would show in the uv check: 0.9 goes to the corners
    // at y = 0 and 0.1 to those at y = 8.
    textureObject view(*texture, 0.25f, 0.75f, 0.9f, 0.1f);
    gl3Component::drawQuad quad;
    quad.resources = manager->resources.get();
    quad.setProgramAndTextures(program("Base Texture Program"), &view, nullptr, nullptr, nullptr, false);
    // Corners run along the lower row, then the upper one. Indices 0, 1, 2 and 1, 3, 2 therefore
    // give both triangles the same winding.
    const float corners[12] = {0, 0, 0, 8, 0, 0, 0, 8, 0, 8, 8, 0};
    quad.draw(matrix, corners, 1.0f, 1.0f, 1.0f, 0.5f);

    const auto* r = manager->resources.get();
    // White at alpha 0.5 is stored as 1 × 0.5 in red, green and blue beside an alpha of 0.5, which
    // makes all 16 floats equal.
    EXPECT_EQ(bufferContents<float>(r->colourBuffer, 16), std::vector<float>(16, 0.5f));
    EXPECT_EQ(bufferContents<float>(r->uvBuffer, 8),
              (std::vector<float>{0.25f, 0.9f, 0.75f, 0.9f, 0.25f, 0.1f, 0.75f, 0.1f}));
    EXPECT_EQ(bufferContents<unsigned>(r->indexBuffer, 6), (std::vector<unsigned>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(bufferContents<float>(r->positionBuffer, 12), std::vector<float>(corners, corners + 12));

    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    GLint blendSource = 0, blendDestination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDestination);
    // Source factor GL_ONE fits the premultiplied colours; GL_SRC_ALPHA would apply alpha a second
    // time.
    EXPECT_EQ(blendSource, GL_ONE);
    EXPECT_EQ(blendDestination, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(DrawComponent, AmbientDrawsAlwaysSendHalfAlpha)
{
    shaderProgram* luminance = program("Luminance Texture Program");
    gl3Component::drawQuad quad;
    quad.resources = manager->resources.get();
    quad.setProgramAndTextures(luminance, texture.get(), nullptr, nullptr, nullptr, true);
    const float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Alpha is 0.1 here, so the 0.5 read back below cannot have come from the vertex colours.
    const float colours[16] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f,
                               0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    const unsigned indices[6] = {0, 1, 2, 1, 3, 2};
    quad.drawAmbient(matrix, 6, 0, indices, points, uvs, 0.2f, 0.4f, 0.6f, colours);
    float alpha = 0.0f, ambient[3] = {};
    glGetUniformfv(luminance->programId, luminance->getUniformLocation("p_alpha"), &alpha);
    glGetUniformfv(luminance->programId, luminance->getUniformLocation("p_ambient_color"), ambient);
    EXPECT_EQ(alpha, 0.5f);
    EXPECT_EQ(ambient[0], 0.2f);
    EXPECT_EQ(ambient[2], 0.6f);

    // A plain draw sets the ambient colour back to black.
    quad.drawMesh::draw(matrix, 6, 0, nullptr, nullptr, nullptr, nullptr);
    // A uniform keeps its value in the program object until it is set again, so without the reset
    // the ambient colour would carry over into later plain draws.
    glGetUniformfv(luminance->programId, luminance->getUniformLocation("p_ambient_color"), ambient);
    EXPECT_EQ(ambient[0], 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawComponent, LitDrawsSendTheLightingRecord)
{
    renderShaderLightingMat lighting;
    // The six components all differ, so a mix-up of light and eye or of two axes would show.
    const float light[3] = {1, 2, 3}, eye[3] = {4, 5, 6};
    std::copy(light, light + 3, lighting.lightPos);
    std::copy(eye, eye + 3, lighting.eyePos);
    lighting.specularPower = 20.0f;
    lighting.ambientFactor = 0.25f;
    lighting.ambientTextureFactor = 0.75f;
    lighting.normalProgram = program("Standard Program");
    lighting.fullProgram = program("Standard Ambient Program");

    const float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    gl3Component::drawQuad quad;
    quad.resources = manager->resources.get();
    quad.setProgramAndTextures(lighting.normalProgram, texture.get(), texture.get(), nullptr, nullptr, true);
    quad.drawLit(matrix, points, lighting, 1, 1, 1, 1);
    shaderProgram* normal = lighting.normalProgram;
    float values[3] = {};
    glGetUniformfv(normal->programId, normal->getUniformLocation("v_lightPos"), values);
    EXPECT_EQ(values[2], 3.0f);
    glGetUniformfv(normal->programId, normal->getUniformLocation("v_eyePos"), values);
    EXPECT_EQ(values[0], 4.0f);
    // A scalar uniform overwrites just values[0]; the other two floats still hold the eye
    // position.
    glGetUniformfv(normal->programId, normal->getUniformLocation("p_specularPower"), values);
    EXPECT_EQ(values[0], 20.0f);
    GLint unit = -1;
    glGetUniformiv(normal->programId, normal->getUniformLocation("normal_texture"), &unit);
    // A sampler uniform holds a unit index, not a GL_TEXTURE enum. The second texture passed goes
    // to unit 1 and, further down, the fourth to unit 3.
    EXPECT_EQ(unit, 1);

    shaderProgram* full = lighting.fullProgram;
    quad.setProgramAndTextures(full, texture.get(), texture.get(), texture.get(), texture.get(), true);
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float colours[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const unsigned indices[6] = {0, 1, 2, 1, 3, 2};
    quad.drawFullLit(matrix, 6, 0, indices, points, uvs, colours, lighting);
    glGetUniformfv(full->programId, full->getUniformLocation("p_ambient_texture_factor"), values);
    EXPECT_EQ(values[0], 0.75f);
    glGetUniformiv(full->programId, full->getUniformLocation("specular_texture"), &unit);
    EXPECT_EQ(unit, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An entity that draws several index ranges of one upload sets up once and draws itself.
TEST_F(DrawComponent, BeginAndEndDrawFrameTheEntitysOwnDrawCalls)
{
    glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer());
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Two squares in clip space: the left one red, the right one green.
    const float points[24] = {-1, -1, 0, -0.5f, -1, 0, -1, -0.5f, 0, -0.5f, -0.5f, 0,
                              0.5f, 0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 0, 1, 1, 0};
    // Every vertex samples the same point of a white texture, so the vertex colours decide what is
    // seen.
    const float uvs[16] = {};
    const float colours[32] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1,
                               0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    const unsigned indices[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    gl3Component::drawMesh mesh(8, 4);
    mesh.resources = manager->resources.get();
    mesh.setProgramAndTextures(program("Base Texture Program"), texture.get(), nullptr, nullptr, nullptr, true);
    mesh.beginDraw(matrix, indices, points, uvs, colours);
    // With an element buffer bound, the last argument is a byte offset: 6 × 4 = 24 skips the red
    // square's indices. This relies on beginDraw leaving the mesh's buffers bound.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<const void*>(6 * sizeof(unsigned)));
    mesh.endDraw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = context.readPixels();
    // Clip range 0.5 to 1 covers pixels 24 to 32, so (29, 29) lies in the green square, and (2, 2)
    // lies in the red one at pixels 0 to 8.
    const auto at = [&](int x, int y) { return std::vector<uint8_t>(&pixels[(y * 32 + x) * 4], &pixels[(y * 32 + x) * 4 + 3]); };
    EXPECT_EQ(at(29, 29), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(at(2, 2), (std::vector<uint8_t>{0, 0, 0})) << "only the range drawn shows";
    GLint vertexArray = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(vertexArray, 0);
}

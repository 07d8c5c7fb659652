/*
 * Makes the off-screen targets, deletes them, and draws texture 0 over an entity's rectangle.
 * Creation fills the arrays of GL names that compositing and release read back, so it has to run
 * before there is a picture to composite. Compositing writes its quad into the manager's shared
 * vertex buffers and draws nothing until the base texture program has a GL name.
 */
#include "platform/report.h"
#include "render/framebuffer_target.h"
#include "render/matrix4.h"
#include "render/render_basic_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"

#include <epoxy/gl.h>

// The off-screen targets of a render manager. The frame draw does not use them; tool
// modules and effects draw into them and composite the result.

void renderManager::createOffscreenBuffers()
{
    offscreenWidth = 128;
    offscreenHeight = 128;
    // The arrays have four slots; only the first two are filled, and the others keep the name 0
    // that release skips.
    for (int index = 0; index < 2; ++index) {
        if (tvk::gl::makeTarget(offscreenWidth, offscreenHeight, tvk::gl::targetDepth::bits16,
                                offscreenTextures[index], offscreenFramebuffers[index],
                                offscreenDepthBuffers[index])) {
            tvk::report() << "renderManager::createOffscreenBuffers() - Created offscreen frame buffer "
                          << index << ".";
            // Counts complete targets only, so after one failure the count can be lower than the
            // index of a usable slot.
            ++offscreenCount;
        } else {
            tvk::report() << "renderManager::createOffscreenBuffers() - WARNING! Could not create offscreen "
                             "frame buffer "
                          << index << " !";
        }
    }
}

void renderManager::setUseLowQualityRender(bool flag)
{
    useLowQuality = flag;
    // Non-zero sizes record that creation was tried, not that it succeeded: a failed target is not
    // tried again, and switching the flag off keeps the target for later.
    if (!flag || (lowQualityWidth != 0 && lowQualityHeight != 0)) return;
    lowQualityWidth = 512;
    lowQualityHeight = 384;
    if (tvk::gl::makeTarget(lowQualityWidth, lowQualityHeight, tvk::gl::targetDepth::bits16,
                            lowQualityTexture, lowQualityFramebuffer, lowQualityDepthBuffer))
        tvk::report()
            << "renderManager::setUseLowQualityRender() - Created offscreen low-quality frame buffer.";
    else
        tvk::report()
            << "renderManager::setUseLowQualityRender() - WARNING! Could not create offscreen low-quality "
               "frame buffer!";
}

void renderManager::releaseOffscreenBuffers()
{
    tvk::report() << "renderManager::~renderManager() - Freeing offscreen buffers.";
    // Incomplete targets are not counted but their names were made all the same.
    for (int index = 0; index < 4; ++index)
        if (offscreenFramebuffers[index] != 0)
            tvk::gl::deleteTarget(offscreenTextures[index], offscreenFramebuffers[index],
                                  offscreenDepthBuffers[index]);
    // The sizes are set before creation, so this also covers a low-quality target that came out
    // incomplete.
    if (lowQualityWidth != 0 && lowQualityHeight != 0) {
        tvk::report() << "renderManager::~renderManager() - Freeing low quality buffers.";
        tvk::gl::deleteTarget(lowQualityTexture, lowQualityFramebuffer, lowQualityDepthBuffer);
    }
}

void renderManager::compositeOffscreen(renderBasicEntity* entity, bool restoreViewport)
{
    if (!baseTextureProgram || baseTextureProgram->programId == 0) return;
    const float left = viewportRect[0], bottom = viewportRect[1], right = viewportRect[2],
                top = viewportRect[3];
    float matrix[4][4];
    matrix4LoadIdentity(matrix);
    matrix4Ortho(matrix, left, right, bottom, top, -1.0f, 1.0f);
    // The edges count as inclusive pixels, hence the added one: 0 to 511 gives a width of 512.
    glViewport(GLint(left), GLint(bottom), GLsizei(right - left + 1.0f), GLsizei(top - bottom + 1.0f));
    // The quad lies at depth 0 and must cover what is already drawn; with the test off it writes
    // no depth either.
    glDisable(GL_DEPTH_TEST);

    const std::array<float, 4> rect = entity->getManagerViewport();
    const float width = right - left, height = top - bottom;
    // Corners run bottom left, bottom right, top left, top right, the order a four-vertex triangle
    // strip needs to fill the rectangle.
    const float positions[12] = {rect[0], rect[1], 0.0f, rect[2], rect[1], 0.0f,
                                 rect[0], rect[3], 0.0f, rect[2], rect[3], 0.0f};
    float uvs[8];
    for (int corner = 0; corner < 4; ++corner) {
        // Texture coordinates are fractions of the viewport size: in a viewport 400 wide, a corner
        // at x 100 reads the texture at 0.25.
        uvs[corner * 2] = positions[corner * 3] / width;
        uvs[corner * 2 + 1] = positions[corner * 3 + 1] / height;
    }
    // Must precede the uploads below, because glBufferSubData cannot enlarge a buffer: the
    // positions take 12 floats and the coordinates 8.
    resources->ensureCapacity(12, 8, 16, 6);
    glUseProgram(baseTextureProgram->programId);
    glBindVertexArray(resources->vertexArray);
    glUniformMatrix4fv(baseTextureProgram->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(baseTextureProgram->getUniformLocation("base_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, offscreenTextures[0]);
    // Treats the texture's colour as already multiplied by its alpha: it is added whole, and the
    // background is scaled by one minus alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const struct {
        const char* attribute;
        unsigned buffer;
        int size;
        const float* data;
    } arrays[] = {{"v_position", resources->positionBuffer, 3, positions},
                  {"v_textureCoord", resources->uvBuffer, 2, uvs}};
    for (const auto& array : arrays) {
        const int at = baseTextureProgram->getAttribLocation(array.attribute);
        glBindBuffer(GL_ARRAY_BUFFER, array.buffer);
        // Four corners of four-byte floats: 48 bytes for positions, 32 for coordinates.
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(array.size) * 4 * 4, array.data);
        // A location of -1 means the linked program does not use the attribute; cast to unsigned
        // it would be an invalid index.
        if (at < 0) continue;
        glEnableVertexAttribArray(GLuint(at));
        // Records the buffer bound at this moment as the attribute's source, so the bind above has
        // to come first.
        glVertexAttribPointer(GLuint(at), array.size, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (const auto& array : arrays)
        if (const int at = baseTextureProgram->getAttribLocation(array.attribute); at >= 0)
            glDisableVertexAttribArray(GLuint(at));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    if (restoreViewport) applyViewport();
    if (depthTest) glEnable(GL_DEPTH_TEST);
}

#include "render/gl_host.h"
#include "render/matrix4.h"
#include "render/render_basic_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"

#include <epoxy/gl.h>

#include <iostream>

// The off-screen targets of a render manager. The frame draw does not use them; tool
// modules and effects draw into them and composite the result.

namespace {

// A frame buffer with an RGBA8 colour texture (linear, clamp to edge) and a 16-bit depth
// buffer; true when complete. The host's frame buffer is bound afterwards.
bool makeTarget(int width, int height, unsigned& texture, unsigned& framebuffer, unsigned& depth)
{
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    tvk::gl::bindHostFramebuffer();
    return complete;
}

void deleteTarget(unsigned& texture, unsigned& framebuffer, unsigned& depth)
{
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    texture = framebuffer = depth = 0;
}

} // namespace

void renderManager::createOffscreenBuffers()
{
    offscreenWidth = 128;
    offscreenHeight = 128;
    for (int index = 0; index < 2; ++index) {
        if (makeTarget(offscreenWidth, offscreenHeight, offscreenTextures[index], offscreenFramebuffers[index],
                       offscreenDepthBuffers[index])) {
            std::cout << "renderManager::createOffscreenBuffers() - Created offscreen frame buffer " << index << "."
                      << std::endl;
            ++offscreenCount;
        } else {
            std::cout << "renderManager::createOffscreenBuffers() - WARNING! Could not create offscreen frame buffer "
                      << index << " !" << std::endl;
        }
    }
}

void renderManager::setUseLowQualityRender(bool flag)
{
    useLowQuality = flag;
    if (!flag || (lowQualityWidth != 0 && lowQualityHeight != 0))
        return;
    lowQualityWidth = 512;
    lowQualityHeight = 384;
    if (makeTarget(lowQualityWidth, lowQualityHeight, lowQualityTexture, lowQualityFramebuffer, lowQualityDepthBuffer))
        std::cout << "renderManager::setUseLowQualityRender() - Created offscreen low-quality frame buffer."
                  << std::endl;
    else
        std::cout << "renderManager::setUseLowQualityRender() - WARNING! Could not create offscreen low-quality "
                     "frame buffer!"
                  << std::endl;
}

void renderManager::releaseOffscreenBuffers()
{
    std::cout << "renderManager::~renderManager() - Freeing offscreen buffers." << std::endl;
    // Incomplete targets are not counted but their names were made all the same.
    for (int index = 0; index < 4; ++index)
        if (offscreenFramebuffers[index] != 0)
            deleteTarget(offscreenTextures[index], offscreenFramebuffers[index], offscreenDepthBuffers[index]);
    if (lowQualityWidth != 0 && lowQualityHeight != 0) {
        std::cout << "renderManager::~renderManager() - Freeing low quality buffers." << std::endl;
        deleteTarget(lowQualityTexture, lowQualityFramebuffer, lowQualityDepthBuffer);
    }
}

void renderManager::compositeOffscreen(renderBasicEntity* entity, bool restoreViewport)
{
    if (!baseTextureProgram || baseTextureProgram->programId == 0)
        return;
    const float left = viewportRect[0], bottom = viewportRect[1], right = viewportRect[2], top = viewportRect[3];
    float matrix[4][4];
    matrix4LoadIdentity(matrix);
    matrix4Ortho(matrix, left, right, bottom, top, -1.0f, 1.0f);
    glViewport(GLint(left), GLint(bottom), GLsizei(right - left + 1.0f), GLsizei(top - bottom + 1.0f));
    glDisable(GL_DEPTH_TEST);

    const std::array<float, 4> rect = entity->getManagerViewport();
    const float width = right - left, height = top - bottom;
    const float positions[12] = {rect[0], rect[1], 0.0f, rect[2], rect[1], 0.0f,
                                 rect[0], rect[3], 0.0f, rect[2], rect[3], 0.0f};
    float uvs[8];
    for (int corner = 0; corner < 4; ++corner) {
        uvs[corner * 2] = positions[corner * 3] / width;
        uvs[corner * 2 + 1] = positions[corner * 3 + 1] / height;
    }
    resources->ensureCapacity(12, 8, 16, 6);
    glUseProgram(baseTextureProgram->programId);
    glBindVertexArray(resources->vertexArray);
    glUniformMatrix4fv(baseTextureProgram->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(baseTextureProgram->getUniformLocation("base_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, offscreenTextures[0]);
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
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(array.size) * 4 * 4, array.data);
        if (at < 0)
            continue;
        glEnableVertexAttribArray(GLuint(at));
        glVertexAttribPointer(GLuint(at), array.size, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (const auto& array : arrays)
        if (const int at = baseTextureProgram->getAttribLocation(array.attribute); at >= 0)
            glDisableVertexAttribArray(GLuint(at));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    if (restoreViewport)
        applyViewport();
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

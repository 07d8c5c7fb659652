/*
 * Keeps a main pair and a filter pair of equally sized targets, draws textured quads between them
 * or into a view, and reads pixels back to memory. The constructor makes main target A; the other
 * three wait for recreateBuffers and createFilterBuffers, and until those succeed the swap methods
 * change nothing. Swapping only changes which texture and frame buffer count as current, so a
 * caller drawing a scene binds the frame buffer itself. Each drawing method takes its program
 * through useProgram first, binds its textures next and ends in drawTexturedQuad. The size is
 * settled in the constructor and shared by the targets, both pixel buffers and the texture
 * coordinates.
 */
#include "render/render_offscreen_object.h"

#include "platform/report.h"
#include "render/framebuffer_target.h"
#include "render/gl_host.h"
#include "render/matrix4.h"
#include "render/shader_program.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace {

// Pairs of (u, v) in the corner order of drawTexturedQuad's positions: lower left, lower right,
// upper left, upper right. Changing one order without the other would twist or flip the picture.
const float kWholeTexture[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
const float kWhite[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The ids are written straight into the members passed in, which are the ones the destructor hands
// to deleteTarget.
bool makeTarget(int width, int height, unsigned& texture, unsigned& framebuffer, unsigned& depth)
{
    if (tvk::gl::makeTarget(width, height, tvk::gl::targetDepth::generic, texture, framebuffer, depth))
        return true;
    tvk::report() << "renderOffScreenObject::renderOffScreenObject() - ERROR! Frame buffer creation failed!";
    return false;
}

void bindTexture(int unit, unsigned texture)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

} // namespace

// A factor below 1 switches downsample off. Inside the body, plain width and height are the
// parameters, the requested size, while this-> reaches the members, which may grow to the
// supersampled size.
renderOffScreenObject::renderOffScreenObject(int width, int height, bool downsample, int factor)
    : width(width), height(height), downsample(downsample && factor >= 1), factor(float(factor)),
      resources(std::make_unique<gl3Component::resourceManager>())
{
    quad.resources = resources.get();
    if (this->downsample) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        // The products are compared as floats, before any cast to int, so a huge request cannot
        // overflow. With a limit of 16384, 3000 × 8 = 24000 is too large: both sides stay as
        // requested and wholeFactor returns 1.
        if (float(width) * this->factor > float(largest) || float(height) * this->factor > float(largest)) {
            this->downsample = false;
        } else {
            this->width = int(float(width) * this->factor);
            this->height = int(float(height) * this->factor);
        }
    }
    // Sized after the supersampling decision, since both depend on it. A request of 200 × 100 with
    // factor 2 reads 400 × 200 × 4 = 320000 bytes and hands out 80000.
    readBuffer.assign(std::size_t(this->width) * std::size_t(this->height) * 4, 0);
    outputBuffer.assign(std::size_t(getOutputWidth()) * std::size_t(getOutputHeight()) * 4, 0);

    const bool complete =
        makeTarget(this->width, this->height, mainTextureA, mainFramebufferA, depthBuffers[0]);
    currentTexture = mainTextureA;
    currentFramebuffer = mainFramebufferA;
    ready = complete;
}

renderOffScreenObject::~renderOffScreenObject()
{
    tvk::gl::deleteTarget(mainTextureA, mainFramebufferA, depthBuffers[0]);
    tvk::gl::deleteTarget(mainTextureB, mainFramebufferB, depthBuffers[1]);
    tvk::gl::deleteTarget(filterTextureA, filterFramebufferA, depthBuffers[2]);
    tvk::gl::deleteTarget(filterTextureB, filterFramebufferB, depthBuffers[3]);
}

void renderOffScreenObject::releaseDrawResources()
{
    quad.releaseResources();
}

// A nonzero frame buffer id marks the target as made, so later calls just return the stored
// result.
bool renderOffScreenObject::recreateBuffers()
{
    if (mainFramebufferB == 0)
        hasSecondTarget = makeTarget(width, height, mainTextureB, mainFramebufferB, depthBuffers[1]);
    return hasSecondTarget;
}

// The two results are taken separately before the &&, so B is attempted even when A failed. Each
// call also makes A current again, including calls that make nothing.
bool renderOffScreenObject::createFilterBuffers()
{
    if (filterFramebufferA == 0) {
        const bool madeA = makeTarget(width, height, filterTextureA, filterFramebufferA, depthBuffers[2]);
        const bool madeB = makeTarget(width, height, filterTextureB, filterFramebufferB, depthBuffers[3]);
        hasFilterTargets = madeA && madeB;
    }
    resetFilterTarget();
    return hasFilterTargets;
}

void renderOffScreenObject::resetFilterTarget()
{
    currentFilterTexture = filterTextureA;
    currentFilterFramebuffer = filterFramebufferA;
}

void renderOffScreenObject::swapMainTarget()
{
    // Without target B, "the other one" would be the screen.
    if (!hasSecondTarget) return;
    const bool onA = currentFramebuffer == mainFramebufferA;
    currentTexture = onA ? mainTextureB : mainTextureA;
    currentFramebuffer = onA ? mainFramebufferB : mainFramebufferA;
}

void renderOffScreenObject::swapFilterTarget()
{
    if (!hasFilterTargets) return;
    const bool onA = currentFilterFramebuffer == filterFramebufferA;
    currentFilterTexture = onA ? filterTextureB : filterTextureA;
    currentFilterFramebuffer = onA ? filterFramebufferB : filterFramebufferA;
}

void renderOffScreenObject::restoreDefaultTarget()
{
    currentTexture = mainTextureA;
    currentFramebuffer = mainFramebufferA;
}

// Undoes the constructor's multiplication: a requested width of 300 with factor 4 is stored as
// 1200, and 1200 / 4 gives 300 again.
int renderOffScreenObject::getOutputWidth() const
{
    return width / wholeFactor();
}

int renderOffScreenObject::getOutputHeight() const
{
    return height / wholeFactor();
}

const std::vector<std::uint8_t>& renderOffScreenObject::readPixels(bool fromFilterTarget)
{
    return readBack(fromFilterTarget, false);
}

const std::vector<std::uint8_t>& renderOffScreenObject::readStraightPixels(bool fromFilterTarget)
{
    return readBack(fromFilterTarget, true);
}

const std::vector<std::uint8_t>& renderOffScreenObject::readBack(bool fromFilterTarget, bool straightAlpha)
{
    const unsigned framebuffer = fromFilterTarget ? currentFilterFramebuffer : currentFramebuffer;
    // Without a target the buffer goes back as it stands: zeros before the first successful read,
    // afterwards the pixels of the last one.
    if (framebuffer == 0 || !ready) return outputBuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Four bytes per pixel make each row a multiple of 4 bytes long, so GL's default pack
    // alignment adds no padding and the index arithmetic below holds.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.data());

    // Each output pixel is the mean of its k × k block, truncated; with straight alpha its
    // colour is the block's colour sum over its alpha sum, rounded.
    const int k = wholeFactor();
    const int outWidth = getOutputWidth(), outHeight = getOutputHeight();
    const unsigned blockSize = unsigned(k * k);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            unsigned sums[4] = {0, 0, 0, 0};
            for (int by = 0; by < k; ++by) {
                // Start of one row of the block. With k = 2, output pixel (3, 2) covers columns 6
                // and 7 of rows 4 and 5.
                const std::uint8_t* row =
                    &readBuffer[(std::size_t(y * k + by) * std::size_t(width) + std::size_t(x * k)) * 4];
                for (int bx = 0; bx < k * 4; ++bx)
                    sums[bx % 4] += row[bx];
            }
            std::uint8_t* out = &outputBuffer[(std::size_t(y) * std::size_t(outWidth) + std::size_t(x)) * 4];
            // Alpha is written first because the colour branches test it. A nonzero result also
            // means sums[3] is at least blockSize, so the division by it below cannot be by zero.
            // Example with k = 2: one pixel of red 128 and alpha 128 beside three empty ones gives
            // alpha 128 / 4 = 32; straight red is (128 × 255 + 64) / 128 = 255, where the plain
            // mean would give 32.
            out[3] = std::uint8_t(sums[3] / blockSize);
            for (int c = 0; c < 3; ++c) {
                if (!straightAlpha)
                    out[c] = std::uint8_t(sums[c] / blockSize);
                else if (out[3] == 0)
                    out[c] = 0;
                else
                    out[c] = std::uint8_t(std::min(255u, (sums[c] * 255u + sums[3] / 2) / sums[3]));
            }
        }
    tvk::gl::bindHostFramebuffer();
    return outputBuffer;
}

void renderOffScreenObject::addFilter(std::shared_ptr<renderOffScreenFilter::baseFilter> filter)
{
    filters.push_back(std::move(filter));
}

// Filters behind the removed one move down by one index.
void renderOffScreenObject::removeFilter(int index)
{
    if (index >= 0 && index < int(filters.size())) filters.erase(filters.begin() + index);
}

std::shared_ptr<renderOffScreenFilter::baseFilter> renderOffScreenObject::getFilter(int index) const
{
    if (index < 0 || index >= int(filters.size())) return nullptr;
    return filters[std::size_t(index)];
}

bool renderOffScreenObject::applyFilters()
{
    // With nothing to run this succeeds even when main target B was not made.
    if (filters.empty()) return true;
    if (!hasSecondTarget) {
        tvk::report() << "renderOffScreenObject::applyFilters() - ERROR! No second target to filter into!";
        return false;
    }
    for (const auto& filter : filters) {
        // Taken before the swap, which overwrites currentTexture; otherwise the filter would
        // sample the texture it is drawing into.
        const unsigned source = currentTexture;
        swapMainTarget();
        filter->sourceTexture = source;
        filter->targetFramebuffer = currentFramebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer);
        glViewport(0, 0, width, height);
        tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.0f, 0.0f);
        // A filter whose program failed to build leaves its target empty.
        if (useProgram(filter->program)) {
            filter->setUniforms();
            bindTexture(0, source);
            drawTexturedQuad(0.0f, 0.0f, float(width), float(height), float(width), float(height),
                             kWholeTexture);
        }
        tvk::gl::bindHostFramebuffer();
    }
    return true;
}

void renderOffScreenObject::drawToView(std::array<float, 4>& out, shaderProgram* program, float viewWidth,
                                       float viewHeight)
{
    // The longer side of the view sets the scale, so the other direction can overhang. A 400 × 200
    // target in an 800 × 600 view is scaled by 2 and out is (0, 100, 800, 400); in a 300 × 600
    // view it is scaled by 3 and out is (-450, 0, 1200, 600), cut off left and right. out is
    // filled even when the program cannot be used.
    const float scale = viewHeight > viewWidth ? viewHeight / float(height) : viewWidth / float(width);
    const float drawnWidth = float(width) * scale, drawnHeight = float(height) * scale;
    out = {viewWidth / 2.0f - drawnWidth / 2.0f, viewHeight / 2.0f - drawnHeight / 2.0f, drawnWidth,
           drawnHeight};
    glViewport(0, 0, GLsizei(viewWidth), GLsizei(viewHeight));
    if (!useProgram(program)) return;
    bindTexture(0, currentTexture);
    drawTexturedQuad(out[0], out[1], drawnWidth, drawnHeight, viewWidth, viewHeight, kWholeTexture);
}

void renderOffScreenObject::drawMotionBlur(shaderProgram* program, float w, float h, float blend)
{
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    if (!useProgram(program)) return;
    // glUniform writes to the program in use, so these lines must follow useProgram.
    glUniform1f(program->getUniformLocation("add_blend"), blend);
    glUniform1i(program->getUniformLocation("add_texture"), 1);
    // Draws into whatever frame buffer the caller bound. Reading the filter texture that is not
    // current lets the caller have the current filter target bound without sampling and writing
    // the same texture.
    const unsigned accumulated = currentFilterTexture == filterTextureA ? filterTextureB : filterTextureA;
    bindTexture(1, currentTexture);
    bindTexture(0, accumulated);
    drawTexturedQuad(0.0f, 0.0f, w, h, w, h, kWholeTexture);
}

void renderOffScreenObject::drawRegion(shaderProgram* program, float x, float y, float w, float h)
{
    if (!useProgram(program)) return;
    // Target pixels become fractions of the texture: region (100, 50, 200, 100) of a 400 × 200
    // target spans 0.25 to 0.75 in both directions.
    const float u0 = x / float(width), v0 = y / float(height);
    const float u1 = (x + w) / float(width), v1 = (y + h) / float(height);
    const float uvs[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    bindTexture(0, currentTexture);
    drawTexturedQuad(0.0f, 0.0f, w, h, w, h, uvs);
}

bool renderOffScreenObject::useProgram(shaderProgram* program)
{
    if (!program || program->programId == 0) return false;
    // No textures are passed here; callers bind theirs after this call and before the quad is
    // drawn.
    quad.setProgramAndTextures(program, nullptr, nullptr, nullptr, nullptr, true);
    return true;
}

void renderOffScreenObject::drawTexturedQuad(float x, float y, float w, float h, float viewWidth,
                                             float viewHeight, const float uvs[8])
{
    float matrix[4][4];
    matrix4LoadIdentity(matrix);
    // One unit is one view pixel, with the origin at the lower left.
    matrix4Ortho(matrix, 0.0f, viewWidth, 0.0f, viewHeight, -1.0f, 1.0f);
    const float positions[12] = {x, y, 0.0f, x + w, y, 0.0f, x, y + h, 0.0f, x + w, y + h, 0.0f};
    // The qualified name picks drawMesh's own draw rather than one drawQuad may declare. Six
    // indices make two triangles from the four corners.
    quad.gl3Component::drawMesh::draw(matrix, 6, 0, gl3Component::drawQuad::kQuadIndices, positions, uvs,
                                      kWhite);
}

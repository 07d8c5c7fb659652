#pragma once

#include "render/gl3_component.h"
#include "render/render_offscreen_filter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class shaderProgram;

// A render target of its own: a frame buffer with an RGBA colour texture and a depth buffer,
// optionally rendered at a whole multiple of the requested size and box-filtered down when
// read back. Movie and image recording read each frame's pixels from it; tool modules draw a
// scene into it, run post filters over it (ping-ponging between two main targets), blend
// successive frames through the two filter targets for motion blur and show the result
// scaled into their view. Main thread, with the owning view's context current and inside its
// draw lock.
class renderOffScreenObject {
public:
    // Makes main target A (current afterwards) and binds the host's frame buffer. With
    // downsample the targets are factor times the size, unless that exceeds the largest
    // texture the GL takes, in which case supersampling is switched off. When the frame
    // buffer cannot be completed the object is not ready and the binding from before stays.
    renderOffScreenObject(int width, int height, bool downsample, int factor);
    virtual ~renderOffScreenObject();
    renderOffScreenObject(const renderOffScreenObject&) = delete;
    renderOffScreenObject& operator=(const renderOffScreenObject&) = delete;

    // Releases the quad's draw resources.
    virtual void releaseDrawResources();

    // Main target B at the current size; false when its frame buffer is incomplete. Made once.
    bool recreateBuffers();
    // Filter targets A and B, A current; false when either is incomplete. Made once.
    bool createFilterBuffers();
    void resetFilterTarget();
    void swapMainTarget();
    void swapFilterTarget();
    // Main target A becomes current.
    void restoreDefaultTarget();

    bool isReady() const { return ready; }
    // Main target A's texture, frame buffer and depth buffer.
    unsigned getTexture() const { return mainTextureA; }
    unsigned getFrameBuffer() const { return mainFramebufferA; }
    unsigned getDepthBuffer() const { return depthBuffers[0]; }
    unsigned getCurrentTexture() const { return currentTexture; }
    unsigned getCurrentFrameBuffer() const { return currentFramebuffer; }
    unsigned getCurrentFilterTexture() const { return currentFilterTexture; }
    unsigned getCurrentFilterFrameBuffer() const { return currentFilterFramebuffer; }
    // The size of every target, supersampled.
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The size readPixels hands out.
    int getOutputWidth() const;
    int getOutputHeight() const;

    // The current filter (true) or main target's pixels, RGBA rows from the bottom, averaged
    // over factor × factor blocks when supersampling; binds the host's frame buffer after.
    // The array is the object's own and is overwritten by the next call.
    const std::vector<std::uint8_t>& readPixels(bool fromFilterTarget);
    // The same with straight alpha, as image files store colour: the targets hold colour
    // premultiplied by alpha, divided out here from the block sums (so a faint edge keeps the
    // colour of what was drawn); a pixel of alpha 0 comes out (0, 0, 0, 0).
    const std::vector<std::uint8_t>& readStraightPixels(bool fromFilterTarget);

    void addFilter(std::shared_ptr<renderOffScreenFilter::baseFilter> filter);
    // Keeps every filter but the one at that index; nothing for an index out of range.
    void removeFilter(int index);
    std::vector<std::shared_ptr<renderOffScreenFilter::baseFilter>>& getFilters() { return filters; }
    // Empty for an index out of range.
    std::shared_ptr<renderOffScreenFilter::baseFilter> getFilter(int index) const;

    // Runs every filter once, each from the current main target into the other one, so an odd
    // count leaves the other target current. Needs main target B; false without it (nothing
    // is drawn then).
    bool applyFilters();
    // Draws the current main texture into a view of that size, scaled to fill its larger side
    // and centred; out = (x, y, width, height) of the drawn rectangle in view pixels.
    void drawToView(std::array<float, 4>& out, shaderProgram* program, float viewWidth, float viewHeight);
    // With the motion blur program: the filter texture that is not current plus blend × the
    // current main texture, over (0, 0, w, h).
    void drawMotionBlur(shaderProgram* program, float w, float h, float blend);
    // The part (x, y, w, h) of the current main texture, in target pixels, drawn over
    // (0, 0, w, h); the viewport is the caller's.
    void drawRegion(shaderProgram* program, float x, float y, float w, float h);

    unsigned mainTextureA = 0, mainTextureB = 0;
    unsigned currentTexture = 0;
    unsigned filterTextureA = 0, filterTextureB = 0;
    unsigned currentFilterTexture = 0;
    unsigned mainFramebufferA = 0, mainFramebufferB = 0, currentFramebuffer = 0;
    unsigned filterFramebufferA = 0, filterFramebufferB = 0, currentFilterFramebuffer = 0;
    // Main A, main B, filter A, filter B.
    unsigned depthBuffers[4] = {};
    bool hasSecondTarget = false;
    bool hasFilterTargets = false;
    int width;
    int height;
    bool ready = false;
    bool downsample;
    std::vector<std::uint8_t> readBuffer;
    std::vector<std::uint8_t> outputBuffer;
    float factor;
    std::vector<std::shared_ptr<renderOffScreenFilter::baseFilter>> filters;
    gl3Component::drawQuad quad;
    std::unique_ptr<gl3Component::resourceManager> resources;

private:
    // Factor as the whole number of pixels averaged along each axis.
    int wholeFactor() const { return downsample ? int(factor) : 1; }
    const std::vector<std::uint8_t>& readBack(bool fromFilterTarget, bool straightAlpha);
    // Makes the program current for the quad's next draw; false without a built program.
    bool useProgram(shaderProgram* program);
    // The quad over (x, y, w, h) in a view of that size, white, with the program made current
    // by useProgram and the textures the caller bound.
    void drawTexturedQuad(float x, float y, float w, float h, float viewWidth, float viewHeight,
                          const float uvs[8]);
};

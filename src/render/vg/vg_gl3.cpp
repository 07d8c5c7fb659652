// The GL 3.3 back end: three shader programs, one vertex buffer per frame, images, and the
// frame calls that save, set and restore the GL state around drawing.

#include "foundation/image_file.h"
#include "platform/report.h"
#include "render/vg/vg_internal.h"
#include "render/vg/vg_text.h"

#include <epoxy/gl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace tvk::vg;

namespace tvk::vg {

namespace {

// Drawing is recorded first and issued later: between nvgBeginFrame and nvgEndFrame the context's
// Frame collects calls and three vertex lists, and Renderer::draw then uploads them and replays
// the calls in order. A layer brackets a run of those calls; closing it hashes them and appends
// one textured rectangle, and draw replays the run into the layer's own framebuffer unless the
// picture from an earlier frame still matches. User images and layer pictures share one id map in
// the Renderer, which setPaint searches at draw time. nvgBeginFrame saves the caller's GL state,
// and ending or cancelling the frame puts it back, so the two must pair up with the GL context
// current throughout.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aTex;
layout(location = 2) in vec2 aCov;
layout(location = 3) in vec4 aInner;
layout(location = 4) in vec4 aOuter;
uniform vec2 uView;
out vec2 vPos;
out vec2 vTex;
out vec2 vCov;
out vec4 vInner;
out vec4 vOuter;
void main()
{
    vPos = aPos;
    vTex = aTex;
    vCov = aCov;
    vInner = aInner;
    vOuter = aOuter;
    gl_Position = vec4(2.0 * aPos.x / uView.x - 1.0, 1.0 - 2.0 * aPos.y / uView.y, 0.0, 1.0);
}
)";

// Coverage: glyphs (m < 0) from the atlas, addressed in texels so it may grow; shapes from the edge ramps. Colour: vertex
// colours along a linear gradient, or a box or radial gradient, or an image, all
// premultiplied.
const char* kFragmentShader = R"(
in vec2 vPos;
in vec2 vTex;
in vec2 vCov;
in vec4 vInner;
in vec4 vOuter;
uniform int uKind;
uniform mat3 uPaintMat;
uniform vec2 uExtent;
uniform float uRadius;
uniform float uFeather;
uniform vec4 uInner;
uniform vec4 uOuter;
uniform int uImageType;
uniform int uFlipY;
uniform sampler2D uImage;
uniform sampler2D uAtlas;
uniform mat3 uScissorMat;
uniform vec2 uScissorExt;
uniform vec2 uScissorScale;
uniform float uThreshold;
out vec4 outColor;

float roundedBoxDistance(vec2 p, vec2 ext, float r)
{
    vec2 d = abs(p) - (ext - vec2(r));
    return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - r;
}

void main()
{
#ifdef PICTURE
    outColor = texture(uImage, vTex);
#else
    float coverage;
#if defined(DISCS)
    coverage = clamp(vCov.x + 0.5 - length(vTex), 0.0, 1.0);
#elif defined(FLAT_SHAPES)
    coverage = clamp((1.0 - abs(2.0 * vTex.x - 1.0)) * vCov.x, 0.0, 1.0) * clamp(vTex.y, 0.0, 1.0);
#else
    if (vCov.x < 0.0)
        coverage = textureLod(uAtlas, vTex / vec2(textureSize(uAtlas, 0)), 0.0).r;
    else
        coverage = clamp((1.0 - abs(2.0 * vTex.x - 1.0)) * vCov.x, 0.0, 1.0) * clamp(vTex.y, 0.0, 1.0);
#endif
    vec2 sc = vec2(0.5) - (abs((uScissorMat * vec3(vPos, 1.0)).xy) - uScissorExt) * uScissorScale;
    coverage *= clamp(sc.x, 0.0, 1.0) * clamp(sc.y, 0.0, 1.0);
#ifndef NO_DISCARD
    if (coverage < uThreshold) discard;
#endif
    vec4 color;
#ifdef FLAT_SHAPES
    color = mix(vInner, vOuter, clamp(vCov.y, 0.0, 1.0));
#else
    if (uKind == 0) {
        color = mix(vInner, vOuter, clamp(vCov.y, 0.0, 1.0));
    } else {
        vec2 p = (uPaintMat * vec3(vPos, 1.0)).xy;
        if (uKind == 1) {
            float d = (roundedBoxDistance(p, uExtent, uRadius) + uFeather * 0.5) / uFeather;
            color = mix(uInner, uOuter, clamp(d, 0.0, 1.0));
        } else if (uKind == 2) {
            color = mix(uInner, uOuter, clamp((length(p) - uRadius) / uFeather, 0.0, 1.0));
        } else {
            vec2 uv = p / uExtent;
            if (uFlipY != 0) uv.y = 1.0 - uv.y;
            vec4 t = texture(uImage, uv);
            if (uImageType == 1) t.rgb *= t.a;
            color = t * uInner;
        }
    }
#endif
    outColor = color * coverage;
#endif
}
)";

// Writes only the stencil: no colour and no discard, so the software rasterizers skip the
// paint's work for passes that count coverage.
const char* kStencilShader = R"(
void main()
{
}
)";

// The software rasterizers run both sides of a branch that differs between pixels, so shapes
// in vertex colours, most of what is drawn, get programs without the glyph atlas, gradients
// and images; and only a stroke's first pass, which keeps the pixels it covers fully, may
// discard, since a program that can discard keeps them from testing the stencil early.
enum class ProgramKind { full, flatShapes, flatShapesThreshold, discs, stencil, picture };

const char* definesOf(ProgramKind kind)
{
    // The defines choose branches of kFragmentShader at compile time. Its coverage test looks at
    // DISCS before FLAT_SHAPES, so discs can define both: round coverage from the first, vertex
    // colours from the second.
    switch (kind) {
    case ProgramKind::flatShapes:
        return "#define FLAT_SHAPES\n#define NO_DISCARD\n";
    case ProgramKind::flatShapesThreshold:
        return "#define FLAT_SHAPES\n";
    case ProgramKind::discs:
        return "#define FLAT_SHAPES\n#define DISCS\n#define NO_DISCARD\n";
    case ProgramKind::picture:
        return "#define PICTURE\n";
    // The full program takes the shader with no branch cut out; the stencil program's shader has
    // no conditionals to steer.
    default:
        return "";
    }
}

// The values are those uImageType is compared with: for 1 the shader multiplies the sampled colour
// by its alpha, for 0 it takes the texel as it is.
enum ImageType { PremultipliedRGBA = 0, StraightRGBA = 1 };

} // namespace

// Members of the renderer, so they cannot be file-local.
struct Image {
    // Stays 0 for a layer's picture from layerImage until drawLayer first runs.
    GLuint texture = 0;
    int width = 0, height = 0;
    // NVG_IMAGE_* bits. Filtering and wrapping are applied once, when the texture is created,
    // while flipping and premultiplication are read again each time the image is painted with.
    int flags = 0;
    unsigned version = 0;  // counts updates of its pixels
    bool external = false; // a texture the caller may change behind our back
};

// The picture a layer is kept in, with the hash of what it shows.
struct LayerTarget {
    // Made together with the picture's texture in drawLayer, so a zero framebuffer means that none
    // of the three exists yet.
    GLuint framebuffer = 0, stencil = 0;
    int image = 0; // the picture's texture, as an image of the context
    // The size the storage was last allocated with; a layer of another size forces both a new
    // allocation and a redraw.
    int width = 0, height = 0;
    // Compared with the layer's fresh hash in draw; equal hashes let the old picture be shown
    // again.
    uint64_t content = 0;
    // The first guards against taking the initial content of 0 for a real hash. The second is set
    // by layerImage and cleared by dropUnusedLayers, so it tells whether the key was seen since
    // the last sweep.
    bool drawn = false, used = false;
};

// The GL state a frame changes, kept to put back when it ends.
struct SavedState {
    // Names are held as GLint because glGetIntegerv writes that type; restoreState casts them back
    // to GLuint.
    GLint program, vao, arrayBuffer, activeTexture, texture0, texture1;
    GLint unpackAlignment, unpackRowLength, unpackSkipPixels, unpackSkipRows, unpackBuffer;
    GLboolean blend, depthTest, stencilTest, cullFace, scissorTest;
    GLint blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha, blendEqRGB, blendEqAlpha;
    GLboolean colorMask[4];
    // Front and back have separate masks in GL, so a caller who set them apart gets both back.
    GLint stencilWriteMask, stencilBackWriteMask;
    GLint polygonMode[2];
    GLint viewport[4];
    GLint drawFramebuffer, readFramebuffer;
};

namespace {

// Reads the state without lasting effect: the only thing it changes is the active texture unit,
// which it returns to the caller's. Of the texture bindings, those of units 0 and 1 are kept, the
// units the drawing binds images and the atlas to.
void saveState(SavedState& s)
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    // Must be read before the switches below, or the caller's unit would be lost.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture1);
    glActiveTexture(GLenum(s.activeTexture));
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &s.unpackRowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &s.unpackSkipPixels);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &s.unpackSkipRows);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpackBuffer);
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEqRGB);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEqAlpha);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencilWriteMask);
    glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &s.stencilBackWriteMask);
    // Both entries begin as a valid mode, so the array is sound even if the driver writes just one
    // value.
    s.polygonMode[0] = s.polygonMode[1] = GL_FILL;
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
}

void enable(GLenum cap, GLboolean on)
{
    if (on) glEnable(cap);
    else glDisable(cap);
}

// Puts back what saveState read. The order matters for the textures, since glBindTexture acts on
// the active unit: each unit is selected before its binding, and the caller's own unit comes last.
void restoreState(const SavedState& s)
{
    glUseProgram(GLuint(s.program));
    glBindVertexArray(GLuint(s.vao));
    // The array buffer binding is not part of a vertex array object, so binding the caller's
    // object does not bring it back.
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(s.arrayBuffer));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(s.texture1));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(s.texture0));
    glActiveTexture(GLenum(s.activeTexture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, s.unpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, s.unpackRowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, s.unpackSkipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, s.unpackSkipRows);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(s.unpackBuffer));
    enable(GL_BLEND, s.blend);
    enable(GL_DEPTH_TEST, s.depthTest);
    enable(GL_STENCIL_TEST, s.stencilTest);
    enable(GL_CULL_FACE, s.cullFace);
    enable(GL_SCISSOR_TEST, s.scissorTest);
    glBlendFuncSeparate(GLenum(s.blendSrcRGB), GLenum(s.blendDstRGB), GLenum(s.blendSrcAlpha), GLenum(s.blendDstAlpha));
    glBlendEquationSeparate(GLenum(s.blendEqRGB), GLenum(s.blendEqAlpha));
    glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    glStencilMaskSeparate(GL_FRONT, GLuint(s.stencilWriteMask));
    glStencilMaskSeparate(GL_BACK, GLuint(s.stencilBackWriteMask));
    // Core profiles accept no face but GL_FRONT_AND_BACK here, so the first saved mode serves for
    // both.
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(s.polygonMode[0]));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    // Draw and read framebuffers can differ, and binding GL_FRAMEBUFFER would set both to one.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(s.drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(s.readFramebuffer));
}

// Pixel transfers read tightly packed rows from client memory through texture unit 0.
void setUploadState()
{
    glActiveTexture(GL_TEXTURE0);
    // While an unpack buffer is bound, GL reads the data pointer of an upload as an offset into
    // that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // The atlas has one byte a texel. Under GL's default alignment of 4, a row 5 texels wide would
    // be read as 8 bytes and the rows after it would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// The source is compiled from its parts in order (a version line and defines first).
GLuint compileShader(GLenum type, std::initializer_list<const char*> parts)
{
    GLuint shader = glCreateShader(type);
    const std::vector<const char*> sources(parts);
    // Null lengths tell GL that each part ends with a zero byte. GL joins the parts into one text,
    // and GLSL wants the version line ahead of everything but comments and blanks, hence the
    // order.
    glShaderSource(shader, GLsizei(sources.size()), sources.data(), nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A failure is reported and gives 0, which is no valid shader name, so linkProgram can test
    // for it. The log is cut to fit the array, terminator included.
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        tvk::reportError() << "vector renderer: shader does not compile: " << log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds one program, or reports and returns 0 with nothing left behind. The vertex shader is
// compiled anew for each kind, so no shader object is shared between programs.
GLuint linkProgram(ProgramKind kind)
{
    // kVertexShader carries its own version line. The fragment sources do not, since the defines
    // have to stand between that line and their text.
    constexpr const char* version = "#version 330 core\n";
    GLuint vs = compileShader(GL_VERTEX_SHADER, {kVertexShader});
    GLuint fs = compileShader(GL_FRAGMENT_SHADER,
                              {version, definesOf(kind), kind == ProgramKind::stencil ? kStencilShader : kFragmentShader});
    // Both shaders are compiled before this test, so one run reports errors in either.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader deleted while attached is only marked, and goes when the program does; deleting
    // here means the program's name is all that needs keeping.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        tvk::reportError() << "vector renderer: shader program does not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

// A linked program and where its uniforms are (-1 for those it does not use).
struct Program {
    GLuint id = 0;
    struct {
        GLint view, kind, paintMat, extent, radius, feather, inner, outer, imageType, flipY, image, atlas;
        GLint scissorMat, scissorExt, scissorScale, threshold;
    } loc{};

    // Leaves id at 0 on failure, which the Renderer's destructor takes as nothing to delete.
    bool link(ProgramKind kind)
    {
        id = linkProgram(kind);
        if (!id) return false;
        auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
        // The values fill the struct by position, so this list must stay in the order of its
        // members. GL ignores writes to location -1, which lets setPaint send the same uniforms to
        // whichever program is bound.
        loc = {at("uView"),        at("uKind"),         at("uPaintMat"), at("uExtent"), at("uRadius"),
               at("uFeather"),     at("uInner"),        at("uOuter"),    at("uImageType"), at("uFlipY"),
               at("uImage"),       at("uAtlas"),        at("uScissorMat"), at("uScissorExt"),
               at("uScissorScale"), at("uThreshold")};
        return true;
    }
};

// Owns the GL objects of one context and replays its frames. Both init and the destructor make GL
// calls, so the GL context must be current for them.
struct Renderer {
    // Indexed by ProgramKind, so the length has to follow the number of its values, as does the
    // list in init.
    Program programs[6];
    GLuint vao = 0, vbo = 0, atlasTexture = 0;
    size_t vboCapacity = 0; // in vertices
    // The size of the texture in GL, which may trail the atlas in memory; uploadAtlas compares the
    // two to choose between a new allocation and a partial upload.
    int atlasWidth = 0, atlasHeight = 0;
    // A std::map keeps references to its elements valid while others are inserted or erased.
    std::map<int, Image> images;
    // Starts at 1, as 0 is what the create functions return for failure. It only counts up, so the
    // id of a deleted image is not given out again.
    int nextImage = 1;
    // The key is used just for its address and is not dereferenced here. A caller must pass the
    // same pointer from frame to frame to have its picture kept.
    std::unordered_map<const void*, LayerTarget> layers;
    // Filled by nvgBeginFrame. Besides restoring from it, drawLayer reads it to return to the
    // caller's framebuffers in mid-frame.
    SavedState saved{};
    // The caller's viewport at the start of the frame, in framebuffer pixels: x, y, width, height.
    GLint viewport[4] = {};
    // Makes draw report pending GL errors at the end of each frame that has calls.
    bool debug = false;

    bool init();
    ~Renderer();
    void applyState();
    // Binds the program and returns it.
    const Program& use(ProgramKind kind);
    const Program& usePaint(const Call& c);
    void setPaint(const Program& program, const ShaderPaint& p, float threshold);
    void uploadAtlas(GlyphAtlas& atlas);
    void draw(NVGcontext* ctx);
    // Both functions taking these bases return how many glDrawArrays calls they issued, which adds
    // up to the context's drawCallCount.
    int drawCall(const Call& c, int fringeBase, int coverBase);
    // The image a layer's picture is drawn from, made the first time the key is seen.
    int layerImage(const void* key);
    // Draws the layer's calls into its picture, made or resized to the layer's size.
    int drawLayer(const Frame& frame, const Layer& layer, LayerTarget& target, int fringeBase, int coverBase);
    void deleteLayer(LayerTarget& target);
    // Drops the pictures of layers the last frame did not draw.
    void dropUnusedLayers();
    // Draws a run of one of the frame's lists, which starts at `base` in the buffer.
    int drawArrays(const VertexRange& run, int base = 0)
    {
        // An empty run issues nothing and is not counted.
        if (run.count == 0) return 0;
        glDrawArrays(GL_TRIANGLES, base + run.first, run.count);
        return 1;
    }
};

// Links the programs and records the vertex layout in the vertex array object. On failure it
// returns false with whatever was linked so far in place, and the destructor clears that up.
bool Renderer::init()
{
    for (ProgramKind kind : {ProgramKind::full, ProgramKind::flatShapes, ProgramKind::flatShapesThreshold,
                             ProgramKind::discs, ProgramKind::stencil, ProgramKind::picture})
        if (!programs[int(kind)].link(kind)) return false;

    // This runs outside a frame, where no saved state will be put back later, so it returns the
    // two bindings it changes itself.
    GLint previousVao = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    // The attribute numbers match the layout locations in kVertexShader. Each pointer call also
    // captures the buffer bound now; draw may enlarge that buffer's storage, but under the same
    // name, so the layout stays valid.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Takes two floats beginning at m, which arrive as aCov: x selects or scales the coverage, y
    // is the position along the gradient.
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, m)));
    glEnableVertexAttribArray(3);
    // Colours are stored as bytes and normalised by GL, so 255 reaches the shader as 1.0 and 51 as
    // 0.2.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, inner)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, outer)));
    glBindVertexArray(GLuint(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousBuffer));
    return true;
}

Renderer::~Renderer()
{
    // Layers go first: deleteLayer deletes their textures and erases their entries from images, so
    // the loop after this one does not meet them again.
    for (auto& [key, target] : layers)
        deleteLayer(target);
    // A texture flagged NVG_IMAGE_NODELETE belongs to whoever made it and outlives the renderer.
    for (auto& [id, image] : images)
        if (!(image.flags & NVG_IMAGE_NODELETE)) glDeleteTextures(1, &image.texture);
    if (atlasTexture) glDeleteTextures(1, &atlasTexture);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    for (const Program& program : programs)
        if (program.id) glDeleteProgram(program.id);
}

// Every piece of GL state the drawing depends on, set outright.
void Renderer::applyState()
{
    // Called when the frame begins and again from draw, since the caller may have issued GL calls
    // of its own while recording.
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Suits the shader's output, whose colour is already multiplied by alpha and coverage.
    // drawCall replaces it with each call's own factors.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    setUploadState();
}

// Picks the cheapest program that can paint the call. Discs and pictures are decided before the
// paint is looked at; edges in vertex colours take the flat program, and glyphs, gradients and
// images need the full one.
const Program& Renderer::usePaint(const Call& c)
{
    if (c.coverage == Call::Coverage::discs) return use(ProgramKind::discs);
    if (c.coverage == Call::Coverage::picture) return use(ProgramKind::picture);
    return use(c.coverage == Call::Coverage::edges && c.paint.kind == 0 ? ProgramKind::flatShapes : ProgramKind::full);
}

// glUniform* writes to the program in use, so this has to come before setPaint.
const Program& Renderer::use(ProgramKind kind)
{
    const Program& program = programs[int(kind)];
    glUseProgram(program.id);
    return program;
}

// Sends the whole paint each time, because a program keeps its uniforms between calls and would
// otherwise draw with those of an earlier one. The program must already be in use. Coverage is not
// negative, so a threshold of -1 discards nothing.
void Renderer::setPaint(const Program& program, const ShaderPaint& p, float threshold)
{
    // Widens a 2x3 transform to the column-major 3x3 GL expects: x' = t0*x + t2*y + t4 and y' =
    // t1*x + t3*y + t5. With {2, 0, 0, 2, 10, 20} the point (1, 1) goes to (12, 22).
    auto mat3 = [](const float* t, float* m) {
        m[0] = t[0]; m[1] = t[1]; m[2] = 0;
        m[3] = t[2]; m[4] = t[3]; m[5] = 0;
        m[6] = t[4]; m[7] = t[5]; m[8] = 1;
    };
    const auto& loc = program.loc;
    float m[9];
    glUniform1i(loc.kind, p.kind);
    mat3(p.inverse, m);
    glUniformMatrix3fv(loc.paintMat, 1, GL_FALSE, m);
    glUniform2f(loc.extent, p.extent[0], p.extent[1]);
    glUniform1f(loc.radius, p.radius);
    glUniform1f(loc.feather, p.feather);
    glUniform4fv(loc.inner, 1, p.inner);
    glUniform4fv(loc.outer, 1, p.outer);
    mat3(p.scissorInverse, m);
    glUniformMatrix3fv(loc.scissorMat, 1, GL_FALSE, m);
    glUniform2f(loc.scissorExt, p.scissorExtent[0], p.scissorExtent[1]);
    glUniform2f(loc.scissorScale, p.scissorScale[0], p.scissorScale[1]);
    glUniform1f(loc.threshold, threshold);
    // Kind 3 is the image paint; the others do not sample uImage, so the binding can stay as it
    // is.
    if (p.kind == 3) {
        auto it = images.find(p.image);
        glActiveTexture(GL_TEXTURE0);
        // The id is looked up now, not when the call was recorded. If the image has been deleted
        // since, texture 0 is bound and the call still goes ahead.
        glBindTexture(GL_TEXTURE_2D, it != images.end() ? it->second.texture : 0);
        const int flags = it != images.end() ? it->second.flags : 0;
        // Without the flag the colours are taken as straight, and the shader multiplies them by
        // alpha after filtering.
        glUniform1i(loc.imageType, (flags & NVG_IMAGE_PREMULTIPLIED) ? PremultipliedRGBA : StraightRGBA);
        glUniform1i(loc.flipY, (flags & NVG_IMAGE_FLIPY) ? 1 : 0);
    }
}

// Brings the texture up to date with the atlas in memory and leaves it bound to unit 1. Unit 0 is
// active again on return, where setPaint and drawLayer bind theirs.
void Renderer::uploadAtlas(GlyphAtlas& atlas)
{
    // No width means there are no pixels to upload.
    if (atlas.width == 0) return;
    glActiveTexture(GL_TEXTURE1);
    // A first or resized atlas is sent whole, which covers any dirty rectangle as well. The
    // texture keeps its name when it grows.
    if (!atlasTexture || atlasWidth != atlas.width || atlasHeight != atlas.height) {
        if (!atlasTexture) glGenTextures(1, &atlasTexture);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        atlasWidth = atlas.width;
        atlasHeight = atlas.height;
        atlas.clean();
    } else if (atlas.dirty()) {
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        // The source pointer is the start of the whole atlas, and these three settings lead GL to
        // the dirty rectangle within it. For an atlas 512 wide with dirtyX0 100 and dirtyY0 10,
        // reading starts at byte 10 * 512 + 100 = 5220 and moves on 512 bytes a row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas.width);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, atlas.dirtyX0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, atlas.dirtyY0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, atlas.dirtyX0, atlas.dirtyY0, atlas.dirtyX1 - atlas.dirtyX0,
                        atlas.dirtyY1 - atlas.dirtyY0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
        // Back to tightly packed rows, or a later upload in this frame would skip into its own
        // data.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        atlas.clean();
    } else {
        // Nothing to send, but the caller may have bound something else to unit 1.
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Replays the recorded frame: state, atlas, vertices, per-frame uniforms, then the calls in order.
// A frame without calls touches no GL state at all.
void Renderer::draw(NVGcontext* ctx)
{
    const Frame& frame = ctx->frame;
    ctx->drawCallCount = 0;
    if (frame.callCount == 0) return;
    applyState();
    // Has to precede the calls, as glyphs sample the atlas while they are drawn. Their texture
    // coordinates are in texels, so growth since recording does not move them.
    if (ctx->text) uploadAtlas(ctx->text->atlas);

    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The buffer's storage is kept from frame to frame: a software driver maps fresh pages for
    // every new store, and a busy editor sends megabytes a frame.
    const size_t total = frame.main.size() + frame.fringe.size() + frame.cover.size();
    if (total > vboCapacity) {
        // At least doubles, so a slowly growing frame does not reallocate each time: from 1000
        // vertices, a need of 1100 gives 2000 and a need of 5000 gives 5000.
        vboCapacity = std::max(total, 2 * vboCapacity);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    }
    // The lists lie end to end in the buffer. With 600 main and 200 fringe vertices, the fringe
    // starts at 600 and the cover at 800.
    const int fringeBase = int(frame.main.size()), coverBase = fringeBase + int(frame.fringe.size());
    for (auto [list, base] : {std::pair{&frame.main, 0}, std::pair{&frame.fringe, fringeBase}, std::pair{&frame.cover, coverBase}})
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(base) * sizeof(Vertex)), GLsizeiptr(list->size() * sizeof(Vertex)),
                        list->data());
    // Uniforms belong to a program, so each needs the view size and texture units. These hold for
    // the whole frame, and setPaint does not touch them.
    for (const Program& program : programs) {
        glUseProgram(program.id);
        glUniform2f(program.loc.view, ctx->viewWidth, ctx->viewHeight);
        glUniform1i(program.loc.image, 0);
        glUniform1i(program.loc.atlas, 1);
    }

    int calls = 0;
    // One cursor is enough: layers are recorded in the order of their first calls, and they do not
    // overlap because nested ones are folded into the outermost.
    auto layer = frame.layers.begin();
    for (size_t i = 0; i < frame.callCount; ++i) {
        if (layer != frame.layers.end() && i == layer->firstCall) {
            // The entry exists because nvgEndLayer called layerImage with this key; at() would
            // throw otherwise.
            LayerTarget& target = layers.at(layer->key);
            if (!layer->kept || !target.drawn || target.content != layer->content ||
                target.width != layer->width || target.height != layer->height)
                calls += drawLayer(frame, *layer, target, fringeBase, coverBase);
            // Jumps over the layer's own calls to the one that shows its picture. With firstCall 3
            // and compositeCall 7, calls 3 to 6 belong to the picture, 7 is drawn just below, and
            // the loop goes on at 8, where another layer may begin.
            i = layer->compositeCall;
            ++layer;
        }
        calls += drawCall(frame.calls[i], fringeBase, coverBase);
    }
    ctx->drawCallCount = calls;
    if (debug) {
        // GL can hold several error flags and hands them out one at a time, so they are read until
        // none is left.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            tvk::reportError() << "vector renderer: GL error 0x" << std::hex << e;
    }
}

// Draws one call into whatever framebuffer is bound, the caller's or a layer's. Fill and Stroke
// expect the stencil to be zero under the shape, and clear what they marked before they return.
int Renderer::drawCall(const Call& c, int fringeBase, int coverBase)
{
    int calls = 0;
    glBlendFuncSeparate(c.blend.srcRGB, c.blend.dstRGB, c.blend.srcAlpha, c.blend.dstAlpha);
    switch (c.kind) {
    case Call::Triangles:
        // Plain triangles blend wherever they fall, so those that overlap within a call add up.
        setPaint(usePaint(c), c.paint, -1.0f);
        calls += drawArrays(c.main);
        break;
    case Call::Fill:
        // Winding counts in the low seven bits; the fringe marks its pixels with the top
        // bit so each is painted once and the cover leaves them alone.
        glEnable(GL_STENCIL_TEST);
        // Only the low seven bits can change, which keeps the top bit free for the fringe.
        glStencilMask(0x7f);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 0, 0xff);
        // Front faces add and back faces subtract, so a pixel inside an outline and a hole wound
        // the other way gets 1 - 1 = 0 and stays empty. This needs culling off, as applyState
        // leaves it. The wrapping forms let a count pass below zero and come back.
        glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
        glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
        use(ProgramKind::stencil);
        calls += drawArrays(c.main);
        setPaint(usePaint(c), c.paint, -1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0x80);
        // Passes where the winding is zero and the fringe has not been yet. Inverting under mask
        // 0x80 turns 0x00 into 0x80, so a second fringe triangle over the same pixel fails the
        // test.
        glStencilFunc(GL_EQUAL, 0x00, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        calls += drawArrays(c.fringe, fringeBase);
        glStencilMask(0xff);
        // Looks at the winding bits alone, so a pixel the fringe marked, 0x80, is not painted
        // again. The operation is zero in all three outcomes, failure included, so the cover wipes
        // counts and marks together; it must come last and reach over the whole shape, or the next
        // fill or stroke would start from leftovers.
        glStencilFunc(GL_NOTEQUAL, 0, 0x7f);
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        calls += drawArrays(c.cover, coverBase);
        glDisable(GL_STENCIL_TEST);
        break;
    case Call::Stroke:
        // Pixels the stroke covers fully first, then its edges, each pixel once; then
        // the stencil is cleared under the stroke.
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xff);
        // A pixel is taken by the first fragment that reaches it: that raises 0 to 1, and later
        // triangles fail the test. A translucent stroke therefore does not darken where it
        // overlaps itself.
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        // The threshold is about 0.998, the coverage that rounds to 255 in eight bits. A discarded
        // fragment leaves the stencil at 0, so its pixel remains open to the next pass. Without
        // this pass, a soft edge drawn early could claim a pixel that a later segment covers
        // fully.
        setPaint(c.paint.kind == 0 ? use(ProgramKind::flatShapesThreshold) : use(ProgramKind::full), c.paint,
                 1.0f - 0.5f / 255.0f);
        calls += drawArrays(c.main);
        // The same triangles without the discard: only pixels still at 0 accept them, which are
        // those that no fragment covers fully.
        setPaint(usePaint(c), c.paint, -1.0f);
        calls += drawArrays(c.main);
        // The stroke's own triangles serve to clear the stencil, since the two passes before
        // marked nothing outside them.
        use(ProgramKind::stencil);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 0, 0xff);
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        calls += drawArrays(c.main);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        break;
    }
    return calls;
}

// Called as a layer closes, before its composite call is recorded, because that call's paint needs
// an image id. The id stays the same for as long as the key's picture is kept.
int Renderer::layerImage(const void* key)
{
    LayerTarget& target = layers[key];
    // Saves the picture from dropUnusedLayers at the end of this frame.
    target.used = true;
    // Its texture is made, and its sampling set, when the layer is first drawn.
    if (target.image == 0) {
        // Reserves the id with a blank image. No GL objects are made until drawLayer knows that
        // the picture is needed.
        target.image = nextImage++;
        images[target.image] = Image{};
    }
    return target.image;
}

// Clears the layer's picture, replays the layer's calls into it, and returns to the caller's
// framebuffer and viewport so that draw can go on with the frame.
int Renderer::drawLayer(const Frame& frame, const Layer& layer, LayerTarget& target, int fringeBase,
                        int coverBase)
{
    Image& picture = images.at(target.image);
    // Runs the first time and at each change of size. A resize gives new storage to the same
    // names, so the image id and the attachments carry on.
    if (!target.framebuffer || target.width != layer.width || target.height != layer.height) {
        if (!target.framebuffer) {
            glGenFramebuffers(1, &target.framebuffer);
            glGenRenderbuffers(1, &target.stencil);
            glGenTextures(1, &picture.texture);
        }
        target.width = picture.width = layer.width;
        target.height = picture.height = layer.height;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, picture.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layer.width, layer.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // The composite rectangle is laid out texel on pixel, so filtering could only blur it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, target.stencil);
        // Fills and strokes work through the stencil, so the picture needs one of its own.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, layer.width, layer.height);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  target.stencil);
    }
    // The viewport keeps the frame's full size and is only moved. With a viewport 600 high and a
    // layer at y 100, 50 high, the offset is 50 + 100 - 600 = -450; the layer's lower edge is 450
    // rows above the viewport's bottom and so lands on row 0 of the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // The frame's coordinates land in the picture as they would on screen, shifted by the
    // layer's corner (GL counts rows from the bottom).
    glViewport(-layer.x, layer.height + layer.y - viewport[3], viewport[2], viewport[3]);
    // Clearing obeys the write masks, so both must be open first.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    // Transparent black, so that what the layer does not paint lets the frame below show through.
    const GLfloat clear[4] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, clear);
    const GLint zero = 0;
    glClearBufferiv(GL_STENCIL, 0, &zero);
    int calls = 0;
    // Stops short of the composite call, which samples this very picture.
    for (size_t i = layer.firstCall; i < layer.compositeCall; ++i)
        calls += drawCall(frame.calls[i], fringeBase, coverBase);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(saved.drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.readFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Recorded for the comparison in draw. A layer whose content cannot be hashed stores 0 here
    // and is redrawn because its kept is false.
    target.content = layer.content;
    target.drawn = true;
    return calls;
}

// Frees the layer's GL objects and its image, but does not reset the target itself, so the caller
// has to discard that afterwards.
void Renderer::deleteLayer(LayerTarget& target)
{
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.stencil) glDeleteRenderbuffers(1, &target.stencil);
    auto it = images.find(target.image);
    // Also the way out for a target that was never given an image, since ids begin at 1.
    if (it == images.end()) return;
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    images.erase(it);
}

// Sweeps after draw: a marked layer loses its mark and lives on, an unmarked one is deleted. A key
// that skips one completed frame is thus drawn afresh when it returns.
void Renderer::dropUnusedLayers()
{
    for (auto it = layers.begin(); it != layers.end();) {
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            deleteLayer(it->second);
            it = layers.erase(it);
        }
    }
}

} // namespace tvk::vg

NVGcontext::NVGcontext()
{
    // nvgReset works on the current state, so the stack must hold one before it is called.
    states.emplace_back();
    nvgReset(this);
}

// Defined here because destroying the pointer to Renderer needs the complete type.
NVGcontext::~NVGcontext() = default;

namespace {

Renderer& renderer(NVGcontext* ctx) { return *ctx->renderer; }

// Image uploads outside a frame put back what they change.
struct UploadScope {
    // Within a frame this is false: SavedState already holds these values, and the end of the
    // frame puts them back.
    bool restore;
    GLint active = 0, texture0 = 0, alignment = 0, rowLength = 0, skipPixels = 0, skipRows = 0, unpackBuffer = 0;
    explicit UploadScope(NVGcontext* ctx) : restore(!ctx->inFrame)
    {
        if (restore) {
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            // The caller's unit has been read by now; the binding to keep is that of unit 0, where
            // uploads take place.
            glActiveTexture(GL_TEXTURE0);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
            glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
            glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
            glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        }
        setUploadState();
    }
    ~UploadScope()
    {
        if (!restore) return;
        // Unit 0 is still active here, as uploads do not switch units, so the binding goes to the
        // right place. The caller's unit is selected last.
        glBindTexture(GL_TEXTURE_2D, GLuint(texture0));
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
        glActiveTexture(GLenum(active));
    }
};

// Acts on the texture bound to the active unit, so bind it first.
void setSampling(int flags)
{
    const bool mip = flags & NVG_IMAGE_GENERATE_MIPMAPS, nearest = flags & NVG_IMAGE_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mip ? (nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR) : (nearest ? GL_NEAREST : GL_LINEAR));
    // Mipmaps serve only to shrink, so magnification has the two plain filters to choose from.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & NVG_IMAGE_REPEATX) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & NVG_IMAGE_REPEATY) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

} // namespace

// Needs a current GL context. The caller owns the result and gives it back through nvgDeleteGL3.
NVGcontext* nvgCreateGL3(int flags)
{
    auto ctx = std::make_unique<NVGcontext>();
    ctx->flags = flags;
    ctx->renderer = std::make_unique<Renderer>();
    ctx->renderer->debug = flags & NVG_DEBUG;
    // When a program fails to build, the unique_ptr destroys the half-made context and its GL
    // objects, and the caller gets null.
    if (!ctx->renderer->init()) return nullptr;
    ctx->text = std::make_unique<TextEngine>();
    return ctx.release();
}

// The GL context must still be current, as the Renderer deletes its objects here.
void nvgDeleteGL3(NVGcontext* ctx) { delete ctx; }

void nvgBeginFrame(NVGcontext* ctx, float windowWidth, float windowHeight, float devicePixelRatio)
{
    // A frame left open still holds the caller's state. Cancelling puts that back before saveState
    // overwrites it; otherwise the renderer's own state would be saved as the caller's.
    if (ctx->inFrame) nvgCancelFrame(ctx);
    // Drops states that were pushed and not popped in an earlier frame.
    ctx->states.resize(1);
    nvgReset(ctx);
    ctx->commands.clear();
    ctx->frame.clear();
    ctx->viewWidth = windowWidth;
    ctx->viewHeight = windowHeight;
    ctx->devicePxRatio = devicePixelRatio > 0 ? devicePixelRatio : 1.0f;
    // Lengths in frame units that stay constant in device pixels: a ratio of 2 gives 0.125, 0.005
    // and 0.5, which are again a quarter, a hundredth and one whole pixel.
    ctx->tessTol = 0.25f / ctx->devicePxRatio;
    ctx->distTol = 0.01f / ctx->devicePxRatio;
    ctx->fringeWidth = 1.0f / ctx->devicePxRatio;
    Renderer& r = renderer(ctx);
    // Must come before applyState, which overwrites much of what is saved.
    saveState(r.saved);
    // The frame draws into the viewport the caller set.
    std::copy(r.saved.viewport, r.saved.viewport + 4, r.viewport);
    // A ratio far above the viewport's (the key editor's rows pass their aspect, some forty) would
    // raster each glyph tens of times its shown size and start the atlas over within one frame.
    // Frames of a window's shape, whose aspect stays well under eight, keep the ratio they pass.
    const float framebufferPpu = windowWidth > 0 && windowHeight > 0
                                     ? std::max(float(r.viewport[2]) / windowWidth, float(r.viewport[3]) / windowHeight)
                                     : 0.0f;
    // With an 800 pixel viewport over 800 units there is one pixel per unit: a ratio of 40 is
    // above 8 and is replaced by 1, while a ratio of 2 is kept.
    ctx->glyphPxRatio =
        framebufferPpu > 0 && ctx->devicePxRatio > 8.0f * framebufferPpu ? framebufferPpu : ctx->devicePxRatio;
    r.applyState();
    ctx->inFrame = true;
}

// Throws the recorded calls away undrawn and gives the caller's state back. The layers are not
// swept, so their pictures survive a cancelled frame.
void nvgCancelFrame(NVGcontext* ctx)
{
    if (!ctx->inFrame) return;
    ctx->frame.clear();
    ctx->layerDepth = 0;
    ctx->inFrame = false;
    restoreState(renderer(ctx).saved);
}

void nvgEndFrame(NVGcontext* ctx)
{
    if (!ctx->inFrame) return;
    Renderer& r = renderer(ctx);
    r.draw(ctx);
    // Only after draw, which still looks the layers up by key.
    r.dropUnusedLayers();
    ctx->frame.clear();
    // A layer left open must not make the next frame's first layer look nested.
    ctx->layerDepth = 0;
    ctx->inFrame = false;
    restoreState(r.saved);
}

// ---------------------------------------------------------------------------------------
// Layers

namespace {

// Mixes the raw bytes of the values into h, so T must have no padding, whose bytes could differ
// between equal values. The old h enters the sum by shifts, which makes the result depend on the
// order of the calls.
template <class T> void hashInto(uint64_t& h, const T* data, size_t count)
{
    const uint64_t v = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(data), count * sizeof(T)));
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

// What the layer's calls would put in its picture: every call's kind, paint, blending and
// vertices (their structs have no padding), what the glyphs and images they sample hold, and
// where the picture sits. Nothing when they sample a texture we cannot watch.
std::optional<uint64_t> layerContent(NVGcontext* ctx, const Layer& layer, size_t endCall)
{
    const Frame& frame = ctx->frame;
    const Renderer& r = renderer(ctx);
    uint64_t h = 0;
    // The viewport's size counts because drawLayer scales and shifts by it. Its origin is left
    // out, since it only moves the finished frame and does not alter the picture.
    const int place[6] = {layer.x, layer.y, layer.width, layer.height, r.viewport[2], r.viewport[3]};
    hashInto(h, place, 6);
    const float view[2] = {ctx->viewWidth, ctx->viewHeight};
    hashInto(h, view, 2);
    for (size_t i = layer.firstCall; i < endCall; ++i) {
        const Call& c = frame.calls[i];
        const unsigned kind[3] = {unsigned(c.kind), unsigned(c.coverage),
                                  c.coverage == Call::Coverage::glyphs ? ctx->text->generation : 0};
        hashInto(h, kind, 3);
        hashInto(h, &c.paint, 1);
        hashInto(h, &c.blend, 1);
        // The vertices themselves are hashed and not where they start in the list, so a layer
        // keeps its picture when what is drawn before it grows or shrinks.
        hashInto(h, frame.main.data() + c.main.first, size_t(c.main.count));
        hashInto(h, frame.fringe.data() + c.fringe.first, size_t(c.fringe.count));
        hashInto(h, frame.cover.data() + c.cover.first, size_t(c.cover.count));
        if (c.paint.kind == 3) {
            auto image = r.images.find(c.paint.image);
            // A missing image has no version to add, and its id is already in the hashed paint.
            if (image == r.images.end()) continue;
            // The caller can change such a texture without a call here, so no hash could prove the
            // picture current. The layer is then redrawn each frame.
            if (image->second.external) return std::nullopt;
            hashInto(h, &image->second.version, 1);
        }
    }
    return h;
}

// Framebuffer pixels per unit of the frame's coordinates, across and down.
std::pair<float, float> pixelsPerUnit(NVGcontext* ctx)
{
    // Divides by the view size, which must be positive. nvgBeginLayer checks that first, and
    // nvgEndLayer gets here only with a layer that is not empty, which implies it.
    const Renderer& r = renderer(ctx);
    return {float(r.viewport[2]) / ctx->viewWidth, float(r.viewport[3]) / ctx->viewHeight};
}

} // namespace

// Opens a layer over the rectangle as the current transform places it. Inside an open layer it
// only raises the depth, so nested layers become part of the outermost; each needs its nvgEndLayer
// all the same.
void nvgBeginLayer(NVGcontext* ctx, const void* key, float x, float y, float w, float h)
{
    if (!ctx->inFrame || ctx->layerDepth++ > 0) return;
    // An inside-out box, so the first corner sets all four sides. All corners are transformed
    // because under a rotation any of them may be the outermost.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (auto [px, py] :
         {std::pair{x, y}, std::pair{x + w, y}, std::pair{x, y + h}, std::pair{x + w, y + h}}) {
        float tx = 0, ty = 0;
        nvgTransformPoint(&tx, &ty, ctx->state().xform, px, py);
        x0 = std::min(x0, tx);
        y0 = std::min(y0, ty);
        x1 = std::max(x1, tx);
        y1 = std::max(y1, ty);
    }
    // In framebuffer pixels, rounded out (but not by a rounding error) and cut to the viewport.
    const Renderer& r = renderer(ctx);
    // Remains empty when the view has no size or a corner is not finite; the sum tested below is
    // not finite as soon as one term is not. nvgEndLayer then drops the layer's calls.
    int left = 0, top = 0, right = 0, bottom = 0;
    if (ctx->viewWidth > 0 && ctx->viewHeight > 0 && std::isfinite(x0 + y0 + x1 + y1)) {
        const auto [sx, sy] = pixelsPerUnit(ctx);
        // Clamps before converting, since turning a float beyond int's range into an int is
        // undefined.
        const auto within = [](float v, int size) { return int(std::clamp(v, 0.0f, float(size))); };
        // The small offset absorbs float error: a left edge of 10.9995 becomes 11 and one of 10.4
        // becomes 10, while a right edge of 20.0004 stays at 20 and does not grow to 21.
        left = within(std::floor(x0 * sx + 1e-3f), r.viewport[2]);
        top = within(std::floor(y0 * sy + 1e-3f), r.viewport[3]);
        right = within(std::ceil(x1 * sx - 1e-3f), r.viewport[2]);
        bottom = within(std::ceil(y1 * sy - 1e-3f), r.viewport[3]);
    }
    Frame& frame = ctx->frame;
    // The composite call and the content hash are not known yet; nvgEndLayer fills them in.
    frame.layers.push_back({key, frame.callCount, 0, left, top, right - left, bottom - top, 0});
    frame.joinFloor = frame.callCount;
}

// Does its work when the outermost layer closes, and ignores a call with no layer open. It leaves
// the layer's calls in the frame and adds one after them that shows the picture.
void nvgEndLayer(NVGcontext* ctx)
{
    if (!ctx->inFrame || ctx->layerDepth == 0 || --ctx->layerDepth > 0) return;
    Frame& frame = ctx->frame;
    Layer& layer = frame.layers.back();
    frame.joinFloor = frame.callCount;
    // Nothing was recorded, so there is nothing to show. The key is not marked as used either, so
    // a picture it had is dropped when the frame ends.
    if (frame.callCount == layer.firstCall) {
        frame.layers.pop_back();
        return;
    }
    if (layer.width <= 0 || layer.height <= 0) {
        // Off the view: its calls go.
        const Call& first = frame.calls[layer.firstCall];
        // Cuts each list back to where the layer's first call began. This relies on calls adding
        // vertices only at the end, and on the first call noting its start in all three lists,
        // even where it has no vertices.
        frame.main.resize(size_t(first.main.first));
        frame.fringe.resize(size_t(first.fringe.first));
        frame.cover.resize(size_t(first.cover.first));
        frame.callCount = frame.joinFloor = layer.firstCall;
        frame.layers.pop_back();
        return;
    }
    // Hashed before the composite call is added, as that call is not part of the picture.
    const std::optional<uint64_t> content = layerContent(ctx, layer, frame.callCount);
    layer.content = content.value_or(0);
    layer.kept = content.has_value();
    layer.compositeCall = frame.callCount;
    const int image = renderer(ctx).layerImage(layer.key);
    // The picture goes on as a textured rectangle, its rows bottom up as GL keeps them.
    const auto [sx, sy] = pixelsPerUnit(ctx);
    // From whole pixels back to frame units, so the rectangle's edges fall on pixel edges: at two
    // pixels a unit, a left edge at pixel 10 becomes 5.
    const float x0 = float(layer.x) / sx, y0 = float(layer.y) / sy;
    const float x1 = float(layer.x + layer.width) / sx, y1 = float(layer.y + layer.height) / sy;
    ShaderPaint paint;
    paint.kind = 3;
    paint.image = image;
    // The picture holds premultiplied colour, hence the factor of one for the source. The
    // reference remains good below, where only vertices are added.
    Call& call = frame.append(Call::Triangles, paint,
                              Blend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    call.coverage = Call::Coverage::picture;
    // The third and fourth values are the texture coordinates: the upper edge, y0, gets 1 because
    // the picture's top row is its last in memory.
    const Vertex corners[4] = {{x0, y0, 0, 1, 0, 0, 0, 0},
                               {x1, y0, 1, 1, 0, 0, 0, 0},
                               {x1, y1, 1, 0, 0, 0, 0, 0},
                               {x0, y1, 0, 0, 0, 0, 0, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    for (int corner : {0, 1, 2, 0, 2, 3})
        frame.main.push_back(corners[corner]);
    // Set by hand, since these vertices go straight into the list.
    call.main.count = 6;
    frame.joinFloor = frame.callCount;
}

// ---------------------------------------------------------------------------------------
// Images

int nvgCreateImageRGBA(NVGcontext* ctx, int w, int h, int imageFlags, const unsigned char* data)
{
    // Returns 0 for an empty size. Otherwise data must hold w * h * 4 tightly packed bytes; null
    // is allowed by GL and leaves the pixels undefined until nvgUpdateImage.
    if (w <= 0 || h <= 0) return 0;
    Renderer& r = renderer(ctx);
    UploadScope scope(ctx);
    Image image;
    image.width = w;
    image.height = h;
    // The texture is made here and so is the renderer's to delete, whatever the caller passed.
    image.flags = imageFlags & ~NVG_IMAGE_NODELETE;
    glGenTextures(1, &image.texture);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    setSampling(imageFlags);
    // The mipmap filters need the smaller levels to exist, or GL treats the texture as incomplete.
    if (imageFlags & NVG_IMAGE_GENERATE_MIPMAPS) glGenerateMipmap(GL_TEXTURE_2D);
    const int id = r.nextImage++;
    r.images[id] = image;
    return id;
}

// Registers a texture the caller made, without any GL call. Its filtering and wrapping stay as the
// caller set them; the flags decide flipping, premultiplication and ownership. Unless
// NVG_IMAGE_NODELETE is given, the renderer deletes the texture along with the image.
int nvglCreateImageFromHandleGL3(NVGcontext* ctx, unsigned int textureId, int w, int h, int imageFlags)
{
    if (textureId == 0 || w <= 0 || h <= 0) return 0;
    Renderer& r = renderer(ctx);
    Image image;
    image.texture = textureId;
    image.width = w;
    image.height = h;
    image.flags = imageFlags;
    image.external = true;
    const int id = r.nextImage++;
    r.images[id] = image;
    return id;
}

// Returns 0 for an unknown id. The texture still belongs to the image, so the name is valid only
// as long as the image is.
unsigned int nvglImageHandleGL3(NVGcontext* ctx, int image)
{
    auto it = renderer(ctx).images.find(image);
    return it == renderer(ctx).images.end() ? 0 : it->second.texture;
}

int nvgCreateImageMem(NVGcontext* ctx, int imageFlags, unsigned char* data, int ndata)
{
    if (!data || ndata <= 0) return 0;
    int w = 0, h = 0, channels = 0;
    // Asks for four channels whatever the data holds, to match the RGBA upload; channels receives
    // the original count and is not used.
    unsigned char* pixels = stbi_load_from_memory(data, ndata, &w, &h, &channels, 4);
    if (!pixels) return 0;
    const int image = nvgCreateImageRGBA(ctx, w, h, imageFlags, pixels);
    // The upload has copied the pixels by the time it returns, so they can go at once.
    stbi_image_free(pixels);
    return image;
}

int nvgCreateImage(NVGcontext* ctx, const char* filename, int imageFlags)
{
    if (!filename) return 0;
    // Read as the program reads every picture, within its limits; the colours stay straight, as
    // the renderer takes them.
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(filename, w, h, false);
    if (!pixels) return 0;
    const int image = nvgCreateImageRGBA(ctx, w, h, imageFlags, pixels);
    // This buffer comes from another loader than the one above and is released with std::free.
    std::free(pixels);
    return image;
}

// Replaces all the pixels, so data must have the size the image was created with. An unknown id or
// null data changes nothing.
void nvgUpdateImage(NVGcontext* ctx, int image, const unsigned char* data)
{
    auto it = renderer(ctx).images.find(image);
    if (it == renderer(ctx).images.end() || !data) return;
    Image& img = it->second;
    // Enters layerContent's hash, so layers that show this image are redrawn.
    ++img.version;
    UploadScope scope(ctx);
    glBindTexture(GL_TEXTURE_2D, img.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, data);
    // The smaller levels are not derived by themselves and would go on showing the old pixels.
    if (img.flags & NVG_IMAGE_GENERATE_MIPMAPS) glGenerateMipmap(GL_TEXTURE_2D);
}

// Either pointer may be null when that side is not wanted; an unknown id gives 0 for both.
void nvgImageSize(NVGcontext* ctx, int image, int* w, int* h)
{
    auto it = renderer(ctx).images.find(image);
    const bool found = it != renderer(ctx).images.end();
    if (w) *w = found ? it->second.width : 0;
    if (h) *h = found ? it->second.height : 0;
}

// Calls already recorded in this frame look the id up only at nvgEndFrame, so an image should
// outlive the frame that uses it. With NVG_IMAGE_NODELETE just the entry goes, and the texture
// stays with its owner.
void nvgDeleteImage(NVGcontext* ctx, int image)
{
    auto it = renderer(ctx).images.find(image);
    if (it == renderer(ctx).images.end()) return;
    if (!(it->second.flags & NVG_IMAGE_NODELETE)) glDeleteTextures(1, &it->second.texture);
    renderer(ctx).images.erase(it);
}

/*
 * Keeps a polyline and turns it into geometry in two separate ways. draw() rebuilds the line from
 * the points each time, as plain GL lines when thin or as a mitred band in screen space when wider
 * than one pixel. buildRibbon instead makes a textured strip in buffers that stay on the GPU until
 * rebuilt or released, and scrollRibbonUVs shifts its texture. Both read the coordinate arrays
 * that setPoints fills, which must stay as long as the point list.
 */
#include "render/render_curve_entity.h"

#include "render/render_manager.h"
#include "render/texture_object.h"
#include "render/vertex_strip_effects.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// The mesh starts with token counts; each drawing path sets the ones it needs. The null owner
// means the base class's update does not mark the curve for removal.
renderCurveEntity::renderCurveEntity(shaderProgram* program, textureObject* texture)
    : renderBasicEntity(nullptr), program(program), texture(texture),
      mesh(std::make_shared<gl3Component::drawMesh>(2, 1))
{
}

// Deletes GL buffers, so the context must be current. After releaseDrawResources it finds no
// ribbon buffers left.
renderCurveEntity::~renderCurveEntity() { deleteRibbonBuffers(); }

// A ribbon built earlier keeps its old shape until buildRibbon is called again.
void renderCurveEntity::setPoints(const std::vector<b2Vec2>& list, float width)
{
    lineWidth = width;
    points = list;
    // The ribbon builders take plain x, y and width arrays, so the points are kept in that form as
    // well. The widths all restart at the one given.
    xs.resize(points.size());
    ys.resize(points.size());
    widths.assign(points.size(), width);
    for (std::size_t i = 0; i < points.size(); ++i) {
        xs[i] = points[i].x;
        ys[i] = points[i].y;
    }
}

void renderCurveEntity::clearPoints()
{
    points.clear();
    xs.clear();
    ys.clear();
    widths.clear();
}

std::optional<b2Vec2> renderCurveEntity::getLastPoint() const
{
    if (points.empty())
        return std::nullopt;
    return points.back();
}

std::optional<b2Vec2> renderCurveEntity::getPoint(int index) const
{
    // The negative check comes first because the cast to size_t would turn -1 into a huge index.
    if (index < 0 || index >= int(points.size()))
        return std::nullopt;
    return points[std::size_t(index)];
}

void renderCurveEntity::deleteRibbonBuffers()
{
    for (unsigned& buffer : ribbonBuffers)
        if (buffer != 0) {
            glDeleteBuffers(1, &buffer);
            // Zero names no buffer, so clearing the id makes a second call skip it.
            buffer = 0;
        }
    // A count of zero is how scrollRibbonUVs knows that there is no ribbon.
    ribbonVertexCount = 0;
}

void renderCurveEntity::releaseDrawResources()
{
    mesh->releaseResources();
    deleteRibbonBuffers();
}

bool renderCurveEntity::buildRibbon()
{
    // The old ribbon goes first, so a failed build leaves none rather than a stale one.
    deleteRibbonBuffers();
    const int n = int(points.size());
    ribbonTexturing texturing;
    if (texture) {
        // The texture may be a part of a larger picture, so the ribbon is mapped to its own u and
        // v range. Without a texture the defaults of ribbonTexturing stay.
        texturing.uStart = texture->u0;
        texturing.uEnd = texture->u1;
        texturing.vStart = texture->v0;
        texturing.vEnd = texture->v1;
    }
    texturing.alongU = false;
    texturing.byLength = false;
    // Each point becomes two vertices, one per side: 6 position floats and 4 texture floats. Five
    // points need 30 and 20.
    std::vector<float> positions(std::size_t(n) * 6);
    ribbonUVs.assign(std::size_t(n) * 4, 0.0f);
    const int vertices =
        ribbonCurtain ? buildCurtainRibbon(xs.data(), ys.data(), n, widths.data(), depth, ribbonStraight,
                                           ribbonParams[0], texturing, positions, ribbonUVs)
                      : buildRibbonFromWidths(xs.data(), ys.data(), n, widths.data(), depth, ribbonStraight,
                                              texturing, positions, ribbonUVs);
    if (vertices == 0) {
        ribbonUVs.clear();
        return false;
    }
    // The alphas count only when there is exactly one per point; otherwise the whole ribbon uses
    // colorValue alone.
    const bool perPointAlpha = pointAlphas.size() == points.size();
    std::vector<float> colours(std::size_t(vertices) * 4);
    for (int j = 0; j < n; ++j) {
        // Each point's four texture floats are u, v, u, v, so offsets 1 and 3 are the V of its two
        // sides, each with its own shift.
        ribbonUVs[std::size_t(j) * 4 + 1] += ribbonParams[8];
        ribbonUVs[std::size_t(j) * 4 + 3] += ribbonParams[9];
        // The product goes into all eight colour floats of the point's two vertices, so red, green
        // and blue fade along with alpha: 0.8 × 0.5 puts 0.4 in each. This relies on the builder
        // returning two vertices per point.
        const float value = colorValue * (perPointAlpha ? pointAlphas[std::size_t(j)] : 1.0f);
        std::fill_n(colours.begin() + std::ptrdiff_t(j) * 8, 8, value);
    }

    glGenBuffers(3, ribbonBuffers);
    const struct {
        unsigned buffer;
        const std::vector<float>& data;
        // Texture coordinates get the stream hint because scrolling rewrites them; the other two
        // buffers are filled once per build.
        GLenum usage;
    } uploads[] = {{ribbonBuffers[0], positions, GL_STATIC_DRAW},
                   {ribbonBuffers[1], colours, GL_STATIC_DRAW},
                   {ribbonBuffers[2], ribbonUVs, GL_STREAM_DRAW}};
    for (const auto& upload : uploads) {
        glBindBuffer(GL_ARRAY_BUFFER, upload.buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload.data.size() * sizeof(float)), upload.data.data(),
                     upload.usage);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ribbonVertexCount = vertices;
    return true;
}

void renderCurveEntity::scrollRibbonUVs(float d)
{
    if (ribbonVertexCount == 0)
        return;
    // Starts at 1 and steps by 2, touching V and leaving U alone.
    for (std::size_t i = 1; i < ribbonUVs.size(); i += 2) {
        float& v = ribbonUVs[i];
        v += d;
        // Keeps the values small so that floats stay precise over a long scroll. 49.75 moved by
        // 0.5 becomes 50.25 and then 0.25, the same place in a repeating picture. One subtraction
        // is made per call, so a step larger than 50 would not be brought back into range.
        if (v > 50.0f)
            v -= 50.0f;
        else if (v < -50.0f)
            v += 50.0f;
    }
    glBindBuffer(GL_ARRAY_BUFFER, ribbonBuffers[2]);
    // The array has kept the size it was uploaded with, so the existing buffer can be overwritten
    // in place.
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(ribbonUVs.size() * sizeof(float)), ribbonUVs.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void renderCurveEntity::draw()
{
    mesh->resources = manager->resources.get();
    const int count = int(points.size());
    if (count < 2)
        return;
    mesh->setProgramAndTextures(program, texture, nullptr, nullptr, nullptr, false);
    // GL need not support line widths above 1, so wider lines are built from triangles.
    if (lineWidth > 1.0f)
        drawWideLines(count);
    else
        drawLines(count);
}

// One two-vertex line per segment; U runs (i − 1)/n to i/n along segment i.
void renderCurveEntity::drawLines(int count)
{
    // Segments do not share vertices: 4 points give 3 segments and 6 vertices.
    const int segments = count - 1, vertices = segments * 2;
    std::vector<float> positions(std::size_t(vertices) * 3), uvs(std::size_t(vertices) * 2);
    std::vector<float> colours(std::size_t(vertices) * 4, colorValue);
    std::vector<unsigned> indices(static_cast<std::size_t>(vertices));
    for (int i = 1; i <= segments; ++i) {
        const std::size_t v = std::size_t(i - 1) * 2;
        const float segment[6] = {xs[std::size_t(i - 1)], ys[std::size_t(i - 1)], depth,
                                  xs[std::size_t(i)],     ys[std::size_t(i)],     depth};
        std::copy(segment, segment + 6, positions.begin() + std::ptrdiff_t(v * 3));
        // Dividing by the point count rather than the segment count ends U short of 1: with 4
        // points the last vertex has 0.75. V stays on the texture's middle line.
        uvs[v * 2] = float(i - 1) / float(count);
        uvs[v * 2 + 1] = 0.5f;
        uvs[v * 2 + 2] = float(i) / float(count);
        uvs[v * 2 + 3] = 0.5f;
        indices[v] = unsigned(v);
        indices[v + 1] = unsigned(v + 1);
    }
    mesh->setVertexCount(vertices);
    mesh->indexCount = vertices;
    glLineWidth(1.0f);
    mesh->beginDraw(mvpMatrix, indices.data(), positions.data(), uvs.data(), colours.data());
    // The null pointer is an offset of zero into the bound index buffer, so this call belongs
    // between beginDraw and endDraw. Without a program the drawing is skipped, but the pair is
    // still closed.
    if (mesh->program)
        glDrawElements(GL_LINES, vertices, GL_UNSIGNED_INT, nullptr);
    mesh->endDraw();
}

// One band lineWidth pixels wide on screen, built in normalised device coordinates and
// drawn without a further transform. Inner points get mitred corners so the band neither
// gaps on the outside of a bend nor blends twice on the inside.
void renderCurveEntity::drawWideLines(int count)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // At least 1, because toDevice divides by both.
    const float viewWidth = float(std::max(viewport[2], 1)), viewHeight = float(std::max(viewport[3], 1));
    struct screenPoint {
        float x, y, z;
    };
    // Row vector times the row-major matrix, then the perspective divide, in pixels.
    auto toScreen = [&](float x, float y) {
        float clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = x * mvpMatrix[0][c] + y * mvpMatrix[1][c] + depth * mvpMatrix[2][c] + mvpMatrix[3][c];
        // A w near zero would divide by zero; the tiny substitute throws the point far off the
        // screen instead.
        const float w = std::abs(clip[3]) > 1e-12f ? clip[3] : 1e-12f;
        return screenPoint{(clip[0] / w + 1.0f) * 0.5f * viewWidth, (clip[1] / w + 1.0f) * 0.5f * viewHeight,
                           clip[2] / w};
    };
    // Undoes the viewport half of toScreen: pixel 400 of 800 returns to 0, the middle. Depth
    // passes through unchanged, so the band keeps its place in the depth test.
    auto toDevice = [&](float px, float py, float z, float* out) {
        out[0] = px / viewWidth * 2.0f - 1.0f;
        out[1] = py / viewHeight * 2.0f - 1.0f;
        out[2] = z;
    };

    std::vector<screenPoint> screen(static_cast<std::size_t>(count));
    for (std::size_t j = 0; j < screen.size(); ++j)
        screen[j] = toScreen(xs[j], ys[j]);
    // Unit normal of each segment; a segment of no length borrows its neighbour's.
    const int segments = count - 1;
    std::vector<b2Vec2> normals(static_cast<std::size_t>(segments), b2Vec2(0, 0));
    std::vector<bool> hasNormal(normals.size(), false);
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const float dx = screen[i + 1].x - screen[i].x, dy = screen[i + 1].y - screen[i].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f) {
            // The direction turned a quarter turn: a segment along (3, 4) has the normal (-0.8,
            // 0.6).
            normals[i] = b2Vec2(-dy / length, dx / length);
            hasNormal[i] = true;
        }
    }
    // The forward pass carries a normal over any run of empty segments that follows it.
    for (std::size_t i = 1; i < normals.size(); ++i)
        if (!hasNormal[i] && hasNormal[i - 1]) {
            normals[i] = normals[i - 1];
            hasNormal[i] = true;
        }
    // The backward pass fills empty segments at the very start, which have nothing before them. It
    // begins at the last but one, and testing before the decrement keeps the unsigned index from
    // wrapping. If all points coincide on screen, the normals stay zero and the band has no width.
    for (std::size_t i = normals.size() - 1; i-- > 0;)
        if (!hasNormal[i] && hasNormal[i + 1]) {
            normals[i] = normals[i + 1];
            hasNormal[i] = true;
        }

    // Sharp bends would send the mitre far out; past this many half widths it is cut short.
    constexpr float mitreLimit = 4.0f;
    const float half = lineWidth / 2.0f;
    const int vertices = count * 2;
    std::vector<float> positions(std::size_t(vertices) * 3), uvs(std::size_t(vertices) * 2);
    std::vector<float> colours(std::size_t(vertices) * 4, colorValue);
    for (int j = 0; j < count; ++j) {
        // The clamps give the first and last point the same normal twice, so the band ends square
        // to its line.
        const b2Vec2 before = normals[std::size_t(std::max(j - 1, 0))];
        const b2Vec2 after = normals[std::size_t(std::min(j, segments - 1))];
        b2Vec2 offset = before + after;
        const float length = offset.Length();
        if (length > 1e-6f) {
            offset *= 1.0f / length;
            // The cosine of half the bend angle. The corner must lie half / cosine out for both
            // edges to keep their distance: at a right angle with width 10 that is 5 / 0.707,
            // about 7.07 pixels. The floor of 0.25 stops it at 20.
            const float cosine = b2Dot(offset, after);
            offset *= half / std::max(cosine, 1.0f / mitreLimit);
        } else {
            offset = half * after; // turning straight back
        }
        const screenPoint& p = screen[std::size_t(j)];
        const std::size_t v = std::size_t(j) * 2;
        // Point j owns vertices 2j on the minus side and 2j + 1 on the plus side; the indices
        // below count on that order.
        toDevice(p.x - offset.x, p.y - offset.y, p.z, &positions[v * 3]);
        toDevice(p.x + offset.x, p.y + offset.y, p.z, &positions[(v + 1) * 3]);
        const float u = float(j) / float(count);
        const float pointUVs[4] = {u, 0.5f, u, 0.5f};
        std::copy(pointUVs, pointUVs + 4, uvs.begin() + std::ptrdiff_t(v * 2));
    }
    // Two triangles per segment, joined to the next through the shared pair of vertices: segment 1
    // uses 2, 4, 3 and 4, 5, 3.
    std::vector<unsigned> indices;
    indices.reserve(std::size_t(segments) * 6);
    for (int i = 0; i < segments; ++i)
        for (unsigned index : {0u, 2u, 1u, 2u, 3u, 1u})
            indices.push_back(unsigned(i) * 2 + index);
    // The positions are already in device coordinates, so applying mvpMatrix again would transform
    // them twice.
    static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The second count is triangles: 4 points give 8 vertices, 6 triangles and 18 indices.
    mesh->setCounts(vertices, segments * 2);
    mesh->draw(identity, int(indices.size()), 0, indices.data(), positions.data(), uvs.data(), colours.data());
}

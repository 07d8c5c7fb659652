/*
 * Keeps a triangle list as flat arrays (three floats a point, four a colour, two a UV, three
 * indices a triangle) and passes them to a GL mesh at draw time. resize sets the lengths, and the
 * fill functions and setters then write inside them. With offsets on, update writes the shifted
 * points into finalPoints, so it has to run before draw, which chooses the positions, the matrix
 * and the shader variant. The triangle count is held both here and in the mesh; indicesChanged
 * brings both in line with the index array.
 */
#include "render/render_general_triangles_entity.h"

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "platform/report.h"
#include "render/matrix4.h"
#include "render/render_manager.h"
#include "scene/base_body.h"

#include <epoxy/gl.h>

#include <algorithm>

// The base gets no owner, so getObjectType answers 7 unless an owner is set later. The mesh starts
// with zero counts, and draw returns early until there are triangles.
renderGeneralTrianglesEntity::renderGeneralTrianglesEntity(shaderProgram* program, textureObject* texture)
    : renderBasicEntity(nullptr), program(program), texture(texture),
      mesh(std::make_shared<gl3Component::drawMesh>(0, 0))
{
}

void renderGeneralTrianglesEntity::resize(int newPointCount, int newTriangleCount)
{
    // Negative counts become 0 here, because the casts to size_t below would turn them into huge
    // lengths.
    pointCount = std::max(newPointCount, 0);
    triangleCount = std::max(newTriangleCount, 0);
    // assign overwrites what was there, so earlier data is lost even when the counts stay the
    // same. For example resize(4, 2) leaves 12 position floats, 16 colour floats, 8 UV floats and
    // 6 indices. The offsets, finalPoints and overlayColors keep their old lengths.
    points.assign(std::size_t(pointCount) * 3, 0.0f);
    colors.assign(std::size_t(pointCount) * 4, 1.0f);
    uvs.assign(std::size_t(pointCount) * 2, 0.0f);
    indices.assign(std::size_t(triangleCount) * 3, 0u);
    mesh->setCounts(pointCount, triangleCount);
}

void renderGeneralTrianglesEntity::indicesChanged()
{
    // The division drops an incomplete triple: 7 indices count as 2 triangles.
    triangleCount = int(indices.size() / 3);
    mesh->setTriangleCount(triangleCount);
}

void renderGeneralTrianglesEntity::fillData(const std::vector<glm::vec2>& newPoints,
                                            const std::vector<int>& newIndices, const std::vector<glm::vec2>& newUVs,
                                            bool flipV)
{
    // All three lengths are checked before anything is written, so a refused call leaves the old
    // mesh whole.
    if (newPoints.size() != points.size() / 3 || newUVs.size() != uvs.size() / 2 ||
        newIndices.size() != indices.size())
        return;
    for (std::size_t i = 0; i < newPoints.size(); ++i) {
        points[i * 3] = newPoints[i].x;
        points[i * 3 + 1] = newPoints[i].y;
        points[i * 3 + 2] = 0.0f;
        uvs[i * 2] = newUVs[i].x;
        uvs[i * 2 + 1] = flipV ? 1.0f - newUVs[i].y : newUVs[i].y;
    }
    // A triangle naming a point that does not exist would read past the uploaded arrays:
    // the valid triangles move to the front and only they are drawn.
    const int count = int(newPoints.size());
    // Counts indices, not triangles, and never overtakes t. With triangles 0 and 2 valid out of
    // three, triangle 2 is written to slots 3 to 5, kept ends at 6 and two triangles are drawn.
    std::size_t kept = 0;
    bool reported = false;
    for (std::size_t t = 0; t + 2 < newIndices.size(); t += 3) {
        const int a = newIndices[t], b = newIndices[t + 1], c = newIndices[t + 2];
        if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= count) {
            if (!reported)
                tvk::report() << "renderGeneralTrianglesEntity::fillData() - ERROR! Invalid Mesh Data!";
            reported = true;
            continue;
        }
        indices[kept] = unsigned(a);
        indices[kept + 1] = unsigned(b);
        indices[kept + 2] = unsigned(c);
        kept += 3;
    }
    // The array keeps its sized length, so a later fillData with the same counts still passes the
    // length check. The tail is zeroed and lies beyond triangleCount.
    std::fill(indices.begin() + std::ptrdiff_t(kept), indices.end(), 0u);
    triangleCount = int(kept / 3);
    mesh->setTriangleCount(triangleCount);
}

void renderGeneralTrianglesEntity::fillFromArrays(const float* newPoints, const int* newIndices,
                                                  const float* newUVs, int count, int indexCount, bool flipV)
{
    count = std::min(count, int(points.size() / 3));
    for (int i = 0; i < count; ++i)
        setPoint(i, newPoints[i * 3], newPoints[i * 3 + 1], newUVs[i * 2],
                 flipV ? 1.0f - newUVs[i * 2 + 1] : newUVs[i * 2 + 1]);
    // With fewer than three indices the old ones stay, so points and UVs can be refreshed on an
    // unchanged topology.
    if (indexCount >= 3) {
        // Indices are copied as given, without the range check of fillData. Slots beyond the
        // copied triangles keep their values and still count in indicesChanged; straight after
        // resize they are zeros, which form triangles without area.
        const int triangles = std::min(indexCount / 3, int(indices.size() / 3));
        for (int i = 0; i < triangles * 3; ++i)
            indices[std::size_t(i)] = unsigned(newIndices[i]);
    }
    indicesChanged();
}

void renderGeneralTrianglesEntity::fillFromRecords(const float* records, int recordCount, int recordFloats,
                                                   const std::vector<int>& newIndices, const float* newUVs,
                                                   bool flipV)
{
    const int count = std::min(recordCount, int(points.size() / 3));
    for (int i = 0; i < count; ++i) {
        // recordFloats is the stride in floats: with 5, record 2 starts at float 10. The product
        // is formed in ptrdiff_t so that large record arrays do not overflow int.
        const float* record = records + std::ptrdiff_t(i) * recordFloats;
        setPoint(i, record[0], record[1], newUVs[i * 2], flipV ? 1.0f - newUVs[i * 2 + 1] : newUVs[i * 2 + 1]);
    }
    // Both lengths are rounded down to whole triples before the smaller is taken: 8 given indices
    // and room for 12 copy 6.
    const std::size_t whole = std::min(newIndices.size() / 3 * 3, indices.size() / 3 * 3);
    for (std::size_t i = 0; i < whole; ++i)
        indices[i] = unsigned(newIndices[i]);
    indicesChanged();
}

void renderGeneralTrianglesEntity::setPointXYZUV(int i, float x, float y, float z, float u, float v)
{
    // An index outside the points is ignored, UV included; setUV then makes its own check against
    // the UV array.
    if (i < 0 || i >= int(points.size() / 3))
        return;
    points[std::size_t(i) * 3] = x;
    points[std::size_t(i) * 3 + 1] = y;
    points[std::size_t(i) * 3 + 2] = z;
    setUV(i, u, v);
}

void renderGeneralTrianglesEntity::setPoint(int i, float x, float y, float u, float v)
{
    setPointXYZUV(i, x, y, 0.0f, u, v);
}

void renderGeneralTrianglesEntity::setPointXY(int i, float x, float y)
{
    if (i < 0 || i >= int(points.size() / 3))
        return;
    points[std::size_t(i) * 3] = x;
    points[std::size_t(i) * 3 + 1] = y;
    // Puts the point back on the z = 0 plane, also after setPointXYZUV gave it another z. Its UV
    // stays.
    points[std::size_t(i) * 3 + 2] = 0.0f;
}

void renderGeneralTrianglesEntity::setUV(int i, float u, float v)
{
    if (i < 0 || i >= int(uvs.size() / 2))
        return;
    uvs[std::size_t(i) * 2] = u;
    uvs[std::size_t(i) * 2 + 1] = v;
}

void renderGeneralTrianglesEntity::setTriangle(int t, unsigned a, unsigned b, unsigned c)
{
    // Only existing slots can be written, so the triangle count needs no update. The three point
    // indices themselves are not checked.
    if (t < 0 || t >= int(indices.size() / 3))
        return;
    indices[std::size_t(t) * 3] = a;
    indices[std::size_t(t) * 3 + 1] = b;
    indices[std::size_t(t) * 3 + 2] = c;
}

void renderGeneralTrianglesEntity::addTriangle(unsigned a, unsigned b, unsigned c)
{
    // Grows the index array past the length resize gave it, so a later fillData has to bring that
    // many more indices to be accepted.
    indices.insert(indices.end(), {a, b, c});
    indicesChanged();
}

void renderGeneralTrianglesEntity::setIndices(const std::vector<unsigned>& list)
{
    indices = list;
    indicesChanged();
}

void renderGeneralTrianglesEntity::keepFirstTriangles(int k)
{
    // The min lets this shrink the list but never grow it: k = 2 of 5 triangles keeps 6 indices, k
    // = 9 keeps all 15, and a negative k empties it.
    indices.resize(std::min(indices.size(), std::size_t(std::max(k, 0)) * 3));
    indicesChanged();
}

void renderGeneralTrianglesEntity::setAllColors(float r, float g, float b, float a)
{
    for (std::size_t i = 0; i + 3 < colors.size(); i += 4) {
        colors[i] = r;
        colors[i + 1] = g;
        colors[i + 2] = b;
        colors[i + 3] = a;
    }
}

void renderGeneralTrianglesEntity::setPointColor(int i, float r, float g, float b, float a)
{
    if (i < 0 || i >= int(colors.size() / 4))
        return;
    float* colour = &colors[std::size_t(i) * 4];
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

void renderGeneralTrianglesEntity::setOverlayColors(float r, float g, float b, float a)
{
    // draw shows the overlay only while this array is as long as colors, so after a resize to
    // another point count the overlay colours must be set again.
    overlayColors.resize(colors.size());
    for (std::size_t i = 0; i + 3 < overlayColors.size(); i += 4) {
        overlayColors[i] = r;
        overlayColors[i + 1] = g;
        overlayColors[i + 2] = b;
        overlayColors[i + 3] = a;
    }
}

void renderGeneralTrianglesEntity::setUseOffsets(bool flag)
{
    // Existing offsets survive switching off and on again. draw takes finalPoints as soon as its
    // length matches points, so update has to run between switching this on and the next draw.
    useOffsets = flag;
    if (flag) {
        offsets.resize(std::size_t(pointCount), b2Vec2(0.0f, 0.0f)); // b2Vec2() leaves its fields unset
        finalPoints.resize(points.size());
    }
}

bool renderGeneralTrianglesEntity::indicesValid() const
{
    // Compares with the stored pointCount, not with the length of points. An empty index list
    // counts as valid.
    return std::all_of(indices.begin(), indices.end(), [this](unsigned index) { return int(index) < pointCount; });
}

glm::vec2 renderGeneralTrianglesEntity::pointOf(const std::vector<float>& array, int i)
{
    // There is no bounds check: the caller must know that i is below countOf(array).
    return {array[std::size_t(i) * 3], array[std::size_t(i) * 3 + 1]};
}

std::pair<glm::vec2, glm::vec2> renderGeneralTrianglesEntity::getMarkedPointsBounds() const
{
    std::vector<glm::vec2> marked;
    marked.reserve(indices.size());
    // A point shared by several triangles is collected several times, which does not change the
    // bounds. Points that no triangle uses do not count, and indices past the array are skipped.
    for (unsigned index : indices)
        if (int(index) < countOf(points))
            marked.push_back(pointOf(points, int(index)));
    return VectorUtil::getMinMaxPts(marked);
}

void renderGeneralTrianglesEntity::clear()
{
    points.clear();
    colors.clear();
    uvs.clear();
    indices.clear();
    pointCount = 0;
}

void renderGeneralTrianglesEntity::copyTo(renderGeneralTrianglesEntity& other, bool resizeOther) const
{
    // The arrays are copied by value and the other entity keeps its own mesh object. Program,
    // texture, offsets, overlay colours, flags and matrices are not part of the copy.
    other.pointCount = pointCount;
    other.triangleCount = triangleCount;
    other.points = points;
    other.colors = colors;
    other.finalPoints = finalPoints;
    other.uvs = uvs;
    other.indices = indices;
    other.mesh->setCounts(pointCount, triangleCount);
    if (resizeOther)
        other.resize(pointCount, triangleCount);
}

void renderGeneralTrianglesEntity::update(renderManager*)
{
    if (!useOffsets || offsets.empty())
        return;
    finalPoints.resize(points.size());
    const std::size_t count = std::min(offsets.size(), points.size() / 3);
    // Starts from the untouched points each time, so offsets do not add up over the frames: point
    // (3, 4) with offset (0.5, -1) gives (3.5, 3) however often this runs. Entries beyond the
    // offsets are not written.
    for (std::size_t i = 0; i < count; ++i) {
        finalPoints[i * 3] = points[i * 3] + offsets[i].x;
        finalPoints[i * 3 + 1] = points[i * 3 + 1] + offsets[i].y;
        finalPoints[i * 3 + 2] = points[i * 3 + 2];
    }
}

int renderGeneralTrianglesEntity::getObjectType() { return owner ? owner->getBodyType() : 7; }

bool renderGeneralTrianglesEntity::hitTest(const b2Vec2& point)
{
    const int count = countOf(points);
    const glm::vec2 p(point.x, point.y);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        // Comparing the largest of the three indices is enough to keep pointOf inside the array
        // for all of them.
        if (int(std::max({indices[t], indices[t + 1], indices[t + 2]})) >= count)
            continue;
        const std::vector<glm::vec2> triangle = {pointOf(points, int(indices[t])), pointOf(points, int(indices[t + 1])),
                                                 pointOf(points, int(indices[t + 2]))};
        if (VectorUtil::ptInPolygon(p, triangle))
            return true;
    }
    return false;
}

void renderGeneralTrianglesEntity::drawIndexed(const float matrix[4][4], const float* positions,
                                               const float* colours)
{
    // The index count is read from the mesh, so draw must have called setCounts before this.
    mesh->draw(matrix, mesh->indexCount, 0, indices.data(), positions, uvs.data(), colours);
}

void renderGeneralTrianglesEntity::draw()
{
    if (triangleCount <= 0)
        return;
    // The manager pointer has to be set by now; addEntity and insertEntityNear do that.
    mesh->resources = manager->resources.get();
    // clear leaves triangleCount as it was, so the test above does not catch a cleared entity and
    // this one does.
    if (points.empty())
        return;
    const float(*matrix)[4] = mvpMatrix;
    if (useModelMatrix) {
        // The product goes into its own matrix, so mvpMatrix stays as the render manager wrote it.
        matrix4Multiply(combinedMatrix, modelMatrix, mvpMatrix);
        matrix = combinedMatrix;
    }
    // If points changed length since the last update, the lengths differ and the unshifted points
    // are drawn until update catches up.
    const bool offsetMode = useOffsets && finalPoints.size() == points.size();
    const float* positions = offsetMode ? finalPoints.data() : points.data();
    // Arrays filled out of step with each other are drawn only as far as all of them reach.
    const int drawnPoints = std::min({countOf(points), int(uvs.size() / 2), int(colors.size() / 4)});
    const int drawnTriangles = std::min(triangleCount, int(indices.size() / 3));
    // Only the mesh gets the reduced counts; the entity's own counts stay. With 10 points but
    // colours for 8, the mesh is told 8 points.
    mesh->setCounts(drawnPoints, drawnTriangles);

    // The variants fall back step by step: without an ambient or specular texture or the full
    // program the normal-mapped one is used, and without a normal map or its program the plain
    // one.
    const bool lit = lighting.lightingEnabled && lighting.normalProgram && lighting.normalTexture;
    const bool fullyMapped = lit && lighting.fullMapsEnabled && lighting.fullProgram && lighting.ambientTexture &&
                             lighting.specularTexture;
    if (wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (fullyMapped) {
        mesh->setProgramAndTextures(lighting.fullProgram, texture, lighting.normalTexture, lighting.ambientTexture,
                                    lighting.specularTexture, linearFiltering);
        mesh->drawFullLit(matrix, mesh->indexCount, 0, indices.data(), positions, uvs.data(), colors.data(),
                          lighting);
    } else if (lit) {
        mesh->setProgramAndTextures(lighting.normalProgram, texture, lighting.normalTexture, nullptr, nullptr,
                                    linearFiltering);
        mesh->drawNormalLit(matrix, mesh->indexCount, 0, indices.data(), positions, uvs.data(), colors.data(),
                            lighting);
    } else {
        mesh->setProgramAndTextures(program, texture, nullptr, nullptr, nullptr, linearFiltering);
        drawIndexed(matrix, positions, colors.data());
    }
    // The polygon mode is global GL state, so it is put back to fill or the entities drawn next
    // would come out as wireframes too.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Drawn after the fill so that the lines land on top. It reuses the program and texture set by
    // the plain branch, which a lit draw would have replaced.
    if (!lit && wireOverlay && overlayColors.size() == colors.size()) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawIndexed(matrix, positions, overlayColors.data());
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

#pragma once

#include "render/entity_lighting.h"
#include "render/gl3_component.h"
#include "render/render_basic_entity.h"

#include <box2d/b2_math.h>

#include <memory>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class shaderProgram;
class textureObject;

// Any triangle list with per-point colour and UV: region and mesh previews, deform cages
// and grids, weight displays, physics bodies. Optional wireframe, a wireframe overlay in a
// second colour, per-point offsets, a model matrix and lit variants. Size it with resize
// before filling it: the fill operations write into the sized arrays only.
class renderGeneralTrianglesEntity : public renderBasicEntity {
public:
    renderGeneralTrianglesEntity(shaderProgram* program, textureObject* texture);

    // n points (all white) and m triangles.
    void resize(int newPointCount, int newTriangleCount);
    // Points (x, y, 0), UVs (v flipped with flipV) and indices, when the three lists match
    // the sized arrays exactly (else nothing changes). Triangles naming a point outside the
    // list are reported once and left out.
    void fillData(const std::vector<glm::vec2>& newPoints, const std::vector<int>& newIndices,
                  const std::vector<glm::vec2>& newUVs, bool flipV);
    // count points of 3 floats with their UVs (2 floats), and with indexCount >= 3 the first
    // indexCount / 3 triangles; as much as the sized arrays hold.
    void fillFromArrays(const float* newPoints, const int* newIndices, const float* newUVs, int count,
                        int indexCount, bool flipV);
    // As fillFromArrays for records of recordFloats floats whose first two are x and y, and
    // every whole index triple of the list.
    void fillFromRecords(const float* records, int recordCount, int recordFloats, const std::vector<int>& newIndices,
                         const float* newUVs, bool flipV);
    void setPoint(int i, float x, float y, float u, float v);
    void setPointXYZUV(int i, float x, float y, float z, float u, float v);
    void setPointXY(int i, float x, float y);
    void setUV(int i, float u, float v);
    void setTriangle(int t, unsigned a, unsigned b, unsigned c);
    void addTriangle(unsigned a, unsigned b, unsigned c);
    void setIndices(const std::vector<unsigned>& list);
    void keepFirstTriangles(int k);
    void setAllColors(float r, float g, float b, float a);
    void setPointColor(int i, float r, float g, float b, float a);
    void setOverlayColors(float r, float g, float b, float a);
    void setWireframe(bool flag) { wireframe = flag; }
    void setWireOverlay(bool flag) { wireOverlay = flag; }
    // When set, offsets and finalPoints are sized to the points; new offsets are zero.
    void setUseOffsets(bool flag);
    std::vector<b2Vec2>& getOffsets() { return offsets; }
    // Every index below the point count.
    bool indicesValid() const;
    // (min, max) corners of the points the indices name.
    std::pair<glm::vec2, glm::vec2> getMarkedPointsBounds() const;
    // Empties the arrays; the point count becomes 0, the triangle count stays.
    void clear();
    // With resizeOther the other is then resized to the copied counts (its colours white).
    void copyTo(renderGeneralTrianglesEntity& other, bool resizeOther) const;
    void setAnchor(const glm::vec3& newAnchor) { anchor = newAnchor; }
    renderShaderLightingMat& getLightingSettings() { return lighting; }

    static glm::vec2 pointOf(const std::vector<float>& array, int i);
    static int countOf(const std::vector<float>& array) { return int(array.size() / 3); }

    // Offsets into finalPoints.
    void update(renderManager* manager) override;
    void draw() override;
    // The owner body's kind; 7 without an owner.
    int getObjectType() override;
    // Inside any triangle of the points (offsets not applied).
    bool hitTest(const b2Vec2& point) override;
    void releaseDrawResources() override { mesh->releaseResources(); }

    shaderProgram* program = nullptr;
    textureObject* texture = nullptr;
    float modelMatrix[4][4] = {};
    // modelMatrix × mvpMatrix, when useModelMatrix is set.
    float combinedMatrix[4][4] = {};
    bool useModelMatrix = false;
    std::vector<float> points;
    // Premultiplied, stored as given.
    std::vector<float> colors;
    std::vector<float> finalPoints;
    std::vector<float> uvs;
    std::vector<float> overlayColors;
    std::vector<unsigned> indices;
    int pointCount = 0, triangleCount = 0;
    bool wireframe = false;
    bool wireOverlay = false;
    std::vector<b2Vec2> offsets;
    bool useOffsets = false;
    glm::vec3 anchor{0.0f, 0.0f, 0.0f};
    renderShaderLightingMat lighting = defaultEntityLighting();
    bool linearFiltering = true;

private:
    void indicesChanged();
    void drawIndexed(const float matrix[4][4], const float* positions, const float* colours);

    std::shared_ptr<gl3Component::drawMesh> mesh;
};

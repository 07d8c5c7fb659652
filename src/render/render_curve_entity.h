#pragma once

#include "render/gl3_component.h"
#include "render/render_basic_entity.h"

#include <box2d/b2_math.h>

#include <memory>
#include <optional>
#include <vector>

class shaderProgram;
class textureObject;

// A polyline drawn as textured lines: motion paths, pose curves, bone chains and outlines.
// Lines wider than one pixel are drawn as a mitred band of that width on screen, since core
// profiles need not draw wide lines. Its ribbon form builds a textured band around the
// points into GL buffers of its own.
class renderCurveEntity : public renderBasicEntity {
public:
    renderCurveEntity(shaderProgram* program, textureObject* texture);
    ~renderCurveEntity() override;

    // Stores the points, with every point's width the given one; lineWidth (pixels) too.
    void setPoints(const std::vector<b2Vec2>& list, float width);
    void clearPoints();
    // Nothing for an empty curve or an index outside it.
    std::optional<b2Vec2> getLastPoint() const;
    std::optional<b2Vec2> getPoint(int index) const;
    const std::vector<b2Vec2>& getPoints() const { return points; }
    // Per-point alpha of the ribbon form; used when there is one a point.
    void setPointAlphas(const std::vector<float>& alphas) { pointAlphas = alphas; }

    // Builds the ribbon buffers (replacing earlier ones). False, with nothing built, for a
    // curve the ribbon builders refuse.
    bool buildRibbon();
    // Moves the ribbon's V coordinates by d, each kept within [−50, 50].
    void scrollRibbonUVs(float d);
    const std::vector<float>& getRibbonUVs() const { return ribbonUVs; }

    void draw() override;
    int getObjectType() override { return 7; }
    void releaseDrawResources() override;

    shaderProgram* program = nullptr;
    // Unused by the line draw.
    shaderProgram* ribbonProgram = nullptr;
    textureObject* texture = nullptr;
    // Every vertex gets the colour (colorValue, colorValue, colorValue, colorValue).
    float colorValue = 1.0f;
    float lineWidth = 0.0f;
    // Positions, colours and UVs of the ribbon form.
    unsigned ribbonBuffers[3] = {0, 0, 0};
    int ribbonVertexCount = 0;
    // The curtain variant down to ribbonParams[0] instead of the width-table one.
    bool ribbonCurtain = false;
    // [0]: the curtain's bottom; [8], [9]: V added to the first and second vertex of a pair.
    float ribbonParams[10] = {};
    // z of every vertex.
    float depth = 0.1f;
    // The ribbon's upper edge straight up by the width instead of along the normal.
    bool ribbonStraight = false;

private:
    void drawLines(int count);
    void drawWideLines(int count);
    void deleteRibbonBuffers();

    std::vector<b2Vec2> points;
    std::vector<float> pointAlphas;
    std::vector<float> xs, ys, widths;
    std::vector<float> ribbonUVs;
    std::shared_ptr<gl3Component::drawMesh> mesh;
};

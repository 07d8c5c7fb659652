// Curves, triangle lists and layered pictures: their data on its own, and drawn pixels.
#include "entity_canvas.h"
#include "render/matrix4.h"
#include "render/render_curve_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_layers_texture_entity.h"
#include "render_test_entities.h"
#include "scene/render_layer_object.h"
#include "support/report_capture.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <numbers>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// A 20 by 20 body of the dynamic kind. The layer drawing test gives it a real b2Body through
// simBodies, so that the layers have an angle to follow.
class squareBody : public baseBody {
public:
    squareBody() : baseBody(0, false, b2Vec2(0.0f, 0.0f), 0.0f) {}
    float getWidth() override { return 20.0f; }
    float getHeight() override { return 20.0f; }
    int getBodyType() override { return dynamicKind; }
};

// Five points of a unit square fan with two triangles.
std::unique_ptr<renderGeneralTrianglesEntity> fivePointMesh()
{
    // Null arguments are enough here, since the tests that use this mesh only check its arrays and
    // draw nothing.
    auto mesh = std::make_unique<renderGeneralTrianglesEntity>(nullptr, nullptr);
    // The size is set before any fill because fillData compares its lists with it: 5 points and 2
    // triangles mean five positions, five UVs and six indices.
    mesh->resize(5, 2);
    return mesh;
}

// Points 0 to 3 are the corners of a 4 by 4 square. Point 4 sits above it at (2, 6), outside both
// triangles of the usual index list {0, 1, 2, 0, 2, 3}.
const std::vector<glm::vec2> kFivePoints = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 6}};
const std::vector<glm::vec2> kFiveUVs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.25f}};

} // namespace

TEST(CurveEntity, PointsAndTheirQueriesOnAnEmptyCurve)
{
    renderCurveEntity curve(nullptr, nullptr);
    EXPECT_FALSE(curve.getLastPoint());
    EXPECT_FALSE(curve.getPoint(0));
    curve.setPoints({b2Vec2(1, 2), b2Vec2(3, 4)}, 2.5f);
    EXPECT_EQ(curve.lineWidth, 2.5f);
    EXPECT_EQ(curve.getLastPoint()->x, 3);
    EXPECT_EQ(curve.getPoint(0)->y, 2);
    // With two points the valid indices are 0 and 1, so this checks one past the end and the next
    // line checks below zero.
    EXPECT_FALSE(curve.getPoint(2));
    EXPECT_FALSE(curve.getPoint(-1));
    curve.clearPoints();
    EXPECT_FALSE(curve.getLastPoint());
    EXPECT_EQ(curve.getObjectType(), 7);
}

TEST(TrianglesEntity, FillDataTakesOnlyMatchingListsAndDropsTrianglesNamingMissingPoints)
{
    auto owned = fivePointMesh();
    renderGeneralTrianglesEntity& mesh = *owned;
    // Lists of other lengths change nothing.
    mesh.fillData(kFivePoints, {0, 1, 2}, kFiveUVs, false);
    // One point against the five the mesh was sized for; the call above is short by one triangle
    // instead.
    mesh.fillData({{1, 1}}, {0, 1, 2, 0, 2, 3}, kFiveUVs, false);
    // 15 is 5 points times 3 floats. All of them still being zero shows that a rejected fill
    // writes no positions.
    EXPECT_EQ(mesh.points, std::vector<float>(15, 0.0f));

    captureReports();
    // Index 5 is one past the last point, so the first triangle is dropped while the second is
    // kept and moves to the front.
    mesh.fillData(kFivePoints, {0, 1, 5, 0, 2, 3}, kFiveUVs, true);
    EXPECT_EQ(takeReports(), "renderGeneralTrianglesEntity::fillData() - ERROR! Invalid Mesh Data!\n");
    EXPECT_EQ(mesh.triangleCount, 1);
    // The array keeps its six slots. The freed tail holds zeros, which still name an existing
    // point.
    EXPECT_EQ(mesh.indices, (std::vector<unsigned>{0, 2, 3, 0, 0, 0}));
    EXPECT_TRUE(mesh.indicesValid());
    // Positions take 3 floats a point, so element 12 is the x of point 4.
    EXPECT_FLOAT_EQ(mesh.points[12], 2);
    // UVs take 2 floats a point, so element 9 is the V of point 4: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(mesh.uvs[9], 0.75f); // flipped
    // The next fill with a whole list is taken as usual.
    captureReports();
    mesh.fillData(kFivePoints, {0, 1, 2, -1, 2, 7}, kFiveUVs, false);
    EXPECT_EQ(takeReports(), "renderGeneralTrianglesEntity::fillData() - ERROR! Invalid Mesh Data!\n");
    EXPECT_EQ(mesh.triangleCount, 1);
    // The count is down to 1 here, yet six indices are accepted: the list is matched with the size
    // given to resize, not with the triangles left by the last fill.
    mesh.fillData(kFivePoints, {0, 1, 2, 0, 2, 3}, kFiveUVs, false);
    EXPECT_EQ(mesh.triangleCount, 2);
}

TEST(TrianglesEntity, ArraysColoursOffsetsAndCopies)
{
    auto owned = fivePointMesh();
    renderGeneralTrianglesEntity& mesh = *owned;
    mesh.fillData(kFivePoints, {0, 1, 2, 0, 2, 3}, kFiveUVs, false);
    mesh.setAllColors(0.5f, 0, 0, 0.5f);
    // Set after the whole-mesh colour, so that the last four floats differ from the rest and show
    // which point was written.
    mesh.setPointColor(4, 0, 1, 0, 1);
    EXPECT_EQ(std::vector<float>(mesh.colors.end() - 4, mesh.colors.end()), (std::vector<float>{0, 1, 0, 1}));
    mesh.setOverlayColors(1, 1, 1, 1);
    EXPECT_EQ(mesh.overlayColors.size(), mesh.colors.size());

    const auto [low, high] = mesh.getMarkedPointsBounds();
    EXPECT_EQ(low, glm::vec2(0, 0));
    EXPECT_EQ(high, glm::vec2(4, 4)); // point 4 is in no triangle
    EXPECT_TRUE(mesh.hitTest(b2Vec2(3, 1)));
    // (2, 5) lies between the square and point 4, so it misses until a triangle reaching point 4
    // is added below.
    EXPECT_FALSE(mesh.hitTest(b2Vec2(2, 5)));

    mesh.addTriangle(2, 4, 3);
    EXPECT_EQ(mesh.triangleCount, 3);
    EXPECT_TRUE(mesh.hitTest(b2Vec2(2, 5)));
    mesh.keepFirstTriangles(1);
    EXPECT_EQ(mesh.triangleCount, 1);
    // Unlike fillData, setIndices stores the bad index 9 as it is. indicesValid then reports it,
    // and hitTest answers false even for a position that was hit before.
    mesh.setIndices({0, 1, 9});
    EXPECT_FALSE(mesh.indicesValid());
    EXPECT_FALSE(mesh.hitTest(b2Vec2(3, 1)));

    mesh.setUseOffsets(true);
    ASSERT_EQ(mesh.getOffsets().size(), 5u);
    mesh.getOffsets()[1] = b2Vec2(1, -1);
    // finalPoints is read after update, which adds the offsets: point 1 goes from (4, 0) to (5,
    // -1) in floats 3 to 5.
    mesh.update(nullptr);
    EXPECT_EQ(std::vector<float>(mesh.finalPoints.begin() + 3, mesh.finalPoints.begin() + 6),
              (std::vector<float>{5, -1, 0}));
    // Offsets start at zero: the other points stay where they are.
    EXPECT_EQ(std::vector<float>(mesh.finalPoints.begin(), mesh.finalPoints.begin() + 3),
              std::vector<float>(mesh.points.begin(), mesh.points.begin() + 3));
    EXPECT_EQ(renderGeneralTrianglesEntity::pointOf(mesh.points, 2), glm::vec2(4, 4));
    EXPECT_EQ(renderGeneralTrianglesEntity::countOf(mesh.points), 5);

    renderGeneralTrianglesEntity copy(nullptr, nullptr);
    mesh.copyTo(copy, false);
    EXPECT_EQ(copy.colors, mesh.colors);
    // With true as the second argument the copy ends up with white, 4 floats of 1 for each of 5
    // points, in place of the source's colours.
    mesh.copyTo(copy, true);
    EXPECT_EQ(copy.colors, std::vector<float>(20, 1.0f));
    EXPECT_EQ(copy.pointCount, 5);

    // resize resets the colours; clear keeps the triangle count.
    mesh.resize(5, 2);
    EXPECT_EQ(mesh.colors, std::vector<float>(20, 1.0f));
    mesh.clear();
    EXPECT_EQ(mesh.pointCount, 0);
    EXPECT_EQ(mesh.triangleCount, 2);
    EXPECT_TRUE(mesh.points.empty());

    renderGeneralTrianglesEntity arrays(nullptr, nullptr);
    arrays.resize(3, 1);
    const float xyz[] = {0, 0, 9, 1, 0, 9, 0, 1, 9};
    const int triangle[] = {0, 1, 2};
    const float uv[] = {0, 0, 1, 0, 0, 1};
    arrays.fillFromArrays(xyz, triangle, uv, 3, 3, true);
    // The source z of 9 is not taken over; the stored z is 0.
    EXPECT_EQ(arrays.points[2], 0);
    EXPECT_EQ(arrays.uvs[1], 1);
    const float records[] = {5, 6, 99, 7, 8, 99, 9, 10, 99};
    // Each record is 3 floats, of which the first two become x and y, so the second record puts 7
    // in element 3. Four indices are passed for a single triangle and the fourth is left out.
    arrays.fillFromRecords(records, 3, 3, {2, 1, 0, 1}, uv, false);
    EXPECT_EQ(arrays.points[3], 7);
    EXPECT_EQ(arrays.indices, (std::vector<unsigned>{2, 1, 0}));
}

TEST(LayersEntity, SizeFromTheBodyAndTheUnturnedPick)
{
    renderLayersTextureEntity plain(nullptr, nullptr);
    EXPECT_EQ(plain.name, "RenderLayers");
    EXPECT_EQ(plain.width, 20);
    EXPECT_EQ(plain.getObjectType(), 7);
    plain.position = b2Vec2(100, 0);
    // The pick area is a box wider than the 20 unit picture: 13.9 out on both axes hits, though
    // that is about 19.7 from the centre, while 14.1 along x alone misses.
    EXPECT_TRUE(plain.hitTest(b2Vec2(113.9f, 13.9f)));
    EXPECT_FALSE(plain.hitTest(b2Vec2(114.1f, 0)));

    tvk::test::stillBody still;
    renderLayersTextureEntity onStatic(&still, nullptr);
    // A still body is not kept as the entity's body, and the width is the same 20 as without one.
    EXPECT_EQ(onStatic.body, nullptr);
    EXPECT_EQ(onStatic.width, 20);

    auto* layer = new renderLayerObject(nullptr);
    layer->spinSpeed = 0.25f;
    plain.addLayer(layer);
    // Each update adds spinSpeed once: 2 × 0.25 = 0.5.
    plain.update(nullptr);
    plain.update(nullptr);
    EXPECT_FLOAT_EQ(layer->layerAngle, 0.5f);
    plain.setLayerEnabled(0, false);
    // There is no layer 3, so this must change nothing, and layer 0 stays disabled.
    plain.setLayerEnabled(3, true);
    EXPECT_FALSE(layer->enabled);
}

using CurveTriangleLayerDraw = tvk::test::entityCanvas<128, 64>;

TEST_F(CurveTriangleLayerDraw, CurvesDrawThinLinesAndWideOnesAsQuads)
{
    auto* thin = new renderCurveEntity(program("Base Texture Program"), white.get());
    // y = 10.5 is the centre of pixel row 10, so a line one unit wide lights that row and not its
    // neighbours.
    thin->setPoints({b2Vec2(4, 10.5f), b2Vec2(60, 10.5f)}, 1);
    auto* wide = new renderCurveEntity(program("Base Texture Program"), white.get());
    // A width of 6 reaches 3 to each side, so the level part covers y from 37 to 43 and row 44
    // stays dark.
    wide->setPoints({b2Vec2(4, 40), b2Vec2(40, 40), b2Vec2(60, 60)}, 6);
    wide->colorValue = 0.5f;
    auto* lone = new renderCurveEntity(program("Base Texture Program"), white.get());
    // One point makes no segment, so nothing may appear around (100, 20).
    lone->setPoints({b2Vec2(100, 20)}, 9);
    // The casts give the braced list one common pointer type; without them the loop could not
    // deduce it.
    for (renderBasicEntity* entity : {static_cast<renderBasicEntity*>(thin), static_cast<renderBasicEntity*>(wide),
                                      static_cast<renderBasicEntity*>(lone)})
        manager->addEntity(entity);
    // The pixel checks read the copy that drawFrame stores, so the entities must be added before
    // it and the checks must follow it.
    drawFrame();
    shot("curve_entities");

    expectColour(30, 10, 255, 255, 255);
    expectColour(30, 13, 0, 0, 0);
    for (int y : {38, 40, 42})
        expectColour(20, y, 128, 128, 128);
    expectColour(20, 44, 0, 0, 0);
    expectColour(50, 50, 128, 128, 128); // along the second, slanted segment
    // The bend is mitred: its outer corner is filled and its inner one blended once.
    expectColour(41, 37, 128, 128, 128);
    expectColour(39, 41, 128, 128, 128);
    EXPECT_EQ(litPixels(90, 10, 110, 30), 0);
}

TEST_F(CurveTriangleLayerDraw, RibbonBuffersHoldTheBandAndScroll)
{
    renderCurveEntity curve(nullptr, white.get());
    curve.setPoints({b2Vec2(0, 0), b2Vec2(10, 0), b2Vec2(20, 0)}, 2);
    // This is the starting V scroll, which shows up below as 0.5 + 0.25 = 0.75.
    curve.ribbonParams[8] = 0.25f;
    curve.setPointAlphas({1, 0.5f, 0});
    ASSERT_TRUE(curve.buildRibbon());
    // Each point gives two vertices, one on either side of the line. The readback arrays below
    // hold 2, 4 and 3 floats for each of the six.
    EXPECT_EQ(curve.ribbonVertexCount, 6);

    std::vector<float> uvs(12), colours(24), positions(18);
    glBindBuffer(GL_ARRAY_BUFFER, curve.ribbonBuffers[2]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(uvs.size() * 4), uvs.data());
    glBindBuffer(GL_ARRAY_BUFFER, curve.ribbonBuffers[1]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(colours.size() * 4), colours.data());
    glBindBuffer(GL_ARRAY_BUFFER, curve.ribbonBuffers[0]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(positions.size() * 4), positions.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Across the band in U, along it in V by index, the upper vertex's V scrolled.
    EXPECT_EQ(std::vector<float>(uvs.begin() + 4, uvs.begin() + 8), (std::vector<float>{1, 0.75f, 0, 0.5f}));
    // Element 8 is the red of point 1's first vertex, so a point's alpha scales the colour as
    // well; element 23 is the alpha of the last vertex.
    EXPECT_EQ(colours[8], 0.5f);
    EXPECT_EQ(colours[23], 0.0f);
    // Here the band reaches the full lineWidth of 2 to each side of the point.
    EXPECT_EQ(std::vector<float>(positions.begin() + 6, positions.begin() + 12),
              (std::vector<float>{10, 2, 0.1f, 10, -2, 0.1f}));

    curve.scrollRibbonUVs(49.5f);
    // 0.25 + 49.5 stays below 50 and is kept. Point 2 starts from V = 1 and reaches 50.75, which
    // wraps to 0.75.
    EXPECT_FLOAT_EQ(curve.getRibbonUVs()[1], 49.75f);
    EXPECT_FLOAT_EQ(curve.getRibbonUVs()[9], 0.25f + 1 + 49.5f - 50);

    // 601 points are too many for a ribbon. The build must fail and also drop the ribbon made
    // earlier, leaving no vertices and a zero buffer name.
    std::vector<b2Vec2> tooMany(601, b2Vec2(0, 0));
    curve.setPoints(tooMany, 1);
    captureReports();
    EXPECT_FALSE(curve.buildRibbon());
    takeReports();
    EXPECT_EQ(curve.ribbonVertexCount, 0);
    EXPECT_EQ(curve.ribbonBuffers[0], 0u);
}

TEST_F(CurveTriangleLayerDraw, TrianglesDrawFilledWireframedAndOverlaid)
{
    auto* filled = new renderGeneralTrianglesEntity(program("Base Texture Program"), white.get());
    filled->resize(3, 1);
    filled->fillData({{4, 4}, {44, 4}, {4, 44}}, {0, 1, 2}, {{0, 0}, {1, 0}, {0, 1}}, false);
    filled->setAllColors(0.5f, 0, 0, 0.5f);
    // Only the corner at (44, 4) is full red. Near (38, 6) its weight is about 0.86, giving
    // roughly 0.93 of full red.
    filled->setPointColor(1, 1, 0, 0, 1);

    auto* wire = new renderGeneralTrianglesEntity(program("Base Texture Program"), white.get());
    wire->resize(3, 1);
    wire->fillData({{60, 4}, {100, 4}, {60, 44}}, {0, 1, 2}, {{0, 0}, {1, 0}, {0, 1}}, false);
    wire->setAllColors(0, 1, 0, 1);
    wire->setWireframe(true);

    auto* overlaid = new renderGeneralTrianglesEntity(program("Base Texture Program"), white.get());
    overlaid->resize(3, 1);
    overlaid->fillData({{104, 4}, {124, 4}, {104, 60}}, {0, 1, 2}, {{0, 0}, {1, 0}, {0, 1}}, false);
    overlaid->setAllColors(0, 0, 0.5f, 1);
    overlaid->setOverlayColors(1, 1, 1, 1);
    overlaid->setWireOverlay(true);
    // Moved by its model matrix.
    overlaid->useModelMatrix = true;
    matrix4LoadIdentity(overlaid->modelMatrix);
    matrix4Translate(overlaid->modelMatrix, 0, 2, 0);

    for (renderBasicEntity* entity : {static_cast<renderBasicEntity*>(filled), static_cast<renderBasicEntity*>(wire),
                                      static_cast<renderBasicEntity*>(overlaid)})
        manager->addEntity(entity);
    drawFrame();
    shot("triangle_entities");

    expectColour(10, 10, 150, 0, 0, 30); // colours blend across the triangle
    expectColour(38, 6, 230, 0, 0, 30);
    // Beyond the slanted edge, which runs along x + y = 48.
    expectColour(40, 40, 0, 0, 0);
    expectColour(70, 14, 0, 0, 0); // the wireframe's inside stays empty
    // Four rows are counted because the thin bottom edge at y = 4 may land on a row beside it.
    EXPECT_GT(litPixels(60, 2, 100, 5), 30);
    expectColour(108, 20, 0, 0, 128);
    EXPECT_GT(litPixels(104, 6, 124, 6), 15);  // overlay edge, two up by the model matrix
    // The untranslated edge would be on this row, so it must be empty.
    EXPECT_EQ(litPixels(104, 4, 124, 4), 0);
}

TEST_F(CurveTriangleLayerDraw, LayersScaleTurnWithTheirBodyAndFade)
{
    auto* stretched = new renderLayersTextureEntity(nullptr, program("Base Texture Program"));
    stretched->position = b2Vec2(32, 32);
    auto* layer = new renderLayerObject(white.get());
    // Doubles the width only: 20 by 20 becomes 40 by 20.
    layer->layerStretch[0] = 2;
    stretched->addLayer(layer);

    b2World world(b2Vec2(0, 0));
    b2BodyDef definition;
    definition.position.Set(96, 32);
    // A quarter turn. The world is never stepped, so the angle stays as set.
    definition.angle = std::numbers::pi_v<float> / 2;
    squareBody body;
    body.simBodies.push_back(world.CreateBody(&definition));
    auto* turned = new renderLayersTextureEntity(&body, program("Base Texture Program"));
    auto* turnedLayer = new renderLayerObject(white.get());
    turnedLayer->layerStretch[0] = 2;
    turnedLayer->opacity = 0.5f;
    turned->addLayer(turnedLayer);
    // With a body the type comes from getBodyType; without one it is 7, as checked earlier.
    EXPECT_EQ(turned->getObjectType(), baseBody::dynamicKind);

    auto* faded = new renderLayersTextureEntity(nullptr, program("Base Texture Program"));
    faded->position = b2Vec2(64, 8);
    faded->addLayer(new renderLayerObject(white.get()));
    // Zero alpha on the entity must hide its layer, though the layer's own opacity is untouched.
    faded->alpha = 0;

    manager->addEntity(stretched);
    manager->addEntity(turned);
    manager->addEntity(faded);
    drawFrame();
    shot("layer_entities");

    // 40 × 20 around (32, 32).
    expectColour(14, 32, 255, 255, 255);
    expectColour(32, 40, 255, 255, 255);
    expectColour(32, 44, 0, 0, 0);
    // Turned by the body to 20 × 40; opacity 0.5 given as colour and alpha: 0.25 grey.
    expectColour(96, 50, 64, 64, 64);
    // Unturned, the picture would span x from 76 to 116 and cover this pixel; turned, it spans
    // only 86 to 106.
    expectColour(80, 32, 0, 0, 0);
    EXPECT_EQ(litPixels(58, 2, 70, 14), 0);
}

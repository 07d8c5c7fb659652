// Sprites and text: placement, picking and layout on their own state, and drawn pixels.
#include "entity_canvas.h"
#include "foundation/single_bounce_value.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_text_entity.h"
#include "render_test_entities.h"
#include "support/report_capture.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// A dynamic body of 6 × 4 in a world of its own.
class movingBody : public baseBody {
public:
    movingBody() : baseBody(0, false, b2Vec2(0.0f, 0.0f), 0.0f) {}
    // The follower test counts on these sizes: half of 6 × 4 puts the bottom-left corner at (-3,
    // -2) from the centre.
    float getWidth() override { return 6.0f; }
    float getHeight() override { return 4.0f; }
    int getBodyType() override { return dynamicKind; }
};

// Sprites need a texture object only as a pointer until they draw.
textureObject* fakeTexture()
{
    // Built on the first call and then shared by the sprites of the whole run, so a test must
    // neither change it nor take ownership of it. The drawing tests put a real texture in its
    // place with setTexture before their first frame.
    static textureObject texture(nullptr, 4, 4, true, kTextureFormatRGBA8, 0, 1, 0, 1);
    return &texture;
}

// The null second argument leaves the sprite without a program; the drawing tests assign one
// afterwards.
std::unique_ptr<renderBasicTextureEntity> sprite(baseBody* owner = nullptr)
{
    return renderBasicTextureEntity::create(owner, nullptr, fakeTexture());
}

} // namespace

// The margin is a share of the size added on each side: 10 wide with 0.2 gives 5 + 2 = 7 from the
// centre, so 6.9 hits and 7.1 misses.
TEST(SpriteEntity, HitTestReachesTheMarginAroundTheTurnedRectangle)
{
    auto square = sprite();
    square->size = b2Vec2(10, 10);
    square->hitMargin = 0.2f;
    auto bar = sprite();
    // Turned a quarter about (100, 0), the 20 × 4 bar covers x 98..102 and y -10..10. The point
    // (105, 0) would hit only if the turn were ignored, and (100, 9.9) only if it is applied.
    bar->size = b2Vec2(20, 4);
    bar->rotation = std::numbers::pi_v<float> / 2;
    bar->position = b2Vec2(100, 0);
    bar->hitMargin = 0;
    const struct {
        renderBasicTextureEntity* entity;
        b2Vec2 point;
        bool hit;
    } cases[] = {
        {square.get(), {6.9f, 0}, true},  {square.get(), {7.1f, 0}, false}, {square.get(), {-6.9f, 6.9f}, true},
        {square.get(), {0, -7.1f}, false}, {bar.get(), {100, 9.9f}, true},  {bar.get(), {105, 0}, false},
        {bar.get(), {101.9f, -9.9f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.entity->hitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;
}

TEST(SpriteEntity, LinesCornersBoundsAndBodies)
{
    auto line = sprite();
    // The line becomes a rectangle: its length 10 is the width, the thickness 2 the height, the
    // direction the angle, and the midpoint (0, 5) the position.
    line->setAsLine(b2Vec2(0, 0), b2Vec2(0, 10), 2);
    EXPECT_FLOAT_EQ(line->size.x, 10);
    EXPECT_FLOAT_EQ(line->size.y, 2);
    EXPECT_FLOAT_EQ(line->rotation, std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(line->position.y, 5);
    b2Vec2 low, high;
    // The bounds ignore the rotation. They are the unturned 10 × 2 box about (0, 5), so low.x is 0
    // - 5 = -5 and high.y is 5 + 1 = 6; the turned line would give -1 and 10.
    line->getBounds(low, high);
    EXPECT_FLOAT_EQ(low.x, -5);
    EXPECT_FLOAT_EQ(high.y, 6);

    // Only exactly four corners replace the rectangle.
    auto quad = sprite();
    quad->size = b2Vec2(2, 2);
    for (std::size_t count : {3u, 4u, 5u}) {
        quad->corners.assign(count, b2Vec2(9, 9));
        const float* corners = quad->computeQuad();
        // The first value is the x of the first corner. With 3 or 5 corners it falls back to the
        // left edge of the 2 × 2 rectangle, -1.
        EXPECT_EQ(corners[0], count == 4 ? 9.0f : -1.0f) << count << " corners";
    }

    // With a dynamic body the sprite takes its size, centre and angle and answers its kind.
    b2World world(b2Vec2(0, 0));
    // The Box2D type keeps its default, static, so the dynamic kind checked below can only come
    // from movingBody::getBodyType. The world is declared before the body and the follower and so
    // outlives both, which keeps the pointer in simBodies valid.
    b2BodyDef definition;
    definition.position.Set(5, 5);
    definition.angle = std::numbers::pi_v<float> / 2;
    movingBody body;
    body.simBodies.push_back(world.CreateBody(&definition));
    auto follower = sprite(&body);
    EXPECT_FLOAT_EQ(follower->size.x, 6);
    EXPECT_EQ(follower->getObjectType(), baseBody::dynamicKind);
    const float* corners = follower->computeQuad();
    // Bottom-left (-3, -2) turned a quarter is (2, -3).
    EXPECT_NEAR(corners[0], 7, 1e-5f);
    // Adding the body's place (5, 5) to (2, -3) gives (7, 2). The comparison is a near one because
    // the cosine of a float quarter turn is not exactly 0.
    EXPECT_NEAR(corners[1], 2, 1e-5f);
    // With this owner the sprite answers 7, the same kind as a sprite without an owner.
    tvk::test::stillBody still;
    EXPECT_EQ(sprite(&still)->getObjectType(), 7);
    EXPECT_EQ(sprite(&still)->size.x, 20);
    EXPECT_EQ(sprite()->getObjectType(), 7);
    EXPECT_EQ(sprite()->name, "BasicTexture");
}

TEST(SpriteEntity, AlphaPickLooksAroundTheTexelUnderThePoint)
{
    // 4 × 4 texels, only the top-right one (row 3: the sprite's top edge) opaque.
    std::vector<unsigned char> pixels(4 * 4 * 4, 0);
    // Row 3, column 3 is texel 15; its alpha is the fourth byte, 15 * 4 + 3 = 63, the last one in
    // the buffer.
    pixels[(3 * 4 + 3) * 4 + 3] = 255;
    auto square = sprite();
    square->size = b2Vec2(8, 8);
    // The point 3.9 lies 0.9875 of the way across the 8 wide sprite. Texel 2 fits 0.9875 * 3 =
    // 2.96 cut down, where multiplying by 4 would give 3, so radius 1 is needed to reach the
    // opaque corner. Alpha must be strictly above the threshold: 255 passes 254 but not 255. A
    // point outside the rectangle misses however large the radius, and a negative radius finds
    // nothing.
    const struct {
        b2Vec2 point;
        int threshold, radius;
        bool hit;
    } cases[] = {
        {{3.9f, 3.9f}, 0, 0, false}, // centre texel (2, 2)
        {{3.9f, 3.9f}, 0, 1, true},   {{3.9f, 3.9f}, 254, 1, true}, {{3.9f, 3.9f}, 255, 1, false},
        {{-3.9f, -3.9f}, 0, 1, false}, {{4.1f, 3.9f}, 0, 3, false}, {{3.9f, 3.9f}, 0, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(square->hitTestAlpha(c.point, pixels.data(), 4, 4, c.threshold, c.radius), c.hit)
            << c.point.x << ", " << c.point.y << " radius " << c.radius << " threshold " << c.threshold;
}

TEST(SpriteEntity, NoTextureIsAnErrorTheCallerSees)
{
    captureReports();
    EXPECT_EQ(renderBasicTextureEntity::create(nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(takeReports().find("renderBasicTextureEntity::create() - ERROR!"), std::string::npos);
    captureReports();
    // The layout test below also passes a null program and gets an entity back, so it is the
    // missing font that is refused here.
    EXPECT_EQ(renderTextEntity::create(nullptr, nullptr, &getFontTextureGlyphs()), nullptr);
    EXPECT_NE(takeReports().find("renderTextEntity::create() - ERROR!"), std::string::npos);
}

TEST(TextEntity, LayoutWidthsHeightsAndCharactersOutsideTheFont)
{
    auto text = renderTextEntity::create(nullptr, fakeTexture(), &getFontTextureGlyphs());
    EXPECT_EQ(text->tag, 2);
    EXPECT_EQ(text->getObjectType(), 19);
    // Before any text is set the offsets are empty, and asking for three characters must give 0
    // rather than read past the end.
    EXPECT_EQ(text->getRenderWidth(3), 0);
    EXPECT_EQ(text->getMaxGlyphHeight(), 0);

    // Characters outside 32..127 have no glyph: they take no room and draw nothing.
    text->setText("Ab\x01\xC3\xA9z");
    text->computeOffsets();
    // The factor 5 is the scale in force until the test sets another one below.
    const int advance = int(kFontGlyphWidth * 5.0f);
    // Entry i is where the pen stands after character i, so the three bytes without a glyph repeat
    // the value before them.
    EXPECT_EQ(text->offsets, (std::vector<int32_t>{advance, 2 * advance, 2 * advance, 2 * advance, 2 * advance,
                                                   3 * advance}));
    // A count beyond the end, such as 99, and a negative one both give the width of the whole
    // text.
    const struct {
        int count, width;
    } widths[] = {{0, 0}, {1, advance}, {6, 3 * advance}, {99, 3 * advance}, {-1, 3 * advance}};
    for (const auto& w : widths)
        EXPECT_EQ(text->getRenderWidth(w.count), w.width) << w.count;
    // Unlike the advance, this height is not multiplied by the scale.
    EXPECT_EQ(text->getMaxGlyphHeight(), kFontGlyphHeight);
    EXPECT_FLOAT_EQ(text->getGlyphAdvance('A'), float(advance));
    EXPECT_EQ(text->getGlyphAdvance(200), 0);
    // A byte above 127 turns negative where char is signed, so negative codes must be refused as
    // well as large ones.
    EXPECT_EQ(text->getGlyphAdvance(-3), 0);

    text->scale = 0.5f;
    text->computeOffsets();
    EXPECT_EQ(text->offsets[0], 8); // 8.5 truncated
    text->setText("xy");
    // setText resets the offsets to one zero for each character; they hold a layout again only
    // after computeOffsets.
    EXPECT_EQ(text->offsets, (std::vector<int32_t>{0, 0}));

    text->setFade(std::make_unique<singleBounceValue>(0.0f, 1.0f, 0.25f));
    // One update takes the fade one step of 0.25 from 0 towards 1 and stores it as the opacity.
    text->update(nullptr);
    EXPECT_FLOAT_EQ(text->opacity, 0.25f);
}

using SpriteTextDraw = tvk::test::entityCanvas<128, 64>;

TEST_F(SpriteTextDraw, SpritesAreTurnedTintedFadedAndLit)
{
    auto turned = sprite();
    turned->setTexture(white.get());
    turned->program = program("Base Texture Program");
    turned->size = b2Vec2(20, 10);
    turned->position = b2Vec2(24, 32);
    // After the turn the sprite covers x 19..29 and y 22..42. The pixel (24, 40) is inside only
    // because of the turn, and (33, 32) would be inside only without it.
    turned->rotation = std::numbers::pi_v<float> / 2;
    turned->setColor(1, 0, 0);

    auto cornered = sprite();
    cornered->setTexture(white.get());
    cornered->program = turned->program;
    // The corners are given in canvas coordinates in the order bottom-left, bottom-right,
    // top-left, top-right.
    cornered->corners = {b2Vec2(40, 4), b2Vec2(60, 4), b2Vec2(40, 20), b2Vec2(60, 20)};
    cornered->setColor(0, 1, 0);
    cornered->opacity = 0.5f;

    // Half-transparent white written without blending: the blue below does not show.
    auto unblended = sprite();
    unblended->setTexture(white.get());
    unblended->program = turned->program;
    unblended->size = b2Vec2(20, 16);
    unblended->position = b2Vec2(50, 44);
    unblended->opacity = 0.5f;
    unblended->noBlend = true;

    auto hidden = sprite();
    hidden->setTexture(white.get());
    hidden->program = turned->program;
    hidden->position = b2Vec2(10, 10);
    hidden->opacity = 0;
    // Without blending, a sprite drawn at opacity 0 would overwrite the background with black. The
    // pixel staying blue therefore shows that the draw is skipped, not merely invisible.
    hidden->noBlend = true;

    // Lit by a flat normal map: light above the picture shows it, light behind it does not.
    auto flatNormals = makePlainColourTexture(128, 128, 255, 255);
    auto litAbove = sprite();
    litAbove->setTexture(white.get());
    litAbove->program = turned->program;
    litAbove->position = b2Vec2(84, 32);
    litAbove->size = b2Vec2(12, 12);
    litAbove->lighting.lightingEnabled = true;
    litAbove->lighting.normalProgram = program("Standard Program");
    litAbove->lighting.normalTexture = flatNormals.get();
    litAbove->lighting.lightPos[0] = 84;
    litAbove->lighting.lightPos[1] = 32;
    litAbove->lighting.lightPos[2] = 100;
    auto litBehind = sprite();
    litBehind->setTexture(white.get());
    litBehind->program = turned->program;
    litBehind->position = b2Vec2(110, 32);
    litBehind->size = b2Vec2(12, 12);
    // Copying the whole lighting and moving only x and z keeps the light centred on the sprite, so
    // the two cases differ just in the side it shines from.
    litBehind->lighting = litAbove->lighting;
    litBehind->lighting.lightPos[0] = 110;
    litBehind->lighting.lightPos[2] = -100;

    // release() ends the ownership of the unique_ptrs, so from here the local variables are empty
    // and the entities are reached through the manager.
    for (auto* entity : {turned.release(), cornered.release(), unblended.release(), hidden.release(),
                         litAbove.release(), litBehind.release()})
        manager->addEntity(entity);
    drawFrame(0, 0, 1);
    shot("sprite_entities");

    expectColour(24, 40, 255, 0, 255 - 255); // red, opaque over blue
    expectColour(33, 32, 0, 0, 255);         // the unturned width would reach here
    // Colours are multiplied by the opacity and the background by what remains: green 255 * 0.5
    // and blue 255 * 0.5 both round to 128.
    expectColour(50, 12, 0, 128, 128);       // half green over blue
    expectColour(50, 44, 128, 128, 128);     // no blending: blue gone
    expectColour(10, 10, 0, 0, 255);         // opacity 0 draws nothing
    expectColour(84, 32, 255, 255, 255, 12);
    expectColour(110, 32, 0, 0, 0, 12);
    // The sprites with noBlend must switch blending back on, or whatever is drawn after them would
    // lose its transparency.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(SpriteTextDraw, TextDrawsGlyphQuadsExceptMaskedOnes)
{
    auto font = loadTextureFromBundleImage("fontTexture.png", true, false, 0, 1, 0, 1);
    ASSERT_NE(font, nullptr);
    auto text = renderTextEntity::create(program("Base Texture Program"), font.get(), &getFontTextureGlyphs());
    // The plain pointer is kept because text is empty after release(), while the test goes on
    // changing the entity between frames.
    renderTextEntity* label = text.get();
    label->scale = 2;
    label->position[0] = 4;
    // The boxes reach 12 pixels below the base line, so a base line at 12 makes the 64 pixel high
    // glyphs fill the canvas from row 0 to row 63.
    label->position[1] = 12;
    label->setText("MMM");
    // A space in the mask hides the character at the same index. The hidden one still takes its
    // room, as the offsets below show.
    label->maskText = "M M";
    label->setColor(1, 1, 0);
    manager->addEntity(text.release());

    // Glyph boxes are 34 × 64 pixels from the pen, reaching 6 × 2 below the base line.
    const int box = kFontGlyphWidth * 2;
    // The counted area stays 2 or 3 pixels inside the box so that a neighbour's soft edge is not
    // counted. For glyph 1 it runs from 4 + 34 + 2 = 40 to 4 + 68 - 3 = 69.
    auto litInGlyph = [&](int i) { return litPixels(4 + i * box + 2, 0, 4 + (i + 1) * box - 3, 63); };
    drawFrame();
    shot("text_entity_masked");
    EXPECT_GT(litInGlyph(0), 100);
    EXPECT_EQ(litInGlyph(1), 0);
    EXPECT_GT(litInGlyph(2), 100);
    // The test never calls computeOffsets here; drawing the frame has laid out the text.
    EXPECT_EQ(label->offsets, (std::vector<int32_t>{box, 2 * box, 3 * box}));

    // A mask of another length hides nothing; characters without a glyph take no room.
    label->maskText = "M M M";
    // Four characters face a mask of five. The byte without a glyph takes no room, so the three
    // letters fall into the same boxes as before. Were the mask applied, its space at index 3
    // would hide the last letter.
    label->setText("M\x01MM");
    drawFrame();
    shot("text_entity_unmasked");
    EXPECT_GT(litInGlyph(0), 100);
    EXPECT_GT(litInGlyph(1), 100);
    EXPECT_GT(litInGlyph(2), 100);
}

TEST_F(SpriteTextDraw, TextReadsTheSameFromAFontUploadedBottomRowFirst)
{
    // The canvases load their pictures flipped; glyph rows are still counted from the top.
    auto upright = loadTextureFromBundleImage("fontTexture.png", true, false, 0, 1, 0, 1);
    auto flipped = loadTextureFromBundleImage("fontTexture.png", true, true, 0, 1, 0, 1);
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(flipped, nullptr);
    EXPECT_TRUE(flipped->bottomRowFirst);
    auto text = renderTextEntity::create(program("Base Texture Program"), upright.get(), &getFontTextureGlyphs());
    renderTextEntity* label = text.get();
    label->scale = 1.5f;
    label->position[0] = 2;
    label->position[1] = 40;
    label->setText("Pg7");
    manager->addEntity(text.release());
    drawFrame();
    // A copy is needed because the next drawFrame fills pixels again.
    const std::vector<uint8_t> expected = pixels;
    // Without this check two blank frames would also compare equal.
    ASSERT_GT(litPixels(0, 0, 127, 63), 200);

    // Only the font changes on the same entity, so any differing byte comes from how the glyph
    // rows are looked up.
    label->fontTexture = flipped.get();
    drawFrame();
    shot("text_entity_flipped_font");
    EXPECT_EQ(pixels, expected);
}

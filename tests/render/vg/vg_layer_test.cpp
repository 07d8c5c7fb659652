// Layers: drawing kept as a picture from frame to frame comes out as drawn directly, and
// shows every change of what is drawn in it.

#include "render/vg/vg_internal.h"
#include "vg_pixels.h"

#include <array>

using namespace vgtest;

namespace {

// Translucent strokes, a stencil fill, an image and a gradient: each kind of call the
// renderer makes, over a backdrop the layer must blend onto.
void scene(NVGcontext* vg, int image, NVGcolor accent)
{
    nvgBeginPath(vg);
    nvgMoveTo(vg, 10, 80);
    nvgBezierTo(vg, 30, 0, 60, 120, 88, 12);
    nvgStrokeColor(vg, nvgRGBA(0, 255, 0, 155));
    nvgStrokeWidth(vg, 3);
    nvgStroke(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, 20, 20);
    nvgLineTo(vg, 70, 60);
    nvgLineTo(vg, 70, 20);
    nvgLineTo(vg, 20, 60);
    nvgClosePath(vg);
    nvgFillColor(vg, accent);
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, 50, 50, 30, 30);
    nvgFillPaint(vg, nvgImagePattern(vg, 50, 50, 30, 30, 0, image, 0.8f));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgCircle(vg, 30, 70, 12);
    nvgFillPaint(vg,
                 nvgRadialGradient(vg, 30, 70, 2, 12, nvgRGBA(255, 255, 255, 200), nvgRGBA(0, 0, 80, 40)));
    nvgFill(vg);
}

void backdrop(NVGcontext* vg)
{
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, kSize, kSize);
    nvgFillColor(vg, nvgRGBA(90, 60, 30, 255));
    nvgFill(vg);
}

int checkerImage(NVGcontext* vg, uint8_t light)
{
    std::array<uint8_t, 4 * 4 * 4> pixels{};
    for (int i = 0; i < 16; ++i) {
        const uint8_t v = ((i % 4) + (i / 4)) % 2 ? light : 40;
        pixels[size_t(i) * 4 + 0] = v;
        pixels[size_t(i) * 4 + 1] = uint8_t(255 - v);
        pixels[size_t(i) * 4 + 2] = 128;
        pixels[size_t(i) * 4 + 3] = 255;
    }
    return nvgCreateImageRGBA(vg, 4, 4, NVG_IMAGE_NEAREST, pixels.data());
}

} // namespace

// The layer over a backdrop looks as the same drawing made straight onto it, the first frame
// and every frame after that takes it from the kept picture.
TEST(Layers, KeptPictureLooksAsTheDrawingItself)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    const int image = checkerImage(canvas.context(), 230);
    const NVGcolor accent = nvgRGBA(200, 40, 90, 180);
    const QImage direct = canvas.draw([&](NVGcontext* vg) {
        backdrop(vg);
        scene(vg, image, accent);
    });
    const int directCalls = canvas.context()->drawCallCount;
    auto layered = [&](NVGcontext* vg) {
        backdrop(vg);
        nvgBeginLayer(vg, &canvas, 0, 0, kSize, kSize);
        scene(vg, image, accent);
        nvgEndLayer(vg);
    };
    const QImage first = canvas.draw(layered);
    expectSame("layer-first", first, direct, Tolerance{2, 2, 0});
    const QImage kept = canvas.draw(layered);
    expectSame("layer-kept", kept, direct, Tolerance{2, 2, 0});
    // Only the backdrop and the picture were drawn.
    EXPECT_LT(canvas.context()->drawCallCount, directCalls);
}

// Whatever changes what the layer's calls draw shows at once: a colour, a shape's place, the
// pixels of an image it samples, the place of the layer itself. Each frame draws the layer on
// the left and the same drawing straight on the right, so the layer keeps its picture.
TEST(Layers, EveryChangeOfTheDrawingShows)
{
    Canvas canvas(2 * kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    NVGcontext* vg = canvas.context();
    const int image = checkerImage(vg, 230);
    NVGcolor accent = nvgRGBA(200, 40, 90, 180);
    float shift = 0, layerX = 0;
    auto frame = [&] {
        return canvas.draw([&](NVGcontext* c) {
            backdrop(c);
            nvgSave(c);
            nvgTranslate(c, shift, 0);
            nvgBeginLayer(c, &canvas, layerX - shift, 0, kSize - layerX, kSize);
            scene(c, image, accent);
            nvgEndLayer(c);
            nvgRestore(c);
            nvgTranslate(c, kSize, 0);
            nvgBeginPath(c);
            nvgRect(c, 0, 0, kSize, kSize);
            nvgFillColor(c, nvgRGBA(90, 60, 30, 255));
            nvgFill(c);
            nvgTranslate(c, shift, 0);
            nvgScissor(c, layerX - shift, 0, kSize - layerX, kSize);
            scene(c, image, accent);
        });
    };
    frame();

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"colour", [&] { accent = nvgRGBA(30, 200, 90, 120); }},
        {"place", [&] { shift = 7; }},
        {"image",
         [&] {
             std::array<uint8_t, 4 * 4 * 4> pixels;
             pixels.fill(255);
             nvgUpdateImage(vg, image, pixels.data());
         }},
        {"layer", [&] { layerX = 20; }},
    };
    for (const Change& change : changes) {
        change.make();
        const QImage both = frame();
        expectSame(std::string("layer-change-") + change.name, both.copy(0, 0, kSize, kSize),
                   both.copy(kSize, 0, kSize, kSize), Tolerance{2, 2, 0});
    }
}

// Nothing of a layer shows outside its rectangle, and a layer cut by the view's edge or
// wholly off it draws what is on screen.
TEST(Layers, DrawingStaysInsideTheLayerAndTheView)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    const int image = checkerImage(canvas.context(), 230);
    const NVGcolor accent = nvgRGBA(200, 40, 90, 255);
    struct Box {
        const char* name;
        float x, y, w, h;
    };
    for (const Box& box :
         {Box{"inside", 15, 10, 50, 40}, Box{"cut", 60, -20, 80, 70}, Box{"off", 200, 0, 40, 40}}) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            nvgBeginLayer(vg, &canvas, box.x, box.y, box.w, box.h);
            scene(vg, image, accent);
            nvgEndLayer(vg);
        });
        const QImage ref = canvas.draw([&](NVGcontext* vg) {
            nvgScissor(vg, box.x, box.y, box.w, box.h);
            scene(vg, image, accent);
        });
        expectSame(std::string("layer-box-") + box.name, ours, ref, Tolerance{2, 2, 0});
    }
}

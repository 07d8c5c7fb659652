/*
 * Draws the same shapes with the vector renderer and with QPainter and compares the pixels, for
 * paints, compositing, scissors and transforms. The table-driven tests give each case one form per
 * side: the canvas turns the first into a picture, reference() the second, and expectSame saves
 * both before judging them. Where QPainter has no counterpart, or pixels are not the question, a
 * test checks chosen pixels, the number of draw calls or the GL state instead. Every test builds
 * its own Canvas first, because that creates the GL context and the renderer which the rest of the
 * test needs.
 */
#include "vg_pixels.h"

#include "render/vg/vg_internal.h"

#include <QPainterPath>

#include <cmath>

using vgtest::Canvas;
using vgtest::expectSame;
using vgtest::reference;
using vgtest::kSize;

namespace {

// Cells with an even x + y are blue, the others yellow, so (0, 0) is blue and (1, 0) yellow. The
// RGBA8888 format stores the bytes in the order nvgCreateImageRGBA reads them, and at four bytes a
// pixel the rows have no padding, so constBits() can be uploaded as one block.
QImage checker(int cells)
{
    QImage image(cells, cells, QImage::Format_RGBA8888);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? QColor(250, 200, 30) : QColor(40, 60, 200));
    return image;
}

} // namespace

TEST(Paints, GradientsAndImagesMatchRasterPainter)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    NVGcontext* vg = canvas.context();
    const QImage cells = checker(8);
    // Nearest sampling keeps the cell borders hard when 8 pixels are stretched to 64, each cell
    // becoming 8 pixels wide. QPainter scales the same way here, as reference() does not ask for
    // smooth pixmap transforms.
    const int image = nvgCreateImageRGBA(vg, 8, 8, NVG_IMAGE_NEAREST, cells.constBits());
    ASSERT_GT(image, 0);
    int iw = 0, ih = 0;
    nvgImageSize(vg, image, &iw, &ih);
    EXPECT_EQ(iw, 8);
    EXPECT_EQ(ih, 8);

    // One paint described twice: paint builds it for the renderer, whose shape is filled further
    // down, while qt paints the finished shape itself. A new case must therefore cover the same
    // rectangle in both.
    struct Case {
        const char* name;
        std::function<NVGpaint(NVGcontext*)> paint;
        std::function<void(QPainter&)> qt;
    } cases[] = {
        {"linear",
         [](NVGcontext* vg) { return nvgLinearGradient(vg, 20, 0, 76, 0, nvgRGBA(220, 30, 30, 255), nvgRGBA(30, 30, 220, 255)); },
         [](QPainter& p) {
             QLinearGradient g(20, 0, 76, 0);
             g.setColorAt(0, QColor(220, 30, 30));
             g.setColorAt(1, QColor(30, 30, 220));
             p.fillRect(QRectF(8, 8, 80, 80), g);
         }},
        {"linear-diagonal",
         [](NVGcontext* vg) { return nvgLinearGradient(vg, 8, 8, 88, 60, nvgRGBA(250, 250, 250, 255), nvgRGBA(0, 120, 60, 255)); },
         [](QPainter& p) {
             QLinearGradient g(8, 8, 88, 60);
             g.setColorAt(0, QColor(250, 250, 250));
             g.setColorAt(1, QColor(0, 120, 60));
             p.fillRect(QRectF(8, 8, 80, 80), g);
         }},
        {"radial",
         [](NVGcontext* vg) { return nvgRadialGradient(vg, 48, 48, 10, 40, nvgRGBA(255, 240, 0, 255), nvgRGBA(120, 0, 160, 255)); },
         [](QPainter& p) {
             // The renderer's gradient has an inner radius of 10 and an outer one of 40, while
             // Qt's runs from the centre. Repeating the first colour at 10 / 40 = 0.25 keeps the
             // middle flat, so that both ramps start at radius 10.
             QRadialGradient g(48, 48, 40);
             g.setColorAt(0, QColor(255, 240, 0));
             g.setColorAt(0.25, QColor(255, 240, 0));
             g.setColorAt(1, QColor(120, 0, 160));
             p.fillRect(QRectF(8, 8, 80, 80), g);
         }},
        {"image-pattern",
         [image](NVGcontext* vg) { return nvgImagePattern(vg, 8, 8, 64, 64, 0, image, 1); },
         [&cells](QPainter& p) { p.drawImage(QRectF(8, 8, 64, 64), cells); }},
    };
    for (const Case& c : cases) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            nvgBeginPath(vg);
            // drawImage covers only 64 x 64, so the image case fills that much and the gradients
            // 80 x 80. The name is made a std::string because comparing two const char pointers
            // would compare addresses, not text.
            nvgRect(vg, 8, 8, c.name == std::string("image-pattern") ? 64 : 80, c.name == std::string("image-pattern") ? 64 : 80);
            nvgFillPaint(vg, c.paint(vg));
            nvgFill(vg);
        });
        const QImage ref = reference(kSize, kSize, c.qt);
        // Gradient ramps are sampled a little differently; a few levels apart at most.
        vgtest::Tolerance tol;
        tol.inside = 4;
        expectSame(std::string("paint-") + c.name, ours, ref, tol);
    }
    nvgDeleteImage(vg, image);
    // iw still holds 8 from the first query, so the zero expected below has to be written by this
    // call for the deleted image.
    nvgImageSize(vg, image, &iw, &ih);
    EXPECT_EQ(iw, 0);
}

// Two rectangles overlap in x 36 to 60, y 30 to 70, which gives each operation four kinds of area
// to get right: the first shape alone, both, the second alone and neither.
TEST(Compositing, OperationsMatchRasterPainterModes)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    const struct {
        const char* name;
        int op;
        QPainter::CompositionMode mode;
    } cases[] = {
        {"destination-out", NVG_DESTINATION_OUT, QPainter::CompositionMode_DestinationOut},
        {"source-atop", NVG_ATOP, QPainter::CompositionMode_SourceAtop},
        {"destination-over", NVG_DESTINATION_OVER, QPainter::CompositionMode_DestinationOver},
        {"xor", NVG_XOR, QPainter::CompositionMode_Xor},
    };
    for (const auto& c : cases) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            nvgBeginPath(vg);
            nvgRect(vg, 10, 10, 50, 60);
            nvgFillColor(vg, nvgRGBA(30, 90, 200, 255));
            nvgFill(vg);
            // Set only after the first rectangle is filled, so that one lands by the default
            // source-over and serves as the destination. The second has alpha 200, which tests the
            // blend factors in between: destination-out leaves the overlap an alpha of 255 - 200 =
            // 55.
            nvgGlobalCompositeOperation(vg, c.op);
            nvgBeginPath(vg);
            nvgRect(vg, 36, 30, 50, 56);
            nvgFillColor(vg, nvgRGBA(220, 120, 0, 200));
            nvgFill(vg);
        });
        const QImage ref = reference(kSize, kSize, [&](QPainter& p) {
            p.fillRect(QRectF(10, 10, 50, 60), QColor(30, 90, 200));
            p.setCompositionMode(c.mode);
            p.fillRect(QRectF(36, 30, 50, 56), QColor(220, 120, 0, 200));
        });
        expectSame(std::string("composite-") + c.name, ours, ref);
    }
}

// The box spans 28 to 68 and the feather of 16 is centred on its edge, so at the left side the
// ramp runs from x = 20 (black) to x = 36 (white). The pixels checked are chosen from that: 48 and
// 2 lie clear of the ramp, 28 in its middle, 24 and 32 on either side of it.
TEST(Paints, BoxGradientRunsFromInnerToOuterAcrossTheFeather)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    const QImage ours = canvas.draw([](NVGcontext* vg) {
        nvgBeginPath(vg);
        nvgRect(vg, 0, 0, kSize, kSize);
        nvgFillPaint(vg, nvgBoxGradient(vg, 28, 28, 40, 40, 6, 16, nvgRGBA(255, 255, 255, 255), nvgRGBA(0, 0, 0, 255)));
        nvgFill(vg);
    });
    // There is no reference picture to compare with, so the result is saved here for a person to
    // look at.
    ours.save(QString::fromStdString(tvk::test::screenshotPath("vg-paint-box.png").string()));
    EXPECT_EQ(qRed(ours.pixel(48, 48)), 255);            // inside the box
    EXPECT_EQ(qRed(ours.pixel(2, 48)), 0);               // past the feather
    EXPECT_NEAR(qRed(ours.pixel(28, 48)), 128, 12);      // on the box edge: half way
    EXPECT_LT(qRed(ours.pixel(24, 48)), qRed(ours.pixel(32, 48)));      // falls outwards
    // Pixel (30, 30) lies near two edges and the rounded corner, within the ramp; (40, 40) is 12
    // inside both edges, more than half the feather, and so fully white.
    EXPECT_LT(qRed(ours.pixel(30, 30)), qRed(ours.pixel(40, 40)));      // darker towards the corner
}

TEST(Scissor, CutsDrawingToTheTransformedRectangle)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    struct Case {
        const char* name;
        std::function<void(NVGcontext*)> nvg;
        std::function<void(QPainter&)> qt;
    } cases[] = {
        {"rect", [](NVGcontext* vg) { nvgScissor(vg, 20, 16, 40, 50); },
         [](QPainter& p) { p.setClipRect(QRectF(20, 16, 40, 50)); }},
        {"intersect",
         [](NVGcontext* vg) {
             nvgScissor(vg, 20, 16, 40, 50);
             // The first scissor covers x 20 to 60 and y 16 to 66, the second x 30 to 90 and y 40
             // to 90. What they share is x 30 to 60 and y 40 to 66, the 30 x 26 rectangle the
             // reference clips to.
             nvgIntersectScissor(vg, 30, 40, 60, 50);
         },
         [](QPainter& p) { p.setClipRect(QRectF(30, 40, 30, 26)); }},
        {"rotated",
         [](NVGcontext* vg) {
             nvgTranslate(vg, 48, 48);
             nvgRotate(vg, 0.5f);
             nvgScissor(vg, -25, -15, 50, 30);
             // The scissor keeps the transform it was set under, so resetting afterwards leaves
             // the cut rotated while the circle is drawn in plain canvas coordinates. Resetting
             // before nvgScissor would lose the rotation.
             nvgResetTransform(vg);
         },
         [](QPainter& p) {
             p.translate(48, 48);
             // QPainter turns by degrees, the renderer by radians: 0.5 becomes about 28.65
             // degrees.
             p.rotate(0.5 * 180 / 3.14159265);
             QPainterPath clip;
             clip.addRect(-25, -15, 50, 30);
             p.setClipPath(clip);
             p.resetTransform();
         }},
    };
    for (const Case& c : cases) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            c.nvg(vg);
            nvgBeginPath(vg);
            nvgCircle(vg, 48, 48, 44);
            nvgFillColor(vg, nvgRGBA(0, 150, 130, 255));
            nvgFill(vg);
        });
        const QImage ref = reference(kSize, kSize, [&](QPainter& p) {
            c.qt(p);
            QPainterPath circle;
            circle.addEllipse(QPointF(48, 48), 44, 44);
            p.fillPath(circle, QColor(0, 150, 130));
        });
        expectSame(std::string("scissor-") + c.name, ours, ref);
    }
}

TEST(Transforms, ShapesFollowTheCurrentTransformAndGlobalAlpha)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    struct Case {
        const char* name;
        std::function<void(NVGcontext*)> nvg;
        // Both sides put each new operation nearest the shape, so the steps are listed in the same
        // order: the shape is scaled, then rotated, then moved. Qt's shear takes a factor where
        // nvgSkewX takes an angle, hence tan(0.4), about 0.42.
        QTransform qt;
        float alpha;
    } cases[] = {
        {"rotate-scale",
         [](NVGcontext* vg) {
             nvgTranslate(vg, 48, 48);
             nvgRotate(vg, 0.6f);
             nvgScale(vg, 1.3f, 1.3f);
         },
         QTransform().translate(48, 48).rotateRadians(0.6).scale(1.3, 1.3), 1.0f},
        {"skew-alpha",
         [](NVGcontext* vg) {
             nvgTranslate(vg, 40, 48);
             nvgSkewX(vg, 0.4f);
             nvgGlobalAlpha(vg, 0.5f);
         },
         QTransform().translate(40, 48).shear(std::tan(0.4f), 0), 0.5f},
        {"matrix",
         [](NVGcontext* vg) { nvgTransform(vg, 0.9f, 0.3f, -0.2f, 1.1f, 50, 44); },
         QTransform(0.9, 0.3, -0.2, 1.1, 50, 44), 1.0f},
    };
    for (const Case& c : cases) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            // The transform has to be set before the path is built, since points are transformed
            // as they are added to it.
            c.nvg(vg);
            nvgBeginPath(vg);
            nvgRoundedRect(vg, -30, -20, 60, 40, 8);
            nvgFillColor(vg, nvgRGBA(180, 40, 90, 255));
            nvgFill(vg);
            nvgStrokeColor(vg, nvgRGBA(20, 20, 20, 255));
            nvgStrokeWidth(vg, 2);
            nvgStroke(vg);
        });
        const QImage ref = reference(kSize, kSize, [&](QPainter& p) {
            p.setTransform(c.qt);
            // Opacity applies to the fill and the stroke separately, as the global alpha does. The
            // inner half of the outline lies over the fill, so at 0.5 the fill shows through it in
            // both pictures.
            p.setOpacity(c.alpha);
            QPainterPath path;
            path.addRoundedRect(-30, -20, 60, 40, 8, 8);
            p.fillPath(path, QColor(180, 40, 90));
            p.strokePath(path, QPen(QColor(20, 20, 20), 2));
        });
        expectSame(std::string("transform-") + c.name, ours, ref);
    }
}

// A hundred rounded rectangles, each with a gradient of its own and an outline, make two hundred
// shapes. They fill a grid of ten columns 32 wide and ten rows 24 high, exactly the canvas.
TEST(Batching, ManyShapesOfVertexPaintsShareDrawCalls)
{
    Canvas canvas(320, 240);
    TVK_REQUIRE_GL(canvas);
    canvas.draw([](NVGcontext* vg) {
        for (int i = 0; i < 100; ++i) {
            const float x = float(i % 10) * 32, y = float(i / 10) * 24;
            nvgBeginPath(vg);
            nvgRoundedRect(vg, x + 2, y + 2, 28, 20, 4);
            nvgFillPaint(vg, nvgLinearGradient(vg, x, y, x, y + 20, nvgRGBA(uint8_t(i * 2), 90, 120, 255),
                                               nvgRGBA(20, 20, 30, 255)));
            nvgFill(vg);
            nvgStrokeColor(vg, nvgRGBA(0, 0, 0, 255));
            nvgStroke(vg);
        }
    });
    // A single call is possible only if neither a change of gradient nor the switch between fill
    // and stroke ends a batch.
    EXPECT_EQ(canvas.context()->drawCallCount, 1);
}

// A GL scene drawn before and after a vector frame comes out the same: the frame puts back
// the program, vertex array, buffer and texture bindings and switches it made.
TEST(GlState, SceneDrawnAroundAVectorFrameIsUnchanged)
{
    Canvas canvas(64, 64);
    TVK_REQUIRE_GL(canvas);
    const char* vs = "#version 330 core\nlayout(location = 0) in vec2 p;\nout vec2 uv;\n"
                     "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
    // The alpha of 0.5 makes blending visible: if the vector frame left it switched on, the
    // triangle would mix with the clear colour and the second picture would differ.
    const char* fs = "#version 330 core\nin vec2 uv;\nuniform sampler2D tex;\nout vec4 c;\n"
                     "void main() { c = vec4(texture(tex, uv).rgb, 0.5); }\n";
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program);
    const float tri[] = {-1, -1, 1, -1, 0, 1};
    GLuint vao = 0, vbo = 0, tex = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    const unsigned char texel[] = {200, 100, 50, 255, 20, 220, 90, 255, 90, 20, 220, 255, 250, 250, 250, 255};
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The default minifying filter reads mipmaps, and this texture has only its base level, so
    // without this line it would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUseProgram(program);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // The depth test is on only so that there is a switch to restore; with GL_ALWAYS it rejects
    // nothing.
    glDepthFunc(GL_ALWAYS);
    glViewport(0, 0, 64, 64);

    // Binds nothing itself and draws with whatever program, vertex array and texture are current.
    // That is what lets the second run reveal a binding the vector frame failed to put back.
    auto scene = [&] {
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        return canvas.read();
    };
    const QImage before = scene();
    // The order of the six entries must be the same in state and after, as they are compared by
    // index and a failure prints only that index: "state 2" is the texture binding.
    GLint state[6];
    glGetIntegerv(GL_CURRENT_PROGRAM, &state[0]);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state[1]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state[2]);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state[3]);
    state[4] = glIsEnabled(GL_BLEND);
    state[5] = glIsEnabled(GL_DEPTH_TEST);

    NVGcontext* vg = canvas.context();
    const int image = nvgCreateImageRGBA(vg, 2, 2, 0, texel); // an upload between frames
    // The frame is begun directly, not through canvas.draw(), which would clear the framebuffer
    // and set the viewport and clear colour, mixing its own GL changes with those under test.
    nvgBeginFrame(vg, 64, 64, 1);
    nvgBeginPath(vg);
    nvgCircle(vg, 32, 32, 20);
    nvgFillPaint(vg, nvgImagePattern(vg, 0, 0, 64, 64, 0, image, 1));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgMoveTo(vg, 5, 5);
    nvgLineTo(vg, 60, 40);
    nvgLineTo(vg, 10, 60);
    nvgFillColor(vg, nvgRGBA(255, 0, 0, 128));
    nvgFill(vg);
    nvgEndFrame(vg);
    const QImage vector = canvas.read();
    // Guards against an empty pass: a frame that drew nothing would leave the state unchanged as
    // well.
    EXPECT_NE(vector, before);

    GLint after[6];
    glGetIntegerv(GL_CURRENT_PROGRAM, &after[0]);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &after[1]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after[2]);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &after[3]);
    after[4] = glIsEnabled(GL_BLEND);
    after[5] = glIsEnabled(GL_DEPTH_TEST);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(after[i], state[i]) << "state " << i;
    const QImage again = scene();
    vgtest::saveImages("gl-scene", again, before);
    // Compared exactly, without a tolerance, because the same GL commands under the same state
    // should give the same pixels.
    EXPECT_EQ(again, before);

    nvgDeleteImage(vg, image);
    glDeleteTextures(1, &tex);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

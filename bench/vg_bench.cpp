// One interface frame at 1920 x 1080 drawn by the vector renderer on GL, beside the same
// frame painted by QPainter into an image and uploaded as a texture: 300 rounded widgets
// with a border, a vertical gradient and a 12-character label, 20 anti-aliased curves of
// 200 segments and 50 concave polygons. Both are timed to glFinish.

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "render/vg/nanovg.h"
#include "render/vg/vg_internal.h"
#include "support/gl_context.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Both benchmarks draw one shared scene, which scene() builds once from formulas and a fixed
// random seed, so the two renderers get the same input. drawOurs and drawQt walk its lists in the
// same order, widgets, then curves, then polygons, so later shapes cover earlier ones alike. The
// benchmark functions set up the GL context and the font before the timed loop and time whole
// frames that end in glFinish. A change to the drawing on one side needs its twin on the other, or
// the times stop being comparable.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr float kPi = 3.14159265f;

struct Widget {
    float x, y, w, h;
    std::string label;
};

// polygonColors runs parallel to polygons: entry p colours polygon p. drawOurs reads point 0 of a
// curve or polygon without a check, so no point list may be empty.
struct Scene {
    std::vector<Widget> widgets;
    std::vector<std::vector<std::pair<float, float>>> curves, polygons;
    std::vector<unsigned> polygonColors;

    Scene()
    {
        // 20 columns by 15 rows at a pitch of 96 x 72 fill 1920 x 1080 exactly. Widget 299 falls
        // in column 19, row 14, at (1829, 1014), and ends at (1915, 1074).
        for (int i = 0; i < 300; ++i) {
            const int col = i % 20, row = i / 20;
            char label[24];
            std::snprintf(label, sizeof label, "Widget #%04d", i);
            widgets.push_back({col * 96.0f + 5, row * 72.0f + 6, 86, 60, label});
        }
        for (int c = 0; c < 20; ++c) {
            std::vector<std::pair<float, float>> curve;
            // The end is inclusive: 201 points make 200 segments, and t reaches 1, so the curve
            // spans the full width.
            for (int i = 0; i <= 200; ++i) {
                const float t = float(i) / 200.0f;
                curve.emplace_back(t * kWidth, 540 + 400 * std::sin(t * 6 * kPi + c * 0.3f) * std::cos(t * kPi + c));
            }
            curves.push_back(std::move(curve));
        }
        std::mt19937 rng(7);
        // The margin of 60 exceeds the largest radius of 50, so the polygons lie wholly inside the
        // frame.
        std::uniform_real_distribution<float> px(60, kWidth - 60), py(60, kHeight - 60), pr(25, 50);
        for (int p = 0; p < 50; ++p) {
            const float cx = px(rng), cy = py(rng), r = pr(rng);
            std::vector<std::pair<float, float>> poly;
            for (int i = 0; i < 14; ++i) {
                // Odd corners sit at 0.45 of the radius, so the 14 corners form a seven-pointed
                // star, which is what makes the outline concave.
                const float a = 2 * kPi * float(i) / 14.0f, rr = (i & 1) ? r * 0.45f : r;
                poly.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
            }
            polygons.push_back(std::move(poly));
            // Colours come from the same generator as positions, so one draw more or less here
            // changes all later polygons.
            polygonColors.push_back(rng());
        }
    }
};

const Scene& scene()
{
    static const Scene s;
    return s;
}

std::vector<unsigned char> fontData()
{
    setResourceFolder(TVK_RESOURCE_DIR);
    return readFileToVector(getResourcePathString("Font-Regular.ttf", ""), fileLimits::kFont);
}

// Must run between nvgBeginFrame and nvgEndFrame, with a font already registered as "sans".
void drawOurs(NVGcontext* vg)
{
    const Scene& s = scene();
    nvgFontFace(vg, "sans");
    nvgFontSize(vg, 14);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    for (const Widget& w : s.widgets) {
        nvgBeginPath(vg);
        nvgRoundedRect(vg, w.x, w.y, w.w, w.h, 6);
        // The gradient's end points are absolute coordinates, not relative to the path, so the
        // paint is made anew for each widget.
        nvgFillPaint(vg, nvgLinearGradient(vg, w.x, w.y, w.x, w.y + w.h, nvgRGBA(92, 96, 104, 255), nvgRGBA(52, 54, 60, 255)));
        nvgFill(vg);
        nvgStrokeWidth(vg, 1);
        nvgStrokeColor(vg, nvgRGBA(20, 20, 24, 255));
        nvgStroke(vg);
        nvgFillColor(vg, nvgRGBA(230, 230, 230, 255));
        nvgText(vg, w.x + w.w / 2, w.y + w.h / 2, w.label.c_str(), nullptr);
    }
    for (size_t c = 0; c < s.curves.size(); ++c) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, s.curves[c][0].first, s.curves[c][0].second);
        for (const auto& [x, y] : s.curves[c])
            nvgLineTo(vg, x, y);
        nvgStrokeWidth(vg, 2);
        nvgLineJoin(vg, NVG_ROUND);
        nvgStrokeColor(vg, nvgHSL(float(c) / 20.0f, 0.7f, 0.55f));
        nvgStroke(vg);
    }
    for (size_t p = 0; p < s.polygons.size(); ++p) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, s.polygons[p][0].first, s.polygons[p][0].second);
        for (const auto& [x, y] : s.polygons[p])
            nvgLineTo(vg, x, y);
        nvgClosePath(vg);
        const unsigned c = s.polygonColors[p];
        // The low three bytes are red, green and blue: 0x00C08040 gives 64, 128, 192. drawQt
        // unpacks them the same way.
        nvgFillColor(vg, nvgRGBA(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, 255));
        nvgFill(vg);
    }
}

void drawQt(QPainter& p, const QString& family)
{
    const Scene& s = scene();
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(family);
    font.setPixelSize(12); // the same line height as size 14 above
    p.setFont(font);
    for (const Widget& w : s.widgets) {
        QLinearGradient g(w.x, w.y, w.x, w.y + w.h);
        g.setColorAt(0, QColor(92, 96, 104));
        g.setColorAt(1, QColor(52, 54, 60));
        p.setBrush(g);
        p.setPen(QPen(QColor(20, 20, 24), 1));
        p.drawRoundedRect(QRectF(w.x, w.y, w.w, w.h), 6, 6);
        // QPainter draws text with the pen, so the border's pen has to be replaced before the
        // label.
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRectF(w.x, w.y, w.w, w.h), Qt::AlignCenter, QString::fromStdString(w.label));
    }
    // Without this, drawPath would fill the curves with the last widget's gradient.
    p.setBrush(Qt::NoBrush);
    for (size_t c = 0; c < s.curves.size(); ++c) {
        QPainterPath path;
        path.moveTo(s.curves[c][0].first, s.curves[c][0].second);
        for (const auto& [x, y] : s.curves[c])
            path.lineTo(x, y);
        // The flat cap matches NanoVG's default butt cap; a QPen would otherwise use square caps.
        p.setPen(QPen(QColor::fromHslF(float(c) / 20.0f, 0.7f, 0.55f), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    // Drops the last curve's pen, which would outline the polygons; drawOurs only fills them.
    p.setPen(Qt::NoPen);
    for (size_t k = 0; k < s.polygons.size(); ++k) {
        QPolygonF poly;
        for (const auto& [x, y] : s.polygons[k])
            poly << QPointF(x, y);
        const unsigned c = s.polygonColors[k];
        p.setBrush(QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
        p.drawPolygon(poly, Qt::WindingFill);
    }
}

void BM_VectorRendererFrame(benchmark::State& state)
{
    tvk::test::OffscreenGLContext gl(kWidth, kHeight);
    if (!gl.valid()) {
        state.SkipWithError(gl.error().c_str());
        return;
    }
    NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    std::vector<unsigned char> font = fontData();
    // The final 0 leaves ownership of the bytes here, and NanoVG goes on reading them, so the
    // vector must outlive vg.
    nvgCreateFontMem(vg, "sans", font.data(), int(font.size()), 0);
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        nvgBeginFrame(vg, kWidth, kHeight, 1);
        drawOurs(vg);
        // NanoVG queues the shapes and sends them to GL here, so glFinish has to come after this
        // call.
        nvgEndFrame(vg);
        glFinish();
    };
    frame(); // glyphs into the atlas
    for (auto _ : state)
        frame();
    state.counters["draw_calls"] = vg->drawCallCount;
    // Needs the GL context, which is destroyed later, when gl leaves scope.
    nvgDeleteGL3(vg);
}

void BM_QPainterImageUploadFrame(benchmark::State& state)
{
    // QGuiApplication keeps references to argc and argv for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "bench_vg";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        // Qt reads the platform name while the application is constructed, so it is set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv); // lives for the whole program
    }
    tvk::test::OffscreenGLContext gl(kWidth, kHeight);
    if (!gl.valid()) {
        state.SkipWithError(gl.error().c_str());
        return;
    }
    const std::vector<unsigned char> font = fontData();
    const int id = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(font.data()), qsizetype(font.size())));
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    // The byte order matches GL_RGBA with GL_UNSIGNED_BYTE, and rows of 7680 bytes have no
    // padding, so the upload needs no conversion here.
    QImage image(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer reserves storage only; the timed loop then refills the same texture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (auto _ : state) {
        // 51 is 0.2 x 255, the clear colour of the other benchmark.
        image.fill(QColor(51, 51, 51));
        QPainter p(&image);
        drawQt(p, family);
        p.end();
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        glFinish();
    }
    glDeleteTextures(1, &texture);
}

} // namespace

// Wall-clock time is used because waiting in glFinish for the GPU need not show up as CPU time.
BENCHMARK(BM_VectorRendererFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterImageUploadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

#pragma once

// Drawing with the vector renderer into an offscreen GL framebuffer, and comparing the
// result with the same shape painted by QPainter into a QImage.

#include "render/vg/nanovg.h"
#include "support/gl_context.h"
#include "support/test_paths.h"

#include <QImage>
#include <QPainter>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace vgtest {

// The side of the square pictures most comparisons draw.
constexpr int kSize = 96;

// Premultiplied RGBA, rows from the top: what both sides of a comparison produce.
constexpr QImage::Format kFormat = QImage::Format_RGBA8888_Premultiplied;

class Canvas {
public:
    explicit Canvas(int width, int height, int flags = NVG_ANTIALIAS | NVG_STENCIL_STROKES)
        : gl(width, height)
    {
        if (gl.valid()) vg = nvgCreateGL3(flags);
    }
    ~Canvas()
    {
        if (vg) nvgDeleteGL3(vg);
    }

    bool valid() const { return gl.valid() && vg; }
    std::string error() const { return gl.valid() ? "the vector renderer did not start" : gl.error(); }
    NVGcontext* context() const { return vg; }

    // Clears to transparent black and draws one frame.
    QImage draw(const std::function<void(NVGcontext*)>& paint, float pixelRatio = 1.0f)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        nvgBeginFrame(vg, gl.width() / pixelRatio, gl.height() / pixelRatio, pixelRatio);
        paint(vg);
        nvgEndFrame(vg);
        return read();
    }

    QImage read() const
    {
        const std::vector<uint8_t> pixels = gl.readPixels();
        QImage image(gl.width(), gl.height(), kFormat);
        const size_t stride = size_t(gl.width()) * 4;
        for (int y = 0; y < gl.height(); ++y)
            std::copy_n(&pixels[size_t(gl.height() - 1 - y) * stride], stride, image.scanLine(y));
        return image;
    }

private:
    tvk::test::OffscreenGLContext gl;
    NVGcontext* vg = nullptr;
};

inline QImage reference(int width, int height, const std::function<void(QPainter&)>& paint)
{
    QImage image(width, height, kFormat);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return image;
}

// A 3 x 3 box blur, for comparisons that must forgive sub-pixel placement.
inline QImage softened(const QImage& image)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            int sum[4] = {}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= src.width() || ny >= src.height()) continue;
                    const QRgb p = src.pixel(nx, ny);
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p), ++n;
                }
            out.setPixel(x, y, qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
        }
    return out;
}

struct Difference {
    int worstInside = 0; // largest channel difference where the reference is locally flat
    int worstEdge = 0;   // largest channel difference next to a change in the reference,
                         // leaving out the few worst (corners where edges cross)
    std::vector<int> edgeDiffs;
    double coverageBias = 0; // (ours - reference) alpha summed over the image, in pixels
};

inline int channelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

inline Difference compare(const QImage& ours, const QImage& ref)
{
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = ref.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference d;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb r = b.pixel(x, y);
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, b.width() - 1), ny = std::clamp(y + dy, 0, b.height() - 1);
                    if (channelDiff(b.pixel(nx, ny), r) > 2) {
                        flat = false;
                        break;
                    }
                }
            const int diff = channelDiff(a.pixel(x, y), r);
            if (flat) d.worstInside = std::max(d.worstInside, diff);
            else d.edgeDiffs.push_back(diff);
            d.coverageBias += (qAlpha(a.pixel(x, y)) - qAlpha(r)) / 255.0;
        }
    std::sort(d.edgeDiffs.rbegin(), d.edgeDiffs.rend());
    return d;
}

// Writes ours, the reference and their difference (magnified four times) side by side,
// enlarged, for a person to look at.
inline void saveImages(const std::string& name, const QImage& ours, const QImage& ref)
{
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = ref.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage diff(b.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int v = std::min(255, channelDiff(a.pixel(x, y), b.pixel(x, y)) * 4);
            diff.setPixel(x, y, qRgb(v, v, v));
        }
    const int w = b.width(), h = b.height(), scale = std::max(1, 300 / std::max(w, h));
    QImage sheet(3 * w + 4, h, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(255, 255, 255));
    QPainter p(&sheet);
    p.fillRect(0, 0, w, h, QColor(255, 255, 255));
    p.drawImage(0, 0, a);
    p.drawImage(w + 2, 0, b);
    p.drawImage(2 * w + 4, 0, diff);
    p.end();
    sheet.scaled(sheet.size() * scale)
        .save(QString::fromStdString(tvk::test::screenshotPath("vg-" + name + ".png").string()));
}

struct Tolerance {
    int inside = 2;       // rounding of translucent colours
    int edge = 72;        // anti-aliased edges are estimated differently
    int corners = 6;      // edge pixels allowed up to twice `edge`, where edges cross
    double bias = 0.0;    // allowed summed coverage difference, in pixels; 0: a tenth of the perimeter
};

// Same picture within the tolerance: flat areas all but exact, edges close, and no
// systematic growth or shrinking of the shape.
inline void expectSame(const std::string& name, const QImage& ours, const QImage& ref, Tolerance tol = {})
{
    Difference d = compare(ours, ref);
    const size_t skip = std::min(d.edgeDiffs.size(), size_t(tol.corners));
    const bool cornersOk = d.edgeDiffs.empty() || d.edgeDiffs.front() <= 2 * tol.edge;
    d.worstEdge = skip < d.edgeDiffs.size() ? d.edgeDiffs[skip] : 0;
    int edgePixels = 0;
    const QImage b = ref.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const int alpha = qAlpha(b.pixel(x, y));
            edgePixels += alpha > 0 && alpha < 255;
        }
    const double allowedBias = tol.bias > 0 ? tol.bias : std::max(2.0, edgePixels * 0.1);
    const bool ok = d.worstInside <= tol.inside && d.worstEdge <= tol.edge && cornersOk &&
                    std::abs(d.coverageBias) <= allowedBias;
    saveImages(name, ours, ref);
    EXPECT_TRUE(ok) << name << ": inside " << d.worstInside << " (<= " << tol.inside << "), edge " << d.worstEdge
                    << " (<= " << tol.edge << "), worst corner " << (d.edgeDiffs.empty() ? 0 : d.edgeDiffs.front())
                    << ", coverage bias " << d.coverageBias << " px (|.| <= " << allowedBias
                    << ")";
}

} // namespace vgtest

#pragma once

// Drawing with the vector renderer into an offscreen GL framebuffer, and comparing the
// result with the same shape painted by QPainter into a QImage.

#include "render/vg/nanovg.h"
#include "support/gl_context.h"
#include "support/picture_compare.h"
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
        return drawFrame(paint, gl.width() / pixelRatio, gl.height() / pixelRatio, pixelRatio);
    }

    // The same over a frame of the canvas's own size, handed a pixel ratio that is not the viewport's.
    QImage drawHandingRatio(const std::function<void(NVGcontext*)>& paint, float pixelRatio)
    {
        return drawFrame(paint, float(gl.width()), float(gl.height()), pixelRatio);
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
    QImage drawFrame(const std::function<void(NVGcontext*)>& paint, float width, float height, float pixelRatio)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        nvgBeginFrame(vg, width, height, pixelRatio);
        paint(vg);
        nvgEndFrame(vg);
        return read();
    }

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

using Tolerance = tvk::test::PictureTolerance;

// Writes ours, the reference and their difference side by side, enlarged, for a person to
// look at.
inline void saveImages(const std::string& name, const QImage& ours, const QImage& ref)
{
    const int scale = std::max(1, 300 / std::max(ref.width(), ref.height()));
    const QImage sheet = tvk::test::differenceSheet(ours, ref);
    sheet.scaled(sheet.size() * scale)
        .save(QString::fromStdString(tvk::test::screenshotPath("vg-" + name + ".png").string()));
}

// Same picture within the tolerance: flat areas all but exact, edges close, and no
// systematic growth or shrinking of the shape.
inline void expectSame(const std::string& name, const QImage& ours, const QImage& ref, Tolerance tol = {})
{
    saveImages(name, ours, ref);
    EXPECT_TRUE(tvk::test::picturesMatch(ours, ref, tol)) << name;
}

} // namespace vgtest

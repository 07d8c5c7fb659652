#pragma once

// Pictures compared as a person would judge them: flat areas all but exact, anti-aliased
// edges close, and no shape grown or shrunk overall. Used for the vector renderer against
// QPainter, and for windows against the expected pictures under tests/data/pictures.
//
// An expected picture is written only on purpose: with TVK_UPDATE_SCREENSHOTS=1 (which
// tests/update-pictures sets) the comparison writes the picture it was given instead, after
// which a person looks at it before committing it. A failing comparison keeps the picture
// drawn, the expected one and their difference in <build>/screenshots/failed.

#include "support/test_paths.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tvk::test {

struct PictureTolerance {
    int inside = 2;    // rounding of translucent colours
    int edge = 72;     // anti-aliased edges are estimated differently
    int corners = 6;   // edge pixels allowed up to twice `edge`, where edges cross
    double bias = 0.0; // allowed summed coverage difference, in pixels; 0: a tenth of the edge pixels
};

inline int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The picture drawn, the reference and their difference (magnified four times) side by side.
inline QImage differenceSheet(const QImage& ours, const QImage& ref)
{
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = ref.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = std::max(a.width(), b.width()), h = std::max(a.height(), b.height());
    QImage diff(w, h, QImage::Format_ARGB32_Premultiplied);
    diff.fill(QColor(255, 0, 255));
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const int v = std::min(255, channelDifference(a.pixel(x, y), b.pixel(x, y)) * 4);
            diff.setPixel(x, y, qRgb(v, v, v));
        }
    QImage sheet(3 * w + 4, h, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(255, 255, 255));
    QPainter p(&sheet);
    p.drawImage(0, 0, a);
    p.drawImage(w + 2, 0, b);
    p.drawImage(2 * w + 4, 0, diff);
    p.end();
    return sheet;
}

// Whether ours is the reference within the tolerance, and if not, by how much.
inline testing::AssertionResult picturesMatch(const QImage& ours, const QImage& ref, PictureTolerance tol = {})
{
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = ref.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.size() != b.size())
        return testing::AssertionFailure() << "the picture is " << a.width() << " by " << a.height()
                                           << ", the reference " << b.width() << " by " << b.height();
    int worstInside = 0, edgePixels = 0;
    std::vector<int> edgeDiffs;
    double coverageBias = 0; // (ours - reference) alpha summed over the picture, in pixels
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QRgb r = b.pixel(x, y);
            // Flat where the reference's neighbours all share its colour.
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, b.width() - 1), ny = std::clamp(y + dy, 0, b.height() - 1);
                    if (channelDifference(b.pixel(nx, ny), r) > 2) {
                        flat = false;
                        break;
                    }
                }
            const int diff = channelDifference(a.pixel(x, y), r);
            if (flat)
                worstInside = std::max(worstInside, diff);
            else
                edgeDiffs.push_back(diff);
            coverageBias += (qAlpha(a.pixel(x, y)) - qAlpha(r)) / 255.0;
            edgePixels += qAlpha(r) > 0 && qAlpha(r) < 255;
        }
    std::sort(edgeDiffs.rbegin(), edgeDiffs.rend());
    const size_t skip = std::min(edgeDiffs.size(), size_t(tol.corners));
    const int worstCorner = edgeDiffs.empty() ? 0 : edgeDiffs.front();
    const int worstEdge = skip < edgeDiffs.size() ? edgeDiffs[skip] : 0;
    const double allowedBias = tol.bias > 0 ? tol.bias : std::max(2.0, edgePixels * 0.1);
    if (worstInside <= tol.inside && worstEdge <= tol.edge && worstCorner <= 2 * tol.edge &&
        std::abs(coverageBias) <= allowedBias)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "inside " << worstInside << " (<= " << tol.inside << "), edge "
                                       << worstEdge << " (<= " << tol.edge << "), worst corner " << worstCorner
                                       << " (<= " << 2 * tol.edge << "), coverage bias " << coverageBias
                                       << " px (|.| <= " << allowedBias << ")";
}

// The picture drawn, the expected one and their difference kept as <build>/screenshots/failed/
// <kept>.drawn.png, .expected.png and .difference.png; says where, for a failure's message.
inline std::string keepFailedPictures(const std::string& kept, const QImage& picture, const QImage& expected)
{
    const std::filesystem::path failed = screenshotPath("failed");
    std::filesystem::create_directories(failed);
    const auto file = [&](const char* what) { return QString::fromStdString((failed / (kept + what)).string()); };
    picture.save(file(".drawn.png"));
    expected.save(file(".expected.png"));
    differenceSheet(picture, expected).save(file(".difference.png"));
    return "; the pictures are kept in " + failed.string();
}

// The picture (saved as <build>/screenshots/<name>.png to be looked at) against the expected
// tests/data/pictures/<name>.png.
inline testing::AssertionResult matchesExpectedPicture(const std::string& name, const QImage& picture,
                                                       PictureTolerance tol = {})
{
    const QString drawn = QString::fromStdString(screenshotPath(name + ".png").string());
    picture.save(drawn);
    const std::filesystem::path expectedPath = dataPath("pictures") / (name + ".png");
    const QString expectedFile = QString::fromStdString(expectedPath.string());
    const char* update = std::getenv("TVK_UPDATE_SCREENSHOTS");
    if (update && std::strcmp(update, "1") == 0) {
        std::filesystem::create_directories(expectedPath.parent_path());
        if (!picture.save(expectedFile))
            return testing::AssertionFailure() << "cannot write " << expectedPath.string();
        return testing::AssertionSuccess();
    }
    const QImage expected(expectedFile);
    if (expected.isNull())
        return testing::AssertionFailure() << "no expected picture " << expectedPath.string() << ": look at "
                                           << drawn.toStdString() << ", then run tests/update-pictures";
    testing::AssertionResult same = picturesMatch(picture, expected, tol);
    if (same) return same;
    return testing::AssertionFailure() << name << " differs from " << expectedPath.string() << ": "
                                       << same.message() << keepFailedPictures(name, picture, expected);
}

} // namespace tvk::test

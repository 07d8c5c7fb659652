/*
 * Builds a palette by sorting pixels into a colour histogram, turning the histogram into prefix
 * sums and repeatedly cutting the box with the largest squared error in two. buildPalette() drives
 * this: computeMoments() must run before any box is measured, since boxSum(), bottom() and top()
 * read the tables as prefix sums. Each final box becomes one palette entry, its average colour,
 * and its cells are labelled with that entry's number. The two look-up methods answer from the
 * stored result and labels, which the next build replaces.
 */
#include "video/wu_color_quant.h"

#include <algorithm>

namespace ColorQuant {

namespace {

constexpr int kRed = 0, kGreen = 1, kBlue = 2;
// The highest index on an axis, 128. Index 0 is an empty border, so pixels use 1 to 128 and a
// prefix sum can look one step below without a special case.
constexpr int kLast = WuColorQuant::kSide - 1;

inline std::size_t cell(int r, int g, int b)
{
    return static_cast<std::size_t>(r) * WuColorQuant::kSide * WuColorQuant::kSide +
           static_cast<std::size_t>(g) * WuColorQuant::kSide + static_cast<std::size_t>(b);
}

inline double squareSum(double r, double g, double b)
{
    return r * r + g * g + b * b;
}

} // namespace

WuColorQuant::WuColorQuant()
    : weight(kCells, 0), sumR(kCells, 0), sumG(kCells, 0), sumB(kCells, 0), sumSquares(kCells, 0.0),
      labels(kCells, 0)
{
}

WuColorQuant::~WuColorQuant() = default;

// Inclusion and exclusion over the eight corners. Lower bounds are exclusive and upper bounds
// inclusive: r0 = 10 and r1 = 20 covers red cells 11 to 20. Boxes sharing a bound therefore share
// no cell.
template <typename T> T WuColorQuant::boxSum(const box& c, const std::vector<T>& t) const
{
    return t[cell(c.r1, c.g1, c.b1)] - t[cell(c.r1, c.g1, c.b0)] - t[cell(c.r1, c.g0, c.b1)] +
           t[cell(c.r1, c.g0, c.b0)] - t[cell(c.r0, c.g1, c.b1)] + t[cell(c.r0, c.g1, c.b0)] +
           t[cell(c.r0, c.g0, c.b1)] - t[cell(c.r0, c.g0, c.b0)];
}

// Minus the four-corner sum at the box's lower bound on the axis.
template <typename T> T WuColorQuant::bottom(const box& c, int axis, const std::vector<T>& t) const
{
    switch (axis) {
    case kRed:
        return -t[cell(c.r0, c.g1, c.b1)] + t[cell(c.r0, c.g1, c.b0)] + t[cell(c.r0, c.g0, c.b1)] -
               t[cell(c.r0, c.g0, c.b0)];
    case kGreen:
        return -t[cell(c.r1, c.g0, c.b1)] + t[cell(c.r1, c.g0, c.b0)] + t[cell(c.r0, c.g0, c.b1)] -
               t[cell(c.r0, c.g0, c.b0)];
    default:
        return -t[cell(c.r1, c.g1, c.b0)] + t[cell(c.r1, c.g0, c.b0)] + t[cell(c.r0, c.g1, c.b0)] -
               t[cell(c.r0, c.g0, c.b0)];
    }
}

// The four-corner sum at position p on the axis.
template <typename T> T WuColorQuant::top(const box& c, int axis, int p, const std::vector<T>& t) const
{
    switch (axis) {
    case kRed:
        return t[cell(p, c.g1, c.b1)] - t[cell(p, c.g1, c.b0)] - t[cell(p, c.g0, c.b1)] + t[cell(p, c.g0, c.b0)];
    case kGreen:
        return t[cell(c.r1, p, c.b1)] - t[cell(c.r1, p, c.b0)] - t[cell(c.r0, p, c.b1)] + t[cell(c.r0, p, c.b0)];
    default:
        return t[cell(c.r1, c.g1, p)] - t[cell(c.r1, c.g0, p)] - t[cell(c.r0, c.g1, p)] + t[cell(c.r0, c.g0, p)];
    }
}

// The summed squared distance of the box's pixels from their mean, not divided by their number, so
// well-filled boxes count for more. Red values 10 and 14 give 296 - 24 * 24 / 2 = 8. The box must
// hold at least one pixel, which is so for both halves of a successful cut.
double WuColorQuant::variance(const box& c) const
{
    const double r = static_cast<double>(boxSum(c, sumR));
    const double g = static_cast<double>(boxSum(c, sumG));
    const double b = static_cast<double>(boxSum(c, sumB));
    return boxSum(c, sumSquares) - squareSum(r, g, b) / static_cast<double>(boxSum(c, weight));
}

// The box's sum of squares is the same for every cut, so the largest score leaves the smallest
// total error in the two halves. For red values 10, 14 and 200, cutting after 14 scores 288 +
// 40000 = 40288, and cutting after 10 only 100 + 22898 = 22998. The cut stays -1 when no position
// leaves pixels on both sides; on a tie the lowest position wins.
double WuColorQuant::maximize(const box& c, int axis, int first, int last, int& cut, std::int64_t wholeR,
                              std::int64_t wholeG, std::int64_t wholeB, std::int64_t wholeW) const
{
    const std::int64_t baseR = bottom(c, axis, sumR), baseG = bottom(c, axis, sumG);
    const std::int64_t baseB = bottom(c, axis, sumB), baseW = bottom(c, axis, weight);
    double best = 0.0;
    cut = -1;
    for (int i = first; i < last; ++i) {
        const std::int64_t halfR = baseR + top(c, axis, i, sumR), halfG = baseG + top(c, axis, i, sumG);
        const std::int64_t halfB = baseB + top(c, axis, i, sumB), halfW = baseW + top(c, axis, i, weight);
        if (halfW == 0) continue;
        const std::int64_t restW = wholeW - halfW;
        if (restW == 0) continue;
        const double score =
            squareSum(double(halfR), double(halfG), double(halfB)) / double(halfW) +
            squareSum(double(wholeR - halfR), double(wholeG - halfG), double(wholeB - halfB)) / double(restW);
        if (score > best) {
            best = score;
            cut = i;
        }
    }
    return best;
}

bool WuColorQuant::cutBox(box& one, box& two) const
{
    const std::int64_t wholeR = boxSum(one, sumR), wholeG = boxSum(one, sumG);
    const std::int64_t wholeB = boxSum(one, sumB), wholeW = boxSum(one, weight);
    int cutR = -1, cutG = -1, cutB = -1;
    // Starting one above the lower bound and stopping before the upper one keeps both halves at
    // least one cell thick.
    const double maxR = maximize(one, kRed, one.r0 + 1, one.r1, cutR, wholeR, wholeG, wholeB, wholeW);
    const double maxG = maximize(one, kGreen, one.g0 + 1, one.g1, cutG, wholeR, wholeG, wholeB, wholeW);
    const double maxB = maximize(one, kBlue, one.b0 + 1, one.b1, cutB, wholeR, wholeG, wholeB, wholeW);

    int axis = kBlue;
    // When no axis can be cut all three scores are 0 and this branch is taken, so testing cutR is
    // enough. Green or blue wins only with a score above 0, which comes with a valid cut. On
    // failure both boxes are left unchanged.
    if (maxR >= maxG && maxR >= maxB) {
        axis = kRed;
        if (cutR < 0) return false;
    } else if (maxG >= maxR && maxG >= maxB) {
        axis = kGreen;
    }
    // The upper bounds must be copied before the switch, which lowers one of them in the first box
    // to the cut.
    two.r1 = one.r1;
    two.g1 = one.g1;
    two.b1 = one.b1;
    switch (axis) {
    case kRed:
        two.r0 = one.r1 = cutR;
        two.g0 = one.g0;
        two.b0 = one.b0;
        break;
    case kGreen:
        two.g0 = one.g1 = cutG;
        two.r0 = one.r0;
        two.b0 = one.b0;
        break;
    default:
        two.b0 = one.b1 = cutB;
        two.r0 = one.r0;
        two.g0 = one.g0;
        break;
    }
    // The volume counts histogram cells, not pixels; buildPalette() uses it to spot boxes that
    // can't be cut further.
    one.volume = (one.r1 - one.r0) * (one.g1 - one.g0) * (one.b1 - one.b0);
    two.volume = (two.r1 - two.r0) * (two.g1 - two.g0) * (two.b1 - two.b0);
    return true;
}

// Every table becomes its three-dimensional prefix sum.
void WuColorQuant::computeMoments()
{
    std::vector<std::int64_t> areaW(kSide), areaR(kSide), areaG(kSide), areaB(kSide);
    std::vector<double> areaSquares(kSide);
    // Works in place: each raw cell is read into the line sums before it is overwritten, and the
    // plane below is already finished because r rises. The area sums hold this plane's total up to
    // the current g and b. A second run without refilling the tables would sum the sums.
    for (int r = 1; r <= kLast; ++r) {
        std::fill(areaW.begin(), areaW.end(), 0);
        std::fill(areaR.begin(), areaR.end(), 0);
        std::fill(areaG.begin(), areaG.end(), 0);
        std::fill(areaB.begin(), areaB.end(), 0);
        std::fill(areaSquares.begin(), areaSquares.end(), 0.0);
        for (int g = 1; g <= kLast; ++g) {
            std::int64_t lineW = 0, lineR = 0, lineG = 0, lineB = 0;
            double lineSquares = 0.0;
            for (int b = 1; b <= kLast; ++b) {
                const std::size_t at = cell(r, g, b), below = cell(r - 1, g, b);
                lineW += weight[at];
                lineR += sumR[at];
                lineG += sumG[at];
                lineB += sumB[at];
                lineSquares += sumSquares[at];
                areaW[b] += lineW;
                areaR[b] += lineR;
                areaG[b] += lineG;
                areaB[b] += lineB;
                areaSquares[b] += lineSquares;
                weight[at] = weight[below] + areaW[b];
                sumR[at] = sumR[below] + areaR[b];
                sumG[at] = sumG[below] + areaG[b];
                sumB[at] = sumB[below] + areaB[b];
                sumSquares[at] = sumSquares[below] + areaSquares[b];
            }
        }
    }
}

const QuantResult* WuColorQuant::buildPalette(const std::uint8_t* pixels, std::size_t byteCount, int maxColors)
{
    // 256 is the limit because a label is one byte.
    maxColors = std::clamp(maxColors, 1, 256);
    std::fill(weight.begin(), weight.end(), 0);
    std::fill(sumR.begin(), sumR.end(), 0);
    std::fill(sumG.begin(), sumG.end(), 0);
    std::fill(sumB.begin(), sumB.end(), 0);
    std::fill(sumSquares.begin(), sumSquares.end(), 0.0);
    std::fill(labels.begin(), labels.end(), 0);

    // Stops before an incomplete last pixel. Halving puts neighbouring values together, 254 and
    // 255 both in cell 128, but the sums keep the full values so that averages lose nothing to the
    // coarser cells.
    for (std::size_t i = 0; i + 3 < byteCount; i += 4) {
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        const std::size_t at = cell((r >> 1) + 1, (g >> 1) + 1, (b >> 1) + 1);
        weight[at] += 1;
        sumR[at] += r;
        sumG[at] += g;
        sumB[at] += b;
        sumSquares[at] += static_cast<double>(r * r + g * g + b * b);
    }
    computeMoments();

    std::vector<box> cubes(static_cast<std::size_t>(maxColors));
    std::vector<double> variances(static_cast<std::size_t>(maxColors), 0.0);
    cubes[0].r1 = cubes[0].g1 = cubes[0].b1 = kLast;
    cubes[0].volume = kLast * kLast * kLast;
    int count = maxColors;
    int next = 0;
    for (int i = 1; i < maxColors; ++i) {
        if (cutBox(cubes[next], cubes[i])) {
            // A single cell can't be cut, so its error is set to 0 even if its pixels differ, and
            // it isn't chosen again.
            variances[next] = cubes[next].volume > 1 ? variance(cubes[next]) : 0.0;
            variances[i] = cubes[i].volume > 1 ? variance(cubes[i]) : 0.0;
        } else {
            variances[next] = 0.0;
            // Slot i got no box, so the loop's increment brings it round again. The box that
            // failed now has error 0 and drops out of the choice.
            --i;
        }
        next = 0;
        double largest = variances[0];
        for (int k = 1; k <= i; ++k) {
            if (variances[k] > largest) {
                largest = variances[k];
                next = k;
            }
        }
        // Nothing is left worth cutting, so the palette ends up smaller than asked. An image of
        // one colour fails its first cut, i falls back to 0 and count becomes 1.
        if (largest <= 0.0) {
            count = i + 1;
            break;
        }
    }

    // Frees the previous result, so pointers returned by earlier builds or by getResult() end
    // here.
    result = std::make_unique<QuantResult>(count);
    std::vector<std::uint8_t>& palette = result->getPalette();
    for (int k = 0; k < count; ++k) {
        const box& c = cubes[static_cast<std::size_t>(k)];
        // The boxes together fill cells 1 to 128 on every axis without overlap, so colours that
        // don't occur in the image get a label too.
        for (int r = c.r0 + 1; r <= c.r1; ++r)
            for (int g = c.g0 + 1; g <= c.g1; ++g)
                for (int b = c.b0 + 1; b <= c.b1; ++b) labels[cell(r, g, b)] = static_cast<std::uint8_t>(k);
        const std::int64_t w = boxSum(c, weight);
        std::uint8_t* colour = &palette[static_cast<std::size_t>(k) * 4];
        colour[3] = 255;
        // Without pixels, as for an empty image, the entry stays opaque black. Otherwise the
        // average is rounded down: red values 10 and 15 give 12.
        if (w != 0) {
            colour[0] = static_cast<std::uint8_t>(boxSum(c, sumB) / w);
            colour[1] = static_cast<std::uint8_t>(boxSum(c, sumG) / w);
            colour[2] = static_cast<std::uint8_t>(boxSum(c, sumR) / w);
        }
    }
    return result.get();
}

void WuColorQuant::getPaletteColor(int i, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const
{
    if (!result) return;
    // A negative index falls back to entry 0 as well; it exists after any build, since the count
    // is at least 1.
    if (i < 0 || i >= result->getColorCount()) i = 0;
    const std::uint8_t* colour = &result->getPalette()[static_cast<std::size_t>(i) * 4];
    b = colour[0];
    g = colour[1];
    r = colour[2];
}

int WuColorQuant::getPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) const
{
    if (!result) return -1;
    // Must use the same cell mapping as the histogram in buildPalette(), or labels would be read
    // from the wrong cells.
    return labels[cell((r >> 1) + 1, (g >> 1) + 1, (b >> 1) + 1)];
}

} // namespace ColorQuant

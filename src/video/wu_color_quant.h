#pragma once

// Wu's colour quantiser: reduces one RGBA image's colours to at most a requested number by
// cutting boxes of a 7-bit-a-channel colour histogram where the variance drops most, with
// cumulative moments so that any box's sums cost eight look-ups. Alpha plays no part. One
// thread uses a quantiser; its answers refer to its last build. The tables take about 84 MiB.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ColorQuant {

// The palette found: 4 bytes a colour, blue, green, red, alpha (always 255).
class QuantResult {
public:
    explicit QuantResult(int count) : palette(static_cast<std::size_t>(count) * 4, 0) {}
    virtual ~QuantResult() = default;
    int getColorCount() const { return static_cast<int>(palette.size() / 4); }
    const std::vector<std::uint8_t>& getPalette() const { return palette; }
    std::vector<std::uint8_t>& getPalette() { return palette; }

private:
    std::vector<std::uint8_t> palette;
};

class WuColorQuant {
public:
    WuColorQuant();
    virtual ~WuColorQuant();
    WuColorQuant(const WuColorQuant&) = delete;
    WuColorQuant& operator=(const WuColorQuant&) = delete;

    // pixels: RGBA bytes, byteCount four times the pixel count; maxColors at most 256.
    // The result stays owned by the quantiser.
    const QuantResult* buildPalette(const std::uint8_t* pixels, std::size_t byteCount, int maxColors);
    // Entry i's colour (entry 0 for an i past the colours found); untouched without a result.
    void getPaletteColor(int i, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
    // The entry that represents the colour; -1 before any build.
    int getPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    const QuantResult* getResult() const { return result.get(); }

    static constexpr int kSide = 129;
    static constexpr std::size_t kCells = static_cast<std::size_t>(kSide) * kSide * kSide;

private:
    struct box {
        int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0;
        int volume = 0;
    };
    template <typename T> T boxSum(const box& cube, const std::vector<T>& table) const;
    template <typename T> T bottom(const box& cube, int axis, const std::vector<T>& table) const;
    template <typename T> T top(const box& cube, int axis, int position, const std::vector<T>& table) const;
    double variance(const box& cube) const;
    double maximize(const box& cube, int axis, int first, int last, int& cut, std::int64_t wholeR,
                    std::int64_t wholeG, std::int64_t wholeB, std::int64_t wholeW) const;
    bool cutBox(box& one, box& two) const;
    void computeMoments();

    std::vector<std::int64_t> weight, sumR, sumG, sumB;
    std::vector<double> sumSquares;
    std::vector<std::uint8_t> labels;
    std::unique_ptr<QuantResult> result;
};

} // namespace ColorQuant

// The PSD reader against files written by ImageMagick and psd-tools: names, boxes, hidden flags
// and pixels as psd-tools reads them (live when it is installed, else its committed dump), and
// damaged files refused with a message.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/file_util.h"
#include "import/psd_reader.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace {

using psdReader::psdDocument;

// Checks parsing and layer decoding from three sides: agreement with a second reader, files cut at
// each possible length, and single fields overwritten with bad values. A fixture's bytes go
// through parse, which fills the layer list, and decodeLayer then turns one layer at a time into
// RGBA. Failures can show at either stage, so the tests look at the returned flag, the error text
// and what the output holds afterwards. The damage cases first parse an intact copy, as the place
// of the pixel data is known only from its result.
std::vector<unsigned char> psdFixture(const std::string& name)
{
    std::vector<unsigned char> bytes = tvk::test::fileVector(tvk::test::dataPath("psd/" + name).string());
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

bool psdToolsInstalled()
{
    // The import runs under the same interpreter path that the dump uses below, so success here
    // speaks for that run. The shell's exit status is 0 only when the import worked.
    return std::system("/usr/bin/python3 -c 'import psd_tools' >/dev/null 2>&1") == 0;
}

// What psd-tools reads in the fixture: run now when it is there, else the dump it wrote.
nlohmann::json psdToolsView(const std::string& name)
{
    const std::string folder = tvk::test::dataPath("psd").string();
    if (!psdToolsInstalled()) return nlohmann::json::parse(tvk::test::fileBytes(folder + "/" + name + ".expected.json"));
    const std::string command = "/usr/bin/python3 " + folder + "/dump_with_psd_tools.py " + folder + "/" + name + ".psd";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // fread returns 0 at the end of the output, which stops the loop. The count is passed to
        // append because the buffer has no terminating zero.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    // parse throws on empty or broken text, so a dump script that printed nothing ends the test
    // instead of passing for a document without layers.
    return nlohmann::json::parse(out);
}

std::vector<unsigned char> fromHex(const std::string& hex)
{
    // Two digits make a byte: "ff8000" becomes 255, 128, 0. An empty string gives no bytes, which
    // is what a layer without pixels needs.
    std::vector<unsigned char> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)std::stoi(hex.substr(2 * i, 2), nullptr, 16);
    return bytes;
}

TEST(PsdReader, AgreesWithPsdToolsOnNamesBoxesAndPixels)
{
    // 16-bit samples: psd-tools scales them, we keep the high byte; they may differ by one.
    for (const auto& [name, tolerance] : {std::pair{"layers", 0}, {"raw", 0}, {"deep16", 1}}) {
        SCOPED_TRACE(name);
        const nlohmann::json expected = psdToolsView(name);
        const std::vector<unsigned char> bytes = psdFixture(std::string(name) + ".psd");
        psdDocument doc;
        std::string error;
        ASSERT_TRUE(doc.parse(bytes.data(), bytes.size(), error)) << error;
        EXPECT_EQ(doc.getColumns(), expected["width"]);
        EXPECT_EQ(doc.getRows(), expected["height"]);
        // Must stop the test on a mismatch, because the loop uses the same index in both lists.
        ASSERT_EQ(doc.getLayers().size(), expected["layers"].size());
        for (std::size_t i = 0; i < doc.getLayers().size(); ++i) {
            const psdReader::psdLayer& layer = doc.getLayers()[i];
            const nlohmann::json& want = expected["layers"][i];
            SCOPED_TRACE(want["name"].get<std::string>());
            EXPECT_EQ(layer.name, want["name"]);
            EXPECT_EQ((std::vector<int>{layer.left, layer.top, layer.right, layer.bottom}), want["box"].get<std::vector<int>>());
            EXPECT_EQ(layer.hidden, want["hidden"]);
            std::vector<unsigned char> rgba;
            ASSERT_TRUE(doc.decodeLayer(i, rgba, error)) << error;
            // A layer with no rgba entry counts as empty: decoding it must succeed and return no
            // bytes.
            const std::vector<unsigned char> wantRgba = fromHex(want.value("rgba", ""));
            ASSERT_EQ(rgba.size(), wantRgba.size());
            int worst = 0;
            // The bytes are promoted to int before subtracting, so 127 against 128 gives -1 and a
            // difference of 1, with no wrap-around. Keeping the worst one gives a single report
            // per layer.
            for (std::size_t k = 0; k < rgba.size(); ++k) worst = std::max(worst, std::abs(rgba[k] - wantRgba[k]));
            EXPECT_LE(worst, tolerance);
        }
    }
}

TEST(PsdReader, EveryCutOfAFileIsRefusedOrReadsTheSameLayers)
{
    const std::vector<unsigned char> whole = psdFixture("layers.psd");
    psdDocument full;
    std::string error;
    ASSERT_TRUE(full.parse(whole.data(), whole.size(), error));
    int refused = 0;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // A copy of its own, so that reading past the cut shows under the address sanitizer.
        const std::vector<unsigned char> part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        psdDocument doc;
        // Cleared for each cut, so that a message from an earlier one cannot satisfy the check
        // below.
        error.clear();
        if (!doc.parse(part.data(), part.size(), error)) {
            EXPECT_NE(error.find("cut short"), std::string::npos) << cut << ": " << error;
            ++refused;
            continue;
        }
        // What is kept after the layers (the merged picture) may be cut without harm.
        ASSERT_EQ(doc.getLayers().size(), full.getLayers().size()) << cut;
        std::vector<unsigned char> a, b;
        for (std::size_t i = 0; i < doc.getLayers().size(); ++i) {
            ASSERT_TRUE(doc.decodeLayer(i, a, error)) << cut << ": " << error;
            // The result is not checked here: if the whole file failed to decode, the comparison
            // with a would show it.
            full.decodeLayer(i, b, error);
            ASSERT_EQ(a, b) << cut;
        }
    }
    // Guards against a loop that proves nothing: if parse accepted nearly every cut, the checks on
    // the message would hardly run.
    EXPECT_GT(refused, 100);
}

// Big-endian writes into a copy of a fixture.
void put16(std::vector<unsigned char>& bytes, std::size_t at, unsigned v)
{
    // The high byte goes first, so 0x7FFF is stored as 7F FF. There is no bounds check: the offset
    // must leave room for both bytes.
    bytes[at] = (unsigned char)(v >> 8);
    bytes[at + 1] = (unsigned char)v;
}

void put32(std::vector<unsigned char>& bytes, std::size_t at, unsigned v)
{
    // The upper half goes first: 100000 is 0x000186A0 and is stored as 00 01 86 A0.
    put16(bytes, at, v >> 16);
    put16(bytes, at + 2, v & 0xFFFF);
}

// The offset of the layer count: after the 26-byte header, the colour mode data, the image
// resources and the two section lengths.
std::size_t layerCountOffset(const std::vector<unsigned char>& bytes)
{
    auto get32 = [&](std::size_t at) {
        // Each of the shifted bytes is widened first. As a plain int, a byte of 0x80 or more moved
        // up by 24 would run into the sign bit.
        return std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16 | std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    std::size_t at = 26;
    // Each of the two sections is a four-byte length followed by that many bytes. With lengths of
    // 0 and 100, the offset goes from 26 to 30 and then to 134, and the count lies at 142.
    at += 4 + get32(at);
    at += 4 + get32(at);
    return at + 8;
}

TEST(PsdReader, HostileFilesAreRefusedWithAMessage)
{
    const std::vector<unsigned char> good = psdFixture("layers.psd");
    psdDocument reference;
    std::string error;
    ASSERT_TRUE(reference.parse(good.data(), good.size(), error));
    const std::size_t count = layerCountOffset(good);
    // The first record is the bottom layer (bg, 40 x 30, PackBits); its first channel's data.
    const psdReader::psdChannel firstChannel = reference.getLayers().back().channels.front();

    // The apply functions capture nothing, so the lambdas convert to plain function pointers.
    // atParse tells whether parse must refuse the file or only decodeLayer.
    struct damage {
        const char* what;
        void (*apply)(std::vector<unsigned char>&, std::size_t count, std::size_t channel);
        const char* message;
        bool atParse;
    };
    // The first layer record starts at c + 2, after the count. Its bottom edge is at + 8, its
    // channel count at + 16 and the first channel's length at + 20. At ch stands the compression,
    // followed by the row lengths. As signed values, 0xFFFFFFF0 puts the bottom at -16, and 0x8000
    // makes the count -32768, whose positive form no longer fits in 16 bits.
    const damage cases[] = {
        {"no signature", [](auto& b, auto, auto) { b[0] = 'X'; }, "not a PSD file", true},
        {"large document", [](auto& b, auto, auto) { put16(b, 4, 2); }, "PSB", true},
        {"huge canvas", [](auto& b, auto, auto) { put32(b, 14, 100000), put32(b, 18, 100000); }, "larger than", true},
        {"no channels", [](auto& b, auto, auto) { put16(b, 12, 0); }, "0 channels", true},
        {"32 bits", [](auto& b, auto, auto) { put16(b, 22, 32); }, "32-bit", true},
        {"CMYK", [](auto& b, auto, auto) { put16(b, 24, 4); }, "colour mode 4", true},
        {"colour data past the end", [](auto& b, auto, auto) { put32(b, 26, 0x7FFFFFFF); }, "cut short", true},
        {"too many layers", [](auto& b, auto c, auto) { put16(b, c, 0x7FFF); }, "does not fit", true},
        {"too many negative layers", [](auto& b, auto c, auto) { put16(b, c, 0x8000); }, "does not fit", true},
        {"huge layer", [](auto& b, auto c, auto) { put32(b, c + 2 + 8, 0x7FFFFFFF); }, "larger than", true},
        {"inverted layer", [](auto& b, auto c, auto) { put32(b, c + 2 + 8, 0xFFFFFFF0); }, "inverted", true},
        {"many channels", [](auto& b, auto c, auto) { put16(b, c + 2 + 16, 200); }, "channels", true},
        {"channel past the section", [](auto& b, auto c, auto) { put32(b, c + 2 + 18 + 2, 0x00FFFFFF); }, "cut short", true},
        {"row lengths too long", [](auto& b, auto, auto ch) { put16(b, ch + 2, 0xFFFF); }, "add up to more", false},
        {"row lengths too short", [](auto& b, auto, auto ch) { put16(b, ch + 2, 1); }, "PackBits row 0", false},
        {"unknown compression", [](auto& b, auto, auto ch) { put16(b, ch, 9); }, "compression 9", false},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Each case damages a fresh copy, so the message can be traced to one change.
        std::vector<unsigned char> bytes = good;
        d.apply(bytes, count, firstChannel.offset);
        psdDocument doc;
        error.clear();
        const bool parsed = doc.parse(bytes.data(), bytes.size(), error);
        ASSERT_EQ(parsed, !d.atParse) << error;
        if (parsed) {
            std::vector<unsigned char> rgba;
            // The damaged channel was taken from the last layer in the list, so that is the one to
            // decode.
            EXPECT_FALSE(doc.decodeLayer(doc.getLayers().size() - 1, rgba, error));
            EXPECT_TRUE(rgba.empty());
        } else {
            // A refused file must not leave behind the layers read before the fault was met.
            EXPECT_TRUE(doc.getLayers().empty());
        }
        EXPECT_NE(error.find(d.message), std::string::npos) << error;
    }
}

} // namespace

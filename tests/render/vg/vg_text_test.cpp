#include "vg_pixels.h"

#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "support/file_bytes.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdlib>


using vgtest::Canvas;
using vgtest::expectSame;
using vgtest::reference;

namespace {

// Text reference images need Qt's font machinery, which needs an application object.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "test_render_vg";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv); // lives for the whole test program
    }
}

std::vector<unsigned char> fontBytes(const char* resource)
{
    tvk::test::useBuiltResources();
    return tvk::test::fileVector(getResourcePathString(resource, ""));
}

class Text : public testing::Test {
protected:
    void SetUp() override
    {
        regular = fontBytes("Font-Regular.ttf");
        ASSERT_FALSE(regular.empty());
    }
    int addFont(NVGcontext* vg, const char* name)
    {
        return nvgCreateFontMem(vg, name, regular.data(), int(regular.size()), 0);
    }
    std::vector<unsigned char> regular;
};

// DejaVu Sans: 2048 units to the em, ascender 1901, descender -483.
constexpr float kSizePerEm = (1901.0f + 483.0f) / 2048.0f;

} // namespace

TEST_F(Text, StringsMatchRasterPainter)
{
    ensureGuiApplication();
    const int family = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(regular.data()), qsizetype(regular.size())));
    ASSERT_GE(family, 0);
    const QString familyName = QFontDatabase::applicationFontFamilies(family).value(0);

    struct Case {
        const char* text;
        int em;
    } cases[] = {{"Hello, World", 16}, {"Timeline 0:42", 22}, {"Wg|jy", 30}};
    Canvas canvas(220, 48);
    TVK_REQUIRE_GL(canvas);
    ASSERT_GE(addFont(canvas.context(), "sans"), 0);
    for (const Case& c : cases) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            nvgFontFace(vg, "sans");
            nvgFontSize(vg, c.em * kSizePerEm);
            nvgFillColor(vg, nvgRGBA(20, 20, 20, 255));
            nvgText(vg, 6, 34, c.text, nullptr);
        });
        const QImage ref = reference(220, 48, [&](QPainter& p) {
            QFont font(familyName);
            font.setPixelSize(c.em);
            font.setHintingPreference(QFont::PreferVerticalHinting);
            p.setFont(font);
            p.setPen(QColor(20, 20, 20));
            p.drawText(QPointF(6, 34), QString::fromUtf8(c.text));
        });
        // Glyphs sit up to half a pixel apart with the two rasterisers' positioning: compared
        // softened over three pixels, the ink must agree.
        vgtest::Tolerance tol;
        tol.inside = 12;
        tol.edge = 64;
        expectSame(std::string("text-") + std::to_string(c.em), vgtest::softened(ours), vgtest::softened(ref), tol);
    }
}

TEST_F(Text, MeasuresAlignsAndWraps)
{
    Canvas canvas(64, 64);
    TVK_REQUIRE_GL(canvas);
    NVGcontext* vg = canvas.context();
    ASSERT_EQ(nvgFindFont(vg, "sans"), -1);
    ASSERT_EQ(addFont(vg, "sans"), 0);
    EXPECT_EQ(nvgFindFont(vg, "sans"), 0);
    nvgFontFace(vg, "sans");
    nvgFontSize(vg, 20);

    float asc, desc, lineh;
    nvgTextMetrics(vg, &asc, &desc, &lineh);
    EXPECT_NEAR(asc - desc, 20.0f, 1e-3f); // the size spans ascender to descender
    EXPECT_GE(lineh, 20.0f);

    float b[4];
    const float width = nvgTextBounds(vg, 10, 50, "Hello", nullptr, b);
    EXPECT_GT(width, 30.0f);
    EXPECT_NEAR(b[1], 50 - asc, 1e-3f);
    EXPECT_NEAR(b[3], 50 - desc, 1e-3f);

    // Alignment moves the text by its advance; vertical alignment moves the line.
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_TOP);
    float r[4];
    EXPECT_FLOAT_EQ(nvgTextBounds(vg, 10, 50, "Hello", nullptr, r), width);
    EXPECT_NEAR(r[0], b[0] - width, 1e-3f);
    EXPECT_NEAR(r[1], 50.0f, 1e-3f);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);

    // Letter spacing adds to every advance.
    nvgTextLetterSpacing(vg, 2);
    EXPECT_NEAR(nvgTextBounds(vg, 0, 0, "Hello", nullptr, nullptr), width + 10, 1e-3f);
    nvgTextLetterSpacing(vg, 0);

    // Glyph positions: one per character (UTF-8 aware), increasing.
    const char* s = "a\xc3\xa9z"; // a, e acute, z
    NVGglyphPosition pos[8];
    ASSERT_EQ(nvgTextGlyphPositions(vg, 5, 0, s, nullptr, pos, 8), 3);
    EXPECT_EQ(pos[0].str, s);
    EXPECT_EQ(pos[1].str, s + 1);
    EXPECT_EQ(pos[2].str, s + 3);
    EXPECT_FLOAT_EQ(pos[0].x, 5);
    EXPECT_LT(pos[0].x, pos[1].x);
    EXPECT_LT(pos[1].x, pos[2].x);

    // Wrapping: at spaces, by the row width; a word longer than a row is cut; newlines end rows.
    const char* para = "one two three\nfour";
    NVGtextRow rows[8];
    const float twoWords = nvgTextBounds(vg, 0, 0, "one two", nullptr, nullptr);
    const int n = nvgTextBreakLines(vg, para, nullptr, twoWords + 1, rows, 8);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(rows[0].start, rows[0].end), "one two");
    EXPECT_EQ(std::string(rows[1].start, rows[1].end), "three");
    EXPECT_EQ(std::string(rows[2].start, rows[2].end), "four");
    EXPECT_NEAR(rows[0].width, twoWords, 1e-3f);
    const char* word = "abcdefghij";
    const int cut = nvgTextBreakLines(vg, word, nullptr, 30, rows, 8);
    ASSERT_GT(cut, 1);
    EXPECT_EQ(rows[0].start, word);
    for (int i = 1; i < cut; ++i)
        EXPECT_EQ(rows[i].start, rows[i - 1].end);
    EXPECT_EQ(rows[cut - 1].end, word + 10);

    float box[4];
    nvgTextBoxBounds(vg, 0, 0, twoWords + 1, para, nullptr, box);
    EXPECT_NEAR(box[3] - box[1], 2 * lineh + (asc - desc), 1e-2f);
}

TEST_F(Text, BadFontsAreRefused)
{
    Canvas canvas(16, 16);
    TVK_REQUIRE_GL(canvas);
    NVGcontext* vg = canvas.context();
    unsigned char junk[64] = {1, 2, 3};
    EXPECT_EQ(nvgCreateFontMem(vg, "junk", junk, sizeof junk, 0), -1);
    EXPECT_EQ(nvgCreateFontMem(vg, "empty", nullptr, 0, 0), -1);
    EXPECT_EQ(nvgCreateFont(vg, "missing", "/nonexistent/font.ttf"), -1);
    // Handing the buffer over: the context frees it once it has its copy (ASan checks).
    auto* owned = static_cast<unsigned char*>(std::malloc(regular.size()));
    std::copy(regular.begin(), regular.end(), owned);
    EXPECT_EQ(nvgCreateFontMem(vg, "handed-over", owned, int(regular.size()), 1), 0);
    // Without a font the text calls draw and measure nothing.
    nvgFontFace(vg, "junk");
    EXPECT_EQ(nvgTextBounds(vg, 0, 0, "abc", nullptr, nullptr), 0.0f);
    canvas.draw([](NVGcontext* vg) {
        nvgFontFace(vg, "junk");
        EXPECT_EQ(nvgText(vg, 3, 4, "abc", nullptr), 3.0f);
    });
}

TEST_F(Text, MissingSymbolsAreDrawnFromOurOutlines)
{
    Canvas canvas(200, 48);
    TVK_REQUIRE_GL(canvas);
    ASSERT_GE(addFont(canvas.context(), "icons"), 0);
    // The lock, rocket and folder are not in the font; the circled plus is.
    const char* icons = "\xF0\x9F\x94\x92 \xF0\x9F\x9A\x80 \xF0\x9F\x93\x81 \xE2\x8A\x95";
    const QImage image = canvas.draw([&](NVGcontext* vg) {
        nvgBeginPath(vg);
        nvgRect(vg, 0, 0, 200, 48);
        nvgFillColor(vg, nvgRGBA(0, 0, 0, 255));
        nvgFill(vg);
        nvgFontFace(vg, "icons");
        nvgFontSize(vg, 36);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgText(vg, 4, 34, icons, nullptr);
    });
    image.save(QString::fromStdString(tvk::test::screenshotPath("vg-icons.png").string()));
    NVGglyphPosition pos[8];
    ASSERT_EQ(nvgTextGlyphPositions(canvas.context(), 4, 34, icons, nullptr, pos, 8), 7);
    // Each symbol has ink in its own advance.
    for (int i : {0, 2, 4, 6}) {
        int ink = 0;
        for (int x = int(pos[i].x) + 1; x < int(pos[i].maxx) - 1; ++x)
            for (int y = 0; y < image.height(); ++y)
                ink += qRed(image.pixel(x, y)) > 128;
        EXPECT_GT(ink, 40) << "symbol " << i / 2;
    }
}

// A blur is counted in whole pixels: a fraction of one leaves the text as sharp as none does
// (the curve editor's row labels ask for half a pixel), one pixel and more soften it.
TEST_F(Text, BlurUnderAPixelLeavesTextSharp)
{
    Canvas canvas(160, 40);
    TVK_REQUIRE_GL(canvas);
    ASSERT_GE(addFont(canvas.context(), "sans"), 0);
    const auto drawn = [&](float blur) {
        return canvas.draw([&](NVGcontext* vg) {
            nvgBeginPath(vg);
            nvgRect(vg, 0, 0, 160, 40);
            nvgFillColor(vg, nvgRGBA(0, 0, 0, 255));
            nvgFill(vg);
            nvgFontFace(vg, "sans");
            nvgFontSize(vg, 16);
            nvgFontBlur(vg, blur);
            nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
            nvgText(vg, 6, 26, "turn angle", nullptr);
        });
    };
    const QImage sharp = drawn(0.0f);
    EXPECT_EQ(drawn(0.5f), sharp);
    EXPECT_EQ(drawn(0.9f), sharp);
    EXPECT_NE(drawn(1.0f), sharp);
}

// The key editor's rows begin their frames with the row's aspect as the pixel ratio, some forty
// times the screen's: a row's labels, more letters than the atlas holds at that ratio, keep their
// shapes and come out as at the screen's own ratio.
TEST_F(Text, RatioFarAboveTheViewportsDrawsLabelsAsShown)
{
    Canvas canvas(1000, 24);
    TVK_REQUIRE_GL(canvas);
    ASSERT_GE(addFont(canvas.context(), "sans"), 0);
    const auto drawn = [&](float ratio) {
        return canvas.drawHandingRatio(
            [&](NVGcontext* vg) {
                nvgFontFace(vg, "sans");
                nvgFontSize(vg, 16);
                nvgFillColor(vg, nvgRGBA(255, 255, 180, 255));
                nvgText(vg, 10, 12, "mesh_opacity_2 blue green red WXYZ posQ jk 0123456789", nullptr);
            },
            ratio);
    };
    const QImage asShown = drawn(1.0f);
    EXPECT_EQ(drawn(1000.0f / 24.0f), asShown);
}

// A window as the widget toolkit draws one: a soft shadow cut around the body, a header
// with a gradient, a blurred and a sharp title, a button with a symbol.
TEST_F(Text, WindowSceneDrawsEveryLayer)
{
    Canvas canvas(240, 160);
    TVK_REQUIRE_GL(canvas);
    NVGcontext* vg = canvas.context();
    ASSERT_GE(addFont(vg, "sans"), 0);
    const float x = 30, y = 20, w = 180, h = 110, r = 6;
    const QImage image = canvas.draw([&](NVGcontext* vg) {
        nvgBeginPath(vg);
        nvgRect(vg, 0, 0, 240, 160);
        nvgFillColor(vg, nvgRGBA(90, 110, 130, 255));
        nvgFill(vg);

        nvgBeginPath(vg);
        nvgRect(vg, x - 10, y - 10, w + 20, h + 30);
        nvgRoundedRect(vg, x, y, w, h, r);
        nvgPathWinding(vg, NVG_HOLE);
        nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 2, w, h, r * 2, 10, nvgRGBA(0, 0, 0, 128), nvgRGBA(0, 0, 0, 0)));
        nvgFill(vg);

        nvgBeginPath(vg);
        nvgRoundedRect(vg, x, y, w, h, r);
        nvgFillColor(vg, nvgRGBA(45, 45, 45, 255));
        nvgFill(vg);

        nvgSave(vg);
        nvgIntersectScissor(vg, x, y, w, 0.5f * 30 + 1);
        nvgBeginPath(vg);
        nvgRoundedRect(vg, x, y, w, 30, r);
        nvgFillPaint(vg, nvgLinearGradient(vg, x, y, x, y + 30, nvgRGBA(74, 74, 74, 255), nvgRGBA(58, 58, 58, 255)));
        nvgFill(vg);
        nvgRestore(vg);

        nvgFontFace(vg, "sans");
        nvgFontSize(vg, 18);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFontBlur(vg, 2);
        nvgFillColor(vg, nvgRGBA(0, 0, 0, 160));
        nvgText(vg, x + w / 2, y + 16, "Window", nullptr);
        nvgFontBlur(vg, 0);
        nvgFillColor(vg, nvgRGBA(220, 220, 220, 255));
        nvgText(vg, x + w / 2, y + 15, "Window", nullptr);

        nvgBeginPath(vg);
        nvgRoundedRect(vg, x + 20, y + 60, w - 40, 30, 4);
        nvgFillPaint(vg, nvgLinearGradient(vg, x, y + 60, x, y + 90, nvgRGBA(80, 80, 80, 255), nvgRGBA(60, 60, 60, 255)));
        nvgFill(vg);
        nvgStrokeColor(vg, nvgRGBA(20, 20, 20, 255));
        nvgStrokeWidth(vg, 1);
        nvgStroke(vg);
        nvgFontSize(vg, 24);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgText(vg, x + w / 2, y + 75, "\xF0\x9F\x93\x81 Open", nullptr);
    });
    image.save(QString::fromStdString(tvk::test::screenshotPath("vg-window-scene.png").string()));

    EXPECT_EQ(image.pixelColor(5, 5), QColor(90, 110, 130));           // background
    EXPECT_EQ(image.pixelColor(int(x) + 10, int(y) + 45), QColor(45, 45, 45)); // body
    const QColor shadow = image.pixelColor(int(x + w / 2), int(y + h) + 4);
    EXPECT_LT(shadow.red(), 80);                                        // darker below the body
    EXPECT_GT(shadow.red(), 20);                                        // but fading
    const QColor header = image.pixelColor(int(x) + 8, int(y) + 4);
    EXPECT_GE(header.red(), 58);
    EXPECT_LE(header.red(), 74);
    int titleInk = 0, buttonInk = 0;
    for (int px = int(x); px < int(x + w); ++px) {
        titleInk += image.pixelColor(px, int(y) + 15).red() > 150;
        buttonInk += image.pixelColor(px, int(y) + 75).red() > 200;
    }
    EXPECT_GT(titleInk, 10);
    EXPECT_GT(buttonInk, 10);
}

// Glyphs and a shape in one paint share a draw call in either order, and the call still takes
// the glyphs' coverage from their atlas: the shape is solid and the text has ink, not boxes.
TEST_F(Text, GlyphsBatchedWithShapesKeepTheirCoverage)
{
    Canvas canvas(200, 40);
    TVK_REQUIRE_GL(canvas);
    ASSERT_GE(addFont(canvas.context(), "sans"), 0);
    for (bool textFirst : {false, true}) {
        SCOPED_TRACE(textFirst ? "text first" : "shape first");
        auto text = [](NVGcontext* vg) {
            nvgFontFace(vg, "sans");
            nvgFontSize(vg, 24);
            nvgText(vg, 50, 30, "Hello", nullptr);
        };
        auto shape = [](NVGcontext* vg) {
            nvgBeginPath(vg);
            nvgRect(vg, 4, 4, 30, 30);
            nvgFill(vg);
        };
        const QImage image = canvas.draw([&](NVGcontext* vg) {
            nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
            if (textFirst) text(vg);
            shape(vg);
            if (!textFirst) text(vg);
        });
        EXPECT_EQ(canvas.context()->drawCallCount, 1);
        EXPECT_EQ(qAlpha(image.pixel(19, 19)), 255);
        int inked = 0, partly = 0;
        for (int y = 8; y < 36; ++y)
            for (int x = 50; x < 130; ++x) {
                const int a = qAlpha(image.pixel(x, y));
                inked += a > 0;
                partly += a > 0 && a < 255;
            }
        // Glyph quads drawn as shapes would fill their boxes solid, edge to edge.
        EXPECT_GT(inked, 200);
        EXPECT_GT(partly, 40);
        EXPECT_LT(inked, 80 * 28 / 2);
    }
}

// A tool window as a user meets it: a module in its host view under the virtual display,
// showing the rig canvas's character mirrored on screen and through its off-screen target
// (with a filter, at a lower resolution, with motion blur), fed mouse, wheel and key events
// through the real widget, and opening a message on the tenth frame after it was asked for.
#include "support/event_wait.h"
#include "widgets/ui/sample_tool_window.h"

#include "document/project_sections.h"
#include "platform/dispatch.h"
#include "render/render_offscreen_filter.h"
#include "render/render_offscreen_object.h"
#include "render/shader_program.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_fixture.h"
#include "support/fake_interface_host.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "widgets/label.h"
#include "widgets/messagedialog.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

using tooltest::sampleToolView;
using tvk::test::captureReports;
using tvk::test::takeReports;
namespace engine_state = tvk::engine_state;

namespace {

// At 400 by 300 the aspect is 4:3, so a view 30 world units high is 40 wide and ten pixels a unit
// holds on both axes. Another size would break worldToView and the pixel positions written out in
// the tests.
constexpr int kWidth = 400, kHeight = 300;
using Rgb = std::array<int, 3>;

// The camera shows world x -20 … 20 and y -15 … 15: ten pixels a unit.
QPoint worldToView(float x, float y) { return QPoint(int((x + 20.0f) * 10.0f), int((15.0f - y) * 10.0f)); }
// The three probes land on pixels (100, 100), (350, 150) and (370, 20). In the pose of frame 0
// they show plain red, plain green and the grey background.
const QPoint kBodyOnly = worldToView(-10.0f, 5.0f);
const QPoint kArmOnly = worldToView(15.0f, 0.0f);
const QPoint kEmpty = worldToView(17.0f, 13.0f);

Rgb rgb(const QImage& image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    return {c.red(), c.green(), c.blue()};
}

// Compares channel by channel, and a difference equal to the tolerance still passes: with 2, 178
// matches 180 but not 181.
bool near(const Rgb& a, const Rgb& b, int tolerance = 2)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

void saveImage(const std::string& name, const QImage& image)
{
    // RGBA8888 fixes the byte order whatever format the grab came in, and at four bytes a pixel
    // the rows carry no padding, so the whole buffer can be copied as width * height * 4 bytes.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> pixels(rgba.constBits(), rgba.constBits() + rgba.sizeInBytes());
    tvk::test::saveScreenshot(name, pixels, rgba.width(), rgba.height());
}

// Shares one baked character and one shown view with each test. SetUp draws a first frame so that
// the module exists, then stops the view's own drawing; after that a test drives everything by
// sending events and calling frame(). The view works on a raw pointer to source, so source has to
// outlive it.
class SampleToolWindow : public testing::Test {
protected:
    void SetUp() override
    {
        source = std::make_unique<renderPoseMeshEntity>(nullptr, nullptr);
        source->setUpdateParents(false);
        source->setOwnsMotorManagers(false);
        source->initFromRenderManager(&character.renderManager, false, 1, true);
        character.animate(*source);
        character.bake(*source);
        source->setCachePlayback(true);

        // Capturing starts before the view exists, so that the messages written while the module
        // is built end up in startLog, which the first test searches.
        captureReports();
        view = std::make_unique<sampleToolView>(source.get());
        view->resize(kWidth, kHeight);
        view->show();
        // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, so no
        // test goes on with a view that was never shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), tvk::test::kWaitDeadlineMs));
        // Grabbing paints at once instead of waiting for the event loop, so the module is built
        // before the log is taken and module() is checked.
        view->grabFramebuffer();
        startLog = takeReports();
        ASSERT_NE(module(), nullptr);
        // Frames are drawn when a test asks for one.
        view->stopDrawing();
    }
    void TearDown() override { view.reset(); }

    tooltest::sampleToolModule* module() const { return view->module(); }
    // Draws one frame synchronously. Tests that count frames rely on one call being one frame.
    QImage frame() { return view->grabFramebuffer(); }
    std::vector<std::string>& screenLog() { return *module()->screenLog; }

    // Mouse events as Qt delivers them to the view (points from the top left).
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // sendEvent delivers before it returns, so a test can read the logs on the next line
        // without running an event loop.
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    // The held set follows Qt's convention: a press already counts its own button as held, a
    // release no longer does, and a move names no button and gives only the held ones.
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, button, button);
    }
    void dragTo(QPoint at, Qt::MouseButton held = Qt::LeftButton) { mouse(QEvent::MouseMove, at, Qt::NoButton, held); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void key(int qtKey, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent straight to the widget, this skips Qt's shortcut matching. The test about shortcuts
        // uses QTest::keyClick for that reason.
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(view.get(), &event);
    }
    // The off-screen image the module left current, top row first.
    QImage targetImage(bool filterTarget)
    {
        // Reading pixels back needs the view's OpenGL context to be current, and a grab or another
        // widget may have changed that.
        view->makeCurrent();
        renderOffScreenObject& target = *module()->offscreen;
        const std::vector<std::uint8_t>& rows = target.readPixels(filterTarget);
        // This QImage only borrows the bytes in rows. Flipping and copying gives a picture that
        // owns its pixels, so a later pass drawn into the same target cannot change one already
        // saved.
        QImage image(rows.data(), target.getOutputWidth(), target.getOutputHeight(), QImage::Format_RGBA8888);
        return image.mirrored().copy();
    }

    // source is initialised from this object's renderManager, so character is declared first and
    // therefore destroyed last.
    posedtest::twoRegionCharacter character;
    std::unique_ptr<renderPoseMeshEntity> source;
    std::unique_ptr<sampleToolView> view;
    std::string startLog;
};

} // namespace

TEST_F(SampleToolWindow, BuildsItsEngineSetOnceWithTheProgramSlots)
{
    for (const char* line : {"GLKView::initCore() - Creating bodyManager.", "GLKView::initCore() - Creating renderManager.",
                             "GLKView::initCore() - Creating textureManager.", "GLKView::initCore() - Creating shaders.",
                             "GLKView::initCore() - Ready for render and simulation."})
        EXPECT_NE(startLog.find(std::string(line) + "\n"), std::string::npos) << line;

    QVBaseProcessModule& m = *module();
    EXPECT_TRUE(m.initialised);
    // Programs are fetched by number, as the filter test does with slot 16, so a name in the wrong
    // slot would draw with the wrong shader. The table leaves out 7, 8, 10 and 11.
    const std::pair<int, const char*> programSlots[] = {
        {0, "Standard Program"},          {1, "Base Texture Program"},     {2, "Standard Add Normal Program"},
        {3, "Vis Texture Program"},       {4, "Particle Texture Program"}, {5, "Particle Distort Program"},
        {6, "Advanced Distort Program"},  {9, "Blend Texture Program"},    {12, "Base Ambient Texture Program"},
        {13, "Luminance Texture Program"}, {14, "Swizzle Texture Program"}, {15, "PixelArt Texture Program"},
        {16, "Brightness Texture Program"}, {17, "Heathaze Texture Program"}, {18, "Outline Texture Program"},
        {19, "Motion Blur Program"},      {20, "Standard Ambient Program"},
    };
    for (const auto& [slot, name] : programSlots) {
        // The fatal check comes first because the next line dereferences the program.
        ASSERT_NE(m.getProgram(slot), nullptr) << slot;
        EXPECT_EQ(m.getProgram(slot)->name, name);
    }
    for (int slot : QVBaseProcessModule::kEmptyProgramSlots)
        EXPECT_EQ(m.getProgram(slot), nullptr);

    // The frame set the camera's aspect from the view; zoom 30 high.
    EXPECT_FLOAT_EQ(m.aspectOverride, float(kWidth) / float(kHeight));
    // The width follows from the height and the aspect: 30 * 400 / 300 = 40.
    EXPECT_FLOAT_EQ(m.zoomY, 30.0f);
    EXPECT_FLOAT_EQ(m.zoomX, 40.0f);

    // A second set-up changes nothing.
    bodyManager* bodies = m.bodyMgr.get();
    // The second call passes another size on purpose. An unchanged bodyMgr address shows that the
    // managers were not rebuilt, and there is no off-screen target until a test asks for one.
    view->makeCurrent();
    m.initGL(64, 64, false);
    EXPECT_EQ(m.bodyMgr.get(), bodies);
    EXPECT_EQ(m.offscreen, nullptr);
}

TEST_F(SampleToolWindow, ShowsTheMirroredCharacterOnScreen)
{
    const QImage image = frame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("tool_window_on_screen", image));
    // The picture comparison covers the whole frame, while these probes pin the exact colours. The
    // background's 51 is 0.2 of 255.
    EXPECT_TRUE(near(rgb(image, kBodyOnly), {255, 0, 0}));
    EXPECT_TRUE(near(rgb(image, kArmOnly), {0, 255, 0}));
    EXPECT_TRUE(near(rgb(image, kEmpty), {51, 51, 51}));

    // The mirror follows the frame time: at frame 10 the arm points straight up.
    module()->frameTime = 10.0f;
    const QImage later = frame();
    EXPECT_TRUE(near(rgb(later, kArmOnly), {51, 51, 51}));
    // This is pixel (240, 10), ten pixels below the top edge. The background's green is 51, so a
    // value over 100 can only come from something drawn there.
    const Rgb up = rgb(later, worldToView(4.0f, 15.0f - 1.0f));
    EXPECT_GT(up[1], 100);

    // zoom(2) shows half the world height: above the body, (-10, 13), now shows (-5, 6.5) in it.
    const QPoint aboveBody = worldToView(-10.0f, 13.0f);
    // The probe is pixel (100, 20). After the zoom a unit is 20 pixels, so it shows x = 100 / 20 -
    // 10 = -5 and y = 7.5 - 20 / 20 = 6.5.
    EXPECT_TRUE(near(rgb(image, aboveBody), {51, 51, 51}));
    // Going back to frame 0 leaves the zoom as the only difference from the first image.
    module()->frameTime = 0.0f;
    module()->zoom(2.0f);
    const QImage zoomed = frame();
    EXPECT_FLOAT_EQ(module()->zoomY, 15.0f);
    EXPECT_TRUE(near(rgb(zoomed, aboveBody), {255, 0, 0}));
}

TEST_F(SampleToolWindow, ShowsTheCharacterOffScreenThroughAFilterAndAtALowerResolution)
{
    tooltest::sampleToolModule& m = *module();
    // Making the target creates OpenGL objects, so the context has to be current first.
    view->makeCurrent();
    m.makeOffscreenTarget(kWidth, kHeight, false);
    auto brighter = std::make_shared<renderOffScreenFilter::brightnessContrastFilter>(m.getProgram(16), "Brightness");
    brighter->findSetting("Brightness")->integer = 150;
    m.offscreen->addFilter(brighter);
    // From here on the view's frames go through the target and its filter instead of straight to
    // the screen.
    m.offscreenFrames = true;

    const QImage image = frame();
    saveImage("tool-window-off-screen-brighter", image);
    // At this setting each channel rises by about 127.5 and stops at 255: 0 becomes 128, the
    // background's 51 becomes 178, and 255 stays as it is.
    EXPECT_TRUE(near(rgb(image, kBodyOnly), {255, 128, 128}));
    EXPECT_TRUE(near(rgb(image, kArmOnly), {128, 255, 128}));
    EXPECT_TRUE(near(rgb(image, kEmpty), {178, 178, 178}));
    EXPECT_EQ(m.displayRect.first, glm::vec2(0, 0));
    EXPECT_EQ(m.displayRect.second, glm::vec2(kWidth, kHeight));

    // Half the resolution: a target of half the size, keeping the filter, drawn over the view.
    m.requestedWidth = kWidth;
    m.requestedHeight = kHeight;
    view->makeCurrent();
    m.setResolutionScale(0.5f);
    EXPECT_EQ(m.offscreen->getOutputWidth(), kWidth / 2);
    EXPECT_EQ(m.offscreen->getFilters().size(), 1u);
    const QImage coarse = frame();
    saveImage("tool-window-off-screen-half-resolution", coarse);
    EXPECT_TRUE(near(rgb(coarse, kBodyOnly), {255, 128, 128}));
    EXPECT_TRUE(near(rgb(coarse, kArmOnly), {128, 255, 128}));
    // The target shrank but the rectangle it is shown in did not, which is why the same view
    // pixels can be probed again.
    EXPECT_EQ(m.displayRect.second, glm::vec2(kWidth, kHeight));

    // Sizes stay even, between a tenth and the whole of the requested size.
    struct Case {
        int requested;
        float scale;
        int size;
    };
    // In turn: half of 1002 is 501, odd, so 502; half of 1001 is 500.5 and ends at 500; a scale of
    // 5 is capped at 1 and 1001 goes up to 1002, one above the request; 0.01 is raised to 0.1,
    // giving 100.
    for (const Case& c : {Case{1002, 0.5f, 502}, Case{1001, 0.5f, 500}, Case{1001, 5.0f, 1002}, Case{1000, 0.01f, 100}}) {
        m.requestedWidth = m.requestedHeight = c.requested;
        m.setResolutionScale(c.scale);
        EXPECT_EQ(m.offscreenWidth, c.size) << c.requested << " at " << c.scale;
        EXPECT_EQ(m.offscreenHeight, c.size);
    }
}

// Rebuilds the blur on the CPU to check it: each pass is drawn and read back alone, the pictures
// are summed with the module's own weights, and the result is compared with what renderMotionBlur
// left in the filter target.
TEST_F(SampleToolWindow, MotionBlurWeighsEarlierFramesLess)
{
    tooltest::sampleToolModule& m = *module();
    view->makeCurrent();
    m.makeOffscreenTarget(kWidth, kHeight, false);

    struct Case {
        int samples, span;
        float time;
        // Oldest first, ending at the frame time. Four samples over a span of 10 make five passes
        // 10 / 5 = 2 apart. Asking for none still gives two earlier passes, 6 / 3 = 2 apart: -1, 1
        // and 3, with -1 raised to 0.
        std::vector<float> passTimes;
    };
    // Pass times before the range's start are raised to it.
    const Case cases[] = {{4, 10, 10.0f, {2, 4, 6, 8, 10}}, {0, 6, 3.0f, {0, 1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        std::vector<QImage> passes;
        for (float t : c.passTimes) {
            view->makeCurrent();
            m.render(kWidth, kHeight, true, t);
            // The picture is taken before the next pass is drawn over the same target.
            passes.push_back(targetImage(false));
        }
        view->makeCurrent();
        m.renderMotionBlur(kWidth, kHeight, c.samples, c.span, c.time, 1.0f);
        // The blurred result is read from the filter target, whereas the single passes above were
        // read from the plain one.
        const QImage blurred = targetImage(true);
        saveImage("tool-window-motion-blur-" + std::to_string(c.samples), blurred);

        const std::vector<float>& w = m.getMotionBlurWeights();
        // A wrong number of weights has to stop the test here, because the loops below index
        // passes and weights together.
        ASSERT_EQ(w.size(), c.passTimes.size());
        float sum = 0.0f;
        for (size_t k = 0; k < w.size(); ++k) {
            sum += w[k];
            if (k > 0) {
                // Each weight is 0.9 of the one after it, so the newest pass counts most, and the
                // sum of 1 keeps the overall brightness.
                EXPECT_NEAR(w[k - 1] / w[k], 0.9f, 1e-4f);
            }
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);

        int worst = 0;
        // Every third pixel both ways gives 134 * 100 = 13,400 points, enough to cross all the
        // edges without reading each pixel of every pass.
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3) {
                const Rgb got = rgb(blurred, QPoint(x, y));
                for (int ch = 0; ch < 3; ++ch) {
                    float expected = 0.0f;
                    for (size_t k = 0; k < passes.size(); ++k)
                        expected += w[k] * float(rgb(passes[k], QPoint(x, y))[size_t(ch)]);
                    worst = std::max(worst, std::abs(got[size_t(ch)] - int(std::lround(expected))));
                }
            }
        // Each pass may lose about one level when it is rounded to eight bits, so the limit grows
        // with their number: 6 for five passes, 4 for three.
        EXPECT_LE(worst, int(passes.size()) + 1);
    }
    // With three passes the weights are 0.81, 0.9 and 1 over 2.71.
    EXPECT_NEAR(m.getMotionBlurWeights()[0], 0.81f / 2.71f, 1e-5f);
}

TEST_F(SampleToolWindow, TheScreenTakesTheMouseFirstAndTheModuleGetsTheRest)
{
    frame();
    nanogui::Button& apply = *module()->button;
    const nanogui::Vector2i b = apply.absolutePosition() + apply.size() / 2;
    const QPoint onButton(b.x(), b.y());

    // A press on a widget is the screen's; the button acts on the release.
    press(onButton);
    release(onButton);
    // The button's callback ran once, and the empty handler log shows that the module's handlers
    // saw neither the press nor the release.
    EXPECT_EQ(module()->buttonPresses, 1);
    EXPECT_TRUE(view->handlerLog.empty());

    // Elsewhere the module's handlers get the flipped-back points.
    screenLog().clear();
    const QPoint at(300, 50);
    press(at);
    dragTo(QPoint(310, 60));
    // Pixel (310, 60) is x = 310 / 10 - 20 = 11 and y = 15 - 60 / 10 = 9 in the world.
    const b2Vec2 world = view->getWinMousePos();
    EXPECT_NEAR(world.x, 11.0f, 0.01f);
    EXPECT_NEAR(world.y, 9.0f, 0.01f);
    release(QPoint(310, 60));
    // Once the button is up there is no mouse position, which is reported as x = -1.
    EXPECT_EQ(view->getWinMousePos().x, -1.0f);
    press(at, Qt::RightButton);
    release(at, Qt::RightButton);
    // The handlers tell a right press from a left one, but the screen is given button 0 for both.
    // It gets the cursor before each press, so that it knows what is under it, and none with a
    // release.
    EXPECT_EQ(view->handlerLog,
              (std::vector<std::string>{"down 300 50", "drag 310 60", "up 310 60", "right down 300 50", "up 300 50"}));
    EXPECT_EQ(screenLog(), (std::vector<std::string>{"cursor 300 50", "button 0 1 0", "cursor 310 60", "button 0 0 0",
                                                     "cursor 300 50", "button 0 1 0", "button 0 0 0"}));

    // Hover does not reach the screen; leaving the view with the button held releases it.
    screenLog().clear();
    view->handlerLog.clear();
    mouse(QEvent::MouseMove, QPoint(200, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(screenLog().empty());
    press(at);
    // x = 430 lies outside the 400 wide view, so the move itself ends the drag. The real release
    // that follows must not add a second "up".
    dragTo(QPoint(kWidth + 30, 50));
    EXPECT_EQ(view->handlerLog, (std::vector<std::string>{"down 300 50", "up 430 50"}));
    release(QPoint(kWidth + 30, 50));
    EXPECT_EQ(view->handlerLog.size(), 2u);

    // A wheel turn the screen does not take reaches the module as ten times the notches.
    screenLog().clear();
    view->handlerLog.clear();
    // Qt counts 120 for one wheel notch, so 240 is two: the screen is told 2 and the module 20.
    QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(screenLog(), std::vector<std::string>{"scroll 0.000000 2.000000"});
    EXPECT_EQ(view->handlerLog, std::vector<std::string>{"scroll 20"});
}

TEST_F(SampleToolWindow, KeysReachTheScreenAsTheToolkitsKeys)
{
    struct Case {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        // What the screen should log, empty where nothing may reach it. Named keys and Ctrl+A go
        // as "key" lines ending in 340 with Shift, 341 with Control and 0 otherwise. A single
        // printable character goes as its code, so Shift+X is just 88. Text of two characters and
        // Ctrl+Z send nothing.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, "\b", Qt::NoModifier, {"key 259 0 1 0"}},
        {Qt::Key_Delete, "\x7f", Qt::NoModifier, {"key 261 0 1 0"}},
        {Qt::Key_Left, "", Qt::ShiftModifier, {"key 263 0 1 340"}},
        {Qt::Key_Home, "", Qt::NoModifier, {"key 268 0 1 0"}},
        {Qt::Key_End, "", Qt::NoModifier, {"key 269 0 1 0"}},
        {Qt::Key_Up, "", Qt::NoModifier, {"key 265 0 1 0"}},
        {Qt::Key_Return, "\r", Qt::NoModifier, {"key 257 0 1 0"}},
        {Qt::Key_Enter, "\r", Qt::KeypadModifier, {"key 3 0 1 0"}},
        {Qt::Key_A, "\x01", Qt::ControlModifier, {"key 65 0 1 341"}},
        {Qt::Key_X, "x", Qt::NoModifier, {"char 120"}},
        {Qt::Key_X, "X", Qt::ShiftModifier, {"char 88"}},
        {Qt::Key_A, "ab", Qt::NoModifier, {}},
        {Qt::Key_Z, "\x1a", Qt::ControlModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        screenLog().clear();
        key(c.key, c.text, c.modifiers);
        EXPECT_EQ(screenLog(), c.expected);
    }
}

// A number typed over the box's text with the keys a user edits a field with: each key changes
// the text being edited as a text field does, and Return commits it.
TEST_F(SampleToolWindow, ATextBoxTakesTheEditingKeys)
{
    std::vector<std::string> committed;
    module()->textBox->setValue("4040");
    module()->textBox->setCallback([&](const std::string& text) {
        committed.push_back(text);
        // Returning true accepts the text; a nanogui text box goes back to its old value on false.
        return true;
    });
    frame();
    const nanogui::Vector2i t = module()->textBox->absolutePosition() + module()->textBox->size() / 2;
    press(QPoint(t.x(), t.y()));
    release(QPoint(t.x(), t.y()));
    frame();
    nanogui::TextBox& box = *module()->textBox;
    struct Step {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        const char* edited;
        int caret;
    };
    // Each step starts from the state the last one left, so the order matters. End makes the caret
    // independent of where the click fell. Shift+Right selects the 0 of "04", so 7 replaces it;
    // Ctrl+A selects "74", so 2 replaces both digits and 8 is added after it.
    const Step steps[] = {
        {Qt::Key_End, "", Qt::NoModifier, "4040", 4},
        {Qt::Key_Backspace, "\b", Qt::NoModifier, "404", 3},
        {Qt::Key_Home, "", Qt::NoModifier, "404", 0},
        {Qt::Key_Delete, "\x7f", Qt::NoModifier, "04", 0},
        {Qt::Key_Right, "", Qt::ShiftModifier, "04", 1},
        {Qt::Key_7, "7", Qt::NoModifier, "74", 1},
        {Qt::Key_A, "\x01", Qt::ControlModifier, "74", 2},
        {Qt::Key_2, "2", Qt::NoModifier, "2", 1},
        {Qt::Key_8, "8", Qt::NoModifier, "28", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.edited);
        key(step.key, step.text, step.modifiers);
        EXPECT_EQ(box.editText(), step.edited);
        EXPECT_EQ(box.cursorPos(), step.caret);
    }
    EXPECT_TRUE(committed.empty());
    saveImage("tool-window-typed", frame());
    key(Qt::Key_Return, "\r");
    // One entry means that the callback saw the finished text and none of the stages before it.
    EXPECT_EQ(committed, std::vector<std::string>{"28"});
    EXPECT_EQ(box.value(), "28");
    EXPECT_FALSE(box.focused());
}

// While the text box is edited, the keys it edits with are its own before the window's shortcuts
// (a tool window's are its main window's too); other keys, Escape among them, and all of them
// once the box is left, reach the shortcuts.
TEST_F(SampleToolWindow, AnEditedTextBoxTakesItsKeysBeforeTheWindowsShortcuts)
{
    std::map<std::string, int> triggered;
    for (const char* keys : {"Backspace", ".", "Ctrl+C", "Ctrl+S", "Esc"}) {
        triggered[keys] = 0;
        auto* shortcut = new QAction(view.get());
        shortcut->setShortcut(QKeySequence(keys));
        QObject::connect(shortcut, &QAction::triggered, [&triggered, keys] { ++triggered[keys]; });
        // Qt matches an action's shortcut only after the action has been added to a widget, so
        // having the view as parent is not enough.
        view->addAction(shortcut);
    }
    // These shortcuts belong to the window, and Qt fires them only while that window is active.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), tvk::test::kWaitDeadlineMs));
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(triggered["Backspace"], 1) << "no text box is edited";

    const nanogui::Vector2i t = module()->textBox->absolutePosition() + module()->textBox->size() / 2;
    press(QPoint(t.x(), t.y()));
    release(QPoint(t.x(), t.y()));
    frame();
    QTest::keyClicks(view.get(), "1.5");
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    // Backspace took the 5 off "1.5" and its count stays at 1 from before the click. The typed
    // period and Ctrl+C went to the box, so their counts are 0, while Ctrl+S and Escape each ran
    // once.
    EXPECT_EQ(module()->textBox->editText(), "1.");
    EXPECT_EQ(triggered, (std::map<std::string, int>{
                             {"Backspace", 1}, {".", 0}, {"Ctrl+C", 0}, {"Ctrl+S", 1}, {"Esc", 1}}))
        << "Escape stays the window's";

    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Period);
    EXPECT_EQ(triggered["."], 1) << "the box was left";
}

TEST_F(SampleToolWindow, ControlZRunsTheProjectUndoAfterTheEventWhenThereIsOne)
{
    tvk::test::FakeInterfaceHost host;
    key(Qt::Key_Z, "\x1a", Qt::ControlModifier);
    // Anything the key had posted would run here, so the empty list proves that nothing was
    // queued, not just that it had not run yet.
    tvk::dispatch::drainMainQueue();
    EXPECT_TRUE(host.actions.empty());

    engine_state::setProjectSectionsWriter(&engine_state::writeProjectSections);
    // The state is pushed for the main mode in force now, so that Ctrl+Z has something to undo in
    // it.
    engine_state::pushUndoState(engine_state::undoContextOfMode(engine_state::getMainMode()), true, true);
    key(Qt::Key_Z, "\x1a", Qt::ControlModifier);
    // Still empty: the key event only queues the undo, which runs when the main queue is drained,
    // after the event handler has returned.
    EXPECT_TRUE(host.actions.empty());
    tvk::dispatch::drainMainQueue();
    EXPECT_EQ(host.actions, std::vector<std::string>{"myUndo"});
}

TEST_F(SampleToolWindow, AMessageOpensOnTheTenthFrameWithTheLastTexts)
{
    auto dialogs = [&] {
        // Searches the screen's children afresh on each call, so a closed dialog drops out and no
        // stale pointer is kept.
        std::vector<nanogui::MessageDialog*> found;
        for (nanogui::Widget* w : module()->screen->children())
            if (auto* d = dynamic_cast<nanogui::MessageDialog*>(w)) found.push_back(d);
        return found;
    };
    module()->showMessage("First", "Not shown");
    for (int i = 0; i < 5; ++i) frame();
    // The second request replaces the texts and restarts the count. Without the restart, the first
    // one's tenth frame would fall on the fifth frame of the next loop and open the dialog too
    // early.
    module()->showMessage("Export finished", "All clips were written.");
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_TRUE(dialogs().empty());
    frame();
    ASSERT_EQ(dialogs().size(), 1u);
    nanogui::MessageDialog& dialog = *dialogs().front();
    EXPECT_EQ(dialog.title(), "Export finished");
    EXPECT_EQ(dialog.messageLabel()->caption(), "All clips were written.");
    std::vector<nanogui::Button*> buttons;
    // A std::function, because the lambda has to call itself by name to walk down through the
    // nested widgets.
    std::function<void(nanogui::Widget*)> collect = [&](nanogui::Widget* w) {
        if (auto* b = dynamic_cast<nanogui::Button*>(w)) buttons.push_back(b);
        for (nanogui::Widget* child : w->children()) collect(child);
    };
    collect(&dialog);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons.front()->caption(), "OK");
    saveImage("tool-window-message", frame());

    // "OK" closes it.
    const nanogui::Vector2i ok = buttons.front()->absolutePosition() + buttons.front()->size() / 2;
    press(QPoint(ok.x(), ok.y()));
    release(QPoint(ok.x(), ok.y()));
    frame();
    EXPECT_TRUE(dialogs().empty());
    // Twelve frames are more than the ten a request waits, so a request still pending after the
    // close would show up here.
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(SampleToolWindow, WindowsThatFitArePulledBackOntoTheScreen)
{
    nanogui::Window* inside = module()->window;
    auto* wide = new nanogui::Window(module()->screen.get(), "Wide");
    // At 450 wide in a view of 400 this window cannot fit, so its position of -30 has to stay as
    // it was.
    wide->setSize(nanogui::Vector2i(kWidth + 50, 40));
    wide->setPosition(nanogui::Vector2i(-30, 10));
    inside->setPosition(nanogui::Vector2i(kWidth - 20, -15));
    std::vector<nanogui::Window*> windows{inside, wide};
    module()->clampWindowsToScreen(kWidth, kHeight, windows);
    // The window that fits is moved just far enough: its right edge from beyond 400 back to 400,
    // and its top from -15 to 0.
    EXPECT_EQ(inside->position(), nanogui::Vector2i(kWidth - inside->size().x(), 0));
    EXPECT_EQ(wide->position(), nanogui::Vector2i(-30, 10));

    // Screen and interface points to the world: the view's corners are the camera's.
    frame();
    // Screen points count up from the bottom left and interface points count down from the top
    // left, so (0, 0) in one and (0, 300) in the other are the same corner.
    const glm::vec2 bottomLeft = module()->screenToWorld({0, 0}, kWidth, kHeight);
    EXPECT_EQ(bottomLeft, glm::vec2(-20, -15));
    EXPECT_EQ(module()->uiPointToWorld({0, kHeight}, kWidth, kHeight), bottomLeft);
    EXPECT_EQ(module()->uiPointToWorld({kWidth, 0}, kWidth, kHeight), glm::vec2(20, 15));
    // Panning by 5 moves the left edge from -20 to -15 and leaves y alone.
    module()->panCamera(b2Vec2(5, 0));
    EXPECT_EQ(module()->screenToWorld({0, 0}, kWidth, kHeight), glm::vec2(-15, -15));
}

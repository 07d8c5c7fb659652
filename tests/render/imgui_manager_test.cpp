// ImGui tool windows drawn by the manager over a canvas's frame, checked on the clients it
// calls, the GL state it leaves and the pixels it draws.
#include "render/imgui_manager.h"

#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "render_test_entities.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstring>
#include <functional>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Width and height of the framebuffer, the scene and the ImGui display alike, so one view point is
// one pixel. pixelAt uses it for both the row length and the flip.
constexpr int kCanvasSize = 128;

// A window of fixed place and size with a line of text and a button; records its updates and
// clicks, and runs an extra step inside its frame when given one.
class toolWindow : public IMGuiManager::client {
public:
    // The log is borrowed, may be null, and must outlive the window's updates.
    toolWindow(std::string title, std::vector<std::string>* log = nullptr, float x = 8.0f, float y = 8.0f)
        : title(std::move(title)), log(log), x(x), y(y)
    {
    }
    int update() override
    {
        // Logged before any drawing, so the log gives the order in which managers call their
        // clients.
        if (log) log->push_back(title);
        // Position and size apply to the next Begin, so they have to be set before it, and are set
        // again each frame.
        ImGui::SetNextWindowPos(ImVec2(x, y));
        ImGui::SetNextWindowSize(ImVec2(100.0f, 70.0f));
        ImGui::Begin(title.c_str());
        ImGui::Text("Loop");
        // Button returns true in the one frame where a click completes, so this counts clicks
        // rather than frames held.
        clicks += ImGui::Button("Go") ? 1 : 0;
        ImGui::End();
        // Runs after End but still inside the manager's frame, where its ImGui context is current
        // and its client list is in use.
        if (duringFrame) duringFrame();
        return client::update();
    }

    std::string title;
    std::vector<std::string>* log;
    float x, y;
    int clicks = 0;
    std::function<void()> duringFrame;
};

using Rgba = std::array<int, 4>;

// Takes a row counted from the top and flips it, since the pixels start at the bottom row: y = 12
// reads row 128 - 1 - 12 = 115.
Rgba pixelAt(const std::vector<std::uint8_t>& bottomUp, int x, int yFromTop)
{
    const std::size_t at = std::size_t(((kCanvasSize - 1 - yFromTop) * kCanvasSize + x) * 4);
    return {bottomUp[at], bottomUp[at + 1], bottomUp[at + 2], bottomUp[at + 3]};
}

// Pixels in the row band [top, bottom) and column band [left, right) with red and green well
// above blue: the tool windows' pale yellow text.
int yellowishPixels(const std::vector<std::uint8_t>& frame, int left, int right, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgba c = pixelAt(frame, x, y);
            // The text colour (1, 1, 0.7) is about (255, 255, 178), and 178 + 40 is below 255, so
            // it counts. The dark grey of 51 fails the first test.
            count += c[0] > 120 && c[1] > 120 && c[2] + 40 < c[0];
        }
    return count;
}

// The GL state a canvas relies on between its draws.
struct glState {
    GLint program, activeTexture, textures[2], arrayBuffer, elementBuffer, vertexArray, framebuffer;
    GLint blend[6];
    GLint viewport[4], scissorBox[4];
    GLboolean enabled[4];

    static glState read()
    {
        glState s{};
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        // Texture bindings are held per unit, so reading them means switching the active unit. It
        // was read beforehand and is put back after the loop; otherwise taking a snapshot would
        // itself change the state being checked.
        for (int unit = 0; unit < 2; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[unit]);
        }
        glActiveTexture(GLenum(s.activeTexture));
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
        // This binding belongs to the bound vertex array, so the value depends on which one is
        // bound.
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementBuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
        const GLenum blendNames[6] = {GL_BLEND_SRC_RGB,   GL_BLEND_DST_RGB,      GL_BLEND_SRC_ALPHA,
                                      GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
        for (int k = 0; k < 6; ++k)
            glGetIntegerv(blendNames[k], &s.blend[k]);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
        const GLenum capabilities[4] = {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST};
        for (int k = 0; k < 4; ++k)
            s.enabled[k] = glIsEnabled(capabilities[k]);
        return s;
    }
    // Comparing bytes works because the struct has no padding: 22 GLints of 4 bytes are followed
    // by four one-byte GLbooleans, 92 bytes in all. A new field that brings padding would break
    // this.
    bool operator==(const glState& other) const { return std::memcmp(this, &other, sizeof(glState)) == 0; }
};

// Pairs the ImGui manager under test with a canvas scene drawn to the same framebuffer. The
// context is declared first, so it exists before the manager is built and outlives it.
class ImGuiManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        tvk::gl::setHostFramebuffer(context.framebuffer());
        manager.setDisplaySize(float(kCanvasSize), float(kCanvasSize));
        captureReports();
        scene = std::make_unique<renderManager>(0, 0, 0, kCanvasSize, kCanvasSize, 0, 0, kCanvasSize, kCanvasSize, 0, 0, kCanvasSize, kCanvasSize);
        loadProgramSet(*scene, programRowCanvas);
        scene->shaders->buildAllPrograms();
        texture = makePlainWhiteTexture();
        takeReports();
        program = scene->shaders->findProgram("Base Texture Program");
        // Tests read programId through this pointer, so a missing program has to stop the set-up.
        ASSERT_NE(program, nullptr);
    }
    void TearDown() override
    {
        captureReports();
        // The scene goes before the texture because its entities were given a raw pointer to it.
        scene.reset();
        texture.reset();
        takeReports();
        // The host framebuffer is set through a free function and outlasts the fixture, so the
        // context's framebuffer must not stay registered once it is gone.
        tvk::gl::setHostFramebuffer(0);
    }

    tvk::test::OffscreenGLContext context{kCanvasSize, kCanvasSize};
    IMGuiManager::manager manager{1.0f};
    // A canvas's render manager showing pixels as world units, with a white texture.
    std::unique_ptr<renderManager> scene;
    std::unique_ptr<textureObject> texture;
    // Borrowed from the scene's shaders, so it is not to be used after the scene is reset.
    shaderProgram* program = nullptr;
};

// From 3 the updates return 2, 1, 0 and then stay at -1. The done flag is true just after the
// update that returns 0, so a caller polling once per update sees it once.
TEST(ImGuiClient, CountdownTicksDownToIdle)
{
    IMGuiManager::client window;
    // A new client starts idle, with no countdown running.
    EXPECT_EQ(window.update(), -1);
    window.countdown = 3;
    std::vector<int> ticks;
    std::vector<bool> done;
    for (int tick = 0; tick < 5; ++tick) {
        ticks.push_back(window.update());
        done.push_back(window.isCountdownDone());
    }
    EXPECT_EQ(ticks, (std::vector<int>{2, 1, 0, -1, -1}));
    EXPECT_EQ(done, (std::vector<bool>{false, false, true, false, false}));
    window.restartCountdown();
    EXPECT_EQ(window.countdown, 30);
}

TEST_F(ImGuiManagerTest, SetsUpItsOwnContextForTheToolWindows)
{
    IMGuiManager::manager scaled(2.0f);
    // The font scale is 1.1 times the scale passed in: 2.0 gives 2.2.
    EXPECT_FLOAT_EQ(scaled.getIO()->FontGlobalScale, 2.2f);
    EXPECT_FLOAT_EQ(scaled.getIO()->DeltaTime, 1.0f / 30.0f);
    EXPECT_EQ(scaled.getIO()->IniFilename, nullptr);
    EXPECT_NE(scaled.getIO(), manager.getIO());

    auto window = std::make_shared<toolWindow>("Style");
    std::map<ImGuiCol, ImVec4> colours;
    // Style colours belong to the current ImGui context, so they are copied while the manager's
    // own frame runs. The map is captured by reference, which holds because render runs the step
    // before returning.
    window->duringFrame = [&] {
        for (const ImGuiCol c :
             {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_TitleBg,
              ImGuiCol_TitleBgCollapsed, ImGuiCol_TitleBgActive, ImGuiCol_Text})
            colours[c] = ImGui::GetStyle().Colors[c];
    };
    manager.addClient("style", window);
    manager.render();
    const auto rgba = [](const ImVec4& c) { return std::array<float, 4>{c.x, c.y, c.z, c.w}; };
    const std::array<float, 4> dark{0.2f, 0.2f, 0.2f, 1.0f};
    for (const ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonActive, ImGuiCol_TitleBg,
                             ImGuiCol_TitleBgCollapsed, ImGuiCol_TitleBgActive})
        EXPECT_EQ(rgba(colours[c]), dark) << c;
    EXPECT_EQ(rgba(colours[ImGuiCol_ButtonHovered]), (std::array<float, 4>{0.35f, 0.35f, 0.35f, 1.0f}));
    EXPECT_EQ(rgba(colours[ImGuiCol_Text]), (std::array<float, 4>{1.0f, 1.0f, 0.7f, 1.0f}));
}

// Adds "b" before "a" and expects A to run first, so the order comes from the names and not from
// insertion.
TEST_F(ImGuiManagerTest, ClientsRunInNameOrderAndAreReplacedByName)
{
    std::vector<std::string> log;
    manager.addClient("b", std::make_shared<toolWindow>("B", &log, 8, 8));
    manager.addClient("a", std::make_shared<toolWindow>("A", &log, 8, 60));
    manager.render();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));

    auto replacement = std::make_shared<toolWindow>("A2", &log, 8, 60);
    manager.addClient("a", replacement);
    // Adding under a name already in use swaps the client, so the count stays at 2.
    EXPECT_EQ(manager.getClientCount(), 2);
    EXPECT_EQ(manager.getClient("a"), replacement);
    EXPECT_EQ(replacement->getManager(), &manager);
    EXPECT_EQ(manager.getClient("c"), nullptr);

    // A window may drop itself and another while it draws.
    replacement->duringFrame = [&] {
        // The local replacement pointer still holds this window, so the function being run is not
        // destroyed when the manager lets go of it.
        manager.removeClient("a");
        manager.removeClient("b");
    };
    log.clear();
    manager.render();
    // B still gets its turn although A2 removed it earlier in the same pass; the removals show in
    // the count afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"A2", "B"}));
    EXPECT_EQ(manager.getClientCount(), 0);
    // Returns the number removed: 0 for a name that is no longer there, 1 for the one below.
    EXPECT_EQ(manager.removeClient("a"), 0);

    manager.addClient("x", std::make_shared<toolWindow>("X"));
    EXPECT_EQ(manager.removeClient("x"), 1);
    manager.addClient("y", std::make_shared<toolWindow>("Y"));
    manager.removeAllClients();
    EXPECT_EQ(manager.getClientCount(), 0);
}

// The font texture and program must still be 0 after a render without clients, so an unused
// manager costs no GL objects.
TEST_F(ImGuiManagerTest, WithoutClientsNothingIsMadeOrDrawn)
{
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<std::uint8_t> before = context.readPixels();
    manager.render();
    EXPECT_EQ(manager.fontTexture, 0u);
    EXPECT_EQ(manager.program, 0u);
    EXPECT_EQ(context.readPixels(), before);
}

// Sets the state to unusual values before rendering, so that a value reset to its default instead
// of restored would be noticed.
TEST_F(ImGuiManagerTest, PutsBackTheGlStateItChanges)
{
    GLuint vertexArray = 0, buffers[2] = {0, 0};
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(2, buffers);
    // Bound before the element buffer, whose binding is stored in the vertex array.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glUseProgram(program->programId);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    // The four factors and two equations all differ, so restoring one into another's place would
    // fail the comparison.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_DST_ALPHA);
    glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_MAX);
    // Blending and scissoring off, culling and depth testing on: the reverse of what drawing ImGui
    // windows normally needs, so each switch has to be changed and put back.
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glScissor(3, 4, 50, 60);
    glViewport(5, 6, 70, 80);
    tvk::gl::bindHostFramebuffer();

    manager.addClient("window", std::make_shared<toolWindow>("Window"));
    const glState before = glState::read();
    manager.render();
    // Shows that the render did make its GL objects; a render that did nothing would pass the
    // state check too.
    EXPECT_NE(manager.fontTexture, 0u);
    EXPECT_TRUE(glState::read() == before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(2, buffers);
    glUseProgram(0);
}

// Draws the scene, a window over it and the scene again, and expects the two scene frames to match
// byte for byte.
TEST_F(ImGuiManagerTest, AWindowOverASceneLeavesTheScenesNextFrameUnchanged)
{
    // The second quad is half transparent and overlaps the first, so its pixels would change if
    // the window left other blend settings behind.
    const float teal[4] = {0.1f, 0.6f, 0.6f, 1.0f}, glass[4] = {0.9f, 0.3f, 0.1f, 0.5f};
    scene->addEntity(new tvk::test::colourQuadEntity(program, texture.get(), 10, 10, 100, 100, teal));
    scene->addEntity(new tvk::test::colourQuadEntity(program, texture.get(), 40, 0, 128, 70, glass));
    const auto drawScene = [&] {
        // Binding and clearing on each call gives both scene frames the same start, with nothing
        // of the window left underneath.
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(0.15f, 0.15f, 0.3f, 1.0f);
        captureReports();
        scene->drawFrame(nullptr, 0);
        takeReports();
        return context.readPixels();
    };

    const std::vector<std::uint8_t> first = drawScene();
    auto window = std::make_shared<toolWindow>("Analysis", nullptr, 8, 8);
    manager.addClient("analysis", window);
    manager.render();
    const std::vector<std::uint8_t> covered = context.readPixels();
    tvk::test::saveScreenshot("imgui-over-scene", tvk::test::topDownOpaque(covered, kCanvasSize, kCanvasSize), kCanvasSize,
                              kCanvasSize);
    // The title bar is the tool windows' dark grey, and the text is pale yellow.
    EXPECT_EQ(pixelAt(covered, 100, 12), (Rgba{51, 51, 51, 255}));
    // The band spans the window's width, 8 to 108, and runs from below the title bar to its lower
    // edge at 8 + 70 = 78.
    EXPECT_GT(yellowishPixels(covered, 8, 108, 28, 78), 20);
    // This point lies outside the window, so it must keep the scene's colour.
    EXPECT_EQ(pixelAt(covered, 120, 120), pixelAt(first, 120, 120));

    EXPECT_EQ(drawScene(), first);
}

TEST_F(ImGuiManagerTest, ThePointerPressesAButton)
{
    auto window = std::make_shared<toolWindow>("Press", nullptr, 0, 0);
    manager.addClient("press", window);
    // A first frame lays the window out, because ImGui finds the hovered window from the layout of
    // an earlier frame.
    manager.render();
    // The button sits below the text line, in view points from the top left.
    for (const bool down : {false, true, false, false}) {
        // The pointer arrives unpressed, goes down and comes up, which completes the click. The
        // fourth frame, still up, shows that it is not counted twice.
        manager.setMouse(20.0f, 50.0f, down);
        manager.render();
    }
    EXPECT_EQ(window->clicks, 1);
}

TEST_F(ImGuiManagerTest, TwoManagersKeepTheirWindowsApart)
{
    IMGuiManager::manager other(1.0f);
    other.setDisplaySize(float(kCanvasSize), float(kCanvasSize));
    std::vector<std::string> log;
    manager.addClient("one", std::make_shared<toolWindow>("One", &log, 0, 0));
    // Covers 28 to 128 across and 58 to 128 down, so it overlaps the first window but leaves each
    // one a corner of its own to test.
    other.addClient("two", std::make_shared<toolWindow>("Two", &log, 28, 58));
    for (int frame = 0; frame < 2; ++frame) {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(0, 0, 0, 1);
        manager.render();
        const std::vector<std::uint8_t> first = context.readPixels();
        // Cleared between the two renders; otherwise the first window would still show in the
        // second manager's pixels.
        tvk::gl::clearColorAndDepth(0, 0, 0, 1);
        other.render();
        const std::vector<std::uint8_t> second = context.readPixels();
        // Each frame shows its own window only: one at the top left, the other lower right.
        EXPECT_EQ(pixelAt(first, 50, 4), (Rgba{51, 51, 51, 255}));
        EXPECT_EQ(pixelAt(first, 120, 124), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(pixelAt(second, 4, 4), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(pixelAt(second, 78, 62), (Rgba{51, 51, 51, 255}));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"One", "Two", "One", "Two"}));
}

} // namespace

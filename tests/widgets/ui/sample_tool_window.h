#pragma once

// A sample tool window for the tests of the module base and its host view: a module that
// shows the rig canvas's character mirrored, on screen or through its off-screen target,
// with one window of widgets (a text box and a button) at the bottom left, in a host view
// that records what its module's handlers and the widget screen receive.

#include "render/render_pose_mesh_entity.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "widgets/button.h"
#include "widgets/layout.h"
#include "widgets/qv_base_process_module.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/ui/module_host_view.h"
#include "widgets/window.h"

#include <memory>
#include <string>
#include <vector>

namespace tooltest {

// A screen that writes down every host call it receives before handling it.
class recordingScreen : public nanogui::ScreenX {
public:
    bool cursorPosCallbackEvent(double x, double y) override
    {
        log.push_back("cursor " + std::to_string(int(x)) + " " + std::to_string(int(y)));
        return ScreenX::cursorPosCallbackEvent(x, y);
    }
    bool mouseButtonCallbackEvent(int button, int action, int modifiers) override
    {
        const bool taken = ScreenX::mouseButtonCallbackEvent(button, action, modifiers);
        log.push_back("button " + std::to_string(button) + " " + std::to_string(action) + " " +
                      std::to_string(modifiers) + (taken ? " taken" : ""));
        return taken;
    }
    bool scrollCallbackEvent(double x, double y) override
    {
        log.push_back("scroll " + std::to_string(x) + " " + std::to_string(y));
        return ScreenX::scrollCallbackEvent(x, y);
    }
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override
    {
        log.push_back("key " + std::to_string(key) + " " + std::to_string(scancode) + " " + std::to_string(action) +
                      " " + std::to_string(modifiers));
        return ScreenX::keyboardEvent(key, scancode, action, modifiers);
    }
    bool keyboardCharacterEvent(unsigned int codepoint) override
    {
        log.push_back("char " + std::to_string(codepoint));
        return ScreenX::keyboardCharacterEvent(codepoint);
    }

    std::vector<std::string> log;
};

// Left half red, right half green: the body's and the arm's parts of the picture.
inline textureObject* makeHalvesTexture()
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {x < 2 ? (unsigned char)255 : (unsigned char)0,
                                         x < 2 ? (unsigned char)0 : (unsigned char)255, 0, 255});
    return new textureObject(pixels.data(), 4, 4, true, kTextureFormatRGBA8, 0.0f, 1.0f, 0.0f, 1.0f);
}

class sampleToolModule : public QVBaseProcessModule {
public:
    explicit sampleToolModule(renderPoseMeshEntity* rigCharacter) { sourceEntity = rigCharacter; }

    void initUI() override
    {
        auto recording = std::make_unique<recordingScreen>();
        screenLog = &recording->log;
        screen = std::move(recording);
        screen->initialize(nvgContext, nullptr, 0, nullptr, 0, 1.0f);
        window = new nanogui::Window(screen.get(), "Sample");
        window->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 6, 6));
        textBox = new nanogui::TextBox(window, "");
        textBox->setEditable(true);
        button = new nanogui::Button(window, "Apply");
        button->setCallback([this] { ++buttonPresses; });
        setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
        screen->performLayout();
        window->setPosition(nanogui::Vector2i(8, 290 - window->size().y()));

        characterTexture = makeHalvesTexture();
        textureMgr->addTexture(characterTexture);
        rebuildCharacterEntity();
    }

    // Every frame: the scene at the frame time, on screen or off screen, then the widgets.
    void renderFrame(int width, int height, float time)
    {
        render(width, height, offscreenFrames, frameTime);
        drawUI(width, height, time);
    }

    bool offscreenFrames = false;
    float frameTime = 0.0f;
    std::vector<std::string>* screenLog = nullptr;
    nanogui::Window* window = nullptr;
    nanogui::TextBox* textBox = nullptr;
    nanogui::Button* button = nullptr;
    int buttonPresses = 0;
};

class sampleToolView : public moduleHostView {
public:
    explicit sampleToolView(renderPoseMeshEntity* rigCharacter) : rigCharacter(rigCharacter) {}

    sampleToolModule* module() const { return static_cast<sampleToolModule*>(getStartModule()); }

    std::vector<std::string> handlerLog;

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override
    {
        return std::make_unique<sampleToolModule>(rigCharacter);
    }
    void drawModuleFrame(int width, int height) override { module()->renderFrame(width, height, 0.0f); }
    void moduleMouseDown(const QPointF& p, bool right) override
    {
        handlerLog.push_back(std::string(right ? "right " : "") + "down " + point(p));
    }
    void moduleMouseDragged(const QPointF& p) override { handlerLog.push_back("drag " + point(p)); }
    void moduleMouseUp(const QPointF& p) override { handlerLog.push_back("up " + point(p)); }
    void moduleScroll(int amount) override { handlerLog.push_back("scroll " + std::to_string(amount)); }

private:
    static std::string point(const QPointF& p) { return std::to_string(int(p.x())) + " " + std::to_string(int(p.y())); }

    renderPoseMeshEntity* rigCharacter;
};

} // namespace tooltest

/*
 * Keeps the canvas's text read-outs in step with its size, frame and mode. create() builds the
 * renders, adds them to the game's ui and keeps plain pointers to them; until then the other calls
 * leave the renders alone. update() is meant for each drawn frame and sets texts, places and
 * visibility, while show() and showLogMessage() act at once between updates.
 */
#include "app/canvas/rig_info_overlays.h"

#include "render/basic_game.h"
#include "render/components/descrip_text_render_component.h"
#include "state/invalid_motor_marks.h"

#include <algorithm>

void rigInfoOverlays::create(basicGame& game)
{
    const auto make = [&game](float x, float y, float size, const std::string& text) {
        auto* render = new descripTextRenderComponent(&game, b2Vec2(x, y), size);
        render->setText(text);
        game.addToUi(render);
        return render;
    };
    // The positions are starting values: update() moves the hint, log and warning lines to fit the
    // view, while the frame and mode texts stay where they are put here.
    renders.frameInfoRender = make(50.0f, 50.0f, 0.8f, "");
    renders.modeInfoRender = make(50.0f, 20.0f, 0.6f, "Bone Mode");
    renders.curvePoseInfoRender = make(50.0f, 20.0f, 0.45f, "Shift + Drag to Curve Pose");
    renders.logInfoRender = make(50.0f, 20.0f, 0.45f, "");
    // Fully transparent from the start, so isLogFading() is false until a message is shown.
    renders.logInfoRender->setAlpha(0.0f);
    renders.invalidBoneMotorsInfoRender =
        make(50.0f, 20.0f, 0.45f, "WARNING Run Fix Invalid Bone Motors in Animate Menu");
    renders.invalidBoneMotorsInfoRender->setVisible(false);
}

void rigInfoOverlays::update(float width, float height, int32_t frame, bool curvePoseHint)
{
    // One pointer stands for them all, since create() makes the five together.
    if (!renders.frameInfoRender) return;
    for (descripTextRenderComponent* render :
         {renders.frameInfoRender, renders.modeInfoRender, renders.curvePoseInfoRender, renders.logInfoRender,
          renders.invalidBoneMotorsInfoRender})
        render->setViewSize(width, height);
    renders.frameInfoRender->setText("Frame " + std::to_string(frame));
    renders.frameInfoRender->setVisible(shown);
    // "Bone Mode" until a mode or message gives the caption.
    if (!mode_caption.empty()) renders.modeInfoRender->setText(mode_caption);
    renders.modeInfoRender->setVisible(shown);
    renders.curvePoseInfoRender->setVisible(shown && curvePoseHint);
    // Measured from the right edge, so the text follows a resize: in a view 1000 wide the hint
    // starts at x 800.
    renders.curvePoseInfoRender->setPosition(b2Vec2(width - 200.0f, 20.0f));
    renders.logInfoRender->setPosition(b2Vec2(10.0f, height - 25.0f));
    // Fades by a fixed amount per update, not by time, so it moves on only while frames are drawn.
    // The floor at zero is what lets isLogFading() turn false.
    renders.logInfoRender->setAlpha(std::max(0.0f, renders.logInfoRender->getAlpha() - 0.01f));
    // Kept out of recorded frames like the other read-outs.
    renders.invalidBoneMotorsInfoRender->setVisible(shown && !AppSideUtil::getInvalidMotorBoneIds().empty());
    renders.invalidBoneMotorsInfoRender->setPosition(b2Vec2(width - 420.0f, height - 25.0f));
}

void rigInfoOverlays::show(bool on)
{
    // Remembered even before create(), so the first update() still applies it.
    shown = on;
    // At once, not from the next update: a recording's first frame must not show them.
    if (!renders.frameInfoRender) return;
    renders.frameInfoRender->setVisible(on);
    renders.modeInfoRender->setVisible(on);
    // These two are only hidden here. Whether they may show again depends on conditions that
    // update() checks. The log line is not touched either way.
    if (!on) {
        renders.curvePoseInfoRender->setVisible(false);
        renders.invalidBoneMotorsInfoRender->setVisible(false);
    }
}

bool rigInfoOverlays::isLogFading() const
{
    return renders.logInfoRender && renders.logInfoRender->getAlpha() > 0.0f;
}

void rigInfoOverlays::showLogMessage(const std::string& message)
{
    if (!renders.logInfoRender) return;
    renders.logInfoRender->setText(message);
    // Full opacity restarts the fade, so a new message replaces one that is still fading and gets
    // its whole time.
    renders.logInfoRender->setAlpha(1.0f);
}

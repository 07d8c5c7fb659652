#pragma once

// The animating canvas's text overlays, in view space, made at set-up: the frame number, the
// mode caption, the curve-posing hint, the last log line, which fades out over 100 frames,
// and the warning while the last full bake found motors short of bones. The canvas owns one;
// the scene's "ui" group owns the renders. Inside the canvas's draw lock.

#include <cstdint>
#include <string>

class basicGame;
class descripTextRenderComponent;

struct frameAnimInfoRenders {
    descripTextRenderComponent* frameInfoRender = nullptr;
    descripTextRenderComponent* modeInfoRender = nullptr;
    descripTextRenderComponent* curvePoseInfoRender = nullptr;
    descripTextRenderComponent* logInfoRender = nullptr;
    descripTextRenderComponent* invalidBoneMotorsInfoRender = nullptr;
};

class rigInfoOverlays {
public:
    void create(basicGame& game);
    // Null before set-up.
    const frameAnimInfoRenders& getRenders() const { return renders; }

    // Per frame: texts, places and visibility for the view's size; the curve-posing hint
    // where the canvas allows it.
    void update(float width, float height, int32_t frame, bool curvePoseHint);
    // The frame, mode and curve-posing overlays shown or hidden, at once.
    void show(bool on);
    // The log line shows the text at full opacity.
    void showLogMessage(const std::string& message);
    // The log line is still fading out.
    bool isLogFading() const;
    // The mode overlay's text; "Bone Mode" until one is set.
    void setModeCaption(const std::string& caption) { mode_caption = caption; }
    const std::string& getModeCaption() const { return mode_caption; }

private:
    frameAnimInfoRenders renders;
    bool shown = true;
    std::string mode_caption;
};

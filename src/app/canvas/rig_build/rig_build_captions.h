#pragma once

// The rig-building canvas's captions, drawn into its scene: the edit mode's name in the lower
// left corner and, in bone mode, hints on what the bone tools do with a modifier key. The
// mode controls set the caption; the canvas takes it up in its next frame and lays the texts
// out for the view's size. Main thread, inside the canvas's frame or its mode controls.
// Written in rig_build_modes.cpp, beside those controls.

#include <string>

class basicGame;
class descripTextRenderComponent;

namespace AppSideUtil {

// The texts belong to the scene's "ui" group; all null until created.
struct boneFrameInfoRender {
    descripTextRenderComponent* modeInfoRender = nullptr;
    descripTextRenderComponent* switchBoneHintRender = nullptr;
    descripTextRenderComponent* groupSelectHintRender = nullptr;
    descripTextRenderComponent* boneChainHintRender = nullptr;
    descripTextRenderComponent* reparentHintRender = nullptr;
    // Becomes the caption in the next update.
    std::string pendingCaption;
};

// Makes the five texts afresh, marking any held before for removal.
void createBoneFrameInfoRender(boneFrameInfoRender& record, basicGame& game);
// Per frame: the pending caption, the hints of the bone tool in use and the layout for a
// view of width by height. Nothing before the texts are made.
void updateBoneFrameInfoRender(boneFrameInfoRender& record, int boneSubmode, bool canCurveRig, float width,
                               float height);
void setBoneFrameInfoMessage(boneFrameInfoRender& record, const std::string& text);
// The caption of the engine's bone edit mode (regions, bones, test).
void setRigModeCaption(boneFrameInfoRender& record);
// The caption of a bone tool (add, edit, weight); other values change nothing.
void setBoneEditModeCaption(boneFrameInfoRender& record, int boneSubmode);
// " -Skin On" while the skin swap is on, else empty: every caption ends with it.
std::string getSkinSwapCaptionSuffix();

} // namespace AppSideUtil

/*
 * Switches the rig-building page between its modes and keeps the canvas, the side holder and the
 * captions drawn over the canvas in step. Control runs downwards: the edit mode picks a bone tool,
 * the bone tool picks a weighting style or none, and the style decides which panel the holder
 * gets. Captions take a slower path: the setters store a text in the caption record, and
 * updateBoneFrameInfoRender() later moves it to the text on screen. The engine's edit mode is
 * state that the captions and the key hints both read.
 */
#include "app/editing/rig_build_modes.h"

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/controls/holder_tab_view.h"
#include "app/editing/rig_build_weight_panel.h"
#include "model/skin_swap_collection.h"
#include "render/basic_game.h"
#include "render/components/descrip_text_render_component.h"
#include "state/engine_state.h"

#include <box2d/b2_math.h>

#include <initializer_list>

namespace engine_state = tvk::engine_state;

rigBuildModes::rigBuildModes(BoneRenderView* canvas, holderTabView* holder, weightingPanelHost& weightingHost,
                             QObject* parent)
    : QObject(parent), canvas(canvas), holder(holder), weighting_host(weightingHost)
{
}

// The bone mode hands over to setBoneSubmode(), which sets the bone sizer, the weight display and
// the panel for its tool; the other modes switch these three off here.
void rigBuildModes::setBoneEditMode(int mode)
{
    // Goes first: setRigModeCaption() takes the mode from the engine, not from an argument, and
    // would otherwise caption the mode being left.
    engine_state::setBoneEditMode(mode);
    AppSideUtil::setRigModeCaption(canvas->getInfoRenders());
    canvas->clearBoneSelection();
    canvas->delayInitSelectMeshRender(-1);
    canvas->setShowEditRenders(mode != BoneRenderView::kTestRigMode);
    if (mode == BoneRenderView::kTestRigMode)
        canvas->createPoseTestRender();
    else
        canvas->removePoseTestRender();
    canvas->showBoneRenders(mode != BoneRenderView::kRegionRigMode);
    canvas->setCanBoneRigCurve(mode == BoneRenderView::kBoneRigMode);
    if (mode == BoneRenderView::kBoneRigMode) {
        // The tool's caption overwrites the one stored above, as the record holds a single pending
        // text: "Bone Select Rig Mode" is what remains.
        setBoneSubmode(BoneRenderView::kEditBones);
        return;
    }
    canvas->setShowBoneSizer(false);
    canvas->setBoneWeightVis(false);
    swapBoneSplitView(kNoWeighting);
}

// Leaves the engine's edit mode as it is; the key hints for the tool show only while that mode is
// kBoneRigMode.
void rigBuildModes::setBoneSubmode(int submode)
{
    canvas->setBoneSubmode(submode);
    AppSideUtil::setBoneEditModeCaption(canvas->getInfoRenders(), submode);
    canvas->setShowBoneSizer(submode == BoneRenderView::kEditBones);
    const bool weighting = submode == BoneRenderView::kWeightBones;
    canvas->setBoneWeightVis(weighting);
    if (weighting) {
        // Opens the tool whose style the canvas holds; swapBoneSplitView() stores it there on each
        // switch.
        swapBoneSplitView(canvas->getBoneWeightStyle());
        return;
    }
    swapBoneSplitView(kNoWeighting);
    holder->setTab(1);
}

// The old panel goes before the style is looked at, so a value out of range, such as kNoWeighting
// (-1), just leaves the holder without one. Choosing the present style again also builds a new
// panel.
void rigBuildModes::swapBoneSplitView(int style)
{
    for (int i = holder->getTabCount() - 1; i >= 0; --i)
        if (holder->getTabSubview(i) == weight_view) {
            holder->removeHolderView(i);
            break;
        }
    // Cleared ahead of the early return, so getWeightView() does not hand out a panel that has
    // left the holder.
    weight_view = nullptr;
    if (style < BoneRenderView::kBrushWeight || style > BoneRenderView::kSmartWeight) return;
    canvas->setBoneWeightStyle(style);
    weight_view = new BoneWeightView(canvas, weighting_host);
    // One create call per panel: it makes the widgets that refreshUI() places below.
    if (style == BoneRenderView::kAutoWeight)
        weight_view->createAutoWeightControls();
    else if (style == BoneRenderView::kSmartWeight)
        weight_view->createSmartWeightControls();
    else
        weight_view->createManualWeightControls();
    holder->addHolderView(weight_view, "BoneWeighting");
    holder->setTopTab();
    // The create calls give the controls no positions and the bone list no rows. This places the
    // controls now and queues the rows for a later turn of the event loop.
    weight_view->refreshUI();
}

// ---- Captions ----

namespace AppSideUtil {

namespace {

// Hints stand this far left of the view's right edge.
constexpr float kCaptionHintInset = 400.0f;

// The old text is flagged, not deleted, because the game was given it through addToUi(). The
// caller must store the returned pointer in its place.
descripTextRenderComponent* replaceCaptionText(basicGame& game, descripTextRenderComponent* old, float x, float y,
                                               float size, const std::string& text)
{
    if (old) old->markedForRemoval = true;
    auto* render = new descripTextRenderComponent(&game, b2Vec2(x, y), size);
    render->setText(text);
    game.addToUi(render);
    return render;
}

} // namespace

// Can run again on a filled record, replacing each text. The hints' positions are provisional,
// since updateBoneFrameInfoRender() moves them; the mode text keeps its 50, 20.
void createBoneFrameInfoRender(boneFrameInfoRender& record, basicGame& game)
{
    record.modeInfoRender = replaceCaptionText(game, record.modeInfoRender, 50.0f, 20.0f, 0.6f, "Region Rig Mode");
    record.switchBoneHintRender = replaceCaptionText(game, record.switchBoneHintRender, 370.0f, 30.0f, 0.6f,
                                                     "SHIFT + Click to Switch different bone");
    record.groupSelectHintRender = replaceCaptionText(game, record.groupSelectHintRender, 370.0f, 10.0f, 0.6f,
                                                      "CTRL + Click to Group Select bones");
    record.boneChainHintRender = replaceCaptionText(game, record.boneChainHintRender, 370.0f, 10.0f, 0.6f,
                                                    "SHIFT + Drag to create bone chain");
    record.reparentHintRender = replaceCaptionText(game, record.reparentHintRender, 370.0f, 100.0f, 0.6f,
                                                   "SHIFT + RIGHT Drag to Reparent Bone");
}

// Without a mode text it returns at once, and the pending caption waits for a later call.
void updateBoneFrameInfoRender(boneFrameInfoRender& record, int boneSubmode, bool canCurveRig, float width,
                               float height)
{
    if (!record.modeInfoRender) return;
    // Empty means that nothing is pending, so storing an empty message does not blank the caption.
    if (!record.pendingCaption.empty()) {
        record.modeInfoRender->setText(record.pendingCaption);
        record.pendingCaption.clear();
    }
    record.modeInfoRender->setViewSize(width, height);
    if (!record.switchBoneHintRender || !record.groupSelectHintRender) return;
    const auto hints = {record.switchBoneHintRender, record.groupSelectHintRender, record.boneChainHintRender,
                        record.reparentHintRender};
    // All four are hidden first, so the cases below name just the hints to show and none lingers
    // from the previous mode.
    for (descripTextRenderComponent* hint : hints)
        if (hint) hint->setVisible(false);
    const auto show = [](descripTextRenderComponent* hint) {
        if (hint) hint->setVisible(true);
    };
    if (tvk::engine_state::getBoneEditMode() == BoneRenderView::kBoneRigMode) {
        if (boneSubmode == BoneRenderView::kWeightBones) {
            show(record.switchBoneHintRender);
            show(record.groupSelectHintRender);
        } else {
            if (canCurveRig) show(record.boneChainHintRender);
            show(record.reparentHintRender);
        }
    }
    // Follows the width on each call: a view 1200 wide puts the hints at x = 800.
    const float x = width - kCaptionHintInset;
    // The hints share two heights, 30 and 10. The first two belong to weighting and the last two
    // to the other bone tools, so hints on the same height are not shown together.
    const std::pair<descripTextRenderComponent*, float> places[] = {{record.switchBoneHintRender, 30.0f},
                                                                    {record.groupSelectHintRender, 10.0f},
                                                                    {record.boneChainHintRender, 10.0f},
                                                                    {record.reparentHintRender, 30.0f}};
    for (const auto& [hint, y] : places) {
        if (!hint) continue;
        hint->setPosition(b2Vec2(x, y));
        hint->setViewSize(width, height);
    }
}

// Touches no render, so it also works before the texts exist; of several messages between two
// updates, the last wins.
void setBoneFrameInfoMessage(boneFrameInfoRender& record, const std::string& text)
{
    record.pendingCaption = text;
}

// The skin suffix is read at this moment, so a later change of the skin swap shows once a caption
// is set again. A mode outside the three keeps the pending text.
void setRigModeCaption(boneFrameInfoRender& record)
{
    switch (tvk::engine_state::getBoneEditMode()) {
    case BoneRenderView::kRegionRigMode:
        setBoneFrameInfoMessage(record, "Region Rig Mode" + getSkinSwapCaptionSuffix());
        break;
    case BoneRenderView::kBoneRigMode:
        setBoneFrameInfoMessage(record, "Bone Rig Mode" + getSkinSwapCaptionSuffix());
        break;
    case BoneRenderView::kTestRigMode:
        setBoneFrameInfoMessage(record, "Test Rig Mode" + getSkinSwapCaptionSuffix());
        break;
    default:
        break;
    }
}

void setBoneEditModeCaption(boneFrameInfoRender& record, int boneSubmode)
{
    switch (boneSubmode) {
    case BoneRenderView::kAddBones:
        setBoneFrameInfoMessage(record, "Bone Create Rig Mode" + getSkinSwapCaptionSuffix());
        break;
    case BoneRenderView::kEditBones:
        setBoneFrameInfoMessage(record, "Bone Select Rig Mode" + getSkinSwapCaptionSuffix());
        break;
    case BoneRenderView::kWeightBones:
        setBoneFrameInfoMessage(record, "Bone Weight Mode" + getSkinSwapCaptionSuffix());
        break;
    default:
        break;
    }
}

// Starts with a space so that callers can append it unconditionally: "Bone Weight Mode -Skin On",
// or the bare caption when there is no collection or it is not enabled.
std::string getSkinSwapCaptionSuffix()
{
    const SkinSwapCollection* swaps = tvk::engine_state::getSkinSwapCollection();
    return swaps && swaps->enabled ? " -Skin On" : "";
}

} // namespace AppSideUtil

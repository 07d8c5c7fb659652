// The rig canvas's guides (reference pictures and videos of the project) and force-field
// draws: added, removed, hosted on the canvas and shown by the outlines.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/gl/mesh_guide_render_host.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/ui_bridge.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/components/marker_draws.h"
#include "render/basic_game.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <algorithm>
#include <iostream>

// ---- Guides ----

bool RigRenderView::addGuide(const std::string& kind, const std::string& assetFile)
{
    // Tested before the lock and the undo push, so an unknown kind changes nothing in the project.
    if (kind != kImageGuide && kind != kVideoGuide) {
        tvk::ui_bridge::showErrorAlert("Unknown guide kind: " + kind,
                                        std::string("A guide is a \"") + kImageGuide + "\" or a \"" + kVideoGuide +
                                            "\".");
        return false;
    }
    // The lock is held from the undo push through hosting, so no frame is drawn with a guide that
    // is in the manager but not yet loaded.
    runHoldingDrawLock([&] {
        meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager();
        if (!guides) return;
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        // The two classes share only their base, so one side is cast to it to give the conditional
        // a common type.
        meshGuideMotor* guide = kind == kImageGuide ? static_cast<meshGuideMotor*>(new meshGuideImage(nullptr, assetFile))
                                                    : new meshGuideVideo(nullptr, assetFile);
        guides->addMotor(guide, true);
        hostGuide(*guide);
    });
    return true;
}

bool RigRenderView::removeGuide(const std::string& name, bool removeAsset)
{
    // The question is asked before the draw lock is taken, so drawing does not wait for the user's
    // answer. It comes up only when a file would be deleted, and false is returned only when the
    // user declines.
    meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager();
    meshGuideMotor* guide = guides ? guides->findMotorByName(name) : nullptr;
    // Undo brings the guide back but not its file.
    if (guide && removeAsset && !guide->getAssetFilename().empty() &&
        !tvk::ui_bridge::runConfirmAlert("Remove this guide?",
                                          "Removing this guide will also delete the embedded asset file in your "
                                          "project directory. You will not be able to undo this operation after this."))
        return false;
    runHoldingDrawLock([&] {
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        if (!guide) return;
        // guidesGesture sends drags to the selected guide by its pointer, so the selection must
        // let go of the guide before the manager removes it.
        if (tvk::engine_state::getSelectedGuideMotor() == guide)
            tvk::engine_state::setSelectedGuideMotor(nullptr);
        guides->removeMotor(name, removeAsset, tvk::engine_state::getProjectPath());
        // The list holds plain pointers, one of which may be the guide just removed.
        guide_objs.clear();
    });
    return true;
}

void RigRenderView::hostGuide(meshGuideMotor& guide)
{
    // The drawing host is set before loading. The id is remembered so that createGuideRenders can
    // tell which guides this canvas already hosts.
    guide.setDrawingHost(guide_host.get());
    guide.loadGuide();
    guide_objs.push_back(&guide);
    hosted_guides.insert(guide.id);
}

void RigRenderView::createGuideRenders()
{
    guide_objs.clear();
    meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager();
    if (!guides || !guide_host) return;
    // Both conditions are needed: a guide whose id is known but which is not loaded, such as a new
    // object carrying an old id, is hosted again.
    for (meshGuideMotor* guide : guides->getMotors()) {
        // A guide this canvas shows already is not loaded a second time.
        if (hosted_guides.count(guide->id) && guide->isLoaded()) continue;
        hostGuide(*guide);
    }
    // Runs after the loop so that the guides just hosted get their visibility and handles too.
    updateGuideRendersVis();
    post(MAIN_NOTIFY_GUIDE_CHANGE);
}

void RigRenderView::updateGuideRendersVis()
{
    runHoldingDrawLock([] {
        const meshGuideMotor* selected = tvk::engine_state::getSelectedGuideMotor();
        if (meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager())
            for (meshGuideMotor* guide : guides->getMotors()) {
                const bool visible = tvk::engine_state::isItemVisible("animateGuide", guide->getName());
                guide->setVisible(visible);
                // Handles only on the selected guide.
                guide->setHandlesVisible(visible && guide == selected);
            }
    });
}

void RigRenderView::updateGuideSelectionChange()
{
    // Touches the handles alone; whether the guides themselves are shown stays as
    // updateGuideRendersVis left it.
    runHoldingDrawLock([] {
        const meshGuideMotor* selected = tvk::engine_state::getSelectedGuideMotor();
        if (meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager())
            for (meshGuideMotor* guide : guides->getMotors())
                guide->setHandlesVisible(guide == selected);
    });
}

void RigRenderView::updateGuides()
{
    // The times are given to the manager first, so each loaded guide updates for the current
    // frame. Guides that are not loaded are passed over.
    meshGuideMotorManager* guides = tvk::engine_state::getGuideMotorManager();
    if (!guides) return;
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    guides->setGuideTimes(float(tvk::engine_state::getCurrentTime()), float(start), float(end));
    for (meshGuideMotor* guide : guides->getMotors())
        if (guide->isLoaded()) guide->update();
}

// ---- Force fields ----

void RigRenderView::createForceFieldRenders(bool lock)
{
    // A caller that already holds the draw lock passes false, as removeForceField does; with true
    // the same work runs under a lock taken here.
    const auto build = [this] {
        // The old draws are marked first, so building again does not leave two draws for one
        // field.
        removeForceFieldRenders();
        forceFieldMotorManager* fields = tvk::engine_state::getGlobalForceFieldMotorManager();
        if (!fields || !basic_game) return;
        for (forceFieldMotor* field : fields->getMotors()) {
            auto* draw = new forceFieldDraw(field->getName(), basic_game.get(), field);
            basic_game->addToUi(draw);
            force_field_renders.push_back(draw);
        }
        // New draws take the shown state last asked for, kept in force_field_renders_shown.
        showForceFieldRenders(force_field_renders_shown);
    };
    if (lock)
        runHoldingDrawLock(build);
    else
        build();
}

void RigRenderView::removeForceFieldRenders()
{
    // The draws are only marked here; the game drops them in removeMarkedProcessObjects. The list
    // is emptied at once so that later calls do not reach a draw that is on its way out.
    for (forceFieldDraw* draw : force_field_renders)
        draw->markedForRemoval = true;
    force_field_renders.clear();
}

void RigRenderView::updateForceFieldRenders()
{
    // The draws step the same fields a running bake steps: they wait until it ends.
    if (isRecomputing()) return;
    const float start = float(tvk::engine_state::getGlobalTimeRange().first);
    for (forceFieldDraw* draw : force_field_renders)
        draw->setTime(start, float(tvk::engine_state::getCurrentTime()));
}

void RigRenderView::showForceFieldRenders(bool show)
{
    // Stored before the test for fields, so that a choice made without any is applied when the
    // draws are next built.
    force_field_renders_shown = show;
    forceFieldMotorManager* fields = tvk::engine_state::getGlobalForceFieldMotorManager();
    if (!fields) return;
    // Draws and fields are paired by index: draw 0 shows field 0, as createForceFieldRenders built
    // them. The order of the two lists must match, and the shorter one ends the loop. A draw shows
    // only when both the switch and its field's own visibility allow it.
    for (size_t i = 0; i < force_field_renders.size() && i < fields->getMotors().size(); ++i)
        force_field_renders[i]->show(show &&
                                     tvk::engine_state::isItemVisible("animateFields", fields->getMotors()[i]->getName()));
}

void RigRenderView::removeForceField(forceFieldMotor* motor)
{
    // One lock covers the whole exchange, so no frame sees draws for a field that is half removed.
    runHoldingDrawLock([&] {
        forceFieldMotorManager* fields = tvk::engine_state::getGlobalForceFieldMotorManager();
        if (!fields || !motor) return;
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        // The draws go before the field they read.
        removeForceFieldRenders();
        // Marking is not enough here: the draws must have left the game before removeMotor takes
        // away the field they point to.
        basic_game->removeMarkedProcessObjects();
        if (tvk::engine_state::getSelectedForceField() == motor) tvk::engine_state::setSelectedForceField(nullptr);
        fields->removeMotor(motor);
        // Builds draws for the remaining fields, which restores the pairing by index. It passes
        // false because this lambda already holds the draw lock.
        createForceFieldRenders(false);
        basic_game->removeMarkedProcessObjects();
    });
    // Posted after the lock is released, and also when there was nothing to remove.
    post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
}

#pragma once

// The fixture project open on the animation page with the deform motor panel showing, a region
// picked on the canvas as the user does, and its image swapping switched on.

#include "../motors/motor_panel_fixture.h"
#include "app/canvas/rig_modes.h"
#include "app/motors/deform_motor_edit_view.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_uv_motor_manager.h"

#include <QCheckBox>
#include <QPushButton>

namespace tvk::test {

class swapsProject : public motorPanelProject {
protected:
    DeformMotorEditView* panel() const { return window->getDeformMotorEditView(); }

    // The regions mode and the deform page, the topmost region in the middle of the first
    // region's box picked on the canvas, image swapping switched on for it.
    void startOnRegion()
    {
        start();
        ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
        holder()->setTab(1);
        meshRenderRegion* first = character()->getRenderCompositions().front()->getRegions().front();
        glm::vec2 low(1e9f), high(-1e9f);
        const float* points = character()->getPosedPoints();
        for (int p = first->getStartPtIndex(); p < first->getStartPtIndex() + first->getNumPts(); ++p) {
            low = glm::min(low, glm::vec2(points[3 * p], points[3 * p + 1]));
            high = glm::max(high, glm::vec2(points[3 * p], points[3 * p + 1]));
        }
        canvas->frameCameraOn(b2Vec2(low.x - 1.0f, low.y - 1.0f), b2Vec2(high.x + 1.0f, high.y + 1.0f));
        drawFrame();
        clickPoint = 0.5f * (low + high);
        region = character()->pickRegion(clickPoint);
        ASSERT_NE(region, nullptr);
        clickCanvas(clickPoint);
        ASSERT_EQ(tvk::engine_state::getSelectedRegions(), std::vector<meshRenderRegion*>{region});
        clickWidget(panel()->enableImageSwitchBtn);
        swaps = tvk::engine_state::getGlobalUVMotorManager()->getMotorForRegion(region);
        ASSERT_NE(swaps, nullptr);
        // The switch asked for a bake, which holds the panel from its start to its end.
        drawUntilBaked();
    }

    meshRenderRegion* region = nullptr;
    meshUVSwapMotor* swaps = nullptr;
    glm::vec2 clickPoint{0.0f};
};

} // namespace tvk::test

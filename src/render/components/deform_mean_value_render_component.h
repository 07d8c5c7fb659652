#pragma once

// The editor of the mean-value cage motor: the cage as a closed chain of nodes and edges over
// the region; dragging a node keys its point at the shown frame.

#include "render/components/deform_render_component.h"

#include <vector>

class meshDeformMeanValueMotor;

class deformMeanValueRenderComponent : public deformRenderComponent {
public:
    // Shows the cage of the selected region's motor; a motor of another kind gives no nodes.
    deformMeanValueRenderComponent(basicGame* game, textureObject* texture, meshRenderRegion* region);
    ~deformMeanValueRenderComponent() override;

    // Press grabs the first node under the pointer, drag keys its point at the pointer,
    // release lets go.
    void onMouse(gesturePhase phase, bool shift, bool command, float x, float y) override;

    int getSelectedNode() const { return selectedNode; }

    std::vector<renderBasicTextureEntity*> nodes;
    // Edge i joins point i to the next, the last back to the first.
    std::vector<renderBasicTextureEntity*> edges;

private:
    void followMotor() override;

    meshDeformMeanValueMotor* motor = nullptr;
    int selectedNode = -1;
};

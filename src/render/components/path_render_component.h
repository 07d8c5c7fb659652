#pragma once

// A path motor on the rig canvas: the sampled curve, a node per key point with its frame as a
// label, red lines from each handle to its knot, and a marker travelling along the path at
// the current frame. Registered in the "ui" group by the canvas, one per path.

#include "foundation/single_bounce_value.h"
#include "scene/basic_game_process_interface.h"

#include <box2d/b2_math.h>

#include <vector>

class basicGame;
class meshPathMotor;
class renderBasicTextureEntity;
class renderCurveEntity;
class renderTextEntity;

class pathRenderComponent : public basicGameProcessInterface {
public:
    // A path is sampled at no more frames than this; longer paths are sampled at even steps.
    static constexpr int kMaxSamples = 4096;

    pathRenderComponent(basicGame* game, meshPathMotor* path);
    ~pathRenderComponent() override;

    // Samples the curve again; with withNodes also remakes the nodes, labels and handle lines.
    void rebuild(bool withNodes);
    void update() override;
    void show(bool flag);
    void showSelected(bool flag) { show(flag); }
    // The first node under the point gives its key frame.
    bool hitTestNodes(const b2Vec2& point, int& time);

    renderCurveEntity* curve = nullptr;
    std::vector<renderBasicTextureEntity*> nodes;
    std::vector<renderTextEntity*> labels;
    struct handleLine {
        renderBasicTextureEntity* sprite;
        int knot;
        int handle;
    };
    std::vector<handleLine> handleLines;
    renderBasicTextureEntity* timeMarker = nullptr;
    int markerTime = 0;

private:
    void clearNodes();

    basicGame* game;
    meshPathMotor* path;
    singleBounceValue nodePulse{0.3f, 1.0f, 0.025f};
    singleBounceValue markerPulse{1.0f, 4.0f, 0.025f};
};

// The frames a path spanning t0..t1 is sampled at: every frame, or evenly spread frames with
// both ends when there would be more than maxSamples; none when t0 > t1.
std::vector<int> pathSampleFrames(int t0, int t1, int maxSamples);

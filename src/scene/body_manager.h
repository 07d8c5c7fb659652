#pragma once

#include <box2d/b2_math.h>

// The rigid-body world of one canvas's scene. So far it holds what the renderer reads of
// it: the world scale of the bodies and the output of the screen shake. The world, its
// bodies and their stepping are not built yet. Main thread only.
class bodyManager {
public:
    bodyManager() = default;
    virtual ~bodyManager() = default;
    bodyManager(const bodyManager&) = delete;
    bodyManager& operator=(const bodyManager&) = delete;

    // Bodies with useWorldScale multiply their positions by it.
    float worldScale = 3.0f;
    // How far the view is shifted, and inset on every side, by the shake.
    b2Vec2 shakeOffset{0.0f, 0.0f};
    float shakeZoom = 0.0f;
};

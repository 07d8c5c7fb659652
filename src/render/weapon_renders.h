#pragma once

// The user's weapons aimed by touch, and the per-weapon drawing hooks the render manager's
// weapon render list prepares before a frame. Both lists own what they hold. Main thread; the
// drawing hooks need the view's GL context.

#include <memory>
#include <vector>

class baseWeapon;
class renderManager;
class shaderProgram;
class textureObject;

class weaponManager {
public:
    explicit weaponManager(renderManager* renderer) : renderer(renderer) {}
    virtual ~weaponManager();
    weaponManager(const weaponManager&) = delete;
    weaponManager& operator=(const weaponManager&) = delete;

    void updateWeapons();
    // A press or release at a view point: the user-controlled weapons aim at its world point
    // and hear 100 (pressed) or 101 (released).
    void touch(bool pressed, float x, float y);

    // Owned.
    std::vector<baseWeapon*> weapons;
    // Not owned.
    renderManager* renderer;
    bool touching = false;
};

class baseWeaponRender {
public:
    baseWeaponRender() = default;
    virtual ~baseWeaponRender() = default;
    baseWeaponRender(const baseWeaponRender&) = delete;
    baseWeaponRender& operator=(const baseWeaponRender&) = delete;

    virtual void prepareDraw(const float viewProjection[4][4]);

    // Not owned.
    void* owner = nullptr;
};

// Sets up the flame program, its texture and additive-over blending for a flame draw.
class flameWeaponRender : public baseWeaponRender {
public:
    flameWeaponRender(float flameScale, shaderProgram* program, textureObject* flameTexture);

    void prepareDraw(const float viewProjection[4][4]) override;

    float flameScale;
    shaderProgram* program;
    textureObject* flameTexture;
    float noiseScale[2] = {0.1f, 0.1f};
    float flameSize[2] = {100.0f, 100.0f};
    float stretch[2] = {2.0f, 2.0f};
    float tint[2] = {1.0f, 1.0f};
    float speed[2] = {0.0f, 0.05f};
    float intensity = 1.0f;
    int layers = 8;
    float fade = 0.3f;
};

class weaponRenderManager {
public:
    weaponRenderManager() = default;
    virtual ~weaponRenderManager();
    weaponRenderManager(const weaponRenderManager&) = delete;
    weaponRenderManager& operator=(const weaponRenderManager&) = delete;

    void prepareAll(const float viewProjection[4][4]);

    // Owned.
    std::vector<baseWeaponRender*> renders;
};

#pragma once

// The base of the editors a deform motor gets on the rig canvas: a preview of the edited
// region's mesh displaced by what the selected motor alone gives it at the shown frame, the
// shown frame itself (the canvas writes it every tick), and the mouse entry points the canvas
// calls in the deform-motor mode. Also the brush circle of the weight and glue painters, and
// the runs of the motor alone that fill the preview.

#include "motors/animation_cache_bake.h"
#include "render/gesture_phase.h"
#include "scene/basic_game_process_interface.h"

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>

#include <vector>

class basicGame;
class meshRenderRegion;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;
class textureObject;

class deformRenderComponent : public basicGameProcessInterface {
public:
    // Frame -> one offset per region point: the selected motor's displacement alone.
    using offsetTable = meshBoneUtil::deformMotorFrames;

    deformRenderComponent(basicGame* game, textureObject* texture, meshRenderRegion* region);
    ~deformRenderComponent() override;

    // Brings the handles up to their motor (followMotor) while no bake holds the motors, then
    // shows the offsets of the current frame (truncated); a frame without an entry keeps the
    // offsets shown last.
    void update() override;

    virtual bool isSoftBodyEditor() const { return false; }
    // x, y in world units.
    virtual void onMouse(gesturePhase phase, bool shift, bool command, float x, float y) {}
    // The pointer without a button, over the canvas.
    virtual void onMouseTrack(hoverPhase phase, float x, float y) {}
    // Whether the canvas should recompute the current frame after each drag event.
    virtual bool wantsLiveRecompute() const { return true; }

    renderGeneralTrianglesEntity* getMeshPreview() const { return meshPreview; }
    meshRenderRegion* getRegion() const { return region; }

    offsetTable previewOffsets;
    float currentFrame = 0.0f;
    bool liveRecompute = true;
    // Asks the canvas for its animated preview inset while this editor is up.
    bool showPreview = false;

protected:
    // Places the handles from the motor. The one place an editor reads its motor on a drawn
    // frame: a bake running on another thread rebuilds and steps what it reads (a grid's
    // lattice, a cage's points), so it runs only while no bake holds the motors, and a frame
    // meanwhile keeps the handles where they were.
    virtual void followMotor() {}

    basicGame* game;
    renderGeneralTrianglesEntity* meshPreview = nullptr;
    meshRenderRegion* region;
};

// The brush outline: a circle of a radius at a position, with the hardness and strength the
// painting canvas reads. Registers itself in the "ui" group.
class boneWeightCircleRender : public basicGameProcessInterface {
public:
    explicit boneWeightCircleRender(basicGame* game);
    ~boneWeightCircleRender() override;

    void update() override;

    void setRadius(float r) { radius = r; }
    void setHardness(float h) { hardness = h; }
    void setStrength(float v) { strength = v; }
    void setPosition(const b2Vec2& p) { position = p; }
    // Showing also draws the circle over the rest of its layer.
    void setVisible(bool flag);

    float getRadius() const { return radius; }
    float getHardness() const { return hardness; }
    float getStrength() const { return strength; }
    const b2Vec2& getPosition() const { return position; }
    renderBasicTextureEntity* getCircle() const { return circle; }

private:
    basicGame* game;
    renderBasicTextureEntity* circle = nullptr;
    float radius = 0.35f;
    float hardness = 0.1f;
    float strength = 1.0f;
    b2Vec2 position{0.0f, 0.0f};
};

namespace AppSideUtil {

// The clip's deform motor of the editor's region runs alone into the editor's preview: over
// start..end, replacing the table, or from start up to one frame, replacing that frame only.
// A physics motor is never previewed at a lone frame: it would start from rest there. Nothing
// without an editor or a motor. Main thread, with no bake of the clip running.
void previewDeformMotorRange(deformRenderComponent* editor, int startFrame, int endFrame);
void previewDeformMotorFrame(deformRenderComponent* editor, int startFrame, int frame);

} // namespace AppSideUtil

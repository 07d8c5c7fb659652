#pragma once

// The transform gizmos of the editing canvases: a move gizmo (two arrows and a centre knob),
// the same with a squash-and-stretch circle and a ground line, a rotate ring and a scale
// gizmo (two bars and three knobs). They compute no transform: each frame the canvas writes
// their size, place and angle as constant properties and asks which handle lies under the
// pointer; while a handle is dragged it grows by the offset the canvas gives it. Each lives in
// the canvas's "ui" group; its sprites belong to the render manager. Main thread.

#include "scene/directible_game_process_interface.h"
#include "scene/lua_wrap_interface.h"

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <vector>

class basicGame;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;
class renderBasicEntity;

class axisHandleComponent : public directibleGameProcessInterface, public luaWrapInterface {
public:
    // Binds "width", "height", "posX", "posY", "alpha" and "angle".
    axisHandleComponent(const std::string& name, basicGame* game);
    // Marks every sprite it made for the render manager's sweep.
    ~axisHandleComponent() override;

    void setVisible(bool flag) override;
    // Every sprite to the tail of the draw list (over the rest) or to its head.
    void setDrawOnTop(bool onTop) override;
    // The canvas's on switch: shown and answering picks, or hidden.
    void setActive(bool flag) { setVisible(flag); }
    bool isActive() const { return visible; }

    float width = 0.0f, height = 0.0f, posX = 0.0f, posY = 0.0f, alpha = 0.0f, angle = 0.0f;

protected:
    // A sprite of the picture, tag 2, appended to the draw list and to this handle's list.
    renderBasicTextureEntity* addSprite(const std::string& image);
    // The update of the property curves, then the position from posX and posY.
    void updateProperties();
    float clampedAlpha() const;

    basicGame* game;
    std::vector<renderBasicEntity*> entities;
};

class simpleAxisRotateComponent : public axisHandleComponent {
public:
    simpleAxisRotateComponent(const std::string& name, const std::string& ringImage, basicGame* game);
    // Known to scripts under its class name, with no members.
    static void registerLuaClass(lua_State* state);

    void update() override;
    void setHandleOffset(float offset) { handleOffset = offset; }
    void resetHandleOffset() { handleOffset = 0.0f; }
    bool hitTestRing(float x, float y);

    renderBasicTextureEntity* ringEntity = nullptr;
    float handleOffset = 0.0f;
};

class simpleAxisScaleComponent : public axisHandleComponent {
public:
    simpleAxisScaleComponent(const std::string& name, const std::string& barYImage,
                             const std::string& barXImage, const std::string& knobImage, basicGame* game);
    // Known to scripts under its class name, with no members.
    static void registerLuaClass(lua_State* state);

    void update() override;
    // A rotation ring drawn under the bars.
    void addRing(const std::string& image);
    void setKnobScale(float scale) { knobScale = scale; }
    void setBarScale(float scale) { barScale = scale; }
    // Kind 1 the vertical knob, 2 the horizontal one, 3 the centre; others ignored.
    void setHandleOffset(int kind, float value);
    // Kind 1 the vertical bar, 2 the horizontal one, 4 the centre's offset; others ignored.
    void setBarExtension(int kind, float value);
    void resetHandleOffsets() { offsetY = offsetX = offsetCentre = 0.0f; }
    void resetBarExtensions() { extendY = extendX = 0.0f; }
    // 4 the ring's band, 3 the centre, 1 the vertical knob, 2 the horizontal one, -1 none.
    int pickHandle(float x, float y);

    renderBasicTextureEntity *barY = nullptr, *barX = nullptr;
    renderBasicTextureEntity *knobCentre = nullptr, *knobY = nullptr, *knobX = nullptr;
    renderBasicTextureEntity* ring = nullptr;
    float knobScale = 0.35f, barScale = 0.3f;
    float offsetY = 0.0f, offsetX = 0.0f, offsetCentre = 0.0f;
    float extendY = 0.0f, extendX = 0.0f;
};

class simpleAxisMoveComponent : public axisHandleComponent {
public:
    simpleAxisMoveComponent(const std::string& name, const std::string& arrowYImage,
                            const std::string& arrowXImage, const std::string& centreImage, basicGame* game);
    // Known to scripts under its class name, with no members.
    static void registerLuaClass(lua_State* state);

    void update() override;
    void addRing(const std::string& image);
    void setKnobScale(float scale) { knobScale = scale; }
    void setBarScale(float scale) { barScale = scale; }
    // Kind 1 the vertical arrow, 2 the horizontal one, 3 or 4 the centre; others ignored.
    void setHandleOffset(int kind, float value);
    void resetHandleOffsets() { offsetY = offsetX = offsetCentre = 0.0f; }
    // 4 the ring's band (0.8 to 1 of its half width from its centre), 3 the centre, 1 the
    // vertical arrow, 2 the horizontal one, -1 none.
    int pickHandle(float x, float y);

    renderBasicTextureEntity *arrowY = nullptr, *arrowX = nullptr, *knobCentre = nullptr;
    renderBasicTextureEntity* ring = nullptr;
    float knobScale = 0.5f, barScale = 0.3f;
    float offsetY = 0.0f, offsetX = 0.0f, offsetCentre = 0.0f;
};

class simpleAxisMoveScaleComponent : public simpleAxisMoveComponent {
public:
    // Also binds "circle_width", "circle_height", "circle_scale_left", "circle_scale_right",
    // "circle_scale_top", "circle_scale_bottom" and "ground_y".
    simpleAxisMoveScaleComponent(const std::string& name, const std::string& arrowYImage,
                                 const std::string& arrowXImage, const std::string& centreImage,
                                 const std::string& circleImage, basicGame* game);

    void update() override;
    void setVisible(bool flag) override;
    void setShowGround(bool flag) { showGround = flag; }

    renderBasicTextureEntity* groundEntity = nullptr;
    renderGeneralTrianglesEntity* circleMesh = nullptr;
    float circleWidth = 0.0f, circleHeight = 0.0f;
    float circleScaleLeft = 1.0f, circleScaleRight = 1.0f, circleScaleTop = 1.0f, circleScaleBottom = 1.0f;
    float groundY = -1.0f;
    bool showGround = false;

    // The circle's unit grid, row by row from the top.
    static const std::array<glm::vec2, 9> circleTemplate;
};

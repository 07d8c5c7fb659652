#pragma once

// A text label with a drop shadow drawn in view space over a canvas (its mode or frame
// read-out). It lives in the canvas's "ui" group and brings its text back over newer
// entities every tenth update. Its two text entities belong to the render manager.

#include "scene/basic_game_process_interface.h"

#include <box2d/b2_math.h>

#include <string>

class basicGame;
class renderTextEntity;

class descripTextRenderComponent : public basicGameProcessInterface {
public:
    // The shadow in "fontTexture2.png" under the text in "fontTexture.png", both of the size.
    descripTextRenderComponent(basicGame* game, const b2Vec2& position, float size);
    // Marks both entities for removal.
    ~descripTextRenderComponent() override;

    void update() override;

    void setText(const std::string& text);
    void setAlpha(float alpha);
    float getAlpha() const;
    void setVisible(bool flag);
    void setPosition(const b2Vec2& position) { textPosition = position; }
    void setViewSize(float width, float height);

    basicGame* game;
    renderTextEntity* mainText = nullptr;
    renderTextEntity* shadowText = nullptr;
    b2Vec2 textPosition;
    b2Vec2 shadowOffset{1.0f, -1.0f};
    float textSize;
    float viewWidth = 0.0f, viewHeight = 0.0f;
    int32_t updateCount = 0;
};

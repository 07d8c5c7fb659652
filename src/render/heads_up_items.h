#pragma once

// Small animated overlays a scene container keeps in its own lists and updates before its
// state machine: score tokens (a layered picture pulled towards a target point), title
// displays (a framed number or m:ss timer that collects the tokens reaching it and flashes)
// and describe panels (an arrow that fades in and bobs towards what it points at). Their
// entities belong to the render manager; the items only mark them. Main thread only.

#include "foundation/chain_solvers.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class basicGame;
class renderBasicTextureEntity;
class renderLayersTextureEntity;
class renderTextEntity;
class singleBounceValue;
class textureObject;

class basicGameScoreToken {
public:
    // An 80 × 80 picture of two layers (A spinning, B still), both pulsing in scale, at the
    // position, moving with the initial velocity up to the maximum speed.
    basicGameScoreToken(textureObject* pictureA, textureObject* pictureB, const b2Vec2& position,
                        const b2Vec2& target, const b2Vec2& velocity, float maxSpeed, basicGame* game);
    virtual ~basicGameScoreToken();
    basicGameScoreToken(const basicGameScoreToken&) = delete;
    basicGameScoreToken& operator=(const basicGameScoreToken&) = delete;

    // Pulls the point towards the target for 1/30 s and places the picture on it.
    virtual void update();
    // The picture's box: its position ± half its size.
    void getBox(b2Vec2& min, b2Vec2& max) const;

    basicGame* game;
    simPoint motion;
    b2Vec2 target;
    float pullForce = 20000.0f;
    renderLayersTextureEntity* picture = nullptr;
    // What the token is worth when collected.
    int32_t value = 0;
};

class basicGameTitleDisplay {
public:
    enum : int32_t { kNumber = 0, kTimer = 1 };

    // A width × height frame and flash picture at the anchor and the score text at anchor +
    // text offset; visible as the draw flag says, the flash starting unseen.
    basicGameTitleDisplay(textureObject* framePicture, textureObject* font, textureObject* flashPicture,
                          const b2Vec2& anchor, float width, float height, float textSize,
                          const b2Vec2& textOffset, basicGame* game, bool drawFlag);
    virtual ~basicGameTitleDisplay();
    basicGameTitleDisplay(const basicGameTitleDisplay&) = delete;
    basicGameTitleDisplay& operator=(const basicGameTitleDisplay&) = delete;

    // Shows the score, collects the listed tokens that reach the frame, fades the flash.
    virtual void update();
    // The score as shown: the number, or minutes and seconds ("1:05") in timer mode.
    std::string scoreText() const;

    renderBasicTextureEntity* frameEntity = nullptr;
    renderBasicTextureEntity* flashEntity = nullptr;
    renderTextEntity* labelText = nullptr;
    basicGame* game;
    int32_t score = 0;
    int32_t displayMode = kNumber;
    bool countValues = true;
    // The tokens this display collects; the container deletes them.
    std::list<basicGameScoreToken*> collectList;
    b2Vec2 textOffset;
    float flash = 0.0f;
};

class basicDescribePanel {
public:
    // Places an arrow at the corner (± the corner offset) of the panel's place nearest the
    // target, turned towards it. The place is target + anchor when a box of the given size
    // there lies inside the screen, else target − anchor.
    basicDescribePanel(basicGame* game, textureObject* arrowPicture, const b2Vec2& target,
                       const b2Vec2& anchor, float boxWidth, float boxHeight, float arrowWidth,
                       float arrowHeight, const b2Vec2& cornerOffset);
    virtual ~basicDescribePanel();
    basicDescribePanel(const basicDescribePanel&) = delete;
    basicDescribePanel& operator=(const basicDescribePanel&) = delete;

    // Fades in and bobs along the direction, 0 to 30 units and back.
    virtual void update();

    basicGame* game;
    renderBasicTextureEntity* arrowEntity = nullptr;
    std::unique_ptr<singleBounceValue> bob;
    b2Vec2 startPoint{0.0f, 0.0f};
    b2Vec2 direction{0.0f, 0.0f};
    float fadeStep = 0.05f;
};

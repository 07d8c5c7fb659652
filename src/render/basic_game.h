#pragma once

// The scene container of one OpenGL view: the view's managers, its scene objects in named
// groups with an id index, the pictures its objects ask for by name, a few heads-up items and
// a state machine whose current state receives the input events. `localGame` is the container
// every canvas and tool view makes; its update steps the "ui" group, where the gizmos live.
// The container deletes its scene objects once their owners mark them (never those marked
// notOwned) and, when it goes, the objects and heads-up items still held. Main thread only.

#include "scene/body_manager.h"
#include "scene/state_machine.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class basicDescribePanel;
class basicGameProcessInterface;
class basicGameScoreToken;
class basicGameTitleDisplay;
class collisionPackageManager;
class directibleGameProcessInterface;
class forceManager;
class playerManager;
class renderBasicEntity;
class renderBasicTextureEntity;
class renderManager;
class renderTextEntity;
class shaderProgram;
class textureManager;
class textureObject;
struct bodyUserData;

// The programs a view hands its container, in the order views list them. Unset ones are null.
struct gameShaderPrograms {
    shaderProgram* standard = nullptr;
    shaderProgram* plain = nullptr;
    shaderProgram* addNormal = nullptr;
    shaderProgram* particle = nullptr;
    shaderProgram* vis = nullptr;
    shaderProgram* particleDistort = nullptr;
    shaderProgram* advancedDistort = nullptr;
    shaderProgram* flameDistort = nullptr;
    shaderProgram* simpleLighting = nullptr;
    shaderProgram* standardBlend = nullptr;
    shaderProgram* cel = nullptr;
    shaderProgram* mask = nullptr;
    shaderProgram* plainAmbient = nullptr;
    shaderProgram* spare = nullptr;
};

// A state of the container's machine: it receives the taps (in world units), tilts and
// contacts while it is current.
class basicGameState : public stateObject {
public:
    basicGameState(int32_t duration, void* owner) : stateObject(duration, owner) {}

    int getType() override { return -100; }
    virtual void tap(int touchType, float worldX, float worldY);
    virtual void tilt(float x, float y, float z);
    virtual void receiveContact(bodyUserData* a, bodyUserData* b);

    bool acceptsTaps = true;
};

// The one state a localGame starts with.
class localGameDefaultState : public basicGameState {
public:
    using basicGameState::basicGameState;
    int getType() override { return 0; }
};

class basicGame;

// Hands the contacts of the bodies it is set on to the container.
class basicGameCollideCallback : public bodyCollideCallback {
public:
    explicit basicGameCollideCallback(basicGame* game) : game(game) {}
    void onCollide(bodyUserData* own, bodyUserData* other) override;

private:
    basicGame* game;
};

class basicGame : public stateMachineManager {
public:
    // The managers are the view's; the container keeps them without owning them. Seeds the
    // program-wide fast random numbers with the time and switches the render manager's depth
    // test off.
    basicGame(renderManager* renderer, bodyManager* bodies, textureManager* textures,
              collisionPackageManager* packages);
    ~basicGame() override;

    // The heads-up items, then the players, then the state machine.
    void update() override;
    // Hands a pointer event (view coordinates) to the objects of the groups that take taps,
    // then to the tap handler when one is set, else to the current state in world units.
    virtual void tap(int touchType, float x, float y);
    virtual void tilt(float x, float y, float z);
    virtual void receiveContact(bodyUserData* a, bodyUserData* b);

    void setShaderPrograms(const gameShaderPrograms& programs) { shaderPrograms = programs; }
    const gameShaderPrograms& getShaderPrograms() const { return shaderPrograms; }
    // The program the gizmos and labels draw their pictures with.
    shaderProgram* getPlainProgram() const { return shaderPrograms.plain; }

    renderManager* getRenderer() const { return renderer; }
    bodyManager* getBodies() const { return bodies; }
    textureManager* getTextures() const { return textures; }
    collisionPackageManager* getCollisionPackages() const { return packages; }
    playerManager* getPlayers() const { return players.get(); }
    forceManager* getForces() const { return forces.get(); }
    basicGameCollideCallback* getCollideCallback() { return &collideCallback; }

    // Scene objects. Adding an object whose id is held already is refused with a message.
    bool addGameProcessObject(const std::string& groupName, basicGameProcessInterface* object);
    // Into the "ui" group, which a localGame updates every frame.
    void addToUi(basicGameProcessInterface* object) { addGameProcessObject("ui", object); }
    // Every object of the group in order, then the removal of the marked ones.
    void updateGroup(const std::string& groupName);
    // Unlinks every marked object, deleting it unless notOwned is set.
    void removeMarkedProcessObjects();
    // Deletes every object of the group whatever its notOwned flag; the name stays.
    void removeGroup(const std::string& groupName);
    // Made empty when absent.
    std::list<basicGameProcessInterface*>& getGroup(const std::string& groupName);
    void setGroupTaps(const std::string& groupName, bool flag);
    bool isProcessObjectAlive(int32_t id, const basicGameProcessInterface* object) const;
    // The first directible object of the group with exactly this name.
    directibleGameProcessInterface* getProcessObjectByName(const std::string& groupName,
                                                           const std::string& name);

    // The picture of that name, loaded from textureFolder (the resources when empty) on first
    // use and kept in the texture manager. A missing picture gives null when quiet, else a
    // message and an error picture in its place, so a view still comes up.
    textureObject* getGameTexture(const std::string& name, bool quiet = false);
    void cacheGameTexture(const std::string& name, textureObject* texture);
    void clearGameTextures();
    // A plain white picture, made on first use.
    textureObject* getPlainTexture();

    // A sprite of the picture with the plain program, tag 2 and the pick margin, appended to
    // the render manager; null when the picture is missing and quiet.
    renderBasicTextureEntity* makeSprite(const std::string& fileName, float hitMargin);
    renderBasicTextureEntity* makeSprite(textureObject* texture, float hitMargin);

    void printStats();

    // Camera transforms for drawing in view space.
    void getDefaultCameraTransform(float out[4][4]) const;
    void getCameraTransform(float out[4][4], float width, float height) const;
    void applyDefaultCameraTransform(renderBasicEntity* entity) const;

    // Metrics of the render manager's screen rectangle.
    float getScreenWidth() const;
    float getScreenHeight() const;
    float getScreenX(float f) const { return f * getScreenWidth(); }
    float getScreenY(float f) const { return f * getScreenHeight(); }
    // The largest a × b box (by aspect) that fits the screen, its height and width.
    float getFitHeight(float a, float b) const;
    float getFitWidth(float a, float b) const;
    // Width of the camera's view over the default view's: 2 when the view shows twice the
    // default width.
    float getZoomRatio() const;
    // The unit of markers that keep their size on screen: 20 × the zoom ratio.
    float getMarkerUnit() const { return 20.0f * getZoomRatio(); }

    // Smooths the tilt (0.9 old, 0.1 new) and forwards it normalised; (0, −1, −1) while it is
    // shorter than 0.01.
    void filterTilt(float x, float y, float z);
    // Whether the bodies of two contact records carry the types in either order and whether
    // their groups' equality matches sameGroup.
    static bool isContactPair(const bodyUserData* a, const bodyUserData* b, int32_t typeA, int32_t typeB,
                              bool sameGroup);

    // Heads-up items; the container owns them from here on.
    void addScoreToken(basicGameScoreToken* token);
    void addTitleDisplay(basicGameTitleDisplay* display);
    void addDescribePanel(basicDescribePanel* panel);
    void removeDescribePanel(basicDescribePanel* panel);
    // Deletes the token and drops it from the container's list and from every display's
    // collect list, so that no display is left holding it.
    void deleteScoreToken(basicGameScoreToken* token);
    bool holdsScoreToken(const basicGameScoreToken* token) const;
    const std::list<basicGameScoreToken*>& getScoreTokens() const { return scoreTokens; }
    // A width × height picture entity at the position and a text entity of the text size at
    // position + text offset, both tag 2 in the render manager.
    std::pair<renderBasicTextureEntity*, renderTextEntity*>
    createLabelEntities(const b2Vec2& position, const b2Vec2& textOffset, textureObject* picture,
                        textureObject* font, float width, float height, float textSize);

    float tiltValue[3] = {0.0f, 0.0f, 0.0f};
    b2Vec2 lastTap{0.0f, 0.0f};
    std::string textureFolder;
    std::vector<std::string> assetNames;
    // When set it takes every tap in place of the state: (x, y, touchType).
    std::function<void(float, float, int)> tapHandler;

private:
    renderManager* renderer;
    bodyManager* bodies;
    textureManager* textures;
    collisionPackageManager* packages;
    gameShaderPrograms shaderPrograms;
    std::unique_ptr<playerManager> players;
    std::unique_ptr<forceManager> forces;
    basicGameCollideCallback collideCallback{this};
    std::map<std::string, textureObject*> gameTextures;
    textureObject* plainTexture = nullptr;
    std::map<std::string, std::list<basicGameProcessInterface*>> groups;
    std::map<std::string, bool> tapGroups;
    std::unordered_map<int32_t, basicGameProcessInterface*> objectsById;
    std::list<basicGameScoreToken*> scoreTokens;
    std::list<basicGameTitleDisplay*> titleDisplays;
    std::list<basicDescribePanel*> describePanels;
};

// The container of every canvas and tool view: starts in its default state (type 0) and steps
// the "ui" group before the rest of the update.
class localGame : public basicGame {
public:
    localGame(renderManager* renderer, bodyManager* bodies, textureManager* textures,
              collisionPackageManager* packages);
    void update() override;
};

// min(max(v, 0), 1): pulse values used as opacities.
float clampUnit(float v);

/*
 * Holds the objects of a running game and passes frames, taps, tilts and contacts on to them and
 * to the current state. Process objects sit in named groups, with an index by id that tells
 * whether a remembered pointer is still alive. Removal is deferred: an object is marked, and a
 * sweep after a group's update takes it out of the list and the index. basicGame::update drives
 * only the heads-up items, the players and the state machine, so groups need their own updateGroup
 * calls. Further helpers cache textures, build sprites and labels, and work out screen sizes.
 */
#include "render/basic_game.h"

#include "foundation/fast_random.h"
#include "platform/report.h"
#include "render/basic_game_components.h"
#include "render/font_texture_glyphs.h"
#include "render/heads_up_items.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/render_text_entity.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/base_body.h"
#include "scene/basic_game_process_interface.h"
#include "scene/body_forces.h"
#include "scene/directible_game_process_interface.h"
#include "scene/game_players.h"
#include "scene/sim_body.h"

#include <algorithm>
#include <cmath>
#include <ctime>

void basicGameState::tap(int, float, float) {}
void basicGameState::tilt(float, float, float) {}
void basicGameState::receiveContact(bodyUserData*, bodyUserData*) {}

void basicGameCollideCallback::onCollide(bodyUserData* own, bodyUserData* other)
{
    game->receiveContact(own, other);
}

basicGame::basicGame(renderManager* renderer, bodyManager* bodies, textureManager* textures,
                     collisionPackageManager* packages)
    : renderer(renderer), bodies(bodies), textures(textures), packages(packages),
      players(std::make_unique<playerManager>()), forces(std::make_unique<forceManager>())
{
    // The clock is read in whole seconds, so two games made within the same second start from the
    // same seed.
    setFastRandomSeed(std::uint32_t(std::time(nullptr)));
    if (renderer) renderer->depthTest = false;
}

basicGame::~basicGame()
{
    basicGameComponentsCreator::forgetGame(this);
    // Whatever is still held goes with the container, which owns it.
    for (basicGameScoreToken* token : scoreTokens)
        delete token;
    for (basicGameTitleDisplay* display : titleDisplays)
        delete display;
    for (basicDescribePanel* panel : describePanels)
        delete panel;
    // Objects flagged notOwned are only let go here; whoever made them must delete them.
    for (auto& [name, objects] : groups)
        for (basicGameProcessInterface* object : objects)
            if (!object->notOwned) delete object;
}

// ---- Frames and input ----

void basicGame::update()
{
    // The loop walks the live container, so a token must not delete itself from its own update.
    for (basicGameScoreToken* token : scoreTokens)
        token->update();
    // A display deletes the tokens it collects from scoreTokens, never another display.
    for (basicGameTitleDisplay* display : titleDisplays)
        display->update();
    for (basicDescribePanel* panel : describePanels)
        panel->update();
    players->update();
    stateMachineManager::update();
}

namespace {

// Null both when no state is stored under currentState and when the stored one is not a
// basicGameState, so callers must check before using it.
basicGameState* currentGameState(stateMachineManager& machine)
{
    const auto found = machine.states.find(machine.currentState);
    return found == machine.states.end() ? nullptr : dynamic_cast<basicGameState*>(found->second);
}

} // namespace

// A tap goes first to the groups that take taps, then to either tapHandler or the current state.
// Groups and the handler get the coordinates as they came in; the state gets world coordinates.
void basicGame::tap(int touchType, float x, float y)
{
    for (auto& [name, takesTaps] : tapGroups) {
        if (!takesTaps) continue;
        // A marked object stays in its list until the next sweep, so it has to be skipped here.
        for (basicGameProcessInterface* object : getGroup(name))
            if (!object->markedForRemoval) object->tap(touchType, x, y);
    }
    // An installed handler replaces the state: lastTap stays unchanged, and a missing state is not
    // reported.
    if (tapHandler) {
        tapHandler(x, y, touchType);
        return;
    }
    basicGameState* state = currentGameState(*this);
    if (!state) {
        tvk::report() << "basicGame::tap() - ERROR! game_state is NULL!";
        return;
    }
    // Kept in view coordinates, and recorded even when the state does not accept taps.
    lastTap = b2Vec2(x, y);
    const b2Vec2 world = renderer ? renderer->viewportToWorld(lastTap) : lastTap;
    if (state->acceptsTaps) state->tap(touchType, world.x, world.y);
}

void basicGame::tilt(float x, float y, float z)
{
    basicGameState* state = currentGameState(*this);
    if (!state) {
        tvk::report() << "basicGame::tilt() - ERROR! game_state is NULL!";
        return;
    }
    state->tilt(x, y, z);
}

void basicGame::receiveContact(bodyUserData* a, bodyUserData* b)
{
    basicGameState* state = currentGameState(*this);
    if (!state) {
        tvk::report() << "basicGame::receiveContact() - ERROR! game_state is NULL!";
        return;
    }
    state->receiveContact(a, b);
}

void basicGame::filterTilt(float x, float y, float z)
{
    const float in[3] = {x, y, z};
    // Smooths out jitter by moving a tenth of the way to the new reading on each call. From 0 with
    // a steady input of 1, the value goes 0.1, 0.19, 0.271.
    for (int i = 0; i < 3; ++i)
        tiltValue[i] = 0.9f * tiltValue[i] + 0.1f * in[i];
    const float length =
        std::sqrt(tiltValue[0] * tiltValue[0] + tiltValue[1] * tiltValue[1] + tiltValue[2] * tiltValue[2]);
    // Near zero length there is no usable direction and the division would blow up, so a fixed
    // tilt is sent instead.
    if (length < 0.01f)
        tilt(0.0f, -1.0f, -1.0f);
    else
        tilt(tiltValue[0] / length, tiltValue[1] / length, tiltValue[2] / length);
}

// The order of the two bodies does not matter: types 1 and 2 match a contact reported as (1, 2) or
// (2, 1). With sameGroup false the groups must differ; it does not mean that either will do.
bool basicGame::isContactPair(const bodyUserData* a, const bodyUserData* b, int32_t typeA, int32_t typeB,
                              bool sameGroup)
{
    if (!a || !b || !a->owner || !b->owner) return false;
    const baseBody* first = a->owner;
    const baseBody* second = b->owner;
    if ((first->group == second->group) != sameGroup) return false;
    return (first->typeId == typeA && second->typeId == typeB) ||
           (first->typeId == typeB && second->typeId == typeA);
}

// ---- Scene objects ----

bool basicGame::addGameProcessObject(const std::string& groupName, basicGameProcessInterface* object)
{
    // Adding an object twice is a programming error; refusing it keeps the index sound.
    if (objectsById.count(object->id)) {
        tvk::report()
            << "FATAL ERROR! basicGame::addGameProcessObject() - Adding object that already exists for id: "
            << object->id;
        // A refused object is neither stored nor given an owner, so it remains the caller's to
        // delete.
        return false;
    }
    // A new group starts with taps off. This overwrites a flag set by setGroupTaps before the
    // group existed, so turn taps on after the first object is added.
    if (!groups.count(groupName)) {
        groups[groupName];
        tapGroups[groupName] = false;
    }
    groups[groupName].push_back(object);
    objectsById[object->id] = object;
    // validateParent asks this container whether the parent is alive, so it depends on the owner
    // being set.
    object->owner = this;
    return true;
}

void basicGame::updateGroup(const std::string& groupName)
{
    // Uses find rather than getGroup, so an unknown name does not create an empty group.
    const auto group = groups.find(groupName);
    if (group == groups.end()) return;
    // An object ends itself by setting markedForRemoval; erasing it here would break the loop.
    // Objects added to this group during the loop land at the end of the list and are updated in
    // the same pass.
    for (basicGameProcessInterface* object : group->second)
        object->update();
    // Sweeps all groups, not just this one, so marked objects elsewhere go now too.
    removeMarkedProcessObjects();
}

void basicGame::removeMarkedProcessObjects()
{
    for (auto& [name, objects] : groups) {
        std::erase_if(objects, [this](basicGameProcessInterface* object) {
            if (!object->markedForRemoval) return false;
            // The id must leave the index before the object is deleted: it is read from the
            // object, and isProcessObjectAlive relies on the index.
            objectsById.erase(object->id);
            if (!object->notOwned) delete object;
            return true;
        });
    }
}

void basicGame::removeGroup(const std::string& groupName)
{
    const auto group = groups.find(groupName);
    if (group == groups.end()) return;
    for (basicGameProcessInterface* object : group->second) {
        objectsById.erase(object->id);
        delete object;
    }
    // The emptied group stays in the map, so a reference obtained from getGroup remains valid.
    group->second.clear();
}

// Returns the live list, and creates an empty group when the name is unknown.
std::list<basicGameProcessInterface*>& basicGame::getGroup(const std::string& groupName)
{
    return groups[groupName];
}

void basicGame::setGroupTaps(const std::string& groupName, bool flag)
{
    tapGroups[groupName] = flag;
}

bool basicGame::isProcessObjectAlive(int32_t id, const basicGameProcessInterface* object) const
{
    const auto found = objectsById.find(id);
    // The pointer may belong to an object already deleted, so it is followed only after the index
    // confirms it. Comparing the address as well as the id means both must belong to the same live
    // object.
    return found != objectsById.end() && found->second == object && !object->markedForRemoval;
}

directibleGameProcessInterface* basicGame::getProcessObjectByName(const std::string& groupName,
                                                                  const std::string& name)
{
    // The first match wins. Objects of other types are passed over, while those marked for removal
    // are still found until the sweep.
    for (basicGameProcessInterface* object : getGroup(groupName))
        if (auto* directible = dynamic_cast<directibleGameProcessInterface*>(object);
            directible && directible->name == name)
            return directible;
    return nullptr;
}

directibleGameProcessInterface* directibleGameProcessInterface::validateParent()
{
    // A parent cannot be alive without a container to hold it.
    if (parentObject && !(owner && owner->isProcessObjectAlive(parentId, parentObject))) {
        // Both parts of the link are cleared together, so later calls return null without another
        // lookup. Call this before using parentObject, which may point to a deleted object.
        parentObject = nullptr;
        parentId = -1;
    }
    return parentObject;
}

// ---- Pictures ----

textureObject* basicGame::getGameTexture(const std::string& name, bool quiet)
{
    const auto found = gameTextures.find(name);
    if (found != gameTextures.end()) return found->second;
    std::unique_ptr<textureObject> loaded =
        loadTextureFromFile(name, textureFolder, true, true, false, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
    if (!loaded) {
        // A quiet miss is not cached, so the next request tries the file again.
        if (quiet) return nullptr;
        // A missing picture must not take the view down: it shows in a loud colour instead.
        tvk::report() << "basicGame::getGameTexture() - Warning! Could not find texture with name: " << name;
        // The magenta texture is cached under the requested name like a real one, so the warning
        // appears once per name until clearGameTextures.
        loaded = makePlainColourTexture(255, 0, 255, 255);
    }
    loaded->name = name;
    textureObject* texture = loaded.release();
    cacheGameTexture(name, texture);
    return texture;
}

void basicGame::cacheGameTexture(const std::string& name, textureObject* texture)
{
    gameTextures[name] = texture;
    if (textures) textures->addTexture(texture);
}

void basicGame::clearGameTextures()
{
    if (textures) textures->clearTextures();
    gameTextures.clear();
    // The plain texture is registered with the same manager, so its pointer must be dropped too;
    // getPlainTexture then makes a new one.
    plainTexture = nullptr;
}

textureObject* basicGame::getPlainTexture()
{
    if (!plainTexture) {
        plainTexture = makePlainWhiteTexture().release();
        if (textures) textures->addTexture(plainTexture);
    }
    return plainTexture;
}

renderBasicTextureEntity* basicGame::makeSprite(const std::string& fileName, float hitMargin)
{
    return makeSprite(getGameTexture(fileName), hitMargin);
}

renderBasicTextureEntity* basicGame::makeSprite(textureObject* texture, float hitMargin)
{
    std::unique_ptr<renderBasicTextureEntity> sprite =
        renderBasicTextureEntity::create(nullptr, getPlainProgram(), texture);
    if (!sprite) return nullptr;
    sprite->tag = 2;
    sprite->hitMargin = hitMargin;
    // The smart pointer gives the sprite up as it goes to the renderer; the caller gets a plain
    // pointer for further settings.
    renderBasicTextureEntity* entity = sprite.release();
    renderer->addEntity(entity, false);
    return entity;
}

// ---- Reports, cameras and metrics ----

void basicGame::printStats()
{
    if (bodies) bodies->printObjectCount();
    if (renderer) renderer->printObjectCount();
    for (const auto& [name, objects] : groups)
        tvk::report() << "basicGame category: " << name << " has " << objects.size() << " objects.";
}

void basicGame::getDefaultCameraTransform(float out[4][4]) const
{
    getCameraTransform(out, 1024.0f, 768.0f);
}

void basicGame::getCameraTransform(float out[4][4], float width, float height) const
{
    // The centre is half the size: the default 1024 by 768 gives (512, 384).
    renderManager::makeOrthoAround(out, b2Vec2(width / 2.0f, height / 2.0f), width, height);
}

void basicGame::applyDefaultCameraTransform(renderBasicEntity* entity) const
{
    getDefaultCameraTransform(entity->mvpMatrix);
    entity->keepOwnMatrix = true;
}

float basicGame::getScreenWidth() const
{
    // viewportRect holds two opposite edges per axis, not a corner and a size, hence the
    // subtraction.
    return renderer->viewportRect[2] - renderer->viewportRect[0];
}

float basicGame::getScreenHeight() const
{
    return renderer->viewportRect[3] - renderer->viewportRect[1];
}

// Height of the largest area of shape a:b that fits the screen. On a 1024 by 768 screen, 16:9
// gives 1024 / 16 * 9 = 576, while 5:4 would need 819.2 and is held to 768. Shapes no wider than
// tall take the full height.
float basicGame::getFitHeight(float a, float b) const
{
    if (a > b) return std::min(getScreenWidth() / a * b, getScreenHeight());
    return getScreenHeight();
}

float basicGame::getFitWidth(float a, float b) const
{
    if (a < b) return getScreenHeight() / b * a;
    const float fitHeight = getFitHeight(a, b);
    // When the height was capped, the full width no longer matches the shape, so the width is
    // derived from the height. On 1024 by 768, 5:4 gives 768 / 4 * 5 = 960, while 16:9 keeps 1024.
    // The tolerance absorbs float rounding.
    if (std::fabs(getScreenWidth() / fitHeight - a / b) > 0.001f) return fitHeight / b * a;
    return getScreenWidth();
}

// Below 1 the camera shows less than the default view: a width of 512 against 1024 gives 0.5. An
// empty default view counts as 1 to avoid dividing by zero.
float basicGame::getZoomRatio() const
{
    const float defaultWidth = renderer->defaultView[2] - renderer->defaultView[0];
    if (defaultWidth == 0.0f) return 1.0f;
    return (renderer->cameraView[2] - renderer->cameraView[0]) / defaultWidth;
}

// ---- Heads-up items ----

void basicGame::addScoreToken(basicGameScoreToken* token)
{
    // The container owns the token from here on and deletes it in deleteScoreToken or the
    // destructor.
    scoreTokens.push_back(token);
}

void basicGame::addTitleDisplay(basicGameTitleDisplay* display)
{
    titleDisplays.push_back(display);
}

void basicGame::addDescribePanel(basicDescribePanel* panel)
{
    describePanels.push_back(panel);
}

void basicGame::removeDescribePanel(basicDescribePanel* panel)
{
    // Deletes only a panel that was actually held, so removing the same panel twice does nothing
    // the second time.
    if (std::erase(describePanels, panel) > 0) delete panel;
}

void basicGame::deleteScoreToken(basicGameScoreToken* token)
{
    std::erase(scoreTokens, token);
    // Displays keep their own pointers to tokens waiting to be collected; these must go before the
    // delete or they would dangle.
    for (basicGameTitleDisplay* display : titleDisplays)
        std::erase(display->collectList, token);
    delete token;
}

bool basicGame::holdsScoreToken(const basicGameScoreToken* token) const
{
    // Compares addresses only, so it can be asked about a token that may already be gone.
    return std::find(scoreTokens.begin(), scoreTokens.end(), token) != scoreTokens.end();
}

// Makes the picture and the text as two separate entities, with the text placed at the position
// plus its offset. Either one may be null when it could not be created, so check both before use.
std::pair<renderBasicTextureEntity*, renderTextEntity*>
basicGame::createLabelEntities(const b2Vec2& position, const b2Vec2& textOffset, textureObject* picture,
                               textureObject* font, float width, float height, float textSize)
{
    renderBasicTextureEntity* frame = makeSprite(picture, 0.2f);
    if (frame) {
        frame->size = b2Vec2(width, height);
        frame->position = position;
    }
    renderTextEntity* text = nullptr;
    if (std::unique_ptr<renderTextEntity> made =
            renderTextEntity::create(getPlainProgram(), font, &getFontTextureGlyphs())) {
        text = made.release();
        text->tag = 2;
        text->scale = textSize;
        text->position[0] = position.x + textOffset.x;
        text->position[1] = position.y + textOffset.y;
        renderer->addEntity(text, false);
    }
    return {frame, text};
}

// ---- localGame ----

localGame::localGame(renderManager* renderer, bodyManager* bodies, textureManager* textures,
                     collisionPackageManager* packages)
    : basicGame(renderer, bodies, textures, packages)
{
    addState(new localGameDefaultState(stateObject::neverDone, this));
    // Input handlers look the state up by this number; without a matching state they only report
    // an error.
    currentState = 0;
}

void localGame::update()
{
    // The base update does not touch groups, so "ui" is updated here, before the heads-up items
    // and the state. Its sweep also clears marked objects from other groups.
    updateGroup("ui");
    basicGame::update();
}

// Limits v to the range 0 to 1: -0.2 gives 0 and 1.5 gives 1. A NaN passes through unchanged,
// because its comparisons are false.
float clampUnit(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

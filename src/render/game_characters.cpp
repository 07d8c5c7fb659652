/*
 * Routes actions to characters by id. Each dispatch method goes through readyCharacter, which
 * looks the id up and initialises the character if needed, and then returns the character's
 * answer. The base class answers 0 to everything, so a result of 0 does not tell an unknown id
 * from a character that ignores the action.
 */
#include "render/game_characters.h"

#include "platform/report.h"
#include "render/texture_manager.h"
#include "scene/body_manager.h"

int gameCharacter::action(int, void*, void*, void*, float)
{
    return 0;
}

int gameCharacter::actionWithVector(int, void*, void*, void*, float, float, float)
{
    return 0;
}

int gameCharacter::receiveObject(void*)
{
    return 0;
}

gameCharacterManager::gameCharacterManager(void* context, bodyManager* bodies)
    : textures(std::make_unique<textureManager>()), context(context), bodies(bodies)
{
    if (bodies) bodies->characterManager = this;
}

gameCharacterManager::~gameCharacterManager()
{
    // The table holds raw pointers, so a character deleted elsewhere must be taken out of it
    // first.
    for (auto& [id, character] : characters)
        delete character;
    // The body manager must not be left pointing here.
    if (bodies && bodies->characterManager == this) bodies->characterManager = nullptr;
}

gameCharacter* gameCharacterManager::readyCharacter(int32_t id)
{
    const auto found = characters.find(id);
    if (found == characters.end()) {
        tvk::report() << "ERROR! Game Character NOT FOUND in table!";
        return nullptr;
    }
    // The base initialize() sets the flag; an override that neither calls it nor sets the flag
    // itself runs again on every dispatch.
    if (!found->second->initialized) found->second->initialize();
    return found->second;
}

int gameCharacterManager::dispatchAction(int32_t id, int kind, void* a, void* b, void* c, float value)
{
    gameCharacter* character = readyCharacter(id);
    return character ? character->action(kind, a, b, c, value) : 0;
}

int gameCharacterManager::dispatchActionWithVector(int32_t id, int kind, void* a, void* b, void* c,
                                                   float value, float x, float y)
{
    gameCharacter* character = readyCharacter(id);
    return character ? character->actionWithVector(kind, a, b, c, value, x, y) : 0;
}

int gameCharacterManager::dispatchObject(int32_t id, void* object)
{
    gameCharacter* character = readyCharacter(id);
    return character ? character->receiveObject(object) : 0;
}

#include "scene/game_players.h"

#include "scene/base_body.h"

void basicPlayer::update() {}

playerManager::~playerManager()
{
    for (basicPlayer* player : players)
        delete player;
}

void playerManager::addPlayer(basicPlayer* player)
{
    players.push_back(player);
}

void playerManager::update()
{
    // The manager owns its players, so one dropped with its body must go too.
    std::erase_if(players, [](basicPlayer* player) {
        if (!player->owner || !player->owner->dead) return false;
        delete player;
        return true;
    });
    for (basicPlayer* player : players)
        player->update();
}

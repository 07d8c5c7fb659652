#pragma once

// Players of a scene: game objects tied to a body that the container's player manager updates
// once a frame, and dropped once their body dies. Main thread only.

#include <list>
#include <string>

class baseBody;

class basicPlayer {
public:
    basicPlayer() = default;
    virtual ~basicPlayer() = default;
    basicPlayer(const basicPlayer&) = delete;
    basicPlayer& operator=(const basicPlayer&) = delete;

    virtual void update();

    // The body the player drives; not owned.
    baseBody* owner = nullptr;
    std::string playerName;
};

class playerManager {
public:
    playerManager() = default;
    // Deletes the players still listed.
    virtual ~playerManager();
    playerManager(const playerManager&) = delete;
    playerManager& operator=(const playerManager&) = delete;

    // Takes the player over.
    void addPlayer(basicPlayer* player);
    // Deletes the players whose body is dead, then updates the rest in order.
    void update();

    std::list<basicPlayer*> players;
};

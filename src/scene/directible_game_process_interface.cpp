/*
 * Holds an object's link to its parent and sums positions up the chain of parents; signals and
 * draw order are left to overriding classes.
 */
#include "scene/directible_game_process_interface.h"

#include <unordered_set>

directibleGameProcessInterface::directibleGameProcessInterface(const std::string& name) : name(name) {}

void directibleGameProcessInterface::setVisible(bool flag)
{
    visible = flag;
}

void directibleGameProcessInterface::receiveSignal(int) {}

void directibleGameProcessInterface::setDrawOnTop(bool) {}

void directibleGameProcessInterface::setParentObject(directibleGameProcessInterface* parent)
{
    parentObject = parent;
    parentId = parent ? parent->id : -1;
}

b2Vec2 directibleGameProcessInterface::getWorldPosition() const
{
    b2Vec2 sum = position;
    // Starting with this object ends a loop that leads back here: positions (1, 0) and (2, 0),
    // each the other's parent, give (3, 0).
    std::unordered_set<const directibleGameProcessInterface*> seen{this};
    for (const directibleGameProcessInterface* p = parentObject; p && seen.insert(p).second; p = p->parentObject)
        sum += p->position;
    return sum;
}

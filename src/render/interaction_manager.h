#pragma once

// Answers which of a list of touchable entities lie under a point. It dispatches nothing;
// its user reads the hits. Holds the entities without owning them. Main thread.

#include <box2d/b2_math.h>

#include <vector>

class renderBasicEntity;

class interactionManager {
public:
    void addCandidate(renderBasicEntity* entity) { candidates.push_back(entity); }
    // The hits of the last pick stay until the next one.
    void clearCandidates() { candidates.clear(); }
    // Every candidate whose hit test reports the point, in the order they were added.
    void pick(const b2Vec2& point);
    const std::vector<renderBasicEntity*>& getHits() const { return hits; }

private:
    std::vector<renderBasicEntity*> candidates;
    std::vector<renderBasicEntity*> hits;
};

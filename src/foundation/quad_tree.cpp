/*
 * Files entities by rectangle in a tree of quadrants. An entity sinks to the deepest existing node
 * whose quadrant holds it clear of the centre lines, and an overfull node splits and hands its
 * entries down. The tree keeps weak references, so callers own the entities and releasing one
 * removes it from results. Placement uses the rectangle at insertion time; moving an entity does
 * not refile it.
 */
#include "foundation/quad_tree.h"

namespace QuadTreeUtils {

Rectangle::Rectangle(float x, float y, float width, float height) : x(x), y(y), width(width), height(height)
{
}

Rectangle::Rectangle(float x, float y, const glm::vec2& size) : Rectangle(x, y, size.x, size.y) {}

Rectangle::Rectangle(const glm::vec2& pos, float width, float height) : Rectangle(pos.x, pos.y, width, height)
{
}

Rectangle::Rectangle(const glm::vec2& pos, const glm::vec2& size) : Rectangle(pos.x, pos.y, size.x, size.y) {}

void Rectangle::setPos(const glm::vec2& pos)
{
    x = pos.x;
    y = pos.y;
}

void Rectangle::setSize(const glm::vec2& size)
{
    width = size.x;
    height = size.y;
}

// Strict comparisons: rectangles that merely share an edge do not intersect, while isInside
// accepts shared edges.
bool Rectangle::intersects(const Rectangle& other) const
{
    return other.x < x + width && x < other.x + other.width && other.y < y + height &&
           y < other.y + other.height;
}

bool Rectangle::isInside(const Rectangle& other) const
{
    return x >= other.x && y >= other.y && x + width <= other.x + other.width &&
           y + height <= other.y + other.height;
}

Entity::Entity(const Rectangle& rect) : rect(rect) {}

QuadTree::QuadTree(int level, const Rectangle& bounds) : level(level), bounds(bounds) {}

QuadTree::~QuadTree()
{
    clear();
}

void QuadTree::clear()
{
    objects.clear();
    for (auto& node : nodes)
        node->clear();
    nodes.clear();
}

// Returns the quadrant, or -1 when the rectangle touches or crosses a centre line. In bounds 0, 0,
// 100, 100, a 20 x 20 rectangle at (10, 10) gives 1, and at (40, 10) gives -1. The outer bounds
// are not checked.
int QuadTree::getIndex(const Rectangle& rect) const
{
    const float cx = bounds.x + bounds.width * 0.5f;
    const float cy = bounds.y + bounds.height * 0.5f;
    const bool below = rect.y + rect.height < cy;
    const bool above = rect.y > cy;
    if (rect.x + rect.width < cx) return below ? 1 : above ? 2 : -1;
    if (rect.x > cx) return below ? 0 : above ? 3 : -1;
    return -1;
}

void QuadTree::split()
{
    const float w = bounds.width * 0.5f;
    const float h = bounds.height * 0.5f;
    const float x = bounds.x;
    const float y = bounds.y;
    // The order must match getIndex: 0 is right and low y, 1 left and low y, 2 left and high y, 3
    // right and high y.
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x + w, y, w, h)));
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x, y, w, h)));
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x, y + h, w, h)));
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x + w, y + h, w, h)));
}

void QuadTree::insert(const std::shared_ptr<Entity>& entity)
{
    if (!entity) return;
    QuadTree* node = this;
    while (node->hasChildren()) {
        const int index = node->getIndex(entity->rect);
        if (index == -1) break;
        node = node->nodes[index].get();
    }
    node->objects.push_back(entity);
    // The level limit ends the splitting when many entities crowd into one spot.
    if (node->objects.size() <= MAX_OBJECTS || node->level > MAX_LEVELS) return;

    if (!node->hasChildren()) node->split();
    auto& objs = node->objects;
    for (size_t i = 0; i < objs.size();) {
        const std::shared_ptr<Entity> item = objs[i].lock();
        if (!item) {
            // An item its owner released has no rectangle left to place it by.
            objs.erase(objs.begin() + i);
            continue;
        }
        const int index = node->getIndex(item->rect);
        if (index == -1) {
            ++i;
            continue;
        }
        // The next entry slides into position i, so i stays put. The shared pointer in item keeps
        // the entity alive during the move.
        objs.erase(objs.begin() + i);
        node->nodes[index]->insert(item);
    }
}

std::vector<std::weak_ptr<Entity>> QuadTree::retrieve(const Entity& entity) const
{
    std::vector<std::weak_ptr<Entity>> result;
    collect(result, entity.rect);
    return result;
}

void QuadTree::retrieve(std::vector<std::weak_ptr<Entity>>& result, const Entity& entity) const
{
    result.clear();
    collect(result, entity.rect);
}

// Entries from the deeper node come before this node's own. Rectangles are not compared, so a
// result may not overlap the query. Released entities are skipped, not erased.
void QuadTree::collect(std::vector<std::weak_ptr<Entity>>& result, const Rectangle& rect) const
{
    const int index = getIndex(rect);
    if (index != -1 && hasChildren()) nodes[index]->collect(result, rect);
    for (const auto& object : objects) {
        if (!object.expired()) result.push_back(object);
    }
}

} // namespace QuadTreeUtils

#pragma once

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

// A region quadtree over axis-aligned rectangles. Users store one item per mesh triangle and
// look up the triangles near a point or box instead of testing them all. Items are held by
// weak reference: their owner keeps them alive while it queries the tree.
namespace QuadTreeUtils {

class Rectangle {
public:
    Rectangle(float x, float y, float width, float height);
    Rectangle(float x, float y, const glm::vec2& size);
    Rectangle(const glm::vec2& pos, float width, float height);
    Rectangle(const glm::vec2& pos, const glm::vec2& size);
    virtual ~Rectangle() = default;

    void setPos(const glm::vec2& pos);
    void setSize(const glm::vec2& size);
    glm::vec2 getPos() const { return {x, y}; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    glm::vec2 getCenter() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float getArea() const { return width * height; }

    // Strict overlap: rectangles that only touch do not intersect.
    bool intersects(const Rectangle& other) const;
    // This rectangle lies within other, edges included.
    bool isInside(const Rectangle& other) const;

    float x;
    float y;
    float width;
    float height;
};

class Entity {
public:
    explicit Entity(const Rectangle& rect);

    Rectangle& getRect() { return rect; }
    const Rectangle& getRect() const { return rect; }
    std::vector<int>& getIndices() { return indices; }
    std::vector<glm::vec2>& getPoints() { return points; }

    Rectangle rect;
    std::vector<int> indices;
    std::vector<glm::vec2> points;
};

class QuadTree {
public:
    // A node holding more than this many items splits, while its level allows.
    static constexpr size_t MAX_OBJECTS = 8;
    static constexpr int MAX_LEVELS = 4;

    QuadTree(int level, const Rectangle& bounds);
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    void insert(const std::shared_ptr<Entity>& entity);
    // The items that may touch entity's rectangle: the deepest node's on its path first, the
    // root's last. Expired items are skipped.
    std::vector<std::weak_ptr<Entity>> retrieve(const Entity& entity) const;
    void retrieve(std::vector<std::weak_ptr<Entity>>& result, const Entity& entity) const;
    void clear();

    // Quadrant 0 to 3 that wholly contains rect, or -1 when it touches or spans a midline.
    int getIndex(const Rectangle& rect) const;
    void split();
    bool hasChildren() const { return !nodes.empty(); }

    int level;
    std::vector<std::shared_ptr<QuadTree>> nodes;
    std::vector<std::weak_ptr<Entity>> objects;
    Rectangle bounds;

private:
    void collect(std::vector<std::weak_ptr<Entity>>& result, const Rectangle& rect) const;
};

} // namespace QuadTreeUtils

/*
 * Checks a quad tree from the rectangle tests it rests on up to splitting, retrieval and clearing.
 * The tree refers to entities through weak pointers, so a test holds shared pointers to the
 * entities it expects to get back. Tests insert first, then look at the nodes and objects of the
 * tree directly, and compare query results by entity address.
 */
#include "foundation/quad_tree.h"

#include <gtest/gtest.h>

using QuadTreeUtils::Entity;
using QuadTreeUtils::QuadTree;
using QuadTreeUtils::Rectangle;

namespace {

std::shared_ptr<Entity> item(float x, float y, float w = 1, float h = 1)
{
    return std::make_shared<Entity>(Rectangle(x, y, w, h));
}

// An expired reference becomes a null pointer instead of being skipped, so one left in a query
// result makes the comparison fail. The raw pointers stay usable only while the caller still owns
// the entities.
std::vector<Entity*> locked(const std::vector<std::weak_ptr<Entity>>& refs)
{
    std::vector<Entity*> out;
    for (const auto& r : refs)
        out.push_back(r.lock().get());
    return out;
}

} // namespace

TEST(QuadTreeRectangle, OverlapIsStrictContainmentIsNot)
{
    const Rectangle a(0, 0, 2, 2);
    EXPECT_TRUE(a.intersects(Rectangle(1, 1, 2, 2)));
    EXPECT_FALSE(a.intersects(Rectangle(2, 0, 2, 2))); // shares an edge only
    EXPECT_FALSE(a.intersects(Rectangle(2, 2, 1, 1))); // shares a corner only
    EXPECT_TRUE(Rectangle(0, 0, 2, 1).isInside(a));    // edges included
    EXPECT_FALSE(Rectangle(1, 1, 2, 1).isInside(a));
    EXPECT_EQ(a.getCenter(), glm::vec2(1, 1));
    // The two-vector form takes position and size: 3 * 4 = 12. Read as two corners it would give 2
    // * 2 = 4.
    EXPECT_EQ(Rectangle(glm::vec2(1, 2), glm::vec2(3, 4)).getArea(), 12);
}

TEST(QuadTree, QuadrantIndexNeedsStrictSideOfBothMidlines)
{
    // Quadrant 0 has large x and small y, 1 small x and small y, 2 small x and large y, 3 large x
    // and large y. A rectangle that touches a midline gets -1: 45 + 5 = 50 is already too far.
    const QuadTree tree(0, Rectangle(0, 0, 100, 100)); // midlines at 50
    const struct {
        Rectangle r;
        int index;
    } cases[] = {
        {{60, 10, 5, 5}, 0},    {{10, 10, 5, 5}, 1},  {{10, 60, 5, 5}, 2},
        {{60, 60, 5, 5}, 3},    {{45, 10, 5, 5}, -1}, // right edge on the vertical midline
        {{50, 10, 5, 5}, -1},                         // left edge on it
        {{10, 45, 5, 5}, -1},                         // top edge on the horizontal midline
        {{40, 40, 20, 20}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree.getIndex(c.r), c.index) << c.r.x << "," << c.r.y;
}

TEST(QuadTree, NinthItemSplitsAndMovesWhatFitsAQuadrant)
{
    QuadTree root(0, Rectangle(0, 0, 100, 100));
    std::vector<std::shared_ptr<Entity>> items;
    for (int i = 0; i < 7; ++i)
        items.push_back(item(10.0f + i, 10)); // quadrant 1
    items.push_back(item(45, 45, 10, 10));    // spans both midlines
    for (auto& e : items)
        root.insert(e);
    EXPECT_FALSE(root.hasChildren());
    EXPECT_EQ(root.objects.size(), 8u);

    items.push_back(item(70, 70)); // quadrant 3
    root.insert(items.back());
    ASSERT_TRUE(root.hasChildren());
    ASSERT_EQ(root.nodes.size(), 4u);
    // The nine items are now spread as 7 in node 1, 1 in node 3 and 1 in the root, which keeps the
    // item that fits no quadrant.
    ASSERT_EQ(root.objects.size(), 1u);
    EXPECT_EQ(root.objects[0].lock(), items[7]);
    EXPECT_EQ(root.nodes[1]->objects.size(), 7u);
    EXPECT_EQ(root.nodes[3]->objects.size(), 1u);
    EXPECT_EQ(root.nodes[1]->level, 1);
    EXPECT_EQ(root.nodes[3]->bounds.x, 50);
    EXPECT_EQ(root.nodes[3]->bounds.width, 50);

    // A query inside quadrant 1 sees that node's items first, then the root's.
    auto found = locked(root.retrieve(Entity(Rectangle(20, 20, 1, 1))));
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found.front(), items[0].get());
    EXPECT_EQ(found.back(), items[7].get());
    // A query across the root's midlines gets the root's own items only.
    EXPECT_EQ(locked(root.retrieve(Entity(Rectangle(49, 49, 2, 2)))), std::vector<Entity*>{items[7].get()});

    // Starts with three empty references to show that retrieve discards what the caller's vector
    // held instead of appending to it.
    std::vector<std::weak_ptr<Entity>> reused(3);
    root.clear();
    root.retrieve(reused, Entity(Rectangle(20, 20, 1, 1)));
    EXPECT_TRUE(reused.empty());
    EXPECT_FALSE(root.hasChildren());
}

TEST(QuadTree, SplittingStopsBelowTheDeepestLevel)
{
    // A root at level 5 never splits.
    QuadTree deep(5, Rectangle(0, 0, 100, 100));
    std::vector<std::shared_ptr<Entity>> items;
    for (int i = 0; i < 30; ++i) {
        // The items end at x = 30 at most, left of the midline at 50, so they would all fit
        // quadrant 1: only the level keeps this node whole.
        items.push_back(item(float(i), 1));
        deep.insert(items.back());
    }
    EXPECT_FALSE(deep.hasChildren());
    EXPECT_EQ(deep.objects.size(), 30u);

    // From level 3, a tight cluster pushes down two levels and no further.
    QuadTree root(3, Rectangle(0, 0, 64, 64));
    std::vector<std::shared_ptr<Entity>> cluster;
    for (int i = 0; i < 40; ++i) {
        // The last x is 1 + 0.39 = 1.39, far below the midlines at 32 (level 3) and 16 (level 4),
        // so the whole cluster goes to child 1 each time.
        cluster.push_back(item(1.0f + 0.01f * i, 1.0f, 0.001f, 0.001f));
        root.insert(cluster.back());
    }
    const QuadTree* node = &root;
    while (node->hasChildren())
        node = node->nodes[1].get();
    EXPECT_EQ(node->level, 5);
    EXPECT_EQ(node->objects.size(), 40u);
    EXPECT_EQ(root.retrieve(*cluster[0]).size(), 40u);
}

TEST(QuadTree, ReleasedItemsAreNotReturnedAndDoNotBreakSplitting)
{
    QuadTree root(0, Rectangle(0, 0, 100, 100));
    auto kept = item(10, 10);
    root.insert(kept);
    // With the kept item this makes nine inserts, the number that splits a root, so splitting has
    // to cope with expired references.
    for (int i = 0; i < 8; ++i)
        root.insert(item(20, 20)); // released as soon as inserted
    EXPECT_EQ(locked(root.retrieve(*kept)), std::vector<Entity*>{kept.get()});
}

/*
 * Checks the two-pane tree view, its row layout and the tree box through simulated clicks, wheel
 * events and keys, reading back selections, scroll values, positions and pixels. In the tree view
 * one row index addresses both a cell in the tree pane and a row in the list pane, and the tests
 * expect selection and vertical scroll to agree between them. The tree box is clicked at points
 * worked out from the measured text height instead. Both fixtures build on ScreenTest and run a
 * frame after changes, so that the state is settled before it is compared.
 */
#include "screen_fixture.h"

#include "render/gl_host.h"
#include "support/screenshot.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/theme.h"
#include "widgets/tree_view_panel.h"
#include "widgets/treebox.h"

#include <array>

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

// Returns red, green and blue at widget point q from top-down rows of four bytes a pixel. With a
// width of 800, q (12, 7) reads byte ((7 - 2) * 800 + 10) * 4 = 16040. Nothing checks the range,
// so both coordinates must be at least 2.
std::array<int, 3> pixelAt(const std::vector<uint8_t>& pixels, int width, const Vector2i& q)
{
    // A frame lands two points up and left of the widgets.
    const uint8_t* px = &pixels[size_t(((q.y() - 2) * width + (q.x() - 2)) * 4)];
    return {px[0], px[1], px[2]};
}

} // namespace

TEST_F(ScreenTest, TreeLayoutIndentsByLevelAndStacksRows)
{
    std::vector<TreeNodeData> nodes(3);
    auto* panel = new Widget(screen.get());
    const int levels[] = {0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        nodes[size_t(i)].level = levels[i];
        nodes[size_t(i)].treeCell = new Widget(panel);
        nodes[size_t(i)].treeCell->setFixedSize(Vector2i(50, 20));
    }
    TreeLayout layout(&nodes);
    EXPECT_EQ(layout.getNodePos(0), Vector2i(0, 0));
    EXPECT_EQ(layout.getNodePos(1), Vector2i(15, 20));
    EXPECT_EQ(layout.getNodePos(2), Vector2i(15, 40));
    EXPECT_EQ(layout.preferredSize(ctx, panel), Vector2i(65, 40));
    // The minimum wins over the cells' fixed height of 20: rows start at 0, 24 and 48, and the
    // cells are stretched to 24.
    layout.mMinRowHeight = 24;
    EXPECT_EQ(layout.preferredSize(ctx, panel).y(), 48 + 24);
    layout.performLayout(ctx, panel);
    EXPECT_EQ(nodes[2].treeCell->position(), Vector2i(15, 48));
    EXPECT_EQ(nodes[2].treeCell->size(), Vector2i(50, 24));
}

namespace {

class TreeViewTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        window = makeWindow("Bones", Vector2i(20, 20), Vector2i(520, 420));
        window->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 10, 0));
        tree = new TreeViewPanel(window, 3, 20);
        // The first class sets the width of the tree pane, 180, unscaled. The others share the
        // list pane, which is their sum times the factor: (120 + 80) * 1.2 = 240.
        tree->setClasses({{"Bone", 180}, {"Motor", 120}, {"Keys", 80}}, 1.2f);
        tree->setFixedHeight(300);
        tree->mSelectionCallback = [this] { ++callbacks; };
    }

    // A skeleton of n nodes: every third one a top-level bone, the others its children.
    void build(int n)
    {
        tree->clearNodes();
        // Levels repeat 0, 1, 2, because the comparison adds one for each index with remainder 2.
        // Node 2 is therefore one level below node 1, not beside it.
        for (int i = 0; i < n; ++i)
            tree->nodeData.push_back({i % 3 == 0 ? 0 : 1 + (i % 3 == 2), nullptr, nullptr});
        // The nodes go in with null panels, so the rebuild has to come before getNodePanel is used
        // to fill them. The layout comes last, once the labels are there to be measured.
        tree->rebuildNodes();
        for (int i = 0; i < n; ++i) {
            new Label(tree->getNodePanel(0, i), "bone " + std::to_string(i), "sans");
            Widget* row = tree->getNodePanel(1, i);
            new Label(row, i % 2 ? "Spring" : "FK", "sans");
            new Label(row, std::to_string(i * 3), "sans");
        }
        tree->layoutNodes(ctx, screen.get());
        frame();
    }

    // Both points are taken from the current absolute position, so fetch them again after a build
    // or a scroll.
    Vector2i listRowPoint(int i) { return tree->getItem(i)->absolutePosition() + Vector2i(10, 8); }
    Vector2i treeRowPoint(int i) { return tree->getNodePanel(0, i)->absolutePosition() + Vector2i(10, 8); }

    Window* window = nullptr;
    TreeViewPanel* tree = nullptr;
    int callbacks = 0;
};

} // namespace

TEST_F(TreeViewTest, RowsOfBothPanesLineUpWithTheClasses)
{
    build(6);
    EXPECT_EQ(tree->getNodeCount(), 6);
    EXPECT_EQ(tree->treePane()->fixedWidth(), 180);
    EXPECT_EQ(tree->listPane()->fixedWidth(), int(200 * 1.2f));
    EXPECT_EQ(tree->header()->childCount(), 3);
    for (int i = 0; i < 6; ++i) {
        const Widget* cell = tree->getNodePanel(0, i);
        const Widget* row = tree->getNodePanel(1, i);
        EXPECT_EQ(cell->absolutePosition().y(), row->absolutePosition().y()) << "row " << i;
        EXPECT_EQ(cell->position().x(), tree->nodeData[size_t(i)].level * 15);
    }
    EXPECT_EQ(tree->getNodePanel(1, 0)->childAt(1)->width(), 80);
}

TEST_F(TreeViewTest, AClickInEitherPaneSelectsTheRowInBothWithOneCallback)
{
    build(6);
    Vector2i p = listRowPoint(2);
    click(p.x(), p.y());
    EXPECT_EQ(tree->listPane()->getSelection(), std::vector<int>{2});
    EXPECT_EQ(tree->treePane()->getSelection(), std::vector<int>{2});
    EXPECT_EQ(callbacks, 1);

    p = treeRowPoint(4);
    click(p.x(), p.y(), key::ControlModifier);
    EXPECT_EQ(tree->treePane()->getSelection(), (std::vector<int>{2, 4}));
    EXPECT_EQ(tree->listPane()->getSelection(), (std::vector<int>{2, 4}));
    EXPECT_EQ(callbacks, 2);

    // The panel holds the focus, so keys reach the list through it.
    tree->setSelection({4});
    // Setting the selection from code and pressing the key add one callback between them, taking
    // the count from 2 to 3.
    EXPECT_TRUE(key(key::Down));
    EXPECT_EQ(tree->treePane()->getSelection(), std::vector<int>{5});
    EXPECT_EQ(callbacks, 3);
}

TEST_F(TreeViewTest, BothPanesScrollTogether)
{
    build(40);
    const Vector2i inList = listRowPoint(1);
    // The screen sends a wheel event to the widget under the last cursor position, so the cursor
    // must be moved into a pane before it can scroll.
    moveTo(inList.x(), inList.y());
    tree->listPane()->mScrollSpeed = 1.f;
    screen->scrollCallbackEvent(0, -2);
    ASSERT_GT(tree->listPane()->scroll(), 0.f);
    EXPECT_FLOAT_EQ(tree->treePane()->scroll(), tree->listPane()->scroll());

    const Vector2i inTree = treeRowPoint(3);
    moveTo(inTree.x(), inTree.y());
    tree->treePane()->mScrollSpeed = 1.f;
    screen->scrollCallbackEvent(0, -2);
    EXPECT_FLOAT_EQ(tree->listPane()->scroll(), tree->treePane()->scroll());
    frame();
    for (int i : {10, 20})
        EXPECT_EQ(tree->getNodePanel(0, i)->absolutePosition().y(), tree->getNodePanel(1, i)->absolutePosition().y());

    tree->setSelection({39});
    tree->scrollToRow(tree->getItem(39));
    // Scroll here is a fraction of the range, and the last row puts both panes at its end, 1. The
    // tree box counts differently, up to 100.
    EXPECT_FLOAT_EQ(tree->listPane()->scroll(), 1.f);
    EXPECT_FLOAT_EQ(tree->treePane()->scroll(), 1.f);
}

TEST_F(TreeViewTest, TheBottomStripScrollsSidewaysOnlyWhenTheTreeIsWider)
{
    build(30);
    HVScrollPanel* pane = tree->treePane();
    ASSERT_LE(pane->contentWidth(), pane->width());
    // Narrow: a press on the bottom strip is an ordinary press on the row there.
    const Vector2i strip = pane->absolutePosition() + Vector2i(pane->width() / 2, pane->height() - 4);
    click(strip.x(), strip.y());
    EXPECT_FLOAT_EQ(pane->hScroll(), 0.f);
    EXPECT_EQ(tree->getSelection().size(), 1u);

    // A pane of 60 points and a node at level 4, indented by 4 * 15 = 60 before its name even
    // starts, make the content wider than the pane.
    tree->setClasses({{"Bone", 60}, {"Motor", 120}, {"Keys", 80}}, 1.f);
    tree->clearNodes();
    for (int level : {0, 1, 2, 4})
        tree->nodeData.push_back({level, nullptr, nullptr});
    tree->rebuildNodes();
    for (int i = 0; i < 4; ++i) {
        new Label(tree->getNodePanel(0, i), "a long bone name " + std::to_string(i), "sans");
        new Label(tree->getNodePanel(1, i), "FK", "sans");
        new Label(tree->getNodePanel(1, i), "1", "sans");
    }
    tree->layoutNodes(ctx, screen.get());
    ASSERT_GT(pane->contentWidth(), pane->width());
    const Vector2i bar = pane->absolutePosition() + Vector2i(pane->width() / 2, pane->height() - 4);
    click(bar.x(), bar.y());
    // A press halfway along the bar scrolls to half the range. It must not reach the row beneath,
    // so the selection stays empty.
    EXPECT_FLOAT_EQ(pane->hScroll(), 0.5f);
    EXPECT_TRUE(tree->getSelection().empty());
    frame();
    // The tree's content now starts left of the pane.
    EXPECT_LT(tree->getNodePanel(0, 0)->absolutePosition().x(), pane->absolutePosition().x());
}

TEST_F(TreeViewTest, ScreenshotOfATreeViewAndATreeBox)
{
    build(12);
    Vector2i p = listRowPoint(4);
    click(p.x(), p.y());

    auto* box = new TreeBox(window, "", "sans");
    box->setFixedSize(Vector2i(300, 200));
    TreeBoxNode root{"Character", false, 0, -1, {}};
    root.children.push_back({"Hips", true, 1, -1, {{"Spine", false, 2, -1, {{"Neck", false, 3, -1, {}}}}}});
    root.children.push_back({"Props", false, 4, -1, {{"Sword", false, 5, -1, {}}}});
    box->setTree(root);
    box->setSelectedId(1);
    window->setSize(Vector2i(520, 620));
    screen->performLayout();

    // The clear comes before the frame, so the pixels read back hold this drawing on a known
    // background and nothing left from earlier frames.
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0.2f, 0.2f, 0.2f, 1.f);
    frame();
    const std::vector<uint8_t> pixels = tvk::test::topDownOpaque(gl->readPixels(), Width, Height);
    tvk::test::saveScreenshot("tree_view_panel", pixels, Width, Height);

    // Row 4 is highlighted across the tree pane too (a band left of its indented name).
    const Widget* cell = tree->getNodePanel(0, 4);
    // Row 4 is at level 1, so its name starts 15 points in and a sample 5 points in meets no text.
    // The grey background has a red value of about 51, well under the 150 asked for below.
    const auto band = pixelAt(pixels, Width, Vector2i(tree->treePane()->absolutePosition().x() + 5,
                                                      cell->absolutePosition().y() + cell->height() / 2));
    EXPECT_GT(band[0], 150);
    EXPECT_LT(band[2], 60);
}

namespace {

class TreeBoxTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Window* w = makeWindow("Tree", Vector2i(0, 0), Vector2i(400, 400));
        box = new TreeBox(w, "", "sans");
        box->setPosition(Vector2i(10, 40));
        box->setFixedSize(Vector2i(300, 250));
        // A fixed size takes effect when a layout runs. The size is set as well so that clicks can
        // be aimed without one.
        box->setSize(Vector2i(300, 250));
        box->mCallback = [this] { selected.push_back(box->selectedId()); };
    }

    // Root 0 with "Arm" (1: "Hand" 2) and "Leg" (3: "Foot" 4).
    static TreeBoxNode body()
    {
        TreeBoxNode root{"Body", false, 0, -1, {}};
        root.children.push_back({"Arm", false, 1, -1, {{"Hand", false, 2, -1, {}}}});
        root.children.push_back({"Leg", false, 3, -1, {{"Foot", false, 4, -1, {}}}});
        return root;
    }

    // Measures the height of one line in the box's own font size. The face, size and alignment are
    // set first because NanoVG measures with whatever state the context holds.
    float rowHeight()
    {
        nvgFontSize(ctx, float(box->fontSize()));
        nvgFontFace(ctx, "sans");
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        float b[4];
        nvgTextBoxBounds(ctx, 0, 0, 300, "Arm", nullptr, b);
        return b[3] - b[1];
    }
    // A point on visible row i, dx points right of the text start of a node at level.
    void clickRow(int i, int level, float dx)
    {
        // Levels are 20 points apart here. With rows 20 high, row 3 at level 1 and dx 10 give x 20
        // + 10 = 30 and y 20 * 3.5 = 70, the middle of the row. A negative dx lands on the marker.
        // The frame afterwards lets the box act on the click.
        const Vector2i at = box->absolutePosition();
        click(at.x() + int(float(level) * 20.f + dx), at.y() + int(rowHeight() * (float(i) + 0.5f)));
        frame();
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto& row : box->visibleRows())
            out.push_back(row.first);
        return out;
    }

    TreeBox* box = nullptr;
    std::vector<int> selected;
};

} // namespace

TEST_F(TreeBoxTest, AClickLeftOfANameOpensOrClosesItAndAClickOnItSelects)
{
    box->setTree(body());
    frame();
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Arm", "Leg"}));
    EXPECT_EQ(box->visibleRows()[1].second, 1);

    clickRow(1, 1, -8);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Arm", "Hand", "Leg"}));
    EXPECT_TRUE(selected.empty()) << "opening does not select";
    clickRow(3, 1, 10);
    EXPECT_EQ(selected, std::vector<int>{3});
    EXPECT_EQ(box->getSelectedNode().name, "Leg");
    clickRow(1, 1, -8);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Arm", "Leg"}));

    box->toggleExpanded(3, false);
    box->toggleExpanded(3, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Arm", "Leg", "Foot"})) << "without toggle it only opens";
    // With nothing selected, getSelectedNode still returns a node, marked by the id -1, so callers
    // can test the id.
    box->clearTree();
    EXPECT_EQ(box->selectedId(), -1);
    EXPECT_EQ(box->getSelectedNode().id, -1);
}

TEST_F(TreeBoxTest, RepeatedIdsListEachNodeOnceAndOpenTheNodeClicked)
{
    TreeBoxNode root{"Body", false, 7, -1, {}};
    root.children.push_back({"Left", false, 7, -1, {{"Left hand", false, 8, -1, {}}}});
    root.children.push_back({"Right", false, 7, -1, {{"Right hand", false, 9, -1, {}}}});
    box->setTree(root);
    frame();
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Left", "Right"}));
    // The root, Left and Right share id 7. Opening by id could open Left instead, so the row that
    // was clicked has to decide.
    clickRow(2, 1, -8);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Left", "Right", "Right hand"}));
}

TEST_F(TreeBoxTest, ClosedParentsShowAPlusOpenOnesAMinus)
{
    TreeBoxNode root = body();
    root.children[1].expanded = true;
    box->setTree(root);
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0.f, 0.f, 0.f, 1.f);
    frame();
    const std::vector<uint8_t> pixels = tvk::test::topDownOpaque(gl->readPixels(), Width, Height);
    tvk::test::saveScreenshot("tree_box_markers", pixels, Width, Height);
    const float rh = rowHeight();
    const Vector2i at = box->absolutePosition();
    // Markers sit 10 points left of the text; the plus has a vertical bar, the minus not.
    const auto centre = [&](int row) -> Vector2i { return at + Vector2i(10, int(rh * (float(row) + 0.5f))); };
    const auto armCentre = pixelAt(pixels, Width, centre(1));
    EXPECT_GT(armCentre[0], 200);
    EXPECT_GT(armCentre[2], 120);
    // Three points above the centre a plus still has its upright while a minus leaves the black
    // background, which tells the two apart.
    EXPECT_GT(pixelAt(pixels, Width, centre(1) - Vector2i(0, 3))[0], 150) << "Arm is closed: a plus";
    EXPECT_GT(pixelAt(pixels, Width, centre(2))[0], 200);
    EXPECT_LT(pixelAt(pixels, Width, centre(2) - Vector2i(0, 3))[0], 100) << "Leg is open: a minus";
}

TEST_F(TreeBoxTest, BarsScrollAndTheCornerHitsNothing)
{
    box->setTree(body());
    const Vector2i at = box->absolutePosition();
    // A press on a bar sets the scroll in percent of the box: 100 of 250 points down gives 40, and
    // below, 150 of 300 across gives 50.
    click(at.x() + 295, at.y() + 100);
    EXPECT_FLOAT_EQ(box->scroll(), 40.f);
    click(at.x() + 150, at.y() + 245);
    EXPECT_FLOAT_EQ(box->hScroll(), 50.f);
    click(at.x() + 295, at.y() + 245);
    frame();
    EXPECT_TRUE(selected.empty()) << "the corner is a pending click that hits no row";
}

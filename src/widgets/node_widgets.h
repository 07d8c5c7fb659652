#pragma once

// The building blocks of node-graph editors on the component layer: node boxes that stack
// their contents, labels, discs, check boxes, entries with a connection socket, connection
// lines with a hit test and a free line for dragging out a new one, and a cascading popup
// menu with a description banner. View pixels, origin top left; text in "sans-bold".

#include "render/vg/nanovg.h"
#include "widgets/nano_component.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NanoComponent {

// A node box: a rounded rectangle whose children are stacked by performLayout.
class nodeContainer : public ComponentWidget {
public:
    void draw(NVGcontext* ctx, int mode, int width, int height) override;

    // direction 0 stacks downwards, 1 rightwards, anything else places every child at origin.
    void setLayout(int direction, const glm::vec2& origin, float spacing);
    // Places the children (laying out nested boxes first) and answers the new size, which
    // keeps the origin as a margin on every side.
    glm::vec2 performLayout(NVGcontext* ctx);

    NVGcolor fillColor = nvgRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    NVGcolor borderColor = nvgRGBAf(1.0f, 0.8f, 0.0f, 1.0f);
    float borderWidth = 5.0f;
    bool drawBorder = false;
    int layoutDirection = 0;
    glm::vec2 layoutOrigin{10.0f, 10.0f};
    float layoutSpacing = 5.0f;
};

class nodeLabel : public ComponentWidget {
public:
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;
    // The text's bounds, at least those of "HELLO" so short labels keep a usable size.
    glm::vec2 preferredSize(NVGcontext* ctx) override;

    NVGcolor backgroundColor = nvgRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
    NVGcolor textColor = nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    NVGcolor hoverColor = nvgRGBAf(0.5f, 0.5f, 0.2f, 1.0f);
    bool hovered = false;
    bool hoverEnabled = false;
    std::string text;
    float fontSize = 20.0f;
};

class nodeCircle : public ComponentWidget {
public:
    void draw(NVGcontext* ctx, int mode, int width, int height) override;

    NVGcolor color = nvgRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
};

class nodeCheckbox : public ComponentWidget {
public:
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    // Flips after the click callback ran, so the callback sees the old state.
    bool mouseDown(int x, int y, int button, int width, int height) override;

    NVGcolor offColor = nvgRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    NVGcolor onColor = nvgRGBAf(0.7f, 0.7f, 0.2f, 1.0f);
    bool isChecked = false;
};

// A named entry of a node box. Without a socket it lets presses through to its box.
class nodeEntry : public ComponentWidget {
public:
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;
    bool mouseUp(int x, int y, int button, int width, int height) override;
    bool passesPress() override { return socketSide == 0; }

    // The socket's diameter.
    float socketSize() const;
    glm::vec2 socketCentre() const;

    // 0 no socket, 1 on the left edge, 2 on the right edge.
    int socketSide = 0;
    NVGcolor backgroundColor = nvgRGBAf(0.0f, 0.8f, 0.0f, 1.0f);
    NVGcolor textColor = nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    NVGcolor socketColor = nvgRGBAf(0.0f, 0.5f, 0.7f, 1.0f);
    std::string text;
    float fontSize = 20.0f;
};

// A line between the sockets of two entries (state 1), or only the free line (state 0).
class nodeConnection : public Component {
public:
    using ClickCallback = std::function<void(bool pressed, nodeConnection*)>;

    nodeConnection();
    nodeConnection(ComponentWidget* from, ComponentWidget* to);

    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    // Button 0 within 10 × width of the line (and, with endRadius, not near its ends).
    bool mouseDown(int x, int y, int button, int width, int height) override;
    // The line follows the sockets of both ends.
    virtual void updateEndpoints();
    virtual bool isValid();

    bool hitTest(const glm::vec2& p) const;
    void beginFreeLine(const glm::vec2& start, const std::string& text);
    void setFreeLineEnd(const glm::vec2& end) { freeEnd = end; }
    void endFreeLine() { hasFreeLine = false; }

    int state = 1;
    ComponentWidget* from = nullptr;
    ComponentWidget* to = nullptr;
    std::vector<glm::vec2> points{{0.0f, 0.0f}, {0.0f, 0.0f}};
    float width = 1.0f;
    bool highlighted = false;
    NVGcolor color = nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    NVGcolor highlightColor = nvgRGBAf(1.0f, 0.8f, 0.0f, 1.0f);
    bool hasFreeLine = false;
    std::string label;
    glm::vec2 freeStart{0.0f, 0.0f}, freeEnd{0.0f, 0.0f};
    ClickCallback clickCallback;
    float endRadius = 0.0f;
};

// A cascading menu. While it is the topmost component of its mode it consumes every event;
// a press on an item with an action runs it and closes the popup, a press outside every item
// closes it, a press on an item that only opens a submenu keeps it.
class nodePopupMenu : public ComponentWidget {
public:
    struct menu;

    struct menuItem {
        menuItem(std::string name, int tag) : name(std::move(name)), tag(tag) {}

        std::string name;
        // Shown in a banner at the bottom of the view while the item is highlighted.
        std::string description;
        int tag;
        bool highlighted = false;
        std::weak_ptr<menu> submenu;
        std::function<void(int x, int y)> action;
    };

    struct menu {
        std::vector<menuItem> items;
        // Top left of the first item.
        glm::vec2 position{0.0f, 0.0f};
        bool visible = false;
        int id = 0;
    };

    // (x0, y0, x1, y1).
    using rect = std::array<float, 4>;

    nodePopupMenu();

    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;
    bool mouseUp(int x, int y, int button, int width, int height) override { return true; }
    bool isInside(int x, int y) override { return true; }

    void addMenu(const std::shared_ptr<menu>& m);
    // The root menu is placed there and shown.
    void setRootPosition(const glm::vec2& p);
    // Adds the popup on top of the mode's components and shows the root menu at p.
    static void show(Manager& manager, const std::shared_ptr<nodePopupMenu>& popup, int mode, const glm::vec2& p);

    static bool hasLiveSubmenu(const menuItem& item) { return !item.submenu.expired(); }
    // All zero before the menu's first draw.
    rect itemRect(const menu& m, int index) const;
    bool itemHit(const glm::vec2& p, const menu& m, int index) const;
    bool isOpen(const menu& m) const;
    static int indexOfSubmenu(const menu& m, const menu& target);
    static void clearHighlights(menu& m);
    static void setHighlightedIndex(menu& m, int index);
    void openSubmenu(menu& parentMenu, int index, const std::shared_ptr<menu>& submenu);
    void closeSubmenus(const menu& m);

    NVGcolor backgroundColor = nvgRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    NVGcolor itemColor = nvgRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
    NVGcolor hoverColor = nvgRGBAf(0.6f, 0.6f, 0.6f, 1.0f);
    NVGcolor textColor = nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float fontSize = 20.0f;
    std::vector<std::shared_ptr<menu>> menus;
    // The chain of open submenus, outermost first.
    std::vector<std::weak_ptr<menu>> openMenus;
    int menuCounter = 0;
    std::map<int, std::vector<rect>> itemRects;

private:
    void drawMenu(NVGcontext* ctx, menu& m);
    void drawBanner(NVGcontext* ctx, const std::string& description, int width, int height);
};

} // namespace NanoComponent

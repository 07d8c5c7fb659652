/*
 * Draws the parts of a node graph and its popup menu, and answers the mouse for them. Widgets turn
 * their tree position and accumulated scale into view coordinates at each draw, so nothing has to
 * be updated when a box is moved or scaled. Connections and menus work differently: drawing stores
 * the line's points and the item rectangles, and the hit tests read what the last draw left there.
 * A box's layout has to be run by its user after children or texts change, as drawing does not do
 * it.
 */
#include "widgets/node_widgets.h"

#include "foundation/vector_util.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace NanoComponent {

namespace {

constexpr const char* kFont = "sans-bold";
constexpr float kCornerRadius = 10.0f;

// Text bounds (x0, y0, x1, y1) of str drawn at the origin, aligned left and top.
std::array<float, 4> measureLeftTop(NVGcontext* ctx, const std::string& str, float fontSize)
{
    // Alignment, face and size stay set in the context afterwards, so callers wrap this in nvgSave
    // and nvgRestore or rely on those settings being replaced.
    std::array<float, 4> b{};
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFontFace(ctx, kFont);
    nvgFontSize(ctx, fontSize);
    nvgTextBounds(ctx, 0.0f, 0.0f, str.c_str(), nullptr, b.data());
    return b;
}

void fillRect(NVGcontext* ctx, float x, float y, float w, float h, const NVGcolor& color)
{
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgFillColor(ctx, color);
    nvgFill(ctx);
}

// Leaves the box as the current path, for a border.
void fillRoundedBox(NVGcontext* ctx, const glm::vec2& corner, const glm::vec2& size, const NVGcolor& color)
{
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, corner.x, corner.y, size.x, size.y, kCornerRadius);
    nvgFillColor(ctx, color);
    nvgFill(ctx);
}

} // namespace

// nodeContainer

void nodeContainer::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    nvgSave(ctx);
    fillRoundedBox(ctx, a, s, fillColor);
    // Strokes the path that fillRoundedBox left behind. The rectangle follows the accumulated
    // scale, but the border width and corner radius are used as they stand.
    if (drawBorder) {
        nvgStrokeWidth(ctx, borderWidth);
        nvgStrokeColor(ctx, borderColor);
        nvgStroke(ctx);
    }
    nvgRestore(ctx);
    // Comes last so that the children appear on top of the box.
    ComponentWidget::draw(ctx, mode, width, height);
}

void nodeContainer::setLayout(int direction, const glm::vec2& origin, float spacing)
{
    // Only stores the values; children move at the next performLayout.
    layoutDirection = direction;
    layoutOrigin = origin;
    layoutSpacing = spacing;
}

// Walks a cursor through the children, then fits the box around them. With origin (10, 10),
// spacing 5, direction 0 and children of 100 x 20 and 60 x 20, they land at (10, 10) and (10, 35),
// the fitted size is (110, 55) and the origin added as far margin makes it (120, 65). A box
// without children ends up as large as the origin. Inactive children take up room too.
glm::vec2 nodeContainer::performLayout(NVGcontext* ctx)
{
    size = {0.0f, 0.0f};
    glm::vec2 cursor = layoutOrigin;
    for (auto& child : children) {
        // A nested box must have its size before the cursor moves past it. It reports no preferred
        // size, so the fallback below uses the size computed here.
        if (auto* box = dynamic_cast<nodeContainer*>(child.get()))
            box->performLayout(ctx);
        child->position = cursor;
        glm::vec2 p = child->preferredSize(ctx);
        // A preferred size that is zero in either direction means the child has no opinion, and
        // the size set on it is kept.
        if (p.x > 0.0f && p.y > 0.0f)
            child->size = p;
        else
            p = child->size;
        if (layoutDirection == 0)
            cursor.y += p.y + layoutSpacing;
        else if (layoutDirection == 1)
            cursor.x += p.x + layoutSpacing;
    }
    fitSizeToChildren();
    size += layoutOrigin;
    return size;
}

// nodeLabel

void nodeLabel::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    nvgSave(ctx);
    // Testing hoverEnabled here as well keeps a leftover hovered flag from showing once hovering
    // is switched off.
    fillRect(ctx, a.x, a.y, s.x, s.y, hoverEnabled && hovered ? hoverColor : backgroundColor);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFontFace(ctx, kFont);
    nvgFontSize(ctx, getAccumulatedScale() * fontSize);
    nvgFillColor(ctx, textColor);
    nvgText(ctx, a.x, a.y, text.c_str(), nullptr);
    nvgRestore(ctx);
}

bool nodeLabel::mouseMove(int x, int y, int width, int height)
{
    // Set on every move that arrives, inside or not, since that is how the mark clears. Inside a
    // parent widget the moves arrive only if that parent has passMovesToChildren set.
    if (hoverEnabled)
        hovered = isInside(x, y);
    return ComponentWidget::mouseMove(x, y, width, height);
}

glm::vec2 nodeLabel::preferredSize(NVGcontext* ctx)
{
    nvgSave(ctx);
    // Measures without the transform in force, so the result is in the widget's own unscaled
    // units; draw applies the scale later.
    nvgResetTransform(ctx);
    // The choice goes by the number of bytes, not by width: an empty text and "Add" are measured
    // as "HELLO", while "Remove" with 6 bytes is measured as itself.
    const auto b = measureLeftTop(ctx, text.size() <= 5 ? std::string("HELLO") : text, fontSize);
    nvgRestore(ctx);
    return {b[2] - b[0], b[3] - b[1]};
}

// nodeCircle

void nodeCircle::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    // Half the mean of both sides: a 40 x 40 widget gives radius 20 and is filled exactly, a 40 x
    // 20 one gives 15, so the disc is 30 across and reaches below the rectangle.
    const float r = (s.x + s.y) / 4.0f;
    nvgSave(ctx);
    nvgBeginPath(ctx);
    nvgCircle(ctx, a.x + r, a.y + r, r);
    nvgFillColor(ctx, color);
    nvgFill(ctx);
    nvgRestore(ctx);
}

// nodeCheckbox

void nodeCheckbox::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    nvgSave(ctx);
    fillRect(ctx, a.x, a.y, s.x, s.y, isChecked ? onColor : offColor);
    nvgRestore(ctx);
}

bool nodeCheckbox::mouseDown(int x, int y, int button, int width, int height)
{
    const bool taken = ComponentWidget::mouseDown(x, y, button, width, height);
    // Any button flips the box, as the press handling it builds on tests the button only for
    // drags.
    if (taken)
        isChecked = !isChecked;
    return taken;
}

// nodeEntry

float nodeEntry::socketSize() const
{
    const glm::vec2 s = getScaledSize();
    // draw uses 0.3 of the same side as the radius, half of this factor; the two must change
    // together or socketCentre no longer places the disc against the edge.
    return std::min(s.x, s.y) * 0.6f;
}

glm::vec2 nodeEntry::socketCentre() const
{
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    const float y = a.y + s.y / 2.0f;
    // The centre sits half a diameter inside the edge, so the disc stays within the entry's
    // rectangle and a press on it hits the entry. For a 100 x 20 entry the diameter is 12, which
    // puts a right socket at x 94, y 10 from the corner. Without a socket the x of 0 has no
    // relation to the entry.
    switch (socketSide) {
    case 1:
        return {a.x + socketSize() / 2.0f, y};
    case 2:
        return {a.x + s.x - socketSize() / 2.0f, y};
    default:
        return {0.0f, y};
    }
}

void nodeEntry::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    nvgSave(ctx);
    fillRoundedBox(ctx, a, s, backgroundColor);
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFontFace(ctx, kFont);
    nvgFontSize(ctx, getAccumulatedScale() * fontSize);
    nvgFillColor(ctx, textColor);
    nvgText(ctx, a.x + s.x / 2.0f, a.y + s.y / 2.0f, text.c_str(), nullptr);
    if (socketSide == 1 || socketSide == 2) {
        const glm::vec2 c = socketCentre();
        nvgBeginPath(ctx);
        nvgCircle(ctx, c.x, c.y, std::min(s.x, s.y) * 0.3f);
        nvgFillColor(ctx, socketColor);
        nvgFill(ctx);
    }
    nvgRestore(ctx);
    ComponentWidget::draw(ctx, mode, width, height);
}

bool nodeEntry::mouseDown(int x, int y, int button, int width, int height)
{
    // Without a socket the entry refuses the press before any callback, drag or child is reached.
    // This goes together with passesPress, which hides the entry from the hit search so that the
    // box beneath becomes the target.
    return socketSide != 0 && ComponentWidget::mouseDown(x, y, button, width, height);
}

bool nodeEntry::mouseMove(int x, int y, int width, int height)
{
    return socketSide != 0 && ComponentWidget::mouseMove(x, y, width, height);
}

bool nodeEntry::mouseUp(int x, int y, int button, int width, int height)
{
    return socketSide != 0 && ComponentWidget::mouseUp(x, y, button, width, height);
}

// nodeConnection

nodeConnection::nodeConnection() { pass = 2; }

// Both widgets are borrowed and must outlive the drawing of the connection, because
// updateEndpoints follows the pointers each time.
nodeConnection::nodeConnection(ComponentWidget* from, ComponentWidget* to) : from(from), to(to) { pass = 2; }

bool nodeConnection::isValid() { return from && to; }

void nodeConnection::updateEndpoints()
{
    if (!isValid())
        return;
    // The ends are entries; any other widget has no socket and is met at its position.
    auto socketOf = [](ComponentWidget* w) {
        if (auto* entry = dynamic_cast<nodeEntry*>(w))
            return entry->socketCentre();
        return w->getAbsolutePos();
    };
    // Writes the first two points, so the list must never be shorter than two here.
    points[0] = socketOf(from);
    points[1] = socketOf(to);
}

void nodeConnection::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    nvgSave(ctx);
    // The parameter of the same name is the view's width and hides the member, hence this->.
    nvgStrokeWidth(ctx, this->width);
    if (state == 1 && isValid()) {
        // Refreshing here makes the line follow moved boxes, and it also feeds hitTest, which
        // works on the points of the last draw. Before the first draw both points are still at (0,
        // 0).
        updateEndpoints();
        nvgStrokeColor(ctx, highlighted ? highlightColor : color);
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            nvgLineTo(ctx, points[i].x, points[i].y);
        nvgStroke(ctx);
    } else if (state == 0) {
        nvgStrokeColor(ctx, highlightColor);
        if (hasFreeLine) {
            nvgBeginPath(ctx);
            nvgMoveTo(ctx, freeStart.x, freeStart.y);
            nvgLineTo(ctx, freeEnd.x, freeEnd.y);
            nvgStroke(ctx);
        }
    }
    nvgRestore(ctx);
}

bool nodeConnection::hitTest(const glm::vec2& p) const
{
    if (points.size() < 2)
        return false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        glm::vec2 closest;
        // The limit grows with the line width and counts as a hit itself: width 1 gives 10, width
        // 2 gives 20.
        if (VectorUtil::closestPtOnSegment(p, points[i], points[i + 1], closest) > 10.0f * width)
            continue;
        // The check of the ends applies to the first segment, which is the whole line when there
        // are two points. With endRadius 15 and a line from (0, 0) to (100, 0), a press at (50, 3)
        // hits, while one at (10, 3) is about 10.4 from the start and is refused.
        if (endRadius <= 0.0f || i > 0)
            return true;
        // Presses near either end belong to the sockets there.
        return glm::distance(p, points[0]) > endRadius && glm::distance(p, points[1]) > endRadius;
    }
    return false;
}

bool nodeConnection::mouseDown(int x, int y, int button, int width, int height)
{
    // A connection inherits an isInside that is true everywhere, so every press that gets this far
    // down the list is offered and has to be filtered here.
    if (button != 0 || state != 1 || !hitTest({float(x), float(y)}))
        return false;
    if (clickCallback)
        clickCallback(true, this);
    return true;
}

void nodeConnection::beginFreeLine(const glm::vec2& start, const std::string& text)
{
    hasFreeLine = true;
    // Both ends start together, so the line has no length until setFreeLineEnd moves one. It shows
    // only in state 0.
    freeStart = freeEnd = start;
    label = text;
}

// nodePopupMenu

nodePopupMenu::nodePopupMenu() { pass = 2; }

void nodePopupMenu::addMenu(const std::shared_ptr<menu>& m)
{
    // Ids start at 1 and are how menus are told apart and how their rectangles are found, so a
    // menu must be added before it is opened or drawn. The first one added is the root.
    m->id = ++menuCounter;
    menus.push_back(m);
}

void nodePopupMenu::setRootPosition(const glm::vec2& p)
{
    if (menus.empty())
        return;
    // The root is shown directly and never entered in openMenus, so closing submenus leaves it
    // visible.
    menus.front()->position = p;
    menus.front()->visible = true;
}

void nodePopupMenu::show(Manager& manager, const std::shared_ptr<nodePopupMenu>& popup, int mode, const glm::vec2& p)
{
    manager.addComponent(mode, popup, true);
    popup->setRootPosition(p);
}

nodePopupMenu::rect nodePopupMenu::itemRect(const menu& m, int index) const
{
    const auto found = itemRects.find(m.id);
    if (found == itemRects.end() || index < 0 || size_t(index) >= found->second.size())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return found->second[size_t(index)];
}

bool nodePopupMenu::itemHit(const glm::vec2& p, const menu& m, int index) const
{
    if (!m.visible)
        return false;
    const rect r = itemRect(m, index);
    // Edges are included, so neighbouring items share one; callers stop at the first match, which
    // gives the shared edge to the upper item.
    return r[0] <= p.x && p.x <= r[2] && r[1] <= p.y && p.y <= r[3];
}

bool nodePopupMenu::isOpen(const menu& m) const
{
    return std::any_of(openMenus.begin(), openMenus.end(), [&](const std::weak_ptr<menu>& w) {
        const auto open = w.lock();
        return open && open->id == m.id;
    });
}

int nodePopupMenu::indexOfSubmenu(const menu& m, const menu& target)
{
    for (size_t i = 0; i < m.items.size(); ++i) {
        const auto sub = m.items[i].submenu.lock();
        if (sub && sub->id == target.id)
            return int(i);
    }
    return -1;
}

void nodePopupMenu::clearHighlights(menu& m)
{
    for (auto& item : m.items)
        item.highlighted = false;
}

void nodePopupMenu::setHighlightedIndex(menu& m, int index)
{
    // An index of -1 matches no item and so clears the whole menu.
    for (size_t i = 0; i < m.items.size(); ++i)
        m.items[i].highlighted = int(i) == index;
}

// Makes submenu the end of the open chain. With A and B open, an item of A that leads to C trims
// the chain to A, appends C and shows both again, while B stays hidden. If the submenu is already
// open nothing changes, so deeper menus survive the pointer moving along its parent item.
void nodePopupMenu::openSubmenu(menu& parentMenu, int index, const std::shared_ptr<menu>& submenu)
{
    if (isOpen(*submenu))
        return;
    closeSubmenus(*submenu);
    const rect r = itemRect(parentMenu, index);
    submenu->position = {r[2] + 5.0f, r[1]};
    openMenus.push_back(submenu);
    for (auto& w : openMenus)
        if (const auto open = w.lock())
            open->visible = true;
}

// Trims the chain to the innermost open menu that has an item leading to m, or empties it when
// there is none, as for the root. An open m leaves everything as it is. The entries that survive
// are hidden as well, and openSubmenu has to show them again.
void nodePopupMenu::closeSubmenus(const menu& m)
{
    if (isOpen(m))
        return;
    for (auto& w : openMenus)
        if (const auto open = w.lock())
            open->visible = false;
    for (size_t k = openMenus.size(); k-- > 0;) {
        const auto entry = openMenus[k].lock();
        if (entry && indexOfSubmenu(*entry, m) >= 0) {
            openMenus.resize(k + 1);
            return;
        }
    }
    openMenus.clear();
}

void nodePopupMenu::draw(NVGcontext* ctx, int mode, int width, int height)
{
    for (auto& m : menus) {
        if (!m->visible)
            continue;
        drawMenu(ctx, *m);
        const menuItem* lit = nullptr;
        for (const auto& item : m->items)
            if (item.highlighted)
                lit = &item;
        if (lit && !lit->description.empty())
            drawBanner(ctx, lit->description, width, height);
    }
}

void nodePopupMenu::drawMenu(NVGcontext* ctx, menu& m)
{
    auto& rects = itemRects[m.id];
    // Keeps one rectangle per item when items were added or removed, so the writes by index below
    // stay in range.
    if (rects.size() != m.items.size())
        rects.assign(m.items.size(), rect{0.0f, 0.0f, 0.0f, 0.0f});

    nvgSave(ctx);
    // Menus are placed in view coordinates whatever transform is in force.
    nvgResetTransform(ctx);
    float maxW = 0.0f, totalH = 0.0f;
    for (const auto& item : m.items) {
        const auto b = measureLeftTop(ctx, item.name, fontSize);
        maxW = std::max(maxW, b[2] - b[0]);
        totalH += b[3] - b[1];
    }
    // The extra 100 leaves room for the submenu mark at the right end of the row.
    const float menuW = maxW + 100.0f;
    fillRect(ctx, m.position.x - 3.0f, m.position.y - 3.0f, menuW + 6.0f, totalH + 6.0f, backgroundColor);
    if (!m.items.empty()) {
        // Rows share the mean text height, so they are evenly spaced even if the names measure
        // differently. Two names 60 and 90 wide and 24 high at (200, 100) give rows 190 wide, with
        // rectangles (200, 100, 390, 124) and (200, 124, 390, 148). The enclosing test also
        // prevents a division by zero items.
        const float itemH = totalH / float(m.items.size());
        float y = m.position.y;
        for (size_t i = 0; i < m.items.size(); ++i) {
            const menuItem& item = m.items[i];
            fillRect(ctx, m.position.x, y, menuW, itemH, item.highlighted ? hoverColor : itemColor);
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
            nvgFontFace(ctx, kFont);
            nvgFontSize(ctx, fontSize);
            // Has to follow fillRect, which leaves the row's colour as the fill colour.
            nvgFillColor(ctx, textColor);
            nvgText(ctx, m.position.x, y, item.name.c_str(), nullptr);
            if (hasLiveSubmenu(item))
                nvgText(ctx, m.position.x + menuW - fontSize, y, ">", nullptr);
            rects[i] = {m.position.x, y, m.position.x + menuW, y + itemH};
            y += itemH;
        }
    }
    nvgRestore(ctx);
}

void nodePopupMenu::drawBanner(NVGcontext* ctx, const std::string& description, int width, int height)
{
    // At font size 20 the strip is 30 high and covers y 570 to 600 in a view 600 high.
    const float bannerH = 1.5f * fontSize;
    nvgSave(ctx);
    nvgResetTransform(ctx);
    fillRect(ctx, 0.0f, float(height) - bannerH, float(width), bannerH, nvgRGBA(30, 10, 70, 180));
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_BOTTOM);
    nvgFontFace(ctx, kFont);
    nvgFontSize(ctx, bannerH);
    nvgFillColor(ctx, nvgRGBA(255, 255, 100, 255));
    nvgText(ctx, float(width / 2), float(height), description.c_str(), nullptr);
    nvgRestore(ctx);
}

bool nodePopupMenu::mouseMove(int x, int y, int width, int height)
{
    const glm::vec2 p{float(x), float(y)};
    for (auto& m : menus) {
        if (m->items.empty())
            continue;
        int hit = -1;
        for (size_t i = 0; i < m->items.size() && hit < 0; ++i)
            if (itemHit(p, *m, int(i)))
                hit = int(i);
        // When no item is hit this removes the highlight but leaves submenus open, so the pointer
        // can cross the gap of 5 between an item and its submenu.
        setHighlightedIndex(*m, hit);
        if (hit < 0)
            continue;
        const menuItem& item = m->items[size_t(hit)];
        if (const auto sub = item.submenu.lock())
            openSubmenu(*m, hit, sub);
        else
            closeSubmenus(*m);
        return true;
    }
    // Consumed even away from the items, so components below the popup see no moves while it is
    // up.
    return true;
}

bool nodePopupMenu::mouseDown(int x, int y, int button, int width, int height)
{
    const glm::vec2 p{float(x), float(y)};
    bool noItem = true, acted = false;
    for (auto& m : menus) {
        for (size_t i = 0; i < m->items.size(); ++i) {
            if (!itemHit(p, *m, int(i)))
                continue;
            if (m->items[i].action) {
                m->items[i].action(x, y);
                acted = true;
            }
            noItem = false;
            break;
        }
    }
    // An item without an action sets neither condition and keeps the popup open. The request is
    // carried out at the end of the next render, and until then the popup goes on consuming
    // events.
    if (noItem || acted)
        removeRequested = true;
    return true;
}

} // namespace NanoComponent

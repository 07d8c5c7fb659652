/*
 * Builds the boxes of a node graph from data-flow objects and computes the curves that join them.
 * initUI turns the node's visible properties into rows through createUI, adds the object's socket
 * and ends in rebuild, which refreshes the values before it lays out and refits the panel. Row
 * building fills the shared rows list with borrowed property and widget pointers, and
 * refreshValues and findRow work from that list. Clicks leave through the panel's callbacks, which
 * are tested when the click comes, so they can be set after initUI. A connection derives its curve
 * anew from the current socket and panel positions in updateEndpoints.
 */
#include "tools/particles/node_particle_panel.h"

#include "foundation/spline_object.h"
#include "particles/data_flow_object.h"
#include "particles/data_flow_property.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace NanoComponent {

namespace {

const NVGcolor kParticleInputSocket = nvgRGBAf(0.6f, 0.6f, 0.1f, 1.0f);
const NVGcolor kParticleOutputSocket = nvgRGBAf(0.3f, 0.6f, 0.1f, 1.0f);
const NVGcolor kParticleObjectSocket = nvgRGBAf(0.6f, 0.2f, 0.2f, 1.0f);
const NVGcolor kParticleValueText = nvgRGBAf(0.8f, 0.8f, 0.0f, 1.0f);

std::unique_ptr<nodeLabel> particleRowLabel(const std::string& text, float size)
{
    auto label = std::make_unique<nodeLabel>();
    label->text = text;
    label->fontSize = size;
    label->backgroundColor = nvgRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    label->textColor = nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    return label;
}

std::unique_ptr<nodeContainer> particleRow(const NVGcolor& fill, int direction, const glm::vec2& origin)
{
    auto row = std::make_unique<nodeContainer>();
    row->fillColor = fill;
    row->setLayout(direction, origin, 10.0f);
    return row;
}

// Four significant digits in the default notation: 0.000625 stays, 1234.56 becomes 1235.
std::string particleFloatText(float value)
{
    std::ostringstream out;
    out << std::setprecision(4) << value;
    return out.str();
}

// The deepest active descendant under the point that reacts to clicks.
ComponentWidget* particleClickableAt(ComponentWidget& widget, int x, int y)
{
    // Searched from the back of the list, so of two overlapping siblings the later one gets the
    // hit.
    for (auto it = widget.children.rbegin(); it != widget.children.rend(); ++it) {
        ComponentWidget& child = **it;
        // An inactive child takes its whole subtree out of the search.
        if (!child.isActive())
            continue;
        // Descendants come before the child itself, and the child's bounds are not tested first,
        // so a clickable widget that sticks out of its container is still found.
        if (ComponentWidget* hit = particleClickableAt(child, x, y))
            return hit;
        if (child.clickCallback && child.isInside(x, y))
            return &child;
    }
    return nullptr;
}

} // namespace

// ---- nodeParticlePanel ----

nodeParticlePanel::nodeParticlePanel(dataFlow::Object* node) : node(node) { draggable = true; }

// The absolute position is the top left corner, so half the scaled size leads to the middle: a
// socket at (100, 50) that is 16.2 wide has its centre at (108.1, 58.1).
glm::vec2 nodeParticlePanel::socketCentre(const ComponentWidget& socket)
{
    return socket.getAbsolutePos() + socket.getScaledSize() * 0.5f;
}

// Returns a plain pointer without an owner; the callers here wrap it in a unique_ptr at once and
// hand that to addChild. The diameter is 0.9 of rowSize, 16.2 at the default of 18.
nodeCircle* nodeParticlePanel::makeSocket(bool output)
{
    auto* socket = new nodeCircle();
    const float d = 0.9f * rowSize;
    socket->size = {d, d};
    socket->color = output ? kParticleOutputSocket : kParticleInputSocket;
    return socket;
}

void nodeParticlePanel::initUI(NVGcontext* ctx)
{
    // Rows point at widgets from an earlier build, so they are dropped before createUI appends new
    // ones.
    rows.clear();
    auto box = std::make_unique<nodeContainer>();
    // Starts 1.2 title heights down, 24 units at the default titleSize of 20, which leaves room
    // above for the title that drawFrame paints.
    box->position = {0.0f, 1.2f * titleSize};
    box->fillColor = nvgRGBAf(0.0f, 0.1f, 0.15f, 1.0f);
    box->setLayout(0, {10.0f, 10.0f}, 10.0f);
    // Taken before the box moves into the panel; rebuild needs it to lay the rows out again.
    content = box.get();
    createUI(ctx, content, node);
    addChild(std::move(box));
    // Fitted before the object socket exists, because the socket's x is derived from this width.
    fitSizeToChildren();

    auto socket = std::make_unique<nodeCircle>();
    const float d = 0.9f * rowSize;
    socket->size = {d, d};
    socket->position = {size.x - d, 0.25f * d};
    socket->color = kParticleObjectSocket;
    socket->clickCallback = [this](bool, ComponentWidget* widget) {
        if (onObjectLinkStart)
            onObjectLinkStart(node, socketCentre(*widget));
    };
    objectSocket = addChild(std::move(socket));
    // Replaces the placeholder texts with real values and fits the panel once more to the widths
    // they need.
    rebuild(ctx);
    setPassMovesToChildren(true);
}

// Recursive: a sub-object gets a container of its own that a nested call fills, while the rows of
// every depth land in the same list. The callbacks capture the object that directly owns the
// property, which for a nested row is the sub-object and not the panel's node.
void nodeParticlePanel::createUI(NVGcontext* ctx, nodeContainer* container, dataFlow::Object* object)
{
    if (!object)
        return;
    for (const std::string& name : object->getPropertyNames()) {
        dataFlow::Property* property = object->getProperty(name);
        if (!property || !property->m_visible)
            continue;
        const std::string kind = property->getTypeName();
        auto label = particleRowLabel(name, rowSize);

        if (kind == "SUBOBJECT_NODE") {
            auto row = particleRow(nvgRGBAf(0.0f, 0.1f, 0.2f, 0.6f), 0, {10.0f, 10.0f});
            row->addChild(std::move(label));
            // The cast rests on the type name compared above. A null sub-object leaves a row with
            // just its name, since the nested call returns at once.
            createUI(ctx, row.get(), static_cast<dataFlow::PropertySubObjectNode*>(property)->m_subObj);
            container->addChild(std::move(row));
            continue;
        }
        auto row = particleRow(nvgRGBAf(0.0f, 0.1f, 0.2f, 0.6f), 1, {10.0f, 0.0f});
        std::unique_ptr<ComponentWidget> value;
        if (kind == "STR" || kind == "INT" || kind == "FLOAT" || kind == "INT_ARRAY") {
            auto text = std::make_unique<nodeLabel>();
            // Stands in until refreshValues writes the real value; the layout at the end of this
            // function runs before that.
            text->text = "1000";
            text->textColor = kParticleValueText;
            text->fontSize = rowSize;
            value = std::move(text);
        } else if (kind == "BOOL") {
            value = std::make_unique<nodeCheckbox>();
            value->size = {rowSize, rowSize};
        } else if (kind == "OBJECT_NODE") {
            std::unique_ptr<nodeCircle> socket(makeSocket(false));
            socket->color = kParticleObjectSocket;
            // An object reference is a drop target, so this reports the release of a link and
            // ignores the press.
            socket->clickCallback = [this, property, object](bool pressed, ComponentWidget* widget) {
                if (!pressed && onLinkDropped)
                    onLinkDropped(property, object, socketCentre(*widget));
            };
            ComponentWidget* raw = row->addChild(std::move(socket));
            row->addChild(std::move(label));
            // Giving the socket as the value as well marks a row without a value display;
            // refreshValues skips rows where the two are equal.
            rows.push_back({property, raw, raw});
            container->addChild(std::move(row));
            continue;
        }
        // A kind without a value widget, or a flow type other than 0 (input) and 1 (output),
        // leaves an empty row. The label is destroyed with its unique_ptr, and findRow will not
        // find the property.
        if (!value || (property->m_flow_type != 0 && property->m_flow_type != 1)) {
            container->addChild(std::move(row));
            continue;
        }
        // A property that can't be edited gets an inactive value, which the click search passes
        // over, so a press on it selects and drags the panel instead.
        value->active = property->m_editable;
        value->clickCallback = [this, property](bool pressed, ComponentWidget*) {
            if (pressed && onPropertyClicked)
                onPropertyClicked(property);
        };
        const bool output = property->m_flow_type == 1;
        std::unique_ptr<nodeCircle> socket(makeSocket(output));
        // Links are dragged from an output to an input: the output answers the press that starts
        // the drag, the input the release that ends it.
        socket->clickCallback = [this, property, object, output](bool pressed, ComponentWidget* widget) {
            if (output && pressed && onPropertyLinkStart)
                onPropertyLinkStart(property, object, socketCentre(*widget));
            if (!output && !pressed && onLinkDropped)
                onLinkDropped(property, object, socketCentre(*widget));
        };
        ComponentWidget *socketRaw = nullptr, *valueRaw = nullptr;
        // The order of the addChild calls decides the side: an output row ends with its socket, an
        // input row begins with it.
        if (output) {
            row->addChild(std::move(label));
            valueRaw = row->addChild(std::move(value));
            socketRaw = row->addChild(std::move(socket));
        } else {
            socketRaw = row->addChild(std::move(socket));
            row->addChild(std::move(label));
            valueRaw = row->addChild(std::move(value));
        }
        rows.push_back({property, socketRaw, valueRaw});
        container->addChild(std::move(row));
    }
    container->performLayout(ctx);
}

// An unknown flow type, or an output on a node without "YVal", adds nothing: the row is still
// owned by this function and is destroyed on return.
void nodeParticlePanel::addCustomNormalValProperty(float, nodeContainer* container, dataFlow::Property* property,
                                                   bool withSocket)
{
    if (!property || !container)
        return;
    auto row = particleRow(nvgRGBAf(0.0f, 0.1f, 0.15f, 0.6f), 1, {10.0f, 10.0f});
    // For an output the passed property merely selects this branch; the name, the link and the
    // entry in rows all belong to "YVal".
    if (property->m_flow_type == 1) {
        dataFlow::Property* yVal = node ? node->getProperty("YVal") : nullptr;
        if (!yVal)
            return;
        row->addChild(particleRowLabel(yVal->m_name, rowSize));
        std::unique_ptr<nodeCircle> socket(makeSocket(true));
        socket->clickCallback = [this, yVal](bool pressed, ComponentWidget* widget) {
            if (pressed && onPropertyLinkStart)
                onPropertyLinkStart(yVal, node, socketCentre(*widget));
        };
        rows.push_back({yVal, row->addChild(std::move(socket)), nullptr});
    } else if (property->m_flow_type == 0) {
        ComponentWidget* socketRaw = nullptr;
        if (withSocket) {
            std::unique_ptr<nodeCircle> socket(makeSocket(false));
            socket->clickCallback = [this, property](bool pressed, ComponentWidget* widget) {
                if (!pressed && onLinkDropped)
                    onLinkDropped(property, node, socketCentre(*widget));
            };
            socketRaw = row->addChild(std::move(socket));
        }
        row->addChild(particleRowLabel(property->m_name, rowSize));
        auto text = std::make_unique<nodeLabel>();
        text->text = "1000";
        text->backgroundColor = nvgRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        text->hoverEnabled = true;
        text->hoverColor = nvgRGBAf(0.2f, 0.4f, 0.6f, 1.0f);
        text->textColor = kParticleValueText;
        text->fontSize = rowSize;
        text->clickCallback = [this, property](bool pressed, ComponentWidget*) {
            if (pressed && onPropertyClicked)
                onPropertyClicked(property);
        };
        // The socket is null when withSocket is false, so code that uses a row's socket has to
        // check it.
        rows.push_back({property, socketRaw, row->addChild(std::move(text))});
    } else {
        return;
    }
    container->addChild(std::move(row));
}

// The result points into the rows vector and becomes invalid once rows are added or cleared.
nodeParticlePanel::propertyRow* nodeParticlePanel::findRow(const dataFlow::Property* property)
{
    for (propertyRow& row : rows)
        if (row.property == property)
            return &row;
    return nullptr;
}

void nodeParticlePanel::setCustomValueText(const std::string& uiKind, valueTextFunction text)
{
    customValueText[uiKind] = std::move(text);
}

// Changes the display and leaves the properties alone. No layout follows, so a text that has grown
// needs rebuild to widen the panel.
void nodeParticlePanel::refreshValues()
{
    for (propertyRow& row : rows) {
        dataFlow::Property* p = row.property;
        // Passes over output rows without a value and object rows, whose value is their socket.
        if (!p || !row.value || row.value == row.socket)
            continue;
        auto* label = dynamic_cast<nodeLabel*>(row.value);
        const auto custom = customValueText.find(p->m_uiKind);
        // A formatter registered for the property's m_uiKind wins over the switch below, but just
        // for rows shown as a label. An empty function counts as none.
        if (label && custom != customValueText.end() && custom->second) {
            label->text = custom->second(p);
            continue;
        }
        switch (p->kind()) {
        case dataFlow::PropertyKind::str:
            if (label)
                label->text = *static_cast<dataFlow::PropertyStr*>(p)->m_value;
            break;
        case dataFlow::PropertyKind::integer:
            if (label)
                label->text = std::to_string(*static_cast<dataFlow::PropertyInt*>(p)->m_value);
            break;
        case dataFlow::PropertyKind::floating:
            if (label)
                label->text = particleFloatText(*static_cast<dataFlow::PropertyFloat*>(p)->m_value);
            break;
        case dataFlow::PropertyKind::intArray:
            if (label)
                label->text =
                    std::to_string(static_cast<dataFlow::PropertyIntArray*>(p)->m_value->size()) + " Items";
            break;
        case dataFlow::PropertyKind::boolean:
            if (auto* box = dynamic_cast<nodeCheckbox*>(row.value))
                box->isChecked = *static_cast<dataFlow::PropertyBool*>(p)->m_value;
            break;
        default:
            break;
        }
    }
}

void nodeParticlePanel::rebuild(NVGcontext* ctx)
{
    if (!content)
        return;
    refreshValues();
    // Follows the refresh, because the row widths depend on the new texts.
    content->performLayout(ctx);
    // The object socket stays at the top right of the widened panel.
    const glm::vec2 socketSize = objectSocket ? objectSocket->size : glm::vec2(0.0f);
    // Moved out of the way so that its old place at the right edge does not count in the fit;
    // otherwise the panel could not become narrower when its texts shrink.
    if (objectSocket)
        objectSocket->position = {0.0f, 0.0f};
    fitSizeToChildren();
    // A panel 200 wide with a 16.2 socket puts it at x 183.8 and y 4.05. The lower limit keeps it
    // inside a panel narrower than the socket.
    if (objectSocket)
        objectSocket->position = {std::max(0.0f, size.x - socketSize.x), 0.25f * socketSize.x};
}

void nodeParticlePanel::drawFrame(NVGcontext* ctx)
{
    const glm::vec2 p = getAbsolutePos(), s = getScaledSize();
    // Position and size come scaled already, so just the title's font needs this factor. The
    // corner radius, the outline and the title's inset stay the same number of pixels at every
    // zoom.
    const float k = getAccumulatedScale();
    nvgSave(ctx);
    if (selected) {
        nvgBeginPath(ctx);
        // The 5 pixel stroke is centred 2.5 pixels outside the panel, so along the sides it runs
        // from the edge outwards and the fill drawn next does not cover it.
        nvgRoundedRect(ctx, p.x - 2.5f, p.y - 2.5f, s.x + 5.0f, s.y + 5.0f, 10.0f);
        nvgStrokeWidth(ctx, 5.0f);
        nvgStrokeColor(ctx, selectionColour);
        nvgStroke(ctx);
    }
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, p.x, p.y, s.x, s.y, 10.0f);
    nvgFillColor(ctx, nvgRGBAf(0.0f, 0.15f, 0.15f, 1.0f));
    nvgFill(ctx);
    if (node) {
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, k * titleSize);
        nvgFillColor(ctx, nvgRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgText(ctx, p.x + 10.0f, p.y, node->m_objName.c_str(), nullptr);
    }
    nvgRestore(ctx);
}

void nodeParticlePanel::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    // The frame goes first, so the rows and sockets are painted on top of it.
    drawFrame(ctx);
    ComponentWidget::draw(ctx, mode, width, height);
}

ComponentWidget* nodeParticlePanel::clickableAt(int x, int y)
{
    return isActive() ? particleClickableAt(*this, x, y) : nullptr;
}

bool nodeParticlePanel::mouseDown(int x, int y, int button, int width, int height)
{
    if (!isActive())
        return false;
    // Sockets and values take their presses; a press anywhere else on the panel (names,
    // rows, title) selects and drags it.
    if (ComponentWidget* target = particleClickableAt(*this, x, y))
        return target->mouseDown(x, y, button, width, height);
    if (!isInside(x, y))
        return false;
    // Told about a press of any button, while only button 0 goes on to start a drag.
    if (clickCallback)
        clickCallback(true, this);
    if (button == 0 && draggable) {
        dragging = true;
        lastPointer = {float(x), float(y)};
    }
    return true;
}

bool nodeParticlePanel::mouseUp(int x, int y, int button, int width, int height)
{
    const bool taken = ComponentWidget::mouseUp(x, y, button, width, height);
    // A release over one of the panel's own rows ends its drag too.
    dragging = false;
    return taken;
}

bool nodeParticlePanel::mouseMove(int x, int y, int width, int height)
{
    const bool taken = ComponentWidget::mouseMove(x, y, width, height);
    auto* ui = dynamic_cast<dataFlow::NodeUIObject*>(node);
    // The stored position is still the old one here, so a difference means the panel has moved
    // since the last call. The callback therefore runs on each move that shifts the panel, and
    // while it runs it can still read the old place from m_uiPos.
    if (ui && onPanelMoveStart && glm::distance(ui->m_uiPos, position) > 0.0001f)
        onPanelMoveStart(this);
    if (ui)
        ui->m_uiPos = position;
    return taken;
}

// ---- nodePropConnection ----

nodePropConnection::nodePropConnection()
{
    width = 2.0f;
    points.resize(4);
    // The spline receives the addresses of controlX and controlY, and updateEndpoints later just
    // rewrites those arrays before it evaluates. They must keep their place for as long as the
    // curve exists.
    curve = std::make_unique<Spline_Object>(controlX.data(), controlY.data(), 4);
}

// Defined here because the header merely declares Spline_Object, and the unique_ptr needs the
// complete type to delete it.
nodePropConnection::~nodePropConnection() = default;

bool nodePropConnection::isValid()
{
    // Guards the functions below, which dereference both sockets and both panels.
    return property1 && socket1 && panel1 && property2 && socket2 && panel2;
}

bool nodePropConnection::mouseDown(int x, int y, int button, int width, int height)
{
    if (!isValid())
        return false;
    const glm::vec2 p{float(x), float(y)};
    // The limit is the socket's full width, twice its radius: around a socket 16.2 pixels wide the
    // wire gives up presses within 16.2 pixels of the centre.
    for (const ComponentWidget* socket : {socket1, socket2})
        if (glm::distance(p, nodeParticlePanel::socketCentre(*socket)) <= socket->getScaledSize().x)
            return false;
    return nodeConnection::mouseDown(x, y, button, width, height);
}

void nodePropConnection::updateEndpoints()
{
    if (!isValid())
        return;
    const glm::vec2 a = nodeParticlePanel::socketCentre(*socket1);
    const glm::vec2 b = nodeParticlePanel::socketCentre(*socket2);
    // Each inner control point keeps its socket's height and lies outside the panel by three times
    // the distance from socket to edge: a socket at x 120 in a panel that starts at 100 puts c1 at
    // 100 - 3 * 20 = 40.
    const glm::vec2 panelA = panel1->getAbsolutePos();
    const float rightB = panel2->getAbsolutePos().x + panel2->getScaledSize().x;
    // End 1 leaves its panel to the left, end 2 to the right, whichever end is leftmost.
    const glm::vec2 c1{panelA.x - 3.0f * std::abs(a.x - panelA.x), a.y};
    const glm::vec2 c2{rightB + 3.0f * std::abs(b.x - rightB), b.y};
    // Ordered so that sampling begins at the leftmost socket. Reversing all four points together
    // changes the direction and not the shape.
    if (a.x <= b.x)
        controlPoints = {a, c1, c2, b};
    else
        controlPoints = {b, c2, c1, a};
    for (size_t i = 0; i < 4; ++i) {
        controlX[i] = controlPoints[i].x;
        controlY[i] = controlPoints[i].y;
    }
    // One point more than there are segments: 20 samples give 21 points at 0, 0.05 and so on up to
    // 1, so both ends are included. samples is also the divisor and must stay above zero.
    points.resize(size_t(samples) + 1);
    for (int i = 0; i <= samples; ++i)
        curve->evaluate(points[size_t(i)].x, points[size_t(i)].y, float(i) / float(samples));
}

} // namespace NanoComponent

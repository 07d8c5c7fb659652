#pragma once

// The particle graph's node box and wire on the component layer. A node panel shows one
// data-flow object: its title, one row per visible property (name, value, and a socket on the
// side its flow gives: inputs left, outputs right) and the object's own socket at the top right,
// from which a reference to the whole node is dragged. Gestures reach the tool through the
// callbacks; the panel keeps the node's stored editor position in step with its own.
// A property wire joins the socket of an input row (end 1) with the socket of the output it
// reads (end 2) as a bezier that leaves each socket away from its panel.
//
// Panels and wires hold plain pointers into the graph; the tool rebuilds them whenever the
// graph changes, so they never outlive what they point at. Main thread.

#include "widgets/node_widgets.h"

#include <glm/vec2.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Spline_Object;

namespace dataFlow {
class Object;
class Property;
} // namespace dataFlow

namespace NanoComponent {

class nodeParticlePanel : public ComponentWidget {
public:
    struct propertyRow {
        dataFlow::Property* property = nullptr;
        ComponentWidget* socket = nullptr;
        // A label or a check box; the socket for an object-list row; null for an output row
        // without a value.
        ComponentWidget* value = nullptr;
    };
    using propertyCallback = std::function<void(dataFlow::Property*)>;
    using linkCallback = std::function<void(dataFlow::Property*, dataFlow::Object*, const glm::vec2&)>;
    using objectLinkCallback = std::function<void(dataFlow::Object*, const glm::vec2&)>;
    using moveCallback = std::function<void(nodeParticlePanel*)>;
    using valueTextFunction = std::function<std::string(dataFlow::Property*)>;

    nodeParticlePanel() = default;
    // A draggable panel for the node.
    explicit nodeParticlePanel(dataFlow::Object* node);

    // Rows, object socket and layout from the node.
    void initUI(NVGcontext* ctx);
    // A row per visible property of object into container (sub-objects nested), then the layout.
    void createUI(NVGcontext* ctx, nodeContainer* container, dataFlow::Object* object);
    // Values refreshed, rows laid out, the panel fitted to them.
    virtual void rebuild(NVGcontext* ctx);
    // Each row's value display from the property's own value (not a wired one).
    void refreshValues();
    propertyRow* findRow(const dataFlow::Property* property);
    void setCustomValueText(const std::string& uiKind, valueTextFunction text);
    // A row of the bezier node: an output row shows the node's "YVal" with a socket; an input
    // row shows the value, with an input socket when withSocket.
    void addCustomNormalValProperty(float unused, nodeContainer* container, dataFlow::Property* property,
                                    bool withSocket);

    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    // Sockets and values take their presses; anywhere else the panel is pressed and dragged.
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;
    bool mouseUp(int x, int y, int button, int width, int height) override;

    // The socket or value under the point, or null.
    ComponentWidget* clickableAt(int x, int y);

    // The centre of a socket in view pixels.
    static glm::vec2 socketCentre(const ComponentWidget& socket);

    std::vector<propertyRow> rows;
    dataFlow::Object* node = nullptr;
    float titleSize = 20.0f;
    float rowSize = 18.0f;
    ComponentWidget* objectSocket = nullptr;
    nodeContainer* content = nullptr;
    propertyCallback onPropertyClicked;
    linkCallback onPropertyLinkStart;
    linkCallback onLinkDropped;
    objectLinkCallback onObjectLinkStart;
    moveCallback onPanelMoveStart;
    std::unordered_map<std::string, valueTextFunction> customValueText;
    bool selected = false;
    NVGcolor selectionColour = nvgRGBAf(0.7f, 0.6f, 0.0f, 1.0f);

protected:
    // The panel's frame and title, shared with the bezier node.
    void drawFrame(NVGcontext* ctx);
    nodeCircle* makeSocket(bool output);
};

class nodePropConnection : public nodeConnection {
public:
    nodePropConnection();
    ~nodePropConnection() override;

    void updateEndpoints() override;
    bool isValid() override;
    // A press on the wire, except on the sockets at its ends, which start links of their own.
    bool mouseDown(int x, int y, int button, int width, int height) override;

    dataFlow::Property* property1 = nullptr;
    ComponentWidget* socket1 = nullptr;
    ComponentWidget* panel1 = nullptr;
    dataFlow::Property* property2 = nullptr;
    ComponentWidget* socket2 = nullptr;
    ComponentWidget* panel2 = nullptr;
    std::string name;
    int tag = -1;
    std::array<glm::vec2, 4> controlPoints{};
    std::array<float, 4> controlX{}, controlY{};
    int samples = 20;
    std::unique_ptr<Spline_Object> curve;
};

} // namespace NanoComponent

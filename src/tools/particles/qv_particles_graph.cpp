// The particle tool's graph view: panels and wires rebuilt from the particles manager, the
// canvas's mouse handling, selection, deletion and the callbacks that turn panel gestures into
// edits of the model.
#include "tools/particles/node_bezier_widget.h"
#include "tools/particles/qv_particles_tool_module.h"

#include "document/engine_values.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "particles/calc_nodes.h"
#include "particles/data_flow_message.h"
#include "particles/data_flow_object.h"
#include "particles/particles_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "widgets/screenx.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace engine_state = tvk::engine_state;
using NanoComponent::nodeParticlePanel;

// Mirrors the manager's objects as panels on the canvas and wires in the component manager, and
// turns mouse gestures into changes of those objects. reloadGraph discards both and builds them
// anew, keeping the manager and object list it showed so that graphIsStale can compare them later.
// Panels and wires hold bare pointers to nodes, which shownObjects keeps alive. A link drag lives
// in the linkDrag fields from the press on a socket until mouseUp clears them. Edits take an undo
// snapshot first, and changes to links or nodes end by rebuilding the manager's dependencies and
// then the view.
void QVParticlesToolModule::pushGraphUndo()
{
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
}

// ---- Rebuilding ----

bool QVParticlesToolModule::graphIsStale() const
{
    // Compares pointers only: a replaced manager and added, removed or reordered nodes count as
    // stale, but a changed value or link inside the same nodes does not.
    const std::shared_ptr<ParticleEngine::ParticlesManager> manager = engine_state::getParticlesManager();
    return manager != shownManager || manager->getObjects() != shownObjects;
}

// Takes out only node panels and wires; other canvas children and other components of the mode,
// such as an open menu, stay. The canvas owns its panels, so every nodeParticlePanel pointer
// dangles afterwards, including panel1 and panel2 of a wire that a caller still holds.
void QVParticlesToolModule::clearGraph()
{
    if (graphCanvas)
        std::erase_if(graphCanvas->children, [](const std::unique_ptr<NanoComponent::ComponentWidget>& child) {
            return dynamic_cast<nodeParticlePanel*>(child.get()) != nullptr;
        });
    if (componentManager && componentManager->hasMode(kGraphMode))
        std::erase_if(componentManager->getComponentForMode(kGraphMode),
                      [](const std::shared_ptr<NanoComponent::Component>& c) {
                          return dynamic_cast<particleGraphWire*>(c.get()) != nullptr;
                      });
}

// The callbacks keep the node as a bare pointer. That holds because reloadGraph replaces
// shownObjects only after the old panels are gone.
void QVParticlesToolModule::installPanelCallbacks(nodeParticlePanel& panel, dataFlow::Object* object)
{
    panel.onPropertyClicked = [this, object](dataFlow::Property* property) { onPropertyClicked(object, property); };
    panel.clickCallback = [this](bool pressed, NanoComponent::ComponentWidget* widget) {
        if (!pressed)
            return;
        // Wires are deselected first, so a panel and a wire are not left selected together by a
        // click. The cast below relies on this callback being installed on node panels only.
        selectConnection(nullptr);
        selectPanel(static_cast<nodeParticlePanel*>(widget));
    };
    panel.onLinkDropped = [this](dataFlow::Property* property, dataFlow::Object* target, const glm::vec2&) {
        onLinkDropped(property, target);
    };
    panel.onPropertyLinkStart = [this](dataFlow::Property* property, dataFlow::Object* source, const glm::vec2& at) {
        linkDragKind = propertyLinkKind;
        // Both ends start at the socket; mouseDrag then moves only the second one.
        linkDragLine = {at, at};
        linkDragProperty = property;
        linkDragObject = source;
    };
    panel.onObjectLinkStart = [this](dataFlow::Object* source, const glm::vec2& at) {
        linkDragKind = objectLinkKind;
        // An ordinary input needs both the property and the object, so with this null a node
        // dragged onto one adds no link.
        linkDragProperty = nullptr;
        linkDragObject = source;
        linkDragLine = {at, at};
    };
    panel.onPanelMoveStart = [this](nodeParticlePanel*) { onPanelMoveStart(); };
}

// A curve node gets the panel with the bezier editor, other nodes a plain one. Only the plain
// panel shows mesh regions through meshRegionValueText. Callbacks are installed before the canvas
// takes ownership of the panel.
void QVParticlesToolModule::makePanel(const std::shared_ptr<dataFlow::Object>& object)
{
    std::unique_ptr<nodeParticlePanel> panel;
    if (auto* curveNode = dynamic_cast<ParticleEngine::CalcBezierCurveVal*>(object.get())) {
        auto bezier = std::make_unique<NanoComponent::nodeBezierWidget>(object.get());
        bezier->iniBeziertUI(nvgContext, engine_state::getUIScale(2.0f));
        // One undo snapshot per handle drag, taken at its start.
        bezier->bezierPanel->pressRelease = [](int phase) {
            if (phase == 0)
                pushGraphUndo();
        };
        bezier->bezierPanel->handleMoved = [curveNode](int handle, const glm::vec2& delta, glm::vec2& point) {
            NanoComponent::nodeBezierWidget::moveTangent(*curveNode, handle, delta, point);
        };
        panel = std::move(bezier);
    } else {
        panel = std::make_unique<nodeParticlePanel>(object.get());
        panel->setCustomValueText("MESH_REGION",
                                  [this](dataFlow::Property* property) { return meshRegionValueText(property); });
        panel->initUI(nvgContext);
    }
    auto* ui = dynamic_cast<dataFlow::NodeUIObject*>(object.get());
    panel->position = ui ? ui->m_uiPos : glm::vec2(500.0f, 300.0f);
    installPanelCallbacks(*panel, object.get());
    graphCanvas->addChild(std::move(panel));
}

// Wires go into the same mode that clearGraph and getWires search. Clicking one clears the panel
// selection, the counterpart of the panels' own click callback.
void QVParticlesToolModule::addWire(std::shared_ptr<particleGraphWire> wire)
{
    wire->clickCallback = [this](bool pressed, NanoComponent::nodeConnection* clicked) {
        if (!pressed)
            return;
        selectConnection(clicked);
        selectPanel(nullptr);
    };
    componentManager->addComponent(kGraphMode, std::move(wire), true);
}

// Makes all panels before any wire, because a wire needs the sockets of both its ends. Panels and
// wires are new objects afterwards, so earlier pointers to them must not be used. Without a canvas
// the pending request is simply dropped.
void QVParticlesToolModule::reloadGraph()
{
    reloadPending = false;
    if (!graphCanvas)
        return;
    clearGraph();
    // These may point into nodes that are about to be released. linkDragKind is left alone, but
    // without an object onLinkDropped adds no link.
    linkDragProperty = nullptr;
    linkDragObject = nullptr;
    // Assigned after clearGraph, since this can drop the last hold on nodes that the old panels
    // still pointed at.
    shownManager = engine_state::getParticlesManager();
    shownObjects = shownManager->getObjects();
    for (const auto& object : shownObjects)
        makePanel(object);

    std::vector<nodeParticlePanel*> panels;
    for (const auto& child : graphCanvas->children)
        if (auto* panel = dynamic_cast<nodeParticlePanel*>(child.get()))
            panels.push_back(panel);

    // Property links, from each input to the output it reads.
    for (nodeParticlePanel* p : panels) {
        for (const nodeParticlePanel::propertyRow& row : p->rows) {
            for (const dataFlow::PropertyConnection& link : row.property->m_connections) {
                for (nodeParticlePanel* q : panels) {
                    // The first panel that shows the linked output ends the search, so a link gets
                    // at most one wire. A link whose output has no row in any panel gets none.
                    nodeParticlePanel::propertyRow* far = q->findRow(link.m_prop);
                    if (!far)
                        continue;
                    auto wire = std::make_shared<particleGraphWire>();
                    wire->property1 = row.property;
                    wire->socket1 = row.socket;
                    wire->panel1 = p;
                    wire->property2 = far->property;
                    wire->socket2 = far->socket;
                    wire->panel2 = q;
                    // The four fields of the link are copied so that deleteSelection can build an
                    // equal PropertyConnection and find the input again.
                    wire->linkPropName = link.m_prop_name;
                    wire->linkProp = link.m_prop;
                    wire->linkObjId = link.m_obj_id;
                    wire->linkObj = link.m_obj;
                    addWire(std::move(wire));
                    break;
                }
            }
        }
    }
    // Object references, from each list entry to the listed node's own socket.
    for (nodeParticlePanel* h : panels) {
        for (const nodeParticlePanel::propertyRow& row : h->rows) {
            auto* list = dynamic_cast<dataFlow::PropertyObjectNode*>(row.property);
            if (!list)
                continue;
            for (const auto& listed : list->m_linkedObjects) {
                for (nodeParticlePanel* m : panels) {
                    // A listed node whose panel has no object socket gets no wire, though the
                    // reference itself stays in the list.
                    if (m->node != listed.get() || !m->objectSocket)
                        continue;
                    auto wire = std::make_shared<particleGraphWire>();
                    wire->property1 = row.property;
                    wire->socket1 = row.socket;
                    wire->panel1 = h;
                    // The far end is a whole node and not a property, so both property fields name
                    // the list.
                    wire->property2 = row.property;
                    wire->socket2 = m->objectSocket;
                    wire->panel2 = m;
                    // Marks the wire as an object reference; it stays null on property links, and
                    // deleteSelection chooses its way of unlinking by it.
                    wire->referencedObject = listed.get();
                    addWire(std::move(wire));
                }
            }
        }
    }
    graphCanvas->fitSizeToChildren();
    updateStatistics();
}

// ---- Lookups and selection ----

nodeParticlePanel* QVParticlesToolModule::findPanel(const dataFlow::Object* object) const
{
    if (!graphCanvas)
        return nullptr;
    for (const auto& child : graphCanvas->children)
        if (auto* panel = dynamic_cast<nodeParticlePanel*>(child.get()); panel && panel->node == object)
            return panel;
    return nullptr;
}

std::vector<std::shared_ptr<particleGraphWire>> QVParticlesToolModule::getWires() const
{
    // Returns shared copies picked out from the other components of the mode, so a wire outlives
    // its removal from the manager while the caller holds it. The result is empty when the mode
    // does not exist yet.
    std::vector<std::shared_ptr<particleGraphWire>> wires;
    if (!componentManager || !componentManager->hasMode(kGraphMode))
        return wires;
    for (const auto& c : componentManager->getComponentForMode(kGraphMode))
        if (auto wire = std::dynamic_pointer_cast<particleGraphWire>(c))
            wires.push_back(std::move(wire));
    return wires;
}

// Sets the flag on each panel, so selecting one deselects the rest, and null, which matches no
// panel, clears the selection.
void QVParticlesToolModule::selectPanel(nodeParticlePanel* panel)
{
    if (!graphCanvas)
        return;
    for (const auto& child : graphCanvas->children)
        if (auto* each = dynamic_cast<nodeParticlePanel*>(child.get()))
            each->selected = each == panel;
}

void QVParticlesToolModule::selectConnection(NanoComponent::nodeConnection* wire)
{
    for (const auto& each : getWires())
        each->highlighted = each.get() == wire;
}

std::vector<nodeParticlePanel*> QVParticlesToolModule::getSelectedPanels() const
{
    std::vector<nodeParticlePanel*> selected;
    if (graphCanvas)
        for (const auto& child : graphCanvas->children)
            if (auto* panel = dynamic_cast<nodeParticlePanel*>(child.get()); panel && panel->selected)
                selected.push_back(panel);
    return selected;
}

std::vector<std::shared_ptr<particleGraphWire>> QVParticlesToolModule::getSelectedConnections() const
{
    std::vector<std::shared_ptr<particleGraphWire>> selected = getWires();
    std::erase_if(selected, [](const std::shared_ptr<particleGraphWire>& wire) { return !wire->highlighted; });
    return selected;
}

// ---- Mouse ----

void QVParticlesToolModule::mouseDown(const glm::vec2& p, bool right)
{
    if (dialogOpen || computing || !graphCanvas)
        return;
    // Must come before the hit tests, which would otherwise offer the press to panels of nodes the
    // manager no longer holds.
    if (graphIsStale())
        reloadGraph();
    // Cleared on each press, so that a new gesture can take its own snapshot in onPanelMoveStart.
    undoTakenForGesture = false;
    const int x = int(p.x), y = int(p.y), button = right ? 1 : 0;
    // Sockets and values stay reachable under the wires drawn over them; an open menu still
    // takes every press.
    const auto& components = componentManager->getComponentForMode(kGraphMode);
    // A menu counts as open only while it is the last component of the mode.
    const bool menuOpen = !components.empty() && dynamic_cast<NanoComponent::nodePopupMenu*>(components.back().get());
    bool taken = false;
    if (!menuOpen)
        for (auto it = graphCanvas->children.rbegin(); it != graphCanvas->children.rend(); ++it) {
            // The children are walked from the back, so the last one is treated as the topmost.
            auto* panel = dynamic_cast<nodeParticlePanel*>(it->get());
            if (!panel || !panel->isInside(x, y))
                continue;
            // Only the topmost panel under the pointer.
            if (panel->clickableAt(x, y))
                taken = panel->mouseDown(x, y, button, int(viewSize.x), int(viewSize.y));
            // Stops even if the panel is not clickable at this point: panels below it are not
            // tried, and the press goes on to the component manager, where the wires get their
            // chance.
            break;
        }
    if (!taken)
        taken = componentManager->mouseDown(kGraphMode, x, y, button, int(viewSize.x), int(viewSize.y));
    if (!taken && !right) {
        selectConnection(nullptr);
        selectPanel(nullptr);
    } else if (!taken) {
        panning = true;
        // All positions start at the press, so a right click without a drag measures a distance of
        // 0 in mouseUp and opens the creation menu.
        pressPos = lastMousePos = panPrevPos = p;
    }
    // A rebuild destroys panels and wires, so one requested by a callback waits until the press
    // has been fully dispatched.
    if (reloadPending)
        reloadGraph();
}

void QVParticlesToolModule::mouseDrag(const glm::vec2& p)
{
    if (dialogOpen || computing || !graphCanvas)
        return;
    componentManager->mouseMove(kGraphMode, int(p.x), int(p.y), int(viewSize.x), int(viewSize.y));
    if (panning) {
        // Adds only the step since the last event. A press at x = 100 followed by drags to 110 and
        // 130 moves the canvas by 10 and then 20, 30 in all.
        graphCanvas->position += p - panPrevPos;
        panPrevPos = lastMousePos = p;
    }
    if (linkDragKind != 0)
        linkDragLine.second = p;
}

void QVParticlesToolModule::mouseUp(const glm::vec2& p, bool right)
{
    if (dialogOpen || computing || !graphCanvas)
        return;
    // Dispatched while the linkDrag fields are still set, because onLinkDropped reads them;
    // clearing them first would lose every dropped link.
    componentManager->mouseUp(kGraphMode, int(p.x), int(p.y), 0, int(viewSize.x), int(viewSize.y));
    const bool wasPanning = panning;
    panning = false;
    // Measures from the press to the last drag position, not the length of the path. A drag from
    // (100, 100) to (140, 100) gives 40 and opens no menu.
    if (right && wasPanning && glm::length(lastMousePos - pressPos) <= 0.0001f)
        showCreatePopupMenu(p);
    linkDragKind = 0;
    linkDragProperty = nullptr;
    linkDragObject = nullptr;
    if (reloadPending)
        reloadGraph();
}

void QVParticlesToolModule::scroll(int amount)
{
    if (dialogOpen || computing || !graphCanvas)
        return;
    // Only the sign of the amount counts, and the steps multiply: two steps up from 1.0 give 1.05
    // and then 1.1025, and one step down from there gives about 1.047.
    graphCanvas->scale *= amount < 0 ? 0.95f : 1.05f;
}

// ---- Deleting ----

void QVParticlesToolModule::deleteSelection()
{
    if (computing)
        return;
    pushGraphUndo();
    const std::shared_ptr<ParticleEngine::ParticlesManager> manager = engine_state::getParticlesManager();
    // Both selections are collected before the model changes. The panel pointers stay good until
    // reloadGraph at the end destroys the panels.
    const std::vector<nodeParticlePanel*> panels = getSelectedPanels();
    const std::vector<std::shared_ptr<particleGraphWire>> wires = getSelectedConnections();
    // Held while they go: the panels point at them.
    const std::vector<std::shared_ptr<dataFlow::Object>> objects = manager->getObjects();
    // The remaining nodes drop their links to a selected node before it leaves the manager, so
    // none is left referring to it.
    for (nodeParticlePanel* panel : panels)
        for (const auto& other : objects)
            if (other.get() != panel->node)
                other->unlinkObject(panel->node);
    for (nodeParticlePanel* panel : panels)
        if (panel->node)
            manager->removeObject(*panel->node);
    for (const auto& wire : wires) {
        if (wire->referencedObject) {
            for (const auto& object : objects)
                for (auto& [owner, property] : object->getAllProperties())
                    if (auto* list = dynamic_cast<dataFlow::PropertyObjectNode*>(property))
                        list->removeLinkedObject(wire->referencedObject->m_obj_id);
            continue;
        }
        // Built from the fields reloadGraph copied into the wire. The wire does not record which
        // object owns the input, so each one is asked. The list still includes nodes removed
        // above, so property1 can be read even if its owner was deleted in the same call.
        dataFlow::PropertyConnection link{wire->linkPropName, wire->linkProp, wire->linkObjId, wire->linkObj};
        for (const auto& object : objects) {
            auto [owner, property] = object->findConnectedInput(link, wire->property1->m_name);
            if (property)
                property->removeConnectionsFromProperty(wire->linkProp);
        }
    }
    // Runs once after all removals, so the dependencies are worked out from the final set of nodes
    // and links.
    manager->rebuildDependencies();
    reloadGraph();
}

// ---- Panel callbacks ----

void QVParticlesToolModule::onPanelMoveStart()
{
    // However many panels report a move in one gesture, only the first takes a snapshot; the next
    // mouseDown allows another.
    if (undoTakenForGesture)
        return;
    pushGraphUndo();
    undoTakenForGesture = true;
}

std::string QVParticlesToolModule::meshRegionValueText(dataFlow::Property* property) const
{
    // Gives an empty text when there is no character, no composition, no integer property or no
    // region with that id. Regions are looked up in the first composition only. The kind test is
    // what makes the cast below valid.
    posedCharacterMesh* character = engine_state::getRenderPoseEntity();
    if (!character || character->getRenderCompositions().empty() || property->kind() != dataFlow::PropertyKind::integer)
        return "";
    const int32_t id = *static_cast<dataFlow::PropertyInt*>(property)->m_value;
    meshRenderRegion* region = character->getRenderCompositions().front()->getRegionWithId(id);
    return region ? region->getName() : "";
}

void QVParticlesToolModule::onPropertyClicked(dataFlow::Object* object, dataFlow::Property* property)
{
    // Taken before the kinds are told apart, because a boolean is flipped at once, without a
    // dialog.
    pushGraphUndo();
    const std::string& kind = property->m_uiKind;
    switch (property->kind()) {
    case dataFlow::PropertyKind::boolean: {
        bool& value = *static_cast<dataFlow::PropertyBool*>(property)->m_value;
        value = !value;
        return;
    }
    case dataFlow::PropertyKind::intArray:
        // An integer array with any other UI kind ignores the click.
        if (kind == "SPRITE_ANIM")
            deferredDraws.push_back([this, property](NVGcontext*, int, int) { openSpriteManager(property, true); });
        return;
    default:
        break;
    }
    if (kind == "SPRITE") {
        // Queued, so the dialog is not opened in the middle of the press dispatch. The property is
        // held as a bare pointer and must still exist when the queue runs.
        deferredDraws.push_back([this, property](NVGcontext*, int, int) { openSpriteManager(property, false); });
    } else if (kind == "MESH_REGION") {
        deferredDraws.push_back([this, property](NVGcontext*, int, int) { openRegionPicker(property); });
    } else if (kind == "EMBED_TRI") {
        // Triangle and coordinates are read at the click and captured by value, so the picker
        // starts from these even if the node changes before it opens. The triangle comes from the
        // clicked property, the coordinates from a property with a fixed name.
        const int triangle = object->getIntVal(property->m_name);
        const glm::vec3 coords = object->getVec3Val("BaryCentricCoords");
        deferredDraws.push_back(
            [this, object, triangle, coords](NVGcontext*, int, int) { openBaryPicker(object, triangle, coords); });
    } else {
        openValueEditor(object, property);
    }
    if (screen)
        screen->performLayout();
}

// The target is the property under the release; the source comes from the linkDrag fields, and the
// object argument is not used.
void QVParticlesToolModule::onLinkDropped(dataFlow::Property* target, dataFlow::Object*)
{
    // A click on a socket without a drag drops nothing.
    if (linkDragKind == 0)
        return;
    const std::shared_ptr<ParticleEngine::ParticlesManager> manager = engine_state::getParticlesManager();
    if (target->kind() == dataFlow::PropertyKind::objectNode) {
        // Tests only the object, so an output dragged onto an object list links the node that owns
        // it.
        if (linkDragObject) {
            pushGraphUndo();
            // The drag holds only a bare pointer, so the shared one that the list takes is fetched
            // from the manager by id. Nothing is added when the manager no longer has the node.
            if (std::shared_ptr<dataFlow::Object> dragged = manager->findObjectById(linkDragObject->m_obj_id))
                static_cast<dataFlow::PropertyObjectNode*>(target)->addObjectConnection(dragged);
            showFirstDataFlowMessage();
        }
    } else if (linkDragObject && linkDragProperty) {
        pushGraphUndo();
        if (!target->addConnection(linkDragProperty, linkDragObject))
            showFirstDataFlowMessage();
    }
    manager->rebuildDependencies();
    // Asks for the rebuild instead of calling reloadGraph, which would destroy the panel whose
    // callback is still running.
    requestReload();
}

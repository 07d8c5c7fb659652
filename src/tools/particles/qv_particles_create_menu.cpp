// The particle tool's creation menu: five categories, each opening its node kinds with a line
// of description; choosing one adds that node under the click.
#include "tools/particles/qv_particles_tool_module.h"

#include "document/engine_values.h"
#include "particles/data_flow_object.h"
#include "particles/particles_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"

namespace engine_state = tvk::engine_state;

namespace {

// Builds a two-level popup from a fixed table and turns a choice into a new node of the particle
// graph. showCreatePopupMenu stores a copy of each type key in its item's action, and that action
// calls createNodeAt with the coordinates it is given. createNodeAt takes the undo snapshot before
// it creates, places and adds the node, so undo returns to the graph without it. No panel is made
// here: the node gets one when the graph view is rebuilt, which the last call asks for.
struct particleMenuEntry {
    const char* label;
    const char* description;
    // Handed to createObjectForEditor as it stands, and three of the keys are also compared
    // literally in createNodeAt. Renaming one of those here needs the same change there, or the
    // node loses its special setup.
    const char* typeKey;
};

struct particleMenuCategory {
    const char* label;
    std::vector<particleMenuEntry> entries;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order of the table is the order of the menu.
const std::vector<particleMenuCategory>& particleMenuCategories()
{
    static const std::vector<particleMenuCategory> categories{
        {"Solvers",
         {{"Regular Solver", "The Standard Particles Solver for Particle FX", "PARTICLES_SOLVER"},
          {"Grid Solver", "Grid-based Fluid-Physics Particles Solver", "PARTICLES_GRID_SOLVER"}}},
        {"Sources",
         {{"Character Embed Position", "Allows you to generate positions from a character mesh", "CHAR_EMBED_POS"},
          {"Radial", "Spawns Particles from a Radial Source", "RADIAL_SOURCE"},
          {"Lifetime Subemitter", "Spawns Particles based on the lifetime of existing particles",
           "LIFE_SUBEMITTER_SOURCE"}}},
        {"Fields",
         {{"Gravity", "Gravity Force Field that acts on Particles", "GRAVITY_FIELD"},
          {"Drag", "Slows down Particles by damping out their velocities", "DRAG_FIELD"},
          {"Fast Fluids", "Fluid-dynamics with low computational cost", "CURL_NOISE_FIELD"},
          {"Wind", "Wind Field that affects Particles", "WIND_FIELD"}}},
        {"Data",
         {{"Animation Knots", "Make an existing attribute become a Keyable Knot in the Animation Timeline",
           "DATA_SPLINE_INTERP_NODE"},
          {"Solver Sensor", "A node that returns Solver measurement values like velocity, temperature etc.",
           "SOLVER_SENSOR"}}},
        {"Operations",
         {{"Bezier Map", "Maps a range of input float values to a Bezier Curve function", "CALC_BEZIER_CURVE_VAL"},
          {"Condition Int -> Float", "Allows for conditional value mapping based on different integer cases",
           "CONDITION_INT_OPERATION"},
          {"Int to Float", "Cast an Int into a Float", "CAST_INT_TO_FLOAT"},
          {"Float to Int", "Cast a Float into an Int", "CAST_FLOAT_TO_INT"},
          {"Add +", "Add 2 Floats together", "CALC_ADD_OPERATION"},
          {"Subtract -", "Subtract 2 Floats together", "CALC_SUBTRACT_OPERATION"},
          {"Mult *", "Multiply 2 Floats together", "CALC_MULT_OPERATION"},
          {"Divide /", "Divide 2 Floats together", "CALC_DIV_OPERATION"}}},
    };
    return categories;
}

} // namespace

void QVParticlesToolModule::showCreatePopupMenu(const glm::vec2& p)
{
    using Popup = NanoComponent::nodePopupMenu;
    const float s = engine_state::getUIScale(2.0f);
    auto popup = std::make_shared<Popup>();
    popup->fontSize = 25.0f * s;
    popup->backgroundColor = nvgRGBAf(0.0f, 0.1f, 0.1f, 1.0f);
    popup->itemColor = nvgRGBAf(0.0f, 0.0f, 0.3f, 1.0f);
    popup->hoverColor = nvgRGBAf(0.1f, 0.45f, 0.0f, 1.0f);
    auto root = std::make_shared<Popup::menu>();
    popup->addMenu(root);
    // One counter numbers both levels, so no two items share a tag: "Solvers" gets 1, its two
    // kinds 2 and 3, "Sources" 4.
    int tag = 0;
    for (const particleMenuCategory& category : particleMenuCategories()) {
        Popup::menuItem item(category.label, ++tag);
        auto kinds = std::make_shared<Popup::menu>();
        popup->addMenu(kinds);
        // The item refers to the same menu object the popup was given, so the entries pushed into
        // it below still show up although the item has by then been moved into the root menu.
        item.submenu = kinds;
        root->items.push_back(std::move(item));
        for (const particleMenuEntry& entry : category.entries) {
            Popup::menuItem node(entry.label, ++tag);
            node.description = entry.description;
            // The key is copied into the action as a string, while the module is held as a bare
            // pointer and must outlive the popup.
            node.action = [this, typeKey = std::string(entry.typeKey)](int x, int y) { createNodeAt(typeKey, x, y); };
            kinds->items.push_back(std::move(node));
        }
    }
    Popup::show(*componentManager, popup, kGraphMode, p);
}

void QVParticlesToolModule::createNodeAt(const std::string& typeKey, int x, int y)
{
    if (!graphCanvas)
        return;
    const std::shared_ptr<ParticleEngine::ParticlesManager> manager = engine_state::getParticlesManager();
    // A project holding a larger graph would be refused when it is opened again.
    if (manager->getObjects().size() >= size_t(dataFlow::kMaxGraphNodes)) {
        // Refused before the undo snapshot, so a rejected choice adds no step to the history.
        showMessage(1, "A particle graph holds at most " + std::to_string(dataFlow::kMaxGraphNodes) + " nodes!");
        return;
    }
    pushGraphUndo();
    // The kind's own defaults, and a curve value name no other curve node uses.
    std::shared_ptr<dataFlow::Object> object = manager->createObjectForEditor(typeKey);
    const float scale = graphCanvas->scale;
    const glm::vec2 corner = graphCanvas->getAbsolutePos();
    // Undoes the canvas's offset and zoom, then shifts by 80 canvas units so the click lands
    // inside the panel and not on its corner. With x = 500, a corner at 100 and a scale of 2, the
    // node goes to 400 / 2 - 80 = 120. A node without a UI position is skipped here and gets
    // makePanel's fallback place.
    if (auto* ui = dynamic_cast<dataFlow::NodeUIObject*>(object.get()))
        ui->m_uiPos = {(float(x) - corner.x) / scale - 80.0f, (float(y) - corner.y) / scale - 80.0f};
    if (typeKey == "PARTICLES_GRID_SOLVER") {
        if (dataFlow::PropertyFloat* grid = object->getFloatProperty("GridSizeX"))
            *grid->m_value = 26.0f;
        if (dataFlow::PropertyFloat* radius = object->getFloatProperty("SpawnRadius"))
            *radius->m_value = 1.0f;
    }
    // The node must be in the manager before the two follow-up steps, since neither of them is
    // handed the node.
    manager->addObject(object);
    // A new embedded point takes the posed character's mesh.
    if (typeKey == "CHAR_EMBED_POS")
        engine_state::refreshParticleEmbedPositions();
    // A new curve is keyed in the key and curve editors: their rows are made again with it.
    if (typeKey == "DATA_SPLINE_INTERP_NODE")
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, nullptr);
    requestReload();
}

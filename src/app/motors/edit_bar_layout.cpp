/*
 * Finds the move gizmo by its picker name; a picker of another class also gives null.
 */
#include "app/motors/edit_bar_layout.h"

#include "app/canvas/rig_render_view.h"
#include "render/components/axis_handles.h"

namespace editBarLayout {

simpleAxisMoveComponent* moveGizmo(RigRenderView& canvas)
{
    return dynamic_cast<simpleAxisMoveComponent*>(canvas.getPickerComponent("node_translate_component"));
}

} // namespace editBarLayout

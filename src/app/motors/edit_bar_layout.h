#pragma once

// Sizes and gizmo steps the motor editing bars share, so that the bars look and drag alike.

class RigRenderView;
class simpleAxisMoveComponent;

namespace editBarLayout {

inline constexpr int kButtonWidth = 156;
inline constexpr int kButtonHeight = 45;
inline constexpr int kSegmentWidth = 96;
inline constexpr int kSegmentHeight = 32;

// A gizmo drag moves the edited nodes by this share of the pointer's step in view points.
inline constexpr float kDragFactor = 0.02f;
// How far a grabbed gizmo handle stands out while it is dragged.
inline constexpr float kGrabbedOffset = 0.2f;

// The canvas's node move gizmo; null when the canvas has none.
simpleAxisMoveComponent* moveGizmo(RigRenderView& canvas);

} // namespace editBarLayout

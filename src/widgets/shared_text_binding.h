#pragma once

// Text boxes copy and paste through their screen. Bound screens share the project's one text
// (tvk::engine_state::getToolText), so what is copied on one canvas or tool window pastes on any
// other; an unbound screen keeps a text of its own.

namespace nanogui {
class ScreenX;
}

namespace AppSideUtil {

// The holder's clipboard getter and setter become the shared text's. Main thread.
void bindSharedTextCallbacks(nanogui::ScreenX& holder);

} // namespace AppSideUtil

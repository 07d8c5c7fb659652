/*
 * Installs plain functions as a screen's clipboard handlers, so no bound object must outlive it.
 */
#include "widgets/shared_text_binding.h"

#include "document/engine_values.h"
#include "widgets/screenx.h"

namespace AppSideUtil {

void bindSharedTextCallbacks(nanogui::ScreenX& holder)
{
    holder.setClipboardHandlers(&tvk::engine_state::getToolText, &tvk::engine_state::setToolText);
}

} // namespace AppSideUtil

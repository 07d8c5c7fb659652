/*
 * Passes interface requests from engine code on to one installed host and supplies an answer when
 * there is none. The alert helpers each fill an alertRequest and go through runAlert, whose -1
 * without a host reads as a cancel because they compare the answer with 0. Calls that may come
 * from a drawn frame or another thread go through queueOnMain and look the host up only when the
 * work runs. runWithDrawLock instead runs its work at once or refuses it.
 */
#include "platform/ui_bridge.h"

#include "platform/dispatch.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/report.h"

namespace tvk::ui_bridge {

namespace {

// Shared by the whole bridge, not owned and not locked. It may become null between two calls, so
// functions test it at the moment of use.
interfaceHost* installedHost = nullptr;

// The answer is dropped: with a single button there is nothing to choose.
void showOneButtonAlert(alertStyle style, const std::string& message, const std::string& informativeText)
{
    alertRequest request;
    request.style = style;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {"OK"};
    runAlert(request);
}

} // namespace

void setInterfaceHost(interfaceHost* host)
{
    installedHost = host;
}

interfaceHost* getInterfaceHost()
{
    return installedHost;
}

int runAlert(alertRequest& request)
{
    if (installedHost) return installedHost->runAlert(request);
    if (request.informativeText.empty())
        tvk::report() << request.message;
    else
        tvk::report() << request.message << " - " << request.informativeText;
    return -1;
}

std::string runTextInputAlert(const std::string& message, const std::string& defaultText)
{
    alertRequest request;
    request.message = message;
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = defaultText;
    // Button 0 is "OK"; 1 for "Cancel" and -1 for a closed alert both give the empty string. A
    // field the user emptied before pressing OK therefore looks the same as a cancel.
    return runAlert(request) == 0 ? request.fieldText : std::string();
}

bool runConfirmAlert(const std::string& message, const std::string& informativeText)
{
    alertRequest request;
    request.style = alertStyle::warning;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {"OK", "Cancel"};
    return runAlert(request) == 0;
}

void showErrorAlert(const std::string& message, const std::string& informativeText)
{
    showOneButtonAlert(alertStyle::warning, message, informativeText);
}

void showInfoAlert(const std::string& message, const std::string& informativeText)
{
    showOneButtonAlert(alertStyle::informational, message, informativeText);
}

void postBoneUserSelectionChange()
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE,
                                                                  nullptr);
}

std::pair<std::string, std::string> getAtlasFilePaths(const std::string& folder)
{
    return {folder + "/atlas.json", folder + "/atlas.png"};
}

void showSpriteAutoSizeWindow()
{
    if (installedHost) installedHost->showSpriteAutoSizeWindow();
}

void setRigViewRecomputeCache()
{
    if (installedHost) installedHost->setRigViewRecomputeCache();
}

void setRemoveBtnEnabled(bool enabled)
{
    if (installedHost) installedHost->setRemoveBtnEnabled(enabled);
}

void setLoopTestPlayback(bool flag)
{
    // The host is looked up when the work runs: it may have gone meanwhile.
    queueOnMain([flag] {
        if (installedHost) installedHost->setLoopTestPlayback(flag);
    });
}

void showRigFrame(float frame)
{
    queueOnMain([frame] {
        if (installedHost) installedHost->showRigFrame(frame);
    });
}

void queueOnMain(std::function<void()> work)
{
    tvk::dispatch::mainAsync(std::move(work));
}

bool runWithDrawLock(const char* caller, const std::function<void()>& work)
{
    if (!installedHost) return false;
    // A false answer means the work was not run, so the report below is the only trace of it. A
    // missing host also returns false, but prints nothing.
    if (installedHost->runLockedOnMainCanvas(work)) return true;
    tvk::report() << "ui_bridge::" << caller
                  << "() - Refused: called inside a drawn frame of the main canvas, whose draw lock is held.";
    return false;
}

} // namespace tvk::ui_bridge

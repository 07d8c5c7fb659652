/*
 * Tests queue alert replies and set flags here, run code that reaches the host through ui_bridge,
 * then read back what was asked of it. NotificationRecorder works separately, listening on the
 * default NotificationCenter. Both register their own address on construction and withdraw it on
 * destruction, so neither may be copied or moved while in use.
 */
#pragma once

// A stand-in for the application behind the bridge: alerts answered from a script and
// recorded, actions and canvas requests recorded. Installed for its lifetime.

#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/rig_renames.h"

#include <deque>
#include <string>
#include <vector>

namespace tvk::test {

class FakeInterfaceHost : public tvk::ui_bridge::interfaceHost {
public:
    FakeInterfaceHost() { tvk::ui_bridge::setInterfaceHost(this); }
    // Clears the host instead of restoring an earlier one, so the lifetimes of two hosts must not
    // overlap.
    ~FakeInterfaceHost() override { tvk::ui_bridge::setInterfaceHost(nullptr); }

    struct answer {
        int button;
        std::string typed; // replaces the field's text when the alert has one
    };

    int runAlert(tvk::ui_bridge::alertRequest& request) override
    {
        // Copied before any reply is written, so the record keeps the field text the caller
        // offered, not the typed one.
        alerts.push_back(request);
        // An unscripted alert is still recorded, returns -1 and leaves the field text alone.
        if (answers.empty()) return -1;
        const answer next = answers.front();
        answers.pop_front();
        // An answer with no typed text empties the field.
        if (request.hasTextField) request.fieldText = next.typed;
        return next.button;
    }
    bool performMainWindowAction(const std::string& action) override
    {
        actions.push_back(action);
        return true;
    }
    bool runLockedOnMainCanvas(const std::function<void()>& work) override
    {
        // With insideFrame set, the work is refused and never run; otherwise it finishes before
        // this returns.
        if (insideFrame) return false;
        work();
        return true;
    }
    void renameBoneOnCanvas(meshBone* bone, const std::string& name) override
    {
        AppSideUtil::renameBone(bone, name);
    }
    void refreshRigDataView() override { ++refreshes; }
    void setRigViewRecomputeCache() override { ++recomputeRequests; }
    bool createProjectFromPath(const std::string& folder, const std::string& imagePath,
                               const std::string& regionsSheet, const std::string& madeFrom) override
    {
        // Recorded even when createSucceeds is false; empty arguments keep their place, as in
        // "a|b||c".
        createdProjects.push_back(folder + "|" + imagePath + "|" + regionsSheet + "|" + madeFrom);
        return createSucceeds;
    }

    std::deque<answer> answers;
    std::vector<tvk::ui_bridge::alertRequest> alerts;
    std::vector<std::string> actions;
    std::vector<std::string> createdProjects;
    int refreshes = 0;
    int recomputeRequests = 0;
    bool insideFrame = false;
    bool createSucceeds = true;
};

// Every notification of the 49 names posted while it lives, in order.
class NotificationRecorder {
public:
    NotificationRecorder()
    {
        for (const char* name : allNotificationNames())
            NotificationCenter::defaultCenter().addObserver(
                this, [this](const Notification& n) { posted.push_back(n); }, name);
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(this); }

    // Names in posting order, repeats kept.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Notification& n : posted)
            result.push_back(n.name);
        return result;
    }

    std::vector<Notification> posted;
};

} // namespace tvk::test

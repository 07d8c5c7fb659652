#pragma once

// The application's side of the bridge (platform/ui_bridge.h): alerts as modal Qt
// dialogs, and the main window and its canvas found through the delegate. Main thread only.

#include "app/controls/alert_dialog.h"
#include "platform/ui_bridge.h"

class qtInterfaceHost : public tvk::ui_bridge::interfaceHost {
public:
    int runAlert(tvk::ui_bridge::alertRequest& request) override;
    bool performMainWindowAction(const std::string& action) override;
    bool runLockedOnMainCanvas(const std::function<void()>& work) override;
    void renameBoneOnCanvas(meshBone* bone, const std::string& name) override;
    void refreshRigDataView() override;
    void setRigViewRecomputeCache() override;
    void setRemoveBtnEnabled(bool enabled) override;
    void setLoopTestPlayback(bool flag) override;
    void showRigFrame(float frame) override;
    void showSpriteAutoSizeWindow() override;
    bool createProjectFromPath(const std::string& folder, const std::string& imagePath,
                               const std::string& regionsSheet, const std::string& madeFrom) override;
};

#pragma once

// The bridge through which engine code, tool modules and widget callbacks reach the
// interface without depending on it: free functions of plain arguments. The application
// installs its interfaceHost at start-up; the functions find windows and views through it.
// Bridge functions that work on the project live with the project document
// (document/ui_bridge_edits.h); the one that feeds a widget screen lives with the
// widgets (widgets/ui_bridge_keys.h).
//
// Threads: the functions that show alerts or touch views belong to the main thread; the
// queued ones may be called from any thread and hand their work, with copies of their
// arguments, to the main queue.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class meshBone;

namespace tvk::ui_bridge {

enum class alertStyle { warning, informational, critical };

// A modal alert: the buttons left to right as the platform orders them, the first being the
// default; with a text field (200 by 24 points) holding fieldText.
struct alertRequest {
    alertStyle style = alertStyle::warning;
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
    bool hasTextField = false;
    std::string fieldText;
};

// What the bridge needs of the application. Main thread only.
class interfaceHost {
public:
    virtual ~interfaceHost() = default;

    // Runs the alert and answers the index of the button pressed (-1 when it was closed
    // otherwise); with a text field, its final text is left in fieldText.
    virtual int runAlert(alertRequest& request) = 0;
    // Sends the main window the menu action of that name; false when it has none.
    virtual bool performMainWindowAction(const std::string& action) = 0;
    // Runs the work holding the main canvas's draw lock; false, without running it, when
    // called from inside a drawn frame of that canvas (the lock is held there already).
    virtual bool runLockedOnMainCanvas(const std::function<void()>& work) = 0;
    // The main canvas renames the bone in the rig and its posed character under its lock.
    virtual void renameBoneOnCanvas(meshBone* bone, const std::string& name) = 0;
    // The outline panels reload their rows.
    virtual void refreshRigDataView() = 0;
    // The main window makes a new project from the picture; with an atlas sheet of the picture,
    // its regions are the sheet's frames, each under its frame's name. Its status bar names
    // madeFrom as what the project was made from (the picture when empty): a picture packed in
    // the temporary folder means nothing to the user.
    virtual bool createProjectFromPath(const std::string& folder, const std::string& imagePath,
                                       const std::string& regionsSheet, const std::string& madeFrom) = 0;
    // The main canvas bakes its caches again at its next frame.
    virtual void setRigViewRecomputeCache() = 0;
    // The "Delete Node" button of the motor edit bar on top of the motor edit holder, when
    // that bar has one.
    virtual void setRemoveBtnEnabled(bool enabled) {}
    // The loop preview of the analysis window: off (true) ends the main window's playback
    // worker and enables the playback bar; on (false) starts it and disables the bar.
    virtual void setLoopTestPlayback(bool flag) {}
    // The main canvas shows the character at the frame.
    virtual void showRigFrame(float frame) {}
    // Runs the sprite auto-size dialog modally.
    virtual void showSpriteAutoSizeWindow() {}
};

// The host stays the caller's; null removes it. Without a host, alerts print their message
// and answer as if cancelled, and the functions that need a window do nothing.
void setInterfaceHost(interfaceHost* host);
interfaceHost* getInterfaceHost();

// Runs the alert through the host: the index of the button pressed. Without a host it prints
// the texts and answers -1.
int runAlert(alertRequest& request);

// "OK" (default) and "Cancel", an empty informative text and a text field holding the
// default text: the field's text on OK, otherwise the empty string.
std::string runTextInputAlert(const std::string& message, const std::string& defaultText);
// Warning style, "OK" and "Cancel": true for OK.
bool runConfirmAlert(const std::string& message, const std::string& informativeText);
// Warning style with one "OK".
void showErrorAlert(const std::string& message, const std::string& informativeText);
// Informational style with one "OK": what a finished piece of work did.
void showInfoAlert(const std::string& message, const std::string& informativeText);

// Asks the main canvas, through the host, to bake its caches again; nothing without a host.
void setRigViewRecomputeCache();

// Enables or disables the top motor edit bar's "Delete Node" through the host. Main thread.
void setRemoveBtnEnabled(bool enabled);

// Queued on the main queue, so callable from inside a drawn frame: the loop preview's
// playback switch and the frame the main canvas shows (see interfaceHost).
void setLoopTestPlayback(bool flag);
void showRigFrame(float frame);

// Runs the sprite auto-size dialog modally through the host; nothing without one. Main thread.
void showSpriteAutoSizeWindow();

// Posts "MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE" with no object.
void postBoneUserSelectionChange();

// (folder + "/atlas.json", folder + "/atlas.png"). Any thread.
std::pair<std::string, std::string> getAtlasFilePaths(const std::string& folder);

// Queues the work on the main queue and returns at once; the queued bridge functions are
// built on it. Any thread.
void queueOnMain(std::function<void()> work);

// The frame of the bridge functions that hold the main canvas's draw lock: runs the work
// under the lock, or refuses with a message naming the caller when it is called from inside
// a drawn frame (a deferred task or an observer of a frame's notifications), where taking the
// lock again would deadlock. False when refused or without a host.
bool runWithDrawLock(const char* caller, const std::function<void()>& work);

} // namespace tvk::ui_bridge

#pragma once

// The main document window: for now it hosts the rig canvas, opens the start file at its first
// activation, and carries the project commands the delegate and the bridge call (open, save,
// create). Quitting through it asks about unsaved changes. Main thread only.

#include <QMainWindow>

#include <string>

class RigRenderView;

class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget* parent = nullptr);
    ~MainWindowController() override;

    RigRenderView* getRigRenderView() const { return rig_render_view; }

    // Files of a project folder.
    static std::string getCharacterFilePath(const std::string& folder) { return folder + "/character.csf"; }
    static std::string getCharacterTmpWorkPath(const std::string& folder) { return folder + "/tmp.csf"; }
    static std::string getCharacterArchivePath(const std::string& folder) { return folder + "/archive.data"; }
    static std::string getCharacterRestoreFilePath(const std::string& folder)
    {
        return folder + "/restore.csf";
    }

    // Opens the project folder (its "restore.csf" with useRestore). A folder without a readable
    // character file is refused with an alert and the open project stays as it was.
    bool loadProjectFromPath(const std::string& folder, bool useRestore);
    // Saves the open project into the folder (written beside its character file, kept as a
    // checkpoint, then renamed over it). Nothing is written when the project is unchanged and
    // the folder is its own. A failed write says so and keeps the project marked changed.
    bool saveProjectFromPath(const std::string& folder);
    // saveProjectFromPath with the project's own folder.
    bool tryToSaveProject();
    // A new project in the folder from one image (a blank one when the path is empty).
    bool createProjectFromPath(const std::string& folder, const std::string& imagePath);

    // True once the window has been activated the first time.
    bool getFirstTimeRun() const { return firstTimeRun; }

    // The progress of the canvas's long work (a bake): shown while it runs, with the share
    // done from 0 to 1. The window's progress bar shows these.
    void showProgressIndicator(bool shown);
    void setProgressValue(float fraction);
    bool getProgressIndicatorShown() const { return progressShown; }
    float getProgressValue() const { return progressValue; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The first activation: the start file is opened.
    void didBecomeMainHelper();
    void loadFileOnStart();
    // The canvases stop drawing while the project is replaced, and start again after.
    void stopAllRenders();
    void startMainRender();

    RigRenderView* rig_render_view = nullptr;
    bool firstTimeRun = false;
    bool activationQueued = false;
    bool progressShown = false;
    float progressValue = 0.0f;
};

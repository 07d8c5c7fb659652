#pragma once

// The video export window: the common recording settings (start and end frame, time step,
// track, flip, fixed box) and one tab per output (Images, Sheet, Movie, Gif, FBX). Record
// renders the frames through the rig canvas (for FBX: bakes every clip, the active one first,
// into an FBX scene instead), then writes them with the chosen tab's writer on
// a thread of its own while a wait view shows the progress and offers Cancel; the window
// closes once the file is complete, or at once on Cancel (the writer then completes its file
// with the frames written so far). A writer that fails says why and replaces no earlier file.
// Main thread, except the progress calls the writer makes, which are handed to it.

#include "export/fbx_scene_export.h"
#include "video/frame_writers.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class RigRenderView;
class ExportVideoWindowController;
class animatePageHost;

// What every output tab has: the file (or folder) button showing the chosen path, and the
// resolution of the recorded frames' longer side.
class ExportOptionViewController : public QWidget {
    Q_OBJECT
public:
    // Without a resolution the tab has no resolution field (resolutionTextField stays null).
    ExportOptionViewController(ExportVideoWindowController* window, bool chooseFolder,
                               const QString& fileType, bool withResolution = true);
    // The button shows "<CLICK TO SET>" again.
    void resetUI();
    // The chosen file or folder; empty until one is chosen.
    QString getPath() const;
    int getResolution() const;

    QPushButton* pathBtn = nullptr;
    QLineEdit* resolutionTextField = nullptr;

public slots:
    // Opens the file (or folder) panel on the export window; its OK sets the path.
    void pathClick();

protected:
    // Adds a labelled row of the tab's own options below the common ones.
    void addRow(const QString& label, QWidget* field);

private:
    ExportVideoWindowController* window;
    bool chooseFolder;
    QString fileType;
    class QFormLayout* form = nullptr;
};

class ExportPNGFramesViewController : public ExportOptionViewController {
    Q_OBJECT
public:
    explicit ExportPNGFramesViewController(ExportVideoWindowController* window);
    QPushButton* folderBtn() const { return pathBtn; }
};

class ExportPNGSheetViewController : public ExportOptionViewController {
    Q_OBJECT
public:
    explicit ExportPNGSheetViewController(ExportVideoWindowController* window);
    QPushButton* filenameBtn() const { return pathBtn; }
    QLineEdit* maxPerRowTextField = nullptr;
    QLineEdit* paddingTextField = nullptr;
    QCheckBox* powersTwoBtn = nullptr;
};

class ExportQTViewController : public ExportOptionViewController {
    Q_OBJECT
public:
    explicit ExportQTViewController(ExportVideoWindowController* window);
    QPushButton* filenameBtn() const { return pathBtn; }
};

class ExportGifViewController : public ExportOptionViewController {
    Q_OBJECT
public:
    explicit ExportGifViewController(ExportVideoWindowController* window);
    QPushButton* filenameBtn() const { return pathBtn; }
    QCheckBox* ditherBtn = nullptr;
};

class ExportFbxViewController : public ExportOptionViewController {
    Q_OBJECT
public:
    explicit ExportFbxViewController(ExportVideoWindowController* window);
    QPushButton* filenameBtn() const { return pathBtn; }
    // The writer's options from the fields; the texture path is left to the caller.
    fbxExportOptions getOptions() const;
    bool embedTexture() const;

    QCheckBox* asciiBtn = nullptr;
    QLineEdit* zDeltaText = nullptr;
    QLineEdit* scaleText = nullptr;
    QCheckBox* embedTextureBtn = nullptr;
    QCheckBox* flipOrderCheck = nullptr;
    QCheckBox* mirrorXCheck = nullptr;
    QCheckBox* mirrorYCheck = nullptr;
};

// Shown in place of the window's contents while frames are rendered and written.
class ExportVideoWaitViewController : public QWidget {
    Q_OBJECT
public:
    explicit ExportVideoWaitViewController(QWidget* parent = nullptr);
    void setExportController(ExportVideoWindowController* controller) { export_controller = controller; }

    QLabel* textLabel = nullptr;
    QPushButton* cancelBtn = nullptr;
    QProgressBar* spinner = nullptr;

public slots:
    void cancelClick();

private:
    ExportVideoWindowController* export_controller = nullptr;
};

class ExportVideoWindowController : public QDialog, public appleVideoRecordProtocol {
    Q_OBJECT
public:
    enum : int { kIdle = 0, kRendering = 1, kEncoding = 2 };

    explicit ExportVideoWindowController(animatePageHost& host, QWidget* parent = nullptr);
    ~ExportVideoWindowController() override;

    // The canvas that renders the frames; the main window's rig canvas unless set.
    void setRigRenderView(RigRenderView* view) { rig_view = view; }
    // Every opening: the settings and tabs back, Record off until a path is chosen for the
    // tab on show, idle and listening for rendered frames.
    void resetUI();
    void showWaitUI();
    // Record follows whether the tab on show has its file or folder.
    void updateRecordEnabled();

    // Asked by the wait view's Cancel: the rendering stops, or the writer after its current
    // frame; the window leaves the record state at once.
    void stopRecord();
    // The canvas draws again, rendered frames are ignored, the window closes.
    void exitRecord();
    void setNotifyAware(bool flag) { notify_aware = flag; }

    int getMode() const { return mode; }
    bool getNotifyAware() const { return notify_aware; }
    // The last result the window reported, in the status bar too: the file written, or why it
    // failed.
    const QString& getLastMessage() const { return lastMessage; }
    // True while a writer thread has not ended.
    bool isWriting() const { return writing; }
    // Run on a frame writer's thread before its first frame, so that a test can hold the
    // writer at work.
    std::function<void()> beforeWriting;

    // The writer's progress target; called on the writer's thread.
    bool shouldStopRecord() override;
    void recordProgress(int percent, bool done) override;
    void recordFailed(const std::string& message) override;

    QGroupBox* generalBox = nullptr;
    QTabWidget* tabView = nullptr;
    QPushButton* recordBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QCheckBox* trackCheckbox = nullptr;
    QCheckBox* flipCheckbox = nullptr;
    QCheckBox* fixedCheckbox = nullptr;
    QLineEdit* startFrameLabel = nullptr;
    QLineEdit* endFrameLabel = nullptr;
    QLineEdit* timeDeltaLabel = nullptr;
    ExportPNGFramesViewController* exportPNGFramesController = nullptr;
    ExportPNGSheetViewController* exportPNGSheetController = nullptr;
    ExportQTViewController* exportQTController = nullptr;
    ExportGifViewController* exportGifController = nullptr;
    ExportFbxViewController* exportFbxController = nullptr;
    ExportVideoWaitViewController* waitController = nullptr;

signals:
    // After a writer ended: true with the file written, false with the reason.
    void exported(bool ok, const QString& message);

public slots:
    void recordClick();
    void cancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void windowDidLoad();
    void addHolderView(QWidget* view, const QString& type);
    void bitmapsRendered();
    // The canvas could not record a frame: the recording ends with its reason.
    void canvasRecordFailed(const QString& message);
    void doRecord();
    // Bakes every clip (the active one first) into a scene on this thread, puts the
    // character's picture (or "black.png") beside the project as the texture, brings the
    // active clip back and writes the file on the writer thread.
    void recordFBXClips();
    void writerEnded(bool ok, const QString& message);
    void joinWriter();
    RigRenderView* getRigView() const;

    animatePageHost& host;
    RigRenderView* rig_view = nullptr;
    std::atomic<int> mode{kIdle};
    std::atomic<bool> should_encode{true};
    bool notify_aware = false;
    bool loaded = false;
    std::atomic<bool> writing{false};
    std::thread writer;
    QString lastMessage;
    // What the status bar says once the writer has written the file.
    QString writtenSummary;
};

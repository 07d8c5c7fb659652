#pragma once

// The export chooser shown in a popover under the main window's Export button: the video and
// image export window, the game-engine export sheet, the game export tool window with its
// options and preview, or nothing. Each choice closes the
// popover first. Main thread only.

#include <QWidget>

class QPushButton;

// What the chooser's choices do, each after the popover has closed.
class exportChoices {
public:
    virtual void closeChooser() = 0;
    virtual void exportVideo() = 0;
    virtual void exportForGameEngine() = 0;
    virtual void openGameExportTool() = 0;

    virtual ~exportChoices() = default;
};

class ExportMainModeViewController : public QWidget {
    Q_OBJECT
public:
    explicit ExportMainModeViewController(exportChoices& choices, QWidget* parent = nullptr);

    QPushButton* videoExportBtn = nullptr;
    QPushButton* gameEngineExportBtn = nullptr;
    QPushButton* gameExportToolBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void videoExportClick();
    void gameEngineExportClick();
    void gameExportToolClick();
    void cancelClick();

private:
    exportChoices& choices;
};

#pragma once

// The export chooser shown in a popover under the main window's Export button: the video and
// image export window, the game-engine export sheet, the game export tool window with its
// options and preview, or nothing. Each choice closes the
// popover first. Main thread only.

#include <QWidget>

class MainWindowController;
class QPushButton;

class ExportMainModeViewController : public QWidget {
    Q_OBJECT
public:
    explicit ExportMainModeViewController(MainWindowController* window, QWidget* parent = nullptr);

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
    MainWindowController* window = nullptr;
};

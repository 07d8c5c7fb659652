#pragma once

// The project's sound assets in a modal window: import (a "wav" file under a name the user
// gives), rename, delete, play, and pick one with Set. Import, rename and delete are each an
// undo step of the animate page; the window's own Undo and Redo keys run the page's, since the
// window holds the menus off while it is open. Made once by the application; callers set the
// host and reload the list before every run and read how it closed afterwards. Main thread only.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class animatePageHost;

class SoundAssetWindowController : public QDialog {
    Q_OBJECT
public:
    explicit SoundAssetWindowController(QWidget* parent = nullptr);

    // 1 when closed with Set, 0 when closed otherwise.
    int getPickVal() const { return pick_val; }
    // The id picked with Set, or -1.
    int getPickSoundToken() const { return pick_sound_token; }

    // The asset names in ascending id order, once the assets whose files are gone are dropped.
    static std::vector<std::string> getAssetNameList();
    // The page whose Undo and Redo the window's keys run; none leaves the keys doing nothing.
    void setHost(animatePageHost* pageHost) { host = pageHost; }
    // Fills the list again, keeping the selected name where it still exists.
    void reloadData();
    // Rename, delete, play and set are available while a row is selected.
    void updateUI();
    // Imports the file under a name asked for, as the import button does after its panel.
    void importFile(const std::string& path);
    void closeOutWindow();

    QListWidget* assetList = nullptr;
    QPushButton* importBtn = nullptr;
    QPushButton* renameBtn = nullptr;
    QPushButton* deleteBtn = nullptr;
    QPushButton* playBtn = nullptr;
    QPushButton* setBtn = nullptr;
    QPushButton* closeBtn = nullptr;

public slots:
    void importClick();
    void renameClick();
    void deleteClick();
    void playClick();
    void setClick();
    void closeClick();

private:
    // The name of the selected row; empty with none.
    std::string selectedName() const;
    // The page's Undo or Redo, then the list as it left it.
    void undoOrRedo(bool undo);

    animatePageHost* host = nullptr;
    int pick_sound_token = -1;
    int pick_val = 0;
};

// The Animate menu's "Sound Asset Manager": the window, reloaded, run for management.
void openSoundAssetWindow(animatePageHost& host);

#pragma once

// The clip manager, shown attached to the main window from the clip picker: it lists the
// project's clips (filtered by a case-blind text, sorted by bytes) and loads, creates,
// duplicates and deletes them, each after a question. Every successful change makes the clip
// active, empties the undo and redo lists, poses the canvas again, puts the time at the range's
// start, closes the manager and posts the clip notifications. The clip picker is the toolbar's
// button titled with the active clip's name. Main thread.

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class animatePageHost;

class AnimClipManagerWindowController : public QDialog {
    Q_OBJECT
public:
    // The return code of a closed sheet.
    static constexpr int kSheetClosed = -1002;

    explicit AnimClipManagerWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // The clips' names containing the filter text (compared in upper case), in byte order.
    std::vector<std::string> getAnimStrList() const;
    void reloadData();
    void resetUI();

    void loadClick();
    void createClick();
    void duplicateClick();
    void deleteClick();
    void cancelClick();

    QListWidget* clipListView = nullptr;
    QLineEdit* filterText = nullptr;
    QPushButton* loadBtn = nullptr;
    QPushButton* createBtn = nullptr;
    QPushButton* duplicateBtn = nullptr;
    QPushButton* deleteBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    void tableViewSelectionDidChange();
    // The name of the selected row in the list as fetched now; empty without a selection.
    std::string selectedName() const;
    // Stops the canvases before the clips change.
    void openChange();
    // Makes the clip active and closes the manager, posting the clip notifications.
    void closeChange(const std::string& name);
    void drawRigCanvas();
    animatePageHost& host;
};

class QPushButton;

// The toolbar's clip picker: a button titled with the active clip's name that opens the
// clip manager.
class AnimClipViewController : public QWidget {
    Q_OBJECT
public:
    explicit AnimClipViewController(animatePageHost& host, QWidget* parent = nullptr);
    ~AnimClipViewController() override;

    void updateUI();
    void clipClick();

    QPushButton* clipBtn = nullptr;

private:
    animatePageHost& host;
};

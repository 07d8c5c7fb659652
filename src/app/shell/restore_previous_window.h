#pragma once

// The checkpoints of the open project's archive by date, oldest first: the user goes back to
// one (the main window reopens the project from it) or removes them all. Shown attached to the
// main window. Main thread only.

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

class RestorePreviousWindowController : public QDialog {
    Q_OBJECT
public:
    explicit RestorePreviousWindowController(QWidget* parent = nullptr);

    // The dates of the archive at the path; none when no file is there.
    void loadChangeList(const std::string& archivePath);
    const std::vector<std::string>& getChangeList() const { return change_list; }

    void showAsSheetOn(QWidget* window);

    QTableWidget* changeListView = nullptr;
    QPushButton* restoreBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* compactBtn = nullptr;

public slots:
    void restoreClick();
    void compactClick();
    void cancelClick();

private:
    void reloadTable();
    void selectionChanged();

    std::vector<std::string> change_list;
    std::string archive_filename;
};

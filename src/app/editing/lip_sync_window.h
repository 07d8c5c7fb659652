#pragma once

// The lip-sync tag window: a list of mouth-shape names (those no sprite carries yet) and four
// ways to close it: Set (the selected name), Clear (the selected sprite's tag), Clear All and
// Close. Run modally; the caller reads how it closed and the name. Main thread only.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class LipSyncwindowController : public QDialog {
    Q_OBJECT
public:
    enum closeValue : int { kClose = 0, kSet = 1, kClear = 2, kClearAll = 3 };

    explicit LipSyncwindowController(QWidget* parent = nullptr);

    // The names offered, in order; the list is filled again.
    void setTagListArray(const std::vector<std::string>& names);
    // The name picked by the last Set or Clear with a row selected; kept across runs.
    std::string getTagString() const { return tag_string; }
    int getCloseVal() const { return close_val; }
    // Set is available while a row is selected.
    void updateUI();

    QListWidget* tagList = nullptr;
    QPushButton* setBtn = nullptr;
    QPushButton* clearBtn = nullptr;
    QPushButton* clearAllBtn = nullptr;
    QPushButton* closeBtn = nullptr;

public slots:
    void setClick();
    void clearClick();
    void clearAllClick();
    void closeClick();

private:
    void closeWith(int value, bool takeName);

    std::vector<std::string> tag_list_array;
    std::string tag_string;
    int close_val = kClose;
};

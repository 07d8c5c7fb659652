#pragma once

// The advanced export's resolution window, a sheet over the export dialog: the user picks a
// resolution in percent with a slider, optionally a minimum triangle count and per-region
// resolutions (the reduction window), and sees the reduced character animate in the preview
// canvas. Each accepted change remeshes the temporary export anew; "Export" writes the
// reduced character as the runtime file set or as an FBX scene. Main thread only.

#include <QDialog>

#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QTableWidgetItem;
class ResRenderView;
class animatePageHost;

// Per-region resolutions: one row per region of the posed character (name, percent, active).
// Only active regions get their own percent; an active region without one keeps 100.
class ReductionWindowController : public QDialog {
    Q_OBJECT
public:
    // The table's columns, by the identifiers the rows' values are stored under.
    enum column { nameColumn = 0, percentColumn = 1, activeColumn = 2 };

    explicit ReductionWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // Region tag id -> percent, for the active regions in tag order.
    std::map<int, int> getResolutionMap() const;
    void clearResolutionMap();
    // The rows from the posed character's regions, with the stored values.
    void reloadData();

    QTableWidget* reductionList = nullptr;
    QPushButton* doneBtn = nullptr;

public slots:
    void doneClick();

private:
    void cellChanged(QTableWidgetItem* item);

    animatePageHost& host;
    std::map<int, int> resolution_map;
    std::map<int, bool> active_map;
    bool reloading = false;
};

class ResWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinResolution = 10;

    explicit ResWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // The preview starts on the unreduced character at 100 %, with "Export" disabled.
    void setRefreshData(const std::string& jsonFilename, const std::string& textureFilename, bool flipIndicesOrder);
    void setParentWindow(QWidget* window) { parent_window = window; }
    int getActiveResolution() const { return active_resolution; }
    // The reduction window's percents as shares, by region tag id.
    std::map<int, float> getResTable() const;

    QSlider* resSlider = nullptr;
    QLabel* resLabel = nullptr;
    QLineEdit* minTriText = nullptr;
    QPushButton* specificBtn = nullptr;
    QPushButton* DoneBtn = nullptr;
    QPushButton* exportBtn = nullptr;
    ResRenderView* renderView = nullptr;
    ReductionWindowController* reductionWindow = nullptr;

public slots:
    // The slider let go: asks before remeshing, else puts it back.
    void resSliderChange();
    // The reduction window, modal; closing it remeshes.
    void specificClick();
    // Pops up the "Export Method" menu.
    void exportClick();
    void doneClick();

private:
    void remesh();
    void showResolution();

    QWidget* parent_window = nullptr;
    int active_resolution = 100;
};

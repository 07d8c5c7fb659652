#pragma once

// The sheet in which the user picks the meshing's regions to add to the rig: a table of the
// mesh grid's regions by name beside the character's picture, on which the selected regions
// show as wireframes. A click on a region selects its row (Ctrl or Cmd adds it to the
// selection), a click beside every region clears the selection. The selection lasts between
// openings; every opening reads the grid again. OK ends the sheet with kAddResponse and the
// chosen names, in row order. Main thread only.

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

// The picture with the wireframes of the regions selected in the sheet's table.
class AddRegionRenderView : public QWidget {
    Q_OBJECT
public:
    explicit AddRegionRenderView(QListWidget* table, QWidget* parent = nullptr);

    // Loads the grid's picture again.
    void refreshBaseRender();
    // The region under the view point, -1 for none.
    int regionAt(const QPointF& at) const;
    // The view point over the grid point.
    QPointF viewPointOf(float x, float y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Where the picture is drawn: as large as fits, centred.
    QRectF pictureRect() const;

    QListWidget* table;
    QImage picture;
};

class AddRegionWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAddResponse = -1002;
    static constexpr int kCancelResponse = -1001;

    explicit AddRegionWindowController(QWidget* parent = nullptr);

    // Reads the grid into the table (keeping the rows still selected) and the picture.
    void startRender(bool flag);
    std::vector<std::string> getSelectedMeshes() const { return ret_strings; }
    int getResponse() const { return response; }

    QListWidget* regionListView = nullptr;
    AddRegionRenderView* regionRenderView = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void okClick();
    void cancelClick();

private:
    void tableViewSelectionDidChange();

    std::vector<std::string> ret_strings;
    int response = kCancelResponse;
};

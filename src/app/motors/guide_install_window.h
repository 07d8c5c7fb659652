#pragma once

// The sheet listing the two guide kinds. Choosing one asks for a picture (png) or a video
// (mov, mp4, m4v, 3gp); the chosen file is copied into the project folder under its own name,
// numbered when the folder has that name already ("clip.mp4", "clip 2.mp4"), and a guide of
// that kind is added showing the copy, as one undo step. A copy that fails is reported and adds nothing.
// Either way the sheet ends; "Cancel" ends it at once. Main thread only.

#include "app/controls/outline_cells.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class canvasGuides;

struct guideItem {
    std::string title;
    std::string description;
    std::string image;
};

class GuideInstallWindowController : public QDialog, public ImageTextCellDataDelegate {
    Q_OBJECT
public:
    explicit GuideInstallWindowController(canvasGuides& canvas, QWidget* parent = nullptr);

    // Attached to the window, returning at once; shown on its own without one.
    void showSheet(QWidget* window);
    const std::vector<guideItem>& getGuideItems() const { return guide_items; }
    // The copy of the file in the project folder, as the guide shows it; empty, with a
    // message, when the copy failed.
    static std::string copyIntoProject(const std::string& picked);

    QListWidget* guideListView = nullptr;
    QPushButton* cancelBtn = nullptr;

    QIcon iconForCell(const ImageTextCell& cell, const QVariant& data) const override;
    QString primaryTextForCell(const ImageTextCell& cell, const QVariant& data) const override;
    QString secondaryTextForCell(const ImageTextCell& cell, const QVariant& data) const override;

public slots:
    void cancelClick();

private:
    void tableViewSelectionDidChange();
    const guideItem* itemOf(const QVariant& data) const;

    canvasGuides& canvas;
    std::vector<guideItem> guide_items;
};

#pragma once

// The sheet listing the motor types of one descriptor category, one row a type in the
// registry's order (by type name): the type's picture, its display name and its description.
// Choosing a row is the sheet's whole action (tableViewSelectionDidChange); "Cancel" ends it.
// Shown attached to the window it is given (showSheet). Main thread only.

#include "app/controls/outline_cells.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class motorTypeSheet : public QDialog, public ImageTextCellDataDelegate {
    Q_OBJECT
public:
    // The sheet ended having changed the character, or cancelled.
    static constexpr int kChangedResponse = -1002;
    static constexpr int kCancelledResponse = -1001;

    // images: type name to image name; a type missing from it shows no picture.
    motorTypeSheet(const std::string& category, std::map<std::string, std::string> images,
                   QWidget* parent = nullptr);

    // The registered type names of the category, in registry order.
    std::vector<std::string> getTypeNames() const;
    // The image name of the type's picture; empty for a type without one.
    std::string getImageName(const std::string& typeName) const;
    // The selected row; -1 without one.
    int getSelectedRow() const;
    // Attached to the window, returning at once; shown on its own without one.
    void showSheet(QWidget* window);
    // Ends the sheet on the main window with the response.
    void endSheet(int response);

    QListWidget* motorListView = nullptr;
    QPushButton* cancelBtn = nullptr;

    QIcon iconForCell(const ImageTextCell& cell, const QVariant& data) const override;
    QString primaryTextForCell(const ImageTextCell& cell, const QVariant& data) const override;
    QString secondaryTextForCell(const ImageTextCell& cell, const QVariant& data) const override;

public slots:
    virtual void cancelClick();

protected:
    // A row was chosen (or the selection cleared: no row).
    virtual void tableViewSelectionDidChange() = 0;
    void reloadData();

private:
    // Widens the sheet, within its screen, until every description shows whole.
    void fitDescriptions();

    std::string category;
    std::map<std::string, std::string> images;
    ImageTextCell* cell = nullptr;
};

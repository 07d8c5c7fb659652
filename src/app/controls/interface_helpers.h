#pragma once

// Layout helpers for hand-built views, and the validator of whole-number fields.

#include <QString>
#include <QValidator>

#include <string>
#include <vector>

class QLineEdit;
class QWidget;

// A plain label: no frame, no background, not editable, not selectable.
void makeLabelStatic(QLineEdit* field);
// Moves the view's top-left corner to (x, y), keeping its size.
void setViewOrigin(QWidget* view, float x, float y);
// The same with the origin at the parent's lower left and y growing up, as panel frames are
// given: the view's lower-left corner goes to (x, y).
void setViewOriginFromBottom(QWidget* view, float x, float y);
// Places the views left to right from (startX, startY), gap apart, each width by height (or
// at its own size when either is 0 or less); a view is followed by a new row, rowStep further
// down, when a view as wide as it would not fit in the container's width any more.
void layoutViewsInRows(QWidget* container, const std::vector<QWidget*>& views, float startX, float startY,
                       float gap, float rowStep, float width, float height);

// Accepts what is, or is being typed as, a whole number: empty, a lone sign, digits after an
// optional sign. Anything else is refused with a beep.
class NumbersOnly : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// Ends the cell edit the keyboard is in, committing what was typed: an item view takes in a
// name entered with Return only once the event loop is back, so a Save or Quit typed at once
// after it would read the project without it.
void commitCellBeingEdited();

// "No Bone Weighting": the posed character shows nothing, and what to do about it.
void showNoBoneWeightingAlert();
// What the status bar says once regions were deleted: "Deleted 2 regions<where>; Edit > Undo
// brings them back", where is empty or names the place, " from the rig".
QString regionsDeletedMessage(int count, const QString& where = QString());

class QDialog;
class QFormLayout;
class QPushButton;
struct okCancelButtons {
    QPushButton* ok;
    QPushButton* cancel;
};
// The dialog's whole content: the form, then Cancel and OK (the default), named "cancelBtn" and
// "okBtn", at its lower right. Made after the form's fields, the buttons come last in the tab
// order.
okCancelButtons layOutFormDialog(QDialog* dialog, QFormLayout* form);
// Shows the dialog attached to the window, which it holds until the dialog closes; returns at
// once.
void showAsSheet(QDialog* dialog, QWidget* window);

// The project folder the user picks in a dialog on the window, to open ("Pick Project where
// character resides") or to save into; empty when cancelled. A title replaces the default one.
std::string pickProjectFolder(QWidget* window, bool forSaving, const QString& title = QString());
// The save panel of an export on the window, its object name panelName: a ".TvkExport" folder,
// "defaultOutput.TvkExport" proposed; the chosen folder, or empty when cancelled.
std::string pickExportFolder(QWidget* window, const char* panelName);

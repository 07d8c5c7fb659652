/*
 * Shared helpers for the application's widgets: placing views, checking typed integers, showing
 * sheets, committing cell edits, wording messages and picking folders. They keep no state here and
 * work on what the caller passes in. The two folder pickers start in the folder remembered for
 * their kind of file and record a new path only once the user has accepted one.
 */
#include "app/controls/interface_helpers.h"

#include "platform/ui_bridge.h"
#include "platform/user_defaults.h"
#include "state/qt/picker_folders.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <charconv>

void makeLabelStatic(QLineEdit* field)
{
    field->setFrame(false);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    // Presses and drags would select the text.
    field->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A line edit paints its background with the Base colour, so a transparent one lets the parent
    // show through.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAutoFillBackground(false);
}

void setViewOrigin(QWidget* view, float x, float y)
{
    view->move(int(x), int(y));
}

void setViewOriginFromBottom(QWidget* view, float x, float y)
{
    const int parentHeight = view->parentWidget() ? view->parentWidget()->height() : 0;
    // Here y runs up from the parent's bottom edge to the view's: in a parent 300 high, a view 20
    // high at y 10 gets its top at 270. The place is worked out once, so both heights must be
    // final before the call.
    view->move(int(x), parentHeight - int(y) - view->height());
}

void layoutViewsInRows(QWidget* container, const std::vector<QWidget*>& views, float startX, float startY,
                       float gap, float rowStep, float width, float height)
{
    // If either given size is zero or less, both are ignored and each view keeps its own.
    const bool ownSize = width <= 0.0f || height <= 0.0f;
    const float containerWidth = container ? float(container->width()) : 0.0f;
    float x = startX, y = startY;
    for (QWidget* view : views) {
        const float w = ownSize ? float(view->width()) : width;
        const float h = ownSize ? float(view->height()) : height;
        view->setGeometry(int(x), int(y), int(w), int(h));
        // The next view is taken to be as wide as this one.
        const float nextX = x + w + gap;
        // A view that ends exactly at the edge still fits. In a container 200 wide, with startX
        // 10, gap 5 and width 60, views go to x 10, 75 and 140, and the fourth starts a new row. A
        // null container counts as 0 wide.
        if (nextX + w > containerWidth) {
            y += rowStep;
            x = startX;
        } else {
            x = nextX;
        }
    }
}

QValidator::State NumbersOnly::validate(QString& input, int&) const
{
    if (input.isEmpty()) return Intermediate;
    // A trailing digit lets a lone sign through while it is typed.
    const std::string text = (input + QLatin1Char('1')).toStdString();
    // from_chars accepts a leading minus but no plus, so a plus is stepped over. "+-5" would then
    // parse as a negative number, which is why the condition below also refuses a minus right
    // after the plus.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    long long value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must parse: "12a" becomes "12a1", stops at the letter and is refused. The
    // added digit counts towards the range too, so the largest number accepted is
    // 922337203685477580.
    if (error != std::errc() || end != text.data() + text.size() ||
        (begin != text.data() && text[1] == '-')) {
        QApplication::beep();
        return Invalid;
    }
    return input == QLatin1String("-") || input == QLatin1String("+") ? Intermediate : Acceptable;
}

void showAsSheet(QDialog* dialog, QWidget* window)
{
    // setParent hides the dialog and makes the window its owner, so showing comes after it, and
    // the modality has to be set before the dialog is shown. The call returns at once; the result
    // reaches the caller through the dialog's signals.
    dialog->setParent(window, Qt::Dialog | Qt::Sheet);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void commitCellBeingEdited()
{
    QWidget* focused = QApplication::focusWidget();
    for (QWidget* above = focused ? focused->parentWidget() : nullptr; above; above = above->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(above);
        const QWidget* editor = view ? view->indexWidget(view->currentIndex()) : nullptr;
        // The focus may be on a child inside the editor, so an ancestor counts as well. A view
        // whose current cell does not hold the focus is passed over and the search goes on
        // outwards.
        if (!editor || (editor != focused && !editor->isAncestorOf(focused))) continue;
        // The editor losing the focus to its view commits and closes it, as a click elsewhere does.
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void showNoBoneWeightingAlert()
{
    tvk::ui_bridge::showErrorAlert(
        "No Bone Weighting",
        "No region is weighted to a bone yet, so the posed character has nothing to show. On the Rig page choose "
        "Bone, then Weight, and weight the regions to the bones (Smart weights them all at once).");
}

QString regionsDeletedMessage(int count, const QString& where)
{
    return QString("Deleted %1 region%2%3; Edit > Undo brings %4 back")
        .arg(count)
        .arg(count == 1 ? "" : "s", where, count == 1 ? "it" : "them");
}

okCancelButtons layOutFormDialog(QDialog* dialog, QFormLayout* form)
{
    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName("okBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", dialog);
    cancel->setObjectName("cancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    // The dialog must not have a layout yet, since Qt refuses a second one. The buttons are
    // returned unconnected, and the caller decides what they do.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return {ok, cancel};
}

std::string pickExportFolder(QWidget* window, const char* panelName)
{
    QFileDialog panel(window, "Export to Folder");
    panel.setObjectName(panelName);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter("Export folders (*.TvkExport)");
    // Added to a name typed without a suffix, so "walk" becomes "walk.TvkExport".
    panel.setDefaultSuffix("TvkExport");
    panel.setDirectory(pickerStartFolder(pickedFile::exported));
    panel.selectFile("defaultOutput.TvkExport");
    panel.setLabelText(QFileDialog::Accept, "Export");
    // An empty string tells the caller that nothing was picked.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    const QString chosen = panel.selectedFiles().front();
    rememberPickedPath(chosen, pickedFile::exported);
    return chosen.toStdString();
}

std::string pickProjectFolder(QWidget* window, bool forSaving, const QString& title)
{
    QFileDialog dialog(window, !title.isEmpty() ? title
                               : forSaving      ? "Pick folder where project should save to"
                                                : "Pick Project where character resides");
    dialog.setObjectName(forSaving ? "saveProjectPanel" : "openProjectPanel");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Saving may name a folder that does not exist yet, while opening accepts only an existing
    // one. Both share the same remembered place, apart from the one for exports.
    if (forSaving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix("tvkProj");
        dialog.setLabelText(QFileDialog::Accept, "Save to Folder");
    } else {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, "Pick Project");
    }
    dialog.setDirectory(pickerStartFolder(pickedFile::project));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    rememberPickedPath(dialog.selectedFiles().front(), pickedFile::project);
    return dialog.selectedFiles().front().toStdString();
}

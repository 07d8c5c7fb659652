#include "app/controls/file_picker_columns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

namespace {

class filePickerColumns : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) return false;
        auto* picker = qobject_cast<QFileDialog*>(watched);
        if (!picker) return false;
        // The picker's detail view: the size, type and date columns follow their widest entry
        // as the folder's entries come in, and the names take the rest of the width.
        for (QTreeView* details : picker->findChildren<QTreeView*>()) {
            QHeaderView* header = details->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        return false;
    }
};

} // namespace

void fitFilePickerColumns()
{
    static QPointer<filePickerColumns> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new filePickerColumns(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

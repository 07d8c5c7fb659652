#pragma once

// Driving an outline as a user does: clicks on rows and on check boxes, and names typed into
// the cell editor.

#include "app/outline/parts_outline_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace tvk::test {

inline void clickCell(QAbstractItemView* view, const QModelIndex& index,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

inline void clickRow(partsOutlineView* view, const std::string& key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const int column = std::max(0, view->getOutlineModel()->columnOf("mainData"));
    const std::string id = view->getOutlineModel()->getColumns()[std::size_t(column)].id;
    clickCell(view, view->indexOfKey(key, id == "mainData" ? id : "motorNameData"), modifiers);
}

// Clicks the check box of the row's "visible" cell.
inline void clickVisible(partsOutlineView* view, const std::string& key)
{
    const QModelIndex index = view->indexOfKey(key, "visible");
    view->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Opens the cell's editor, types the text over the name and presses Return.
inline void typeName(QAbstractItemView* view, const QModelIndex& index, const QString& text)
{
    view->scrollTo(index);
    view->edit(index);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Renames reload the outline from the event loop.
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace tvk::test

#include "app/controls/outline_cells.h"
#include "app_test_support.h"
#include "support/event_wait.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QPixmap solid(QColor colour, int size)
{
    QPixmap picture(size, size);
    picture.fill(colour);
    return picture;
}

// Answers for rows named by their text: a red icon, the text as the primary line, and rows
// starting with "off" disabled.
class rowAnswers : public ImageTextCellDataDelegate {
public:
    QIcon iconForCell(const ImageTextCell&, const QVariant&) const override { return QIcon(solid(Qt::red, 64)); }
    QString primaryTextForCell(const ImageTextCell&, const QVariant& data) const override { return data.toString(); }
    QString secondaryTextForCell(const ImageTextCell&, const QVariant&) const override { return "3 motors"; }
    bool disabledForCell(const ImageTextCell&, const QVariant& data) const override
    {
        return data.toString().startsWith("off");
    }
};

// The brightest pixel of the area: text drawn in white leaves some at full brightness.
int brightest(const QImage& image, const QRect& area)
{
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

struct table {
    explicit table(QAbstractItemDelegate* delegate, int rowHeight)
    {
        for (const char* name : {"Bones", "off Paths"})
            model.appendRow(new QStandardItem(name));
        view.setModel(&model);
        // A dark ground whatever theme the program runs with, as the outlines have.
        QPalette dark = view.palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        view.setPalette(dark);
        view.setItemDelegate(delegate);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(rowHeight);
        view.setColumnWidth(0, 300);
        view.resize(320, 2 * rowHeight + 10);
        view.show();
    }
    QStandardItemModel model;
    QTableView view;
};

TEST(OutlineCells, TheImageTextCellDrawsItsIconAndTwoLinesWhereTheyBelong)
{
    ImageTextCell cell;
    rowAnswers answers;
    EXPECT_EQ(cell.dataDelegate(), &cell);
    cell.setDataDelegate(&answers);
    EXPECT_EQ(cell.dataDelegate(), &answers);
    table rows(&cell, 60);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.view, tvk::test::kWaitDeadlineMs));
    const QImage picture = rows.view.viewport()->grab().toImage();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("outline_image_text_cell.png", {picture}, false));

    // The icon fills (x + 5, y + 3) to (x + h - 1, y + h - 3) of each row, and no more.
    const int h = 60;
    EXPECT_EQ(QColor(picture.pixel(5 + 1, 3 + 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.pixel(h - 3, h - 5)), QColor(Qt::red));
    EXPECT_NE(QColor(picture.pixel(3, 30)), QColor(Qt::red));
    EXPECT_NE(QColor(picture.pixel(h + 2, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.pixel(10, h + 30)), QColor(Qt::red));

    // The primary line is white on an enabled row and dimmed on a disabled one; the secondary
    // line sits in the lower half.
    const QRect primary(h + 10, 0, 200, h / 2);
    EXPECT_GE(brightest(picture, primary), 250);
    EXPECT_LT(brightest(picture, primary.translated(0, h)), 200);
    EXPECT_GE(brightest(picture, QRect(h + 10, h / 2, 150, h / 2)), 250);

    // Without a delegate the cell shows its key paths.
    cell.setDataDelegate(nullptr);
    cell.setPrimaryTextKeyPath("Primary");
    cell.setSecondaryTextKeyPath("Secondary");
    EXPECT_EQ(cell.primaryTextForCell(cell, {}), "Primary");
    EXPECT_TRUE(cell.iconForCell(cell, {}).isNull()) << "no icon while the key path is empty";
}

TEST(OutlineCells, TheImageAndTextCellPutsItsTextAfterTheImageWhenShownAndEdited)
{
    ImageAndTextCell cell;
    table rows(&cell, 24);
    rows.model.item(0)->setData(solid(Qt::green, 16), Qt::DecorationRole);
    rows.model.item(0)->setEditable(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.view, tvk::test::kWaitDeadlineMs));

    const QModelIndex withImage = rows.model.index(0, 0), group = rows.model.index(1, 0);
    QStyleOptionViewItem option;
    option.rect = rows.view.visualRect(withImage);
    // The image adds its width to the text's, which has 3 to spare.
    const int withImageWidth = cell.sizeHint(option, withImage).width();
    rows.model.item(0)->setData(QVariant(), Qt::DecorationRole);
    EXPECT_EQ(withImageWidth - cell.sizeHint(option, withImage).width(), 16);
    EXPECT_GT(cell.sizeHint(option, group).width(), 3);
    rows.model.item(0)->setData(solid(Qt::green, 16), Qt::DecorationRole);
    EXPECT_EQ(ImageAndTextCell::titleRect(QRect(0, 0, 100, 24), 16), QRect(21, 2, 81, 20));

    rows.view.edit(withImage);
    auto* editor = rows.view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), ImageAndTextCell::titleRect(option.rect, 16));

    const QImage picture = rows.view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(8, option.rect.top() + 1 + 8)), QColor(Qt::green)) << "one point below the top";
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("outline_image_and_text_cell.png", {picture}, false));
}

} // namespace

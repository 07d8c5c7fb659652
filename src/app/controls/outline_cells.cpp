/*
 * Paints item-view rows that pair an icon or image with text, and measures them with the fonts it
 * paints with. Both cells first let the style draw the row's background from an option stripped of
 * text and icon, then draw their own content over it. The two-line cell asks the object from
 * dataDelegate for its data, and then passes that data back for the icon and texts. The
 * single-line cell reads the model's roles itself and places both its title and its editor through
 * titleRect.
 */
#include "app/controls/outline_cells.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

QVariant ImageTextCellDataDelegate::dataElementForCell(const ImageTextCell&, const QModelIndex& index) const
{
    return index.data(Qt::DisplayRole);
}

bool ImageTextCellDataDelegate::disabledForCell(const ImageTextCell&, const QVariant&) const
{
    return false;
}

// The cell is its own data delegate by inheritance; the cast is needed because this const method
// returns a non-const pointer.
ImageTextCellDataDelegate* ImageTextCell::dataDelegate() const
{
    return dataDelegateObject ? dataDelegateObject : const_cast<ImageTextCell*>(this);
}

QIcon ImageTextCell::iconForCell(const ImageTextCell&, const QVariant&) const
{
    return iconKeyPath.isEmpty() ? QIcon() : QIcon(iconKeyPath);
}

QString ImageTextCell::primaryTextForCell(const ImageTextCell&, const QVariant&) const
{
    return primaryTextKeyPath;
}

QString ImageTextCell::secondaryTextForCell(const ImageTextCell&, const QVariant&) const
{
    return secondaryTextKeyPath;
}

QFont ImageTextCell::primaryFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(22);
    return font;
}

QFont ImageTextCell::secondaryFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(15);
    return font;
}

int ImageTextCell::widthShowingWhole(const QModelIndex& index, int rowHeight) const
{
    const ImageTextCellDataDelegate* source = dataDelegate();
    const QVariant data = source->dataElementForCell(*this, index);
    // The texts start right of the icon; the secondary line has 0.7 of the row (as paint
    // lays them out).
    const int primary =
        QFontMetrics(primaryFont()).horizontalAdvance(source->primaryTextForCell(*this, data));
    const int secondary =
        QFontMetrics(secondaryFont()).horizontalAdvance(source->secondaryTextForCell(*this, data));
    // The first term mirrors the primary box, which loses the row height and 10 pixels to the
    // icon; the second undoes the 0.7 of the secondary box. The spare pixel and the rounding up
    // make up for paint's cut to whole pixels. With a row height of 40 and texts of 150 and 200
    // pixels the terms are 201 and 288, so 288 is returned, and paint gives the secondary text
    // int(201.6) = 201 pixels.
    return std::max(rowHeight + 10 + primary + 1, int(std::ceil((secondary + 1) / 0.7)));
}

void ImageTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row's background and selection as the view draws them, then the cell's own content.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption has just filled in the row's text and icon from the model, so they are
    // cleared after it; otherwise the style would draw them under the cell's own content.
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const ImageTextCellDataDelegate* source = dataDelegate();
    const QVariant data = source->dataElementForCell(*this, index);
    const bool highlighted = option.state & QStyle::State_Selected;
    const bool disabled = source->disabledForCell(*this, data);
    const QRect& frame = option.rect;
    const int x = frame.x(), y = frame.y(), h = frame.height();
    const QColor highlightText = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    const QColor cellText = Qt::white;

    // The view goes on to draw other rows with the same painter, so the font, pen and hints set
    // here must not outlast this cell.
    painter->save();
    painter->setFont(primaryFont());
    // Selection wins over disabled, and disabled greys the primary line only; the secondary line
    // has no such case.
    painter->setPen(highlighted ? highlightText
                    : disabled  ? option.palette.color(QPalette::Disabled, QPalette::Text)
                                : cellText);
    // Texts longer than their box end in an ellipsis rather than a cut glyph.
    const QRect primaryBox(x + h + 10, y, frame.width() - h - 10, h / 2);
    painter->drawText(primaryBox, Qt::AlignLeft | Qt::AlignTop,
                      painter->fontMetrics().elidedText(source->primaryTextForCell(*this, data), Qt::ElideRight,
                                                        primaryBox.width()));

    painter->setFont(secondaryFont());
    painter->setPen(highlighted ? highlightText : cellText);
    const QRect secondaryBox(x + h + 10, y + h / 2, int(0.7 * frame.width()), h / 2);
    painter->drawText(secondaryBox, Qt::AlignLeft | Qt::AlignTop,
                      painter->fontMetrics().elidedText(source->secondaryTextForCell(*this, data), Qt::ElideRight,
                                                        secondaryBox.width()));

    const QIcon icon = source->iconForCell(*this, data);
    if (!icon.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setOpacity(1.0);
        // A row 40 high gives a 34 pixel square ending at x + 39, clear of the texts, which start
        // at x + 50.
        const QRect target(x + 5, y + 3, h - 6, h - 6);
        painter->drawPixmap(target, icon.pixmap(target.size()));
    }
    painter->restore();
}

QFont ImageAndTextCell::cellFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QPixmap ImageAndTextCell::imageOf(const QModelIndex& index, int height)
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    // A pixmap comes back at its own size; the height matters only to an icon. A null icon or
    // another kind of decoration gives a null pixmap, which the callers take as no image.
    if (decoration.canConvert<QPixmap>()) return decoration.value<QPixmap>();
    if (decoration.canConvert<QIcon>()) {
        const QIcon icon = decoration.value<QIcon>();
        if (!icon.isNull()) return icon.pixmap(QSize(height, height));
    }
    return {};
}

QRect ImageAndTextCell::titleRect(const QRect& bounds, int imageWidth)
{
    // An image 16 wide gives a gap of 19 and text starting 21 pixels in; without an image the text
    // starts 5 pixels in.
    const int gap = imageWidth + 3;
    return QRect(bounds.x() + gap + 2, bounds.y() + 2, bounds.width() - gap, bounds.height() - 4);
}

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QPixmap image = imageOf(index, option.rect.height());
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool groupRow = image.isNull() && !text.isEmpty();
    painter->save();
    painter->setFont(cellFont());
    if (!image.isNull())
        painter->drawPixmap(QPoint(option.rect.x(), option.rect.y() + 1), image);
    QRect textRect = titleRect(option.rect, image.isNull() ? 0 : image.width());
    if (groupRow) {
        // Centred by half the height the text does not need.
        const int spare = option.rect.height() - painter->fontMetrics().height();
        // In a row 30 high with a font 16 high, spare is 14 and the text starts 7 pixels down.
        textRect = QRect(textRect.x(), option.rect.y() + spare / 2, textRect.width(), painter->fontMetrics().height());
    }
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                : QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(cellFont());
    const QString text = index.data(Qt::DisplayRole).toString();
    // The option's rectangle may still be empty when a size is asked for; an icon is then
    // requested at the height of one text line.
    const QPixmap image = imageOf(index, option.rect.height() > 0 ? option.rect.height() : metrics.height());
    const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
    // The 3 is the gap titleRect adds to the image, so an 80 pixel text beside a 16 pixel image
    // asks for 99, of which titleRect leaves 99 - 19 = 80 to the text.
    return {textSize.width() + (image.isNull() ? 0 : image.width()) + 3, std::max(textSize.height(), image.height())};
}

void ImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const QPixmap image = imageOf(index, option.rect.height());
    editor->setGeometry(titleRect(option.rect, image.isNull() ? 0 : image.width()));
}

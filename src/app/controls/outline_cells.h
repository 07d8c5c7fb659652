#pragma once

// Item delegates that draw an icon beside text in the outlines and tables. Main thread only.

#include <QStyledItemDelegate>

class ImageTextCell;

// What an ImageTextCell shows for a row. The data is the row's display value, or what
// dataElementForCell answers.
class ImageTextCellDataDelegate {
public:
    virtual ~ImageTextCellDataDelegate() = default;
    virtual QIcon iconForCell(const ImageTextCell& cell, const QVariant& data) const = 0;
    virtual QString primaryTextForCell(const ImageTextCell& cell, const QVariant& data) const = 0;
    virtual QString secondaryTextForCell(const ImageTextCell& cell, const QVariant& data) const = 0;
    virtual QVariant dataElementForCell(const ImageTextCell& cell, const QModelIndex& index) const;
    virtual bool disabledForCell(const ImageTextCell& cell, const QVariant& data) const;
};

// Two lines of text beside an icon: a bold primary line and a smaller secondary line below its
// middle. Without a data delegate the cell answers for itself: the icon named by iconKeyPath
// (none while empty) and the two key paths as the texts.
class ImageTextCell : public QStyledItemDelegate, public ImageTextCellDataDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The delegate stays the caller's; null makes the cell answer for itself.
    void setDataDelegate(ImageTextCellDataDelegate* delegate) { dataDelegateObject = delegate; }
    ImageTextCellDataDelegate* dataDelegate() const;
    void setIconKeyPath(const QString& path) { iconKeyPath = path; }
    void setPrimaryTextKeyPath(const QString& path) { primaryTextKeyPath = path; }
    void setSecondaryTextKeyPath(const QString& path) { secondaryTextKeyPath = path; }

    QIcon iconForCell(const ImageTextCell& cell, const QVariant& data) const override;
    QString primaryTextForCell(const ImageTextCell& cell, const QVariant& data) const override;
    QString secondaryTextForCell(const ImageTextCell& cell, const QVariant& data) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The least row width at that row height that shows the row's two texts whole.
    int widthShowingWhole(const QModelIndex& index, int rowHeight) const;

private:
    static QFont primaryFont();
    static QFont secondaryFont();

    ImageTextCellDataDelegate* dataDelegateObject = nullptr;
    QString iconKeyPath;
    QString primaryTextKeyPath;
    QString secondaryTextKeyPath;
};

// Editable text with the row's image (its decoration) at the left. A row without an image but
// with text is a group row, its text centred in the row's height.
class ImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the text is drawn and edited within the cell's bounds.
    static QRect titleRect(const QRect& bounds, int imageWidth);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    static QPixmap imageOf(const QModelIndex& index, int height);
    static QFont cellFont();
};

/*
 * Fills a list with the registered motor types of one category and reports a choice to the
 * subclass. Each item stores just the type name; the cell delegate asks this sheet for picture,
 * title and description, which are looked up by that name whenever they are needed. The
 * constructor fills the list first and then widens the sheet to fit it. Selection changes reach
 * tableViewSelectionDidChange, and the sheet closes through endSheet with a response code.
 */
#include "app/motors/motor_type_sheet.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_images.h"
#include "motors/framework/data_exchange_worker.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTypeRowHeight = 56;

// The item's data is the type name. The result can be null, so both text methods check it and give
// an empty string.
const dataExchangeWorker* workerOf(const QVariant& data)
{
    return dataExchangeWorker::findWorker(dataExchangeWorker::getRegistry(), data.toString().toStdString());
}

} // namespace

motorTypeSheet::motorTypeSheet(const std::string& category, std::map<std::string, std::string> images,
                               QWidget* parent)
    : QDialog(parent), category(category), images(std::move(images))
{
    resize(560, 520);
    motorListView = new QListWidget(this);
    motorListView->setObjectName("motorListView");
    motorListView->setSelectionMode(QAbstractItemView::SingleSelection);
    motorListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    motorListView->setUniformItemSizes(true);
    cell = new ImageTextCell(motorListView);
    cell->setDataDelegate(this);
    motorListView->setItemDelegate(cell);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    // Otherwise the dialog would make Cancel its default button, and Enter would dismiss the
    // sheet.
    cancelBtn->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(motorListView);
    layout->addWidget(cancelBtn, 0, Qt::AlignRight);
    connect(cancelBtn, &QPushButton::clicked, this, &motorTypeSheet::cancelClick);
    // The virtual call is made when the signal arrives, so it reaches the subclass's override. It
    // must not fire during this constructor, where the method is still pure virtual.
    connect(motorListView, &QListWidget::itemSelectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    reloadData();
    fitDescriptions();
}

void motorTypeSheet::fitDescriptions()
{
    int rows = 0;
    // The widest row decides, measured at the fixed row height, so the rows must already be in the
    // list.
    for (int row = 0; row < motorListView->count(); ++row)
        rows = std::max(rows, cell->widthShowingWhole(motorListView->model()->index(row, 0), kTypeRowHeight));
    // The sheet's margins, the list's frame and its scroll bar around the rows.
    const QMargins margins = layout()->contentsMargins();
    const int around = margins.left() + margins.right() + 2 * motorListView->frameWidth() +
                       motorListView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, motorListView);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() : width();
    // The sheet never shrinks here, and the inner max keeps clamp's upper bound from falling below
    // its lower one. With a width of 560 and rows needing 900, a screen 800 wide gives 800, and
    // one 500 wide leaves 560.
    resize(std::clamp(rows + around, width(), std::max(width(), room)), height());
}

std::vector<std::string> motorTypeSheet::getTypeNames() const
{
    return dataExchangeWorker::getTypeNamesInCategory(dataExchangeWorker::getRegistry(), category);
}

std::string motorTypeSheet::getImageName(const std::string& typeName) const
{
    const auto found = images.find(typeName);
    return found == images.end() ? std::string() : found->second;
}

int motorTypeSheet::getSelectedRow() const
{
    const QList<QListWidgetItem*> selected = motorListView->selectedItems();
    return selected.isEmpty() ? -1 : motorListView->row(selected.front());
}

void motorTypeSheet::reloadData()
{
    // Clearing the list could otherwise signal a selection change, which the subclass would take
    // for a user's choice.
    const QSignalBlocker quiet(motorListView);
    motorListView->clear();
    for (const std::string& type : getTypeNames()) {
        auto* item = new QListWidgetItem(QString::fromStdString(type));
        item->setSizeHint(QSize(0, kTypeRowHeight));
        motorListView->addItem(item);
    }
}

void motorTypeSheet::showSheet(QWidget* window)
{
    if (window)
        showAsSheet(this, window);
    else
        show();
}

void motorTypeSheet::endSheet(int response)
{
    done(response);
}

void motorTypeSheet::cancelClick()
{
    // With a row selected this calls tableViewSelectionDidChange before the sheet ends, and
    // getSelectedRow then gives -1. An override must take that as no choice and install nothing.
    motorListView->clearSelection();
    endSheet(kCancelledResponse);
}

QIcon motorTypeSheet::iconForCell(const ImageTextCell&, const QVariant& data) const
{
    const std::string image = getImageName(data.toString().toStdString());
    return image.empty() ? QIcon() : motorPanelImage(QString::fromStdString(image));
}

QString motorTypeSheet::primaryTextForCell(const ImageTextCell&, const QVariant& data) const
{
    const dataExchangeWorker* worker = workerOf(data);
    return worker ? QString::fromStdString(worker->getDisplayName()) : QString();
}

QString motorTypeSheet::secondaryTextForCell(const ImageTextCell&, const QVariant& data) const
{
    const dataExchangeWorker* worker = workerOf(data);
    return worker ? QString::fromStdString(worker->getDescription()) : QString();
}

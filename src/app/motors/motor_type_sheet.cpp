#include "app/motors/motor_type_sheet.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_images.h"
#include "motors/framework/data_exchange_worker.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTypeRowHeight = 56;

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
    cancelBtn->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(motorListView);
    layout->addWidget(cancelBtn, 0, Qt::AlignRight);
    connect(cancelBtn, &QPushButton::clicked, this, &motorTypeSheet::cancelClick);
    connect(motorListView, &QListWidget::itemSelectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    reloadData();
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

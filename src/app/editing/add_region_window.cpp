#include "app/editing/add_region_window.h"

#include "model/mesh_grid.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/drovane_utilities.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <set>

namespace DU = DrovaneUtilities;

namespace {

const meshGrid* openGrid()
{
    return DU::getGlobalMeshGrid();
}

// Whether the point lies in the triangle, edges included.
bool inTriangle(const QPointF& p, const QPointF& a, const QPointF& b, const QPointF& c)
{
    const auto side = [](const QPointF& from, const QPointF& to, const QPointF& q) {
        return (to.x() - from.x()) * (q.y() - from.y()) - (to.y() - from.y()) * (q.x() - from.x());
    };
    const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace

AddRegionRenderView::AddRegionRenderView(QListWidget* table, QWidget* parent) : QWidget(parent), table(table)
{
    setObjectName("regionRenderView");
    setMinimumSize(400, 400);
    // Redrawn whenever the table's selection changes, by a click here or in the table.
    connect(table, &QListWidget::itemSelectionChanged, this, qOverload<>(&QWidget::update));
}

void AddRegionRenderView::refreshBaseRender()
{
    const meshGrid* grid = openGrid();
    picture = grid ? QImage(QString::fromStdString(grid->getTextureFilename(true))) : QImage();
    update();
}

QRectF AddRegionRenderView::pictureRect() const
{
    const meshGrid* grid = openGrid();
    const glm::vec2 aspect = grid ? grid->getAspectScale(true) : glm::vec2(1.0f, 1.0f);
    const QRectF room = QRectF(rect()).adjusted(10, 10, -10, -10);
    const double scale = std::min(room.width() / aspect.x, room.height() / aspect.y);
    const QSizeF size(aspect.x * scale, aspect.y * scale);
    return QRectF(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QPointF AddRegionRenderView::viewPointOf(float x, float y) const
{
    const meshGrid* grid = openGrid();
    const glm::vec2 aspect = grid ? grid->getAspectScale(true) : glm::vec2(1.0f, 1.0f);
    const QRectF box = pictureRect();
    // Grid points count y up from the picture's bottom row.
    return QPointF(box.left() + x / aspect.x * box.width(), box.bottom() - y / aspect.y * box.height());
}

int AddRegionRenderView::regionAt(const QPointF& at) const
{
    const meshGrid* grid = openGrid();
    if (!grid) return -1;
    const std::vector<meshGridEntity>& regions = grid->getGridEntities();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const std::vector<glm::vec2>& points = regions[i].getGridPts(*grid);
        for (const auto& entry : regions[i].getTable()) {
            const std::array<int, 3>& corners = entry.second.getIndices();
            QPointF c[3];
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                if (corners[std::size_t(k)] < 0 || std::size_t(corners[std::size_t(k)]) >= points.size()) {
                    valid = false;
                    break;
                }
                const glm::vec2& p = points[std::size_t(corners[std::size_t(k)])];
                c[k] = viewPointOf(p.x, p.y);
            }
            if (valid && inTriangle(at, c[0], c[1], c[2])) return int(i);
        }
    }
    return -1;
}

void AddRegionRenderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const QRectF box = pictureRect();
    // A checkerboard under the picture, so its transparent pixels read as such.
    const int tile = 12;
    painter.save();
    painter.setClipRect(box);
    for (int y = 0; y * tile < int(box.height()) + tile; ++y)
        for (int x = 0; x * tile < int(box.width()) + tile; ++x)
            painter.fillRect(QRectF(box.left() + x * tile, box.top() + y * tile, tile, tile),
                             (x + y) % 2 ? QColor(150, 150, 150) : QColor(110, 110, 110));
    painter.restore();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!picture.isNull()) painter.drawImage(box, picture);

    const meshGrid* grid = openGrid();
    if (!grid) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(255, 255, 255), 1.0));
    const std::vector<meshGridEntity>& regions = grid->getGridEntities();
    for (int row = 0; row < table->count() && row < int(regions.size()); ++row) {
        if (!table->item(row)->isSelected()) continue;
        const meshGridEntity& region = regions[std::size_t(row)];
        const std::vector<glm::vec2>& points = region.getGridPts(*grid);
        for (const auto& entry : region.getTable()) {
            QPolygonF triangle;
            for (int corner : entry.second.getIndices())
                if (corner >= 0 && std::size_t(corner) < points.size())
                    triangle << viewPointOf(points[std::size_t(corner)].x, points[std::size_t(corner)].y);
            if (triangle.size() == 3) painter.drawPolygon(triangle);
        }
    }
}

void AddRegionRenderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const int hit = regionAt(event->position());
    const bool extend = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (hit < 0) {
        table->clearSelection();
        return;
    }
    if (!extend) table->clearSelection();
    if (QListWidgetItem* item = table->item(hit)) item->setSelected(true);
}

AddRegionWindowController::AddRegionWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("AddRegionWindowController");
    setWindowTitle("Add Regions");
    resize(1000, 700);

    regionListView = new QListWidget(this);
    regionListView->setObjectName("regionListView");
    regionListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    regionListView->setFixedWidth(220);
    regionRenderView = new AddRegionRenderView(regionListView, this);
    okBtn = new QPushButton("Add", this);
    okBtn->setObjectName("okBtn");
    okBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");

    auto* hint = new QLabel("Pick the regions to add to the rig: click them on the picture (Ctrl-click adds one) "
                            "or select them in the list.",
                            this);
    hint->setWordWrap(true);
    auto* columns = new QHBoxLayout;
    columns->addWidget(regionRenderView, 1);
    columns->addWidget(regionListView);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    connect(regionListView, &QListWidget::itemSelectionChanged, this,
            &AddRegionWindowController::tableViewSelectionDidChange);
    connect(okBtn, &QPushButton::clicked, this, &AddRegionWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &AddRegionWindowController::cancelClick);
}

void AddRegionWindowController::startRender(bool flag)
{
    if (!flag) return;
    response = kCancelResponse;
    std::set<std::string> kept(ret_strings.begin(), ret_strings.end());
    {
        const QSignalBlocker quiet(regionListView);
        regionListView->clear();
        if (const meshGrid* grid = openGrid())
            for (const meshGridEntity& region : grid->getGridEntities()) {
                auto* item = new QListWidgetItem(QString::fromStdString(region.getName()), regionListView);
                item->setSizeHint(QSize(200, 32));
                item->setSelected(kept.count(region.getName()) > 0);
            }
    }
    tableViewSelectionDidChange();
    regionRenderView->refreshBaseRender();
}

void AddRegionWindowController::tableViewSelectionDidChange()
{
    ret_strings.clear();
    for (int row = 0; row < regionListView->count(); ++row)
        if (regionListView->item(row)->isSelected()) ret_strings.push_back(regionListView->item(row)->text().toStdString());
    okBtn->setEnabled(!ret_strings.empty());
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE,
                                                                  this);
}

void AddRegionWindowController::okClick()
{
    response = kAddResponse;
    done(kAddResponse);
}

void AddRegionWindowController::cancelClick()
{
    response = kCancelResponse;
    done(kCancelResponse);
}

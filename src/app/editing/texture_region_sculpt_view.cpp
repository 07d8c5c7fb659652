/*
 * Turns three controls into calls on the canvas: the slider sets the brush radius, the segments
 * set the mesh mode, and the button ends sculpting. The bar keeps no sculpting state of its own
 * beyond what its controls show. Building it sends nothing to the canvas, because the controls get
 * their starting values before their signals are connected.
 */
#include "app/editing/texture_region_sculpt_view.h"

#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/segmented_control.h"
#include "app/controls/toolbar_images.h"
#include "app/editing/editing_hosts.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

TextureRegionSculptView::TextureRegionSculptView(TextureGridRenderView* canvas, meshingPageHost& host,
                                                 QWidget* parent)
    : QWidget(parent), canvas(canvas), host(host)
{
    setObjectName("TextureRegionSculptView");
    radiusLabel = new QLabel("Radius:", this);
    radiusLabel->resize(80, 16);
    radiusSlider = new QSlider(Qt::Horizontal, this);
    radiusSlider->setRange(kMinRadius, kMaxRadius);
    // The canvas hears a radius from this bar only once the slider moves away from this value.
    radiusSlider->setValue(kMinRadius);
    radiusSlider->resize(150, 32);
    connect(radiusSlider, &QSlider::valueChanged, this, &TextureRegionSculptView::radiusValueChanged);
    sculptModeControl = new segmentedControl({"Add", "Remove"}, 96, 32, true, this);
    sculptModeControl->setSelectedSegment(0);
    sculptModeControl->resize(200, 32);
    connect(sculptModeControl, &segmentedControl::segmentChosen, this, &TextureRegionSculptView::sculptModeClick);
    doneBtn = new QPushButton(toolbarImage("ui-toolbar-cancel.png"), "Finished Sculpting", this);
    doneBtn->resize(156, 45);
    connect(doneBtn, &QPushButton::clicked, this, &TextureRegionSculptView::doneBtnClick);
    // Placed again whenever the holder sizes the bar (resizeEvent).
    placeUI();
}

void TextureRegionSculptView::placeUI()
{
    const float h = float(height());
    const struct {
        QWidget* view;
        float top;
    } rows[] = {{radiusLabel, 30}, {radiusSlider, 60}, {sculptModeControl, 100}, {doneBtn, 210}};
    // Centring uses each control's own width, so the constructor must size the controls before it
    // calls placeUI: in a bar 300 wide the 200-wide segments start at x = 50. The helper takes its
    // height from the bottom, hence h - top: 370 for the label in a bar 400 high.
    for (const auto& row : rows)
        setViewOriginFromBottom(row.view, (float(width()) - float(row.view->width())) / 2.0f, h - row.top);
}

void TextureRegionSculptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void TextureRegionSculptView::radiusValueChanged()
{
    // The ends of the slider, 30 and 100, give radii of 0.0075 and 0.025.
    canvas->setTrackCircleRadius(brushRadiusOf(radiusSlider->value()));
}

void TextureRegionSculptView::sculptModeClick(int segment)
{
    // Segment 0 adds; any other index removes.
    canvas->setMeshMode(segment == 0 ? TextureGridRenderView::kSculptAdd : TextureGridRenderView::kSculptRemove);
}

void TextureRegionSculptView::doneBtnClick()
{
    sculptModeControl->setSelectedSegment(0);
    // New took the undo step before the brush ran.
    if (AppSideUtil::getNewMeshEdit()) canvas->endNewMesh(true, false);
    // Reached for new and existing regions alike; a new one has been ended first, while the sculpt
    // bar is still in place.
    host.showNormalBar();
}

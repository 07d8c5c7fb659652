/*
 * Holds two nested sets of pages: an outer stack with "Create" at index 0 and "Edit" at 1, and
 * inside "Edit" a tab widget with the point page at 0 and the slice page at 1. The polygon itself
 * lives in the canvas; this bar pushes the typed resolution and the edit mode to it as the fields
 * and tabs change. The canvas signals back when a polygon closes, which moves the stack to "Edit".
 * Both ways out put the inner tabs back to 0, finish the tool, then ask the host for the normal
 * bar, in that order.
 */
#include "app/editing/texture_region_poly_view.h"

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/editing/editing_hosts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

constexpr int kStartResolution = 3;

// The size is fixed here because the pages have no Qt layout; placeUI later stretches the width
// and keeps this height.
QLabel* makeWideLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->resize(label->sizeHint());
    return label;
}

} // namespace

TextureRegionPolyView::TextureRegionPolyView(TextureGridRenderView* canvas, meshingPageHost& host,
                                             QWidget* parent)
    : QWidget(parent), canvas(canvas), host(host)
{
    setObjectName("TextureRegionPolyView");
    tabView = new QStackedWidget(this);

    auto* createPage = new QWidget;
    createPage->setObjectName("Create");
    titleLabel = makeWideLabel("Draw out new Custom Poly ( Click to create new points )", createPage);
    xResLabel = makeWideLabel("X Res:", createPage);
    yResLabel = makeWideLabel("Y Res:", createPage);
    xResText = new QLineEdit(QString::number(kStartResolution), createPage);
    yResText = new QLineEdit(QString::number(kStartResolution), createPage);
    for (QLineEdit* field : {xResText, yResText}) {
        field->setValidator(new NumbersOnly(field));
        field->resize(50, 22);
        connect(field, &QLineEdit::textChanged, this, &TextureRegionPolyView::resolutionChanged);
    }
    tabView->addWidget(createPage);

    auto* editPage = new QWidget;
    editPage->setObjectName("Edit");
    editTabView = new QTabWidget(editPage);
    auto* pointsPage = new QWidget;
    descrip1Label = makeWideLabel("Add Vertex: SHIFT + CLICK", pointsPage);
    descrip2Label = makeWideLabel("Remove Vertex: CTRL + CLICK", pointsPage);
    auto* slicePage = new QWidget;
    descrip3Label = makeWideLabel("Plot out Slicing Curve", slicePage);
    sliceBtn = new QPushButton("Slice", slicePage);
    sliceBtn->resize(100, 25);
    connect(sliceBtn, &QPushButton::clicked, this, &TextureRegionPolyView::sliceBtnClick);
    editTabView->addTab(pointsPage, "Edit");
    editTabView->addTab(slicePage, "Slice");
    // Connected after both tabs are added: adding the first tab makes it current and emits the
    // signal, which would switch the canvas's edit mode while the bar is still being built.
    connect(editTabView, &QTabWidget::currentChanged, this, &TextureRegionPolyView::editTabChanged);
    tabView->addWidget(editPage);

    backBtn = new QPushButton("Back", this);
    backBtn->resize(80, 20);
    connect(backBtn, &QPushButton::clicked, this, &TextureRegionPolyView::backBtnClick);
    // Passing this as the context drops the connection when the bar is destroyed, so the lambda
    // cannot run on a dead object.
    connect(canvas, &TextureGridRenderView::polyCustomClosed, this, [this] { selectTabView(1); });
    // The fields got their text before they were connected, so the starting 3 by 3 has to be sent
    // by hand.
    resolutionChanged();
    placeUI();
}

void TextureRegionPolyView::placeUI()
{
    // The height is clamped at 0, so a bar 40 high gives pages of 0 rather than -20.
    const int w = width(), h = std::max(height() - 60, 0);
    tabView->setGeometry(0, 0, w, h);
    editTabView->setGeometry(0, 0, w, h);
    for (QLabel* wide : {titleLabel, descrip1Label, descrip2Label, descrip3Label})
        wide->resize(w, wide->height());
    const float pageTop = 50.0f;
    layoutViewsInRows(tabView->widget(0), {titleLabel, xResLabel, xResText, yResLabel, yResText}, 5, pageTop, 10,
                      30, 0, 0);
    layoutViewsInRows(editTabView->widget(0), {descrip1Label, descrip2Label}, 5, pageTop, 10, 30, 0, 0);
    layoutViewsInRows(editTabView->widget(1), {descrip3Label, sliceBtn}, 5, pageTop, 10, 30, 0, 0);
    setViewOriginFromBottom(backBtn, 10, float(height()) - 215);
}

void TextureRegionPolyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void TextureRegionPolyView::acceptPolyCustom(bool create)
{
    selectTabView(create ? 0 : 1);
}

void TextureRegionPolyView::selectTabView(int index)
{
    // An index outside the stack is ignored and the current page stays.
    if (index >= 0 && index < tabView->count()) tabView->setCurrentIndex(index);
}

void TextureRegionPolyView::selectEditTabView(int index)
{
    if (index >= 0 && index < editTabView->count()) editTabView->setCurrentIndex(index);
}

int TextureRegionPolyView::getXRes() const
{
    // An emptied field reads as 0, and each keystroke is passed on: replacing "3" by typing "12"
    // over an emptied field sends 0, 1, then 12.
    return xResText->text().toInt();
}

int TextureRegionPolyView::getYRes() const
{
    return yResText->text().toInt();
}

QWidget* TextureRegionPolyView::getTabSubview(int index) const
{
    return tabView->widget(index);
}

QWidget* TextureRegionPolyView::getEditTabSubview(int index) const
{
    return editTabView->widget(index);
}

void TextureRegionPolyView::editTabChanged(int index)
{
    // The mode is chosen by the tab's title, so these strings must match the ones given to addTab
    // in the constructor.
    const QString label = editTabView->tabText(index);
    if (label == "Edit")
        canvas->setPolyCustomEditMode(1);
    else if (label == "Slice")
        canvas->setPolyCustomEditMode(2);
}

void TextureRegionPolyView::resolutionChanged()
{
    canvas->setPolyCustomResolution(getXRes(), getYRes());
}

void TextureRegionPolyView::sliceBtnClick()
{
    // When nothing was cut, the bar and the tool stay as they are and the user can go on with the
    // curve.
    if (!canvas->runSlicePolygon()) return;
    // Leaving the slice tab fires editTabChanged, so the canvas is back in mode 1 before the tool
    // finishes. acceptPolyCustom does not touch the inner tabs, so this is also what makes the
    // next polygon start on the point page.
    selectEditTabView(0);
    canvas->finishPolyCustom();
    host.showNormalBar();
}

void TextureRegionPolyView::backBtnClick()
{
    selectEditTabView(0);
    canvas->finishPolyCustom();
    host.showNormalBar();
}

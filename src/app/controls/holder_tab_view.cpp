/*
 * Keeps the panels in a stacked widget and shows one at a time. A panel's type is stored as a
 * property on the panel itself, and its index is its place in the stack, so removing one moves the
 * later ones down. The top tab is the last one; with no pages its index is -1, which setTab
 * ignores and the getters answer with null.
 */
#include "app/controls/holder_tab_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

holderTabView::holderTabView(QWidget* parent) : QWidget(parent), tab_view(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_view);
}

void holderTabView::addHolderView(QWidget* view, const std::string& type)
{
    view->setProperty("holderType", QString::fromStdString(type));
    tab_view->addWidget(view);
}

void holderTabView::setTab(int index)
{
    if (index < 0 || index >= tab_view->count()) return;
    tab_view->setCurrentIndex(index);
    // A panel lays itself out again whenever its page shows.
    QWidget* view = tab_view->widget(index);
    // The method is looked up first because not every panel has one, and invoking a missing method
    // makes Qt print a warning.
    if (view->metaObject()->indexOfMethod("placeUI()") >= 0) QMetaObject::invokeMethod(view, "placeUI");
}

void holderTabView::setTopTab()
{
    setTab(tab_view->count() - 1);
}

QWidget* holderTabView::getTabSubview(int index) const
{
    return tab_view->widget(index);
}

QWidget* holderTabView::getTopTabSubview() const
{
    return tab_view->widget(tab_view->count() - 1);
}

std::string holderTabView::getTabType(int index) const
{
    const QWidget* view = tab_view->widget(index);
    return view ? view->property("holderType").toString().toStdString() : std::string();
}

int holderTabView::getSelectedTab() const
{
    return tab_view->currentIndex();
}

int holderTabView::getTabCount() const
{
    return tab_view->count();
}

void holderTabView::removeHolderView(int index)
{
    if (QWidget* view = tab_view->widget(index)) {
        tab_view->removeWidget(view);
        // removeWidget only takes the view out of the stack, so it is deleted here, at once; code
        // running inside that view must not call this.
        delete view;
    }
}

void holderTabView::removeTopHolderView()
{
    removeHolderView(tab_view->count() - 1);
}

void holderTabView::enableView(bool flag)
{
    tab_view->setVisible(flag);
}

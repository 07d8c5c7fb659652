#pragma once

// A side-panel container that shows one of its panels at a time, chosen by index, with no
// tabs of its own (the caller chooses the page). Panels are addressed in the order they were
// added. Main thread only.

#include <QWidget>

#include <string>

class QStackedWidget;

class holderTabView : public QWidget {
    Q_OBJECT
public:
    explicit holderTabView(QWidget* parent = nullptr);

    // Appends a page showing the view; its type names it.
    void addHolderView(QWidget* view, const std::string& type);
    // Shows the page at the index; an index with no page changes nothing. A page whose view
    // has an invokable placeUI is laid out again.
    virtual void setTab(int index);
    void setTopTab();
    QWidget* getTabSubview(int index) const;
    QWidget* getTopTabSubview() const;
    // The page's type, empty for an index with no page.
    std::string getTabType(int index) const;
    int getSelectedTab() const;
    int getTabCount() const;
    // Removes the page (its view is deleted).
    void removeHolderView(int index);
    void removeTopHolderView();
    // Hides the pages while false.
    void enableView(bool flag);
    QStackedWidget* getTabView() const { return tab_view; }

private:
    QStackedWidget* tab_view = nullptr;
};

#pragma once

// Pages under a row of tab headers; one page shows at a time. Clicking a header shows
// its page and reports the new index.

#include "widgets/widget.h"

#include <functional>
#include <vector>

namespace nanogui {

class TabWidget : public Widget {
public:
    explicit TabWidget(Widget* parent);

    // Makes an empty page with the given header and appends it.
    Widget* createTab(const std::string& label);
    // Appends a page the widget takes ownership of.
    void addTab(const std::string& label, Widget* tab);
    int tabCount() const { return int(mLabels.size()); }
    Widget* tab(int index) { return childAt(index); }
    // The page with that header, or none.
    Widget* tab(const std::string& label);
    const std::string& tabLabel(int index) const { return mLabels.at(size_t(index)); }

    int activeTab() const { return mActiveTab; }
    // Shows the page (ignored outside the pages); the callback is not run.
    void setActiveTab(int index);
    const std::function<void(int)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(int)>& callback) { mCallback = callback; }

    // Font size of the headers in points (times the UI scale); -1: the theme's.
    void setHeaderFontSize(int size);
    int headerFontSize() const;
    int headerHeight() const;
    // Right edge of each header, relative to the widget, as the last layout measured them.
    const std::vector<int>& headerRights() const { return mHeaderRight; }

    Vector2i preferredSize(NVGcontext* ctx) const override;
    void performLayout(NVGcontext* ctx) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

protected:
    // Right edges of the headers, relative to the widget, measured at layout.
    std::vector<int> measureHeaders(NVGcontext* ctx) const;

    std::vector<std::string> mLabels;
    std::vector<int> mHeaderRight;
    int mActiveTab = 0;
    int mHeaderFontSize = 0;
    std::function<void(int)> mCallback;
};

} // namespace nanogui

/*
 * Shows one of several child pages under a row of clickable headers. A tab is an index shared by
 * mLabels and mChildren, so the two must grow together through addTab. performLayout stores the
 * right edges of the headers in mHeaderRight, which clicks and drawing then read; a tab added
 * later has no header on screen until the next layout.
 */
#include "widgets/tabwidget.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

TabWidget::TabWidget(Widget* parent) : Widget(parent) {}

Widget* TabWidget::createTab(const std::string& label)
{
    // Created without a parent because addTab attaches it.
    auto* page = new Widget(nullptr);
    addTab(label, page);
    return page;
}

void TabWidget::addTab(const std::string& label, Widget* tab)
{
    addChild(tab);
    mLabels.push_back(label);
    // The new tab has the last index by now, so it shows only if that index is already the active
    // one.
    tab->setVisible(tabCount() - 1 == mActiveTab);
}

Widget* TabWidget::tab(const std::string& label)
{
    // With duplicate labels the first one wins.
    for (size_t i = 0; i < mLabels.size(); ++i)
        if (mLabels[i] == label)
            return mChildren[i];
    return nullptr;
}

void TabWidget::setActiveTab(int index)
{
    // An index out of range leaves the current tab as it is. The callback is not called from here,
    // only after a click.
    if (index < 0 || index >= tabCount())
        return;
    mActiveTab = index;
    for (int i = 0; i < tabCount(); ++i)
        mChildren[size_t(i)]->setVisible(i == index);
}

void TabWidget::setHeaderFontSize(int size)
{
    // Scaled once, when set, so the theme should be in place first. Zero or less goes back to the
    // theme's button font size.
    mHeaderFontSize = size <= 0 ? 0 : (mTheme ? mTheme->scaled(float(size)) : size);
}

int TabWidget::headerFontSize() const
{
    if (mHeaderFontSize > 0 || !mTheme)
        return mHeaderFontSize;
    return mTheme->mButtonFontSize;
}

int TabWidget::headerHeight() const
{
    const int pad = mTheme ? mTheme->mTabButtonVerticalPadding : 2;
    // A font size of 16 with a padding of 2 gives 16 + 4 + 4 = 24.
    return headerFontSize() + 2 * pad + 4;
}

std::vector<int> TabWidget::measureHeaders(NVGcontext* ctx) const
{
    // Measuring depends on the context's current font, so face and size must match those used in
    // draw.
    nvgFontFace(ctx, "sans-bold");
    nvgFontSize(ctx, float(headerFontSize()));
    const int pad = mTheme ? mTheme->mTabButtonHorizontalPadding : 10;
    const int minW = mTheme ? mTheme->mTabMinButtonWidth : 20;
    std::vector<int> right;
    int x = 0;
    for (const std::string& label : mLabels) {
        const int w = std::max(minW, int(nvgTextBounds(ctx, 0, 0, label.c_str(), nullptr, nullptr)) + 2 * pad);
        // Stores running sums, not widths: headers 50 and 70 wide give 50 and 120.
        right.push_back(x += w);
    }
    return right;
}

Vector2i TabWidget::preferredSize(NVGcontext* ctx) const
{
    const std::vector<int> headers = measureHeaders(ctx);
    const int margin = mTheme ? mTheme->mTabInnerMargin : 5;
    Vector2i content = Vector2i::Zero();
    for (const Widget* page : mChildren) {
        const Vector2i pref = page->preferredSize(ctx);
        const Vector2i fix = page->fixedSize();
        // A nonzero fixed size overrides the preferred one per axis. Hidden pages count too, so
        // switching tabs does not change the size asked for.
        content = content.cwiseMax(Vector2i(fix.x() ? fix.x() : pref.x(), fix.y() ? fix.y() : pref.y()));
    }
    return Vector2i(std::max(headers.empty() ? 0 : headers.back(), content.x() + 2 * margin),
                    headerHeight() + content.y() + 2 * margin);
}

void TabWidget::performLayout(NVGcontext* ctx)
{
    mHeaderRight = measureHeaders(ctx);
    const int margin = mTheme ? mTheme->mTabInnerMargin : 5;
    const int top = headerHeight();
    // Hidden pages are laid out as well, which lets setActiveTab merely flip visibility.
    for (Widget* page : mChildren) {
        page->setPosition(Vector2i(margin, top + margin));
        page->setSize(Vector2i(mSize.x() - 2 * margin, mSize.y() - top - 2 * margin));
        page->performLayout(ctx);
    }
}

bool TabWidget::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    const Vector2i local = p - mPos;
    if (local.y() >= 0 && local.y() < headerHeight()) {
        if (button == 0 && down) {
            for (size_t i = 0; i < mHeaderRight.size(); ++i) {
                // The first edge beyond the pointer wins: with edges 50 and 120, x 50 falls in the
                // second tab, and x 120 or more hits none.
                if (local.x() < mHeaderRight[i]) {
                    // Must be read before setActiveTab overwrites mActiveTab; clicking the active
                    // tab again calls nothing.
                    const bool changed = int(i) != mActiveTab;
                    setActiveTab(int(i));
                    if (changed && mCallback)
                        mCallback(int(i));
                    break;
                }
            }
        }
        // The whole header row takes button events, including releases and clicks right of the
        // last tab.
        return true;
    }
    return Widget::mouseButtonEvent(p, button, down, modifiers);
}

void TabWidget::draw(NVGcontext* ctx)
{
    const Theme& t = *mTheme;
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());
    const float hh = float(headerHeight());

    // The page frame, open where the active header joins it.
    nvgBeginPath(ctx);
    nvgRect(ctx, x + 0.5f, y + hh + 0.5f, w - 1, h - hh - 1);
    nvgStrokeColor(ctx, t.mBorderLight);
    nvgStrokeWidth(ctx, t.mTabBorderWidth);
    nvgStroke(ctx);

    nvgFontFace(ctx, "sans-bold");
    nvgFontSize(ctx, float(headerFontSize()));
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    float left = x;
    // Both limits are needed because labels and stored edges may differ in number between layouts.
    for (size_t i = 0; i < mHeaderRight.size() && i < mLabels.size(); ++i) {
        const float right = x + float(mHeaderRight[i]);
        const bool active = int(i) == mActiveTab;
        nvgBeginPath(ctx);
        nvgRoundedRectVarying(ctx, left + 0.5f, y + 0.5f, right - left - 1, hh, 3, 3, 0, 0);
        nvgFillPaint(ctx, nvgLinearGradient(ctx, left, y, left, y + hh,
                                            active ? t.mButtonGradientTopFocused : t.mButtonGradientTopPushed,
                                            active ? t.mWindowFillFocused : t.mButtonGradientBotPushed));
        nvgFill(ctx);
        nvgStrokeColor(ctx, t.mBorderLight);
        nvgStroke(ctx);
        nvgFillColor(ctx, active ? t.mTextColor : t.mDisabledTextColor);
        nvgText(ctx, (left + right) * 0.5f, y + hh * 0.5f + 1, mLabels[i].c_str(), nullptr);
        left = right;
    }
    // The visible page is drawn last, over the frame.
    Widget::draw(ctx);
}

} // namespace nanogui

/*
 * Builds the widgets that the tool's windows repeat, so that they share one label size and one row
 * layout. Each helper creates its widget under the parent passed in, which then holds it; the
 * returned pointer is only for reading or changing the widget later.
 */
#pragma once

// The pieces the game export tool's windows are built from.

#include <functional>
#include <string>

#include "tools/game_export/qv_game_export_module.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/vscrollpanel.h"

namespace gameExportUI::windowParts {

constexpr int kLabelFont = 20;

inline nanogui::Widget* row(nanogui::Widget* parent, nanogui::Orientation orientation, int margin,
                            int spacing, nanogui::Alignment alignment = nanogui::Alignment::Minimum)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setLayout(new nanogui::BoxLayout(orientation, alignment, margin, spacing));
    return widget;
}

inline nanogui::Label* label(nanogui::Widget* parent, const std::string& caption,
                             const std::string& font = "sans", int size = kLabelFont)
{
    return new nanogui::Label(parent, caption, font, size);
}

inline nanogui::CheckBox* checkBox(nanogui::Widget* parent, const std::string& caption,
                                   std::function<void(bool)> action)
{
    auto* box = new nanogui::CheckBox(parent, caption);
    box->setFontSize(kLabelFont);
    box->setCallback(std::move(action));
    return box;
}

// The scroll window of a sub-window: rows in a scroll panel, "Close" in the footer.
inline CustomScrollWindow* scrollWindow(nanogui::Widget* screen, const std::string& title,
                                        nanogui::Widget*& rows, std::function<void()> close)
{
    auto* window = new CustomScrollWindow(screen, title);
    window->setPosition(nanogui::Vector2i(10, 10));
    // The panel has to be created before the footer: CustomScrollWindow::performLayout takes child
    // 0 as the scroll part and child 1 as the footer.
    auto* scroll = new nanogui::VScrollPanel(window);
    // Handed back through the reference so that the caller can add one line per item; the footer
    // stays out of the scrolled part because its parent is the window.
    rows = row(scroll, nanogui::Orientation::Vertical, 5, 5);
    nanogui::Widget* footer =
        row(window, nanogui::Orientation::Horizontal, 5, 5, nanogui::Alignment::Maximum);
    auto* button = new nanogui::Button(footer, "Close");
    button->setFontSize(25);
    button->setCallback(std::move(close));
    return window;
}

} // namespace gameExportUI::windowParts

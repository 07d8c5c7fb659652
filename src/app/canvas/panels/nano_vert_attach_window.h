#pragma once

// The vertex-attachment tool window on the rig canvas's widget screen: lists the project's
// vertex attachments by name, renames, adds and removes them, and switches the canvas's
// picking between an attachment's single point and its group of points. It acts on the
// engine state's vertAttachHolder. Main thread only, inside the canvas's event handling.

#include <functional>
#include <string>

struct NVGcontext;

namespace nanogui {
class Button;
class CheckBox;
class ListboxPanel;
class ScreenX;
class TextBox;
class Window;
} // namespace nanogui

class NanoVertAttachWindow {
public:
    // Builds the window, hidden, on the screen. closeDrawing is called by "Close" to switch
    // the canvas's attachment tool off.
    NanoVertAttachWindow(NVGcontext* ctx, nanogui::ScreenX* screen, std::function<void()> closeDrawing = {});
    virtual ~NanoVertAttachWindow() = default;
    NanoVertAttachWindow(const NanoVertAttachWindow&) = delete;
    NanoVertAttachWindow& operator=(const NanoVertAttachWindow&) = delete;

    // Shows or hides the window centred on the screen, with the list read again.
    void setVisible(bool flag);

    nanogui::Window* window = nullptr;
    nanogui::ListboxPanel* list = nullptr;
    nanogui::Button* addButton = nullptr;
    nanogui::Button* removeButton = nullptr;
    nanogui::TextBox* nameBox = nullptr;
    nanogui::CheckBox* groupPaintCheck = nullptr;
    nanogui::Button* closeButton = nullptr;

private:
    void build();
    // The name box, the buttons and the holder's selected attachment follow the list's row.
    void refreshFromSelection();
    void rebuildList();
    // The list's selected row, -1 for none.
    int selectedRow() const;
    bool rename(const std::string& name);
    void addAttachment();
    void removeAttachment();

    NVGcontext* nvgContext;
    nanogui::ScreenX* screen;
    std::function<void()> closeDrawing;
};

#pragma once

// The ImGui tool windows of a canvas, as the canvas's frame sees them: once per drawn frame,
// while the layer has clients, the canvas feeds it the view size and the pointer and asks it
// to draw over the frame. The ImGui manager implements it. Main thread, the canvas's GL
// context current.

class canvasImGuiLayer {
public:
    virtual ~canvasImGuiLayer() = default;

    virtual bool hasClients() const = 0;
    virtual void setDisplaySize(float width, float height) = 0;
    // The pointer in view points from the top left; down while exactly the left button is.
    virtual void setMouse(float x, float y, bool leftDown) = 0;
    virtual void render() = 0;
};

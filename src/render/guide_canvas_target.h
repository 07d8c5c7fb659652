#pragma once

// The guide canvas's GL side: the frame's stamps painted with the vector renderer into an
// off-screen image the size of the screen, and that image drawn over the rig canvas with its
// plain texture program. Main thread, with the canvas's context current, inside its frame.

#include "state/guide_canvas.h"

#include <memory>

class renderOffScreenObject;

class guideCanvasTarget : public GuideCanvas::drawTarget {
public:
    guideCanvasTarget();
    ~guideCanvasTarget() override;

    void build(int width, int height) override;
    void render(const std::vector<GuideCanvas::strokePoint>* stamps, NVGcontext* vg, int w, int h) override;
    void present(shaderProgram* program, int w, int h) override;

    renderOffScreenObject* getImage() const { return image.get(); }

private:
    std::unique_ptr<renderOffScreenObject> image;
};

#pragma once

// The region node tool's modal window: an OpenGL view hosting the tool module. Each opening
// reads the region list and the graph of the active clip again; closing makes the rig canvas
// bake again so that the edited graph takes effect. Main thread only.

#include "tools/region_node/qv_region_node_tool.h"
#include "widgets/ui/module_host_window.h"

class AnimRegioNodeGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimRegioNodeGLView(QWidget* parent = nullptr);
    ~AnimRegioNodeGLView() override;

    RegionNodeTool::QVRegionNodeTool* getModule() const
    {
        return static_cast<RegionNodeTool::QVRegionNodeTool*>(getStartModule());
    }
    // The list and the boxes read again from the active clip before the next frame.
    void refreshFromClip()
    {
        refresh_pending = true;
        requestFrame();
    }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    // "f" recentres the boxes and Backspace deletes the selection; other keys go to the screen.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool refresh_pending = false;
};

class AnimRegionNodeWindowController : public moduleHostWindow {
    Q_OBJECT
public:
    explicit AnimRegionNodeWindowController(QWidget* parent = nullptr);

    // Shows the clip's regions and graph; the view draws from its first show on.
    void startSession();

    AnimRegioNodeGLView* getView() const { return static_cast<AnimRegioNodeGLView*>(getHostView()); }

protected:
    void closeEvent(QCloseEvent* event) override;
};

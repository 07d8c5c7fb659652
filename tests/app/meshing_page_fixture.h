#pragma once

// The meshing page as a user meets it: a project made from a picture of two bars (a red one
// above a blue one), its canvas and regions table in the main window, and the synthetic mouse
// events, selections and frames the meshing tests drive and check it with.
#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/remesh_window.h"
#include "app/editing/repack_atlas_window.h"
#include "app/editing/texture_boundary_remesh_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/preferences_window.h"
#include "app_test_support.h"
#include "document/live_clip_fixture.h"
#include "document/project_files.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/qt/qt_user_defaults.h"
#include "render/components/deform_render_component.h"
#include "render/components/poly_border_component.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "state/project_state.h"
#include "state/texture_grid_selection.h"
#include "support/event_wait.h"
#include "support/test_paths.h"
#include "window_project_fixture.h"
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>
#include <gtest/gtest.h>

namespace tvk::test {

class MeshingPage : public WindowProject {
protected:
    void SetUp() override
    {
        AppSideUtil::clearSelectedTextureRegions();
        WindowProject::SetUp();
        window->resize(1200, 800);
        canvas = window->getTextureRenderView();
        table = window->getTextureRegionsView();
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(table, nullptr);

        ASSERT_TRUE(window->createProjectFromPath(path("bars.tvkProj"), writeBarsImage()));
        // The wireframes shown before the project's picture is loaded are the previous grid's.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return canvas->getInitReady() && canvas->getDrawActive() && !canvas->getShouldRefreshTexture() &&
                   canvas->getMeshTextureFilename() == "character.png" && canvas->getNumRegions() == 2;
        }));
        tvk::test::runQueued();
        red = regionAt(0.5f, 0.75f);
        blue = regionAt(0.5f, 0.25f);
        ASSERT_GE(red, 0);
        ASSERT_GE(blue, 0);
    }
    void TearDown() override
    {
        if (canvas) canvas->finishPolyCustom();
        AppSideUtil::clearSelectedTextureRegions();
        WindowProject::TearDown();
    }

    static meshGrid& grid() { return *engine_state::getGlobalMeshGrid(); }
    // The region whose wireframe holds the world point; -1 for none.
    int regionAt(float x, float y) const
    {
        for (int i = 0; i < canvas->getNumRegions(); ++i)
            if (canvas->getRegion(i)->hitTest(b2Vec2(x, y))) return i;
        return -1;
    }
    // The widget point (y down) that shows the world point.
    QPoint widgetPointOf(float x, float y) const
    {
        const float* view = canvas->getRenderManager()->cameraView;
        const float sx = (x - view[0]) / (view[2] - view[0]) * float(canvas->width());
        const float sy = (y - view[1]) / (view[3] - view[1]) * float(canvas->height());
        return QPoint(int(std::lround(sx)), int(std::lround(float(canvas->height()) - sy)));
    }
    QColor pixelAt(const QImage& frame, float x, float y) const
    {
        const QPoint p = widgetPointOf(x, y);
        return frame.pixelColor(p.x(), p.y());
    }
    void sendAt(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(canvas, &event);
    }
    void send(QEvent::Type type, float x, float y, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {})
    {
        sendAt(type, widgetPointOf(x, y), button, buttons, modifiers);
    }
    void click(float x, float y, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void hover(float x, float y) { send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }
    // A press, moves in steps along the line on the screen, and a release; the ends are the
    // world points as shown when the drag starts.
    void drag(float x0, float y0, float x1, float y1, Qt::MouseButton button = Qt::LeftButton, int steps = 20)
    {
        const QPointF from = widgetPointOf(x0, y0), to = widgetPointOf(x1, y1);
        sendAt(QEvent::MouseButtonPress, from, button, button);
        for (int i = 1; i <= steps; ++i)
            sendAt(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, button);
        sendAt(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }
    // Selects the table's rows and waits for the canvas to show them.
    void selectRows(const std::vector<int>& rows)
    {
        table->selectRowIndexes(rows, false);
        waitForShownSelection();
    }
    void waitForShownSelection()
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            std::vector<int> shown = AppSideUtil::getSelectedTextureRegions();
            std::sort(shown.begin(), shown.end());
            return shown == table->selectedRowIndexes();
        })) << "shown "
            << AppSideUtil::getSelectedTextureRegions().size() << " rows "
            << table->selectedRowIndexes().size() << " draw " << canvas->getDrawActive();
    }
    QImage frame()
    {
        tvk::test::runQueued();
        return canvas->grabFramebuffer();
    }
    void shot(const char* name)
    {
        ASSERT_TRUE(tvk::test::saveScreenshotSheet(name, {window->grab().toImage()}, false));
    }
    // Pixels of the frame inside the world box whose colour is not the bar's own: wireframe.
    int linePixels(const QImage& image, float x0, float y0, float x1, float y1, const QColor& bar) const
    {
        const QPoint a = widgetPointOf(x0, y1), b = widgetPointOf(x1, y0);
        int count = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                if (std::abs(image.pixelColor(x, y).green() - bar.green()) > 40) ++count;
        return count;
    }
    static std::size_t undoSteps() { return engine_state::getUndoStates()[engine_state::UNDO_TEXTURE].size(); }
    static std::vector<std::string> regionNames()
    {
        std::vector<std::string> names;
        for (const meshGridEntity& region : grid().getGridEntities())
            names.push_back(region.getName());
        return names;
    }

    TextureGridRenderView* canvas = nullptr;
    TextureRegionsView* table = nullptr;
    int red = -1, blue = -1;
};

} // namespace tvk::test

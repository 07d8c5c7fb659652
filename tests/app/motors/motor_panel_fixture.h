#pragma once

// The fixture project ("root" under an FK motor, "arm_bone" under a rotate cycle) open in the
// main window on the animation page, with the motor panels driven through synthetic Qt events
// and alerts answered as a user would.

#include "../app_test_support.h"
#include "../rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "platform/notification_center.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace tvk::test {

class motorPanelProject : public rigCanvasProject {
protected:
    void TearDown() override
    {
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        rigCanvasProject::TearDown();
    }

    // Started with the bones framed large enough to click.
    void startOnBones()
    {
        start();
        canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
        drawFrame();
    }

    // A click on the canvas at the world point; what follows it is served by the frames after
    // and the panels' queued refreshes.
    void clickCanvas(glm::vec2 world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A bake started by the previous step holds the panels until it ends; on a loaded
        // machine it can outlast the frames drawn after that step.
        ASSERT_TRUE(tvk::test::processEventsUntil([this] { return !canvas->isRecomputing(); }));
        settle();
        QTest::mouseClick(canvas, Qt::LeftButton, modifiers, toScreen(world).toPoint());
        drawFrame();
        drawFrame();
        settle();
    }
    // A click on the control once the user can make it: a bake started by the step before
    // holds the panels (their controls disabled) until it ends, and a panel shows its controls
    // once the selection it follows has reached it.
    void clickWidget(QWidget* widget)
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([widget] { return widget->isVisible() && widget->isEnabled(); }))
            << widget->objectName().toStdString() << (widget->isVisible() ? " stayed disabled" : " stayed hidden");
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // Queued refreshes and notifications delivered.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    // Chooses the row of the sheet's list as the user does.
    static void clickRow(QListWidget* list, int row)
    {
        list->scrollToItem(list->item(row));
        const QRect place = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        settle();
    }
    static size_t animationUndoCount()
    {
        return tvk::engine_state::getUndoStates()[tvk::engine_state::UNDO_ANIMATION].size();
    }
    MotorEditHolderView* holder() const { return window->getMotorEditHolderView(); }
};

} // namespace tvk::test

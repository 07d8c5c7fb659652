// The transform gizmos on the rig canvas around a selected bone: the move gizmo the canvas
// shows on the picked bone's handle, and the ring and scale gizmos driven the same way, checked
// on their places, their picks and the drawn pixels.
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "render/components/axis_handles.h"
#include "render/render_basic_texture_entity.h"
#include "rig_canvas_fixture.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdlib>

namespace {

// Clicks the root bone through real Qt mouse events, checks the move gizmo that then stands on its
// tip, and places the ring and scale gizmos on its joint by hand. Clicks and pixel reads both go
// from world to view through toScreen, so the camera is framed once and must then stay put, or the
// picture taken before the click could not be compared with the later ones. start() has to run
// first, since the canvas pointer is null until then.
class RigCanvasGizmos : public tvk::test::rigCanvasScaledProject {
protected:
    meshBone* bone(const std::string& name) const
    {
        return character()->getRenderCompositions().front()->getBonesMap().at(name);
    }
    void click(glm::vec2 world)
    {
        const QPointF local = toScreen(world);
        // Qt's buttons argument is the state after the event: the left button is held on the press
        // and no longer on the release.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, local, canvas->mapToGlobal(local), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        }
        drawFrame();
        drawFrame();
    }
    QRgb pixel(const QImage& image, glm::vec2 world) const
    {
        // View points serve directly as pixel indices, so the picture needs one pixel per view
        // point and the camera it was drawn with.
        const QPointF p = toScreen(world);
        return image.pixel(int(p.x()), int(p.y()));
    }
    static int difference(QRgb a, QRgb b)
    {
        // The sum runs from 0 to 765; a grey step of 20 in all three channels gives 60, which just
        // misses the checks for more than 60.
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
};

} // namespace

TEST_F(RigCanvasGizmos, TheGizmosSitAroundTheSelectedBoneAndPickTheirHandles)
{
    start();
    canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
    drawFrame();
    const glm::vec2 joint = bone("root")->getWorldStartPt(), tip = bone("root")->getWorldEndPt();
    // Drawn while nothing is selected, as the base for the pixel comparisons below.
    const QImage bare = drawFrame();

    click(0.5f * (joint + tip));
    auto* move =
        dynamic_cast<simpleAxisMoveComponent*>(canvas->getPickerComponent("node_translate_component"));
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(move->isActive());
    const QImage moving = drawFrame();
    // The canvas drives it as the protocol says: W = H from the camera, centred on the tip.
    const float w = move->width;
    EXPECT_NEAR(move->knobCentre->position.x, tip.x, 1e-3f);
    EXPECT_NEAR(move->knobCentre->position.y, tip.y, 1e-3f);
    EXPECT_NEAR(move->arrowY->size.y, 0.6f * w, 1e-4f);
    // Half of the 0.6 w arrow length. The probes 0.25 w further out lie 0.55 w from the tip, clear
    // of the centre knob and just short of the arrow's end.
    const glm::vec2 arrowY = tip + glm::vec2(0.0f, 0.3f * w), arrowX = tip + glm::vec2(0.3f * w, 0.0f);
    EXPECT_EQ(move->pickHandle(tip.x, tip.y), 3);
    EXPECT_EQ(move->pickHandle(arrowY.x, arrowY.y + 0.25f * w), 1);
    EXPECT_EQ(move->pickHandle(arrowX.x + 0.25f * w, arrowX.y), 2);
    EXPECT_GT(difference(pixel(bare, arrowY + glm::vec2(0.0f, 0.25f * w)),
                         pixel(moving, arrowY + glm::vec2(0.0f, 0.25f * w))),
              60)
        << "the vertical arrow is drawn";
    ASSERT_TRUE(
        moving.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_move_gizmo.png").string())));

    // The ring and the scale gizmo placed on the bone's joint as the canvas places its handles.
    auto* rotate =
        dynamic_cast<simpleAxisRotateComponent*>(canvas->getPickerComponent("node_rotate_component"));
    auto* scale = dynamic_cast<simpleAxisScaleComponent*>(canvas->getPickerComponent("node_scale_component"));
    ASSERT_NE(rotate, nullptr);
    ASSERT_NE(scale, nullptr);
    for (axisHandleComponent* handle :
         {static_cast<axisHandleComponent*>(rotate), static_cast<axisHandleComponent*>(scale)}) {
        handle->setConstantProperty("posX", joint.x);
        handle->setConstantProperty("posY", joint.y);
        handle->setActive(true);
    }
    drawFrame();
    const QImage all = drawFrame();
    const float s = scale->width;
    EXPECT_NEAR(scale->knobY->position.y, joint.y + s, 1e-3f);
    EXPECT_NEAR(scale->knobX->position.x, joint.x + s, 1e-3f);
    EXPECT_EQ(scale->pickHandle(joint.x, joint.y + s), 1);
    EXPECT_EQ(scale->pickHandle(joint.x + s, joint.y), 2);
    // With a width of 2 the probe lies 0.9 beside the joint, just within the half width of 1.
    EXPECT_TRUE(rotate->hitTestRing(joint.x + 0.45f * rotate->width, joint.y));
    EXPECT_GT(difference(pixel(bare, joint + glm::vec2(0.0f, s)), pixel(all, joint + glm::vec2(0.0f, s))), 60)
        << "the scale gizmo's vertical knob is drawn";
    ASSERT_TRUE(
        all.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_gizmos.png").string())));
    for (axisHandleComponent* handle :
         {static_cast<axisHandleComponent*>(rotate), static_cast<axisHandleComponent*>(scale)})
        handle->setActive(false);
}

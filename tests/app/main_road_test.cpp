// The product's main road through the window: a picture made into a project, meshed, rigged and
// weighted on its pages, an FK motor keyed at two frames in the key rows, played with the
// playback bar, a second clip made in the clip manager, saved, and exported as runtime JSON
// that the runtime player loads and poses as the canvas does.

#include "app/animate/anim_clip_manager.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "app/editing/rig_build_modes.h"
#include "app/editing/rig_build_weight_panel.h"
#include "app/editing/texture_grid_render_view.h"
#include "app/motors/motor_edit_view.h"
#include "app/motors/motor_install_window.h"
#include "app/shell/app_interface_host.h"
#include "app/shell/data_input_window.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/render_pose_mesh_entity.h"
#include "rig_build_fixture.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace {

namespace DU = DrovaneUtilities;
using tvk::test::answerNextAlert;

// Types the value into the next value prompt that opens (the value dialog with its help text,
// or the plain alert for a curve without one) and confirms it.
void answerNextValuePrompt(const QString& value)
{
    tvk::test::answerWhenOpen(
        "the value " + value.toStdString() + " for the next value prompt",
        [] {
            QWidget* modal = QApplication::activeModalWidget();
            return qobject_cast<DataInputWindowController*>(modal) || qobject_cast<alertDialog*>(modal) ? modal
                                                                                                        : nullptr;
        },
        [value](QWidget& modal) {
            if (auto* dialog = qobject_cast<DataInputWindowController*>(&modal)) {
                dialog->inputTextVal->setText(value);
                dialog->okBtn->click();
                return;
            }
            modal.findChild<QLineEdit*>("alertTextField")->setText(value);
            for (QPushButton* button : modal.findChildren<QPushButton*>())
                if (button->text() == "OK") button->click();
        });
}

class MainRoad : public tvk::test::RigBuilding {
protected:
    meshBone* rigBone(const std::string& name) const
    {
        meshBoneComposition& rig = *DU::getGlobalBoneComposition();
        return rig.getRootBone() ? rig.getRootBone()->findBoneByName(name) : nullptr;
    }
    void mouseOn(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void clickOn(QWidget* target, QPointF at)
    {
        mouseOn(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouseOn(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // The surface point (y down) over the middle of the row's cell of the frame.
    static QPointF cellPoint(const KnotEditorHolderView& keys, const WinSplineKnots& row, int frame)
    {
        const float surfaceHeight = float(keys.gl_view->height());
        for (const WinSplineKnots::frameCell& cell : row.getCells())
            if (cell.frame == frame) {
                const float x = cell.x + row.getScrollOffset() + 0.5f * row.getCellWidth();
                const float y = row.originY + keys.getVertScrollDisplace() + 0.5f * row.getHeight();
                return QPointF(x, surfaceHeight - y);
            }
        return QPointF(-1, -1);
    }
    RigRenderView* animation() const { return window->getRigRenderView(); }
    renderPoseMeshEntity* character() const { return animation()->getPoseAnimRender(); }
    bool settled() const
    {
        return character() && !animation()->getRecomputeCache() && !animation()->isRecomputing();
    }
};

TEST_F(MainRoad, APictureBecomesACharacterAnimatedInTheWindowThatTheRuntimePlayerPosesAsTheCanvas)
{
    window->resize(1400, 900);
    // Meshed: the meshing page remeshes the picture into its two bars.
    DU::setMainMode(DU::MAIN_MODE_TEXTURE);
    window->focusSplitView();
    TextureGridRenderView* meshing = window->getTextureRenderView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meshing->getInitReady() && meshing->getNumRegions() == 2; }));
    meshing->remesh(24, 24, 0.0f, 0.0f, 0.0f, 0.1f);
    ASSERT_EQ(DU::getGlobalMeshGrid()->getGridEntities().size(), 2u);

    // Rigged and weighted on the rig page: the bars dropped side by side, a bone along each,
    // smart weighting over both.
    DU::setMainMode(DU::MAIN_MODE_BODY_PART);
    window->focusSplitView();
    frames();
    ASSERT_NO_FATAL_FAILURE(placeBothBars());
    rigBuildModes* modes = window->getRigBuildModes();
    modes->setBoneEditMode(BoneRenderView::kBoneRigMode);
    modes->setBoneSubmode(BoneRenderView::kAddBones);
    click(b2Vec2(-14, 0));
    click(b2Vec2(2, 0));
    ASSERT_NE(rigBone("Bone_1"), nullptr);
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        rigBone("Bone_0")->setRestEndPt(glm::vec4(-2, 0, 0, 1));
        rigBone("Bone_1")->setRestStartPt(glm::vec4(2, 0, 0, 1));
        rigBone("Bone_1")->setRestEndPt(glm::vec4(14, 0, 0, 1));
        DU::getGlobalBoneComposition()->getRootBone()->computeRestParentTransforms();
    }
    frames();
    modes->setBoneSubmode(BoneRenderView::kWeightBones);
    modes->swapBoneSplitView(BoneRenderView::kSmartWeight);
    BoneWeightView* weights = modes->getWeightView();
    ASSERT_NE(weights, nullptr);
    weights->smartWeightAllBtn->click();
    frames();

    // Animating: the character posed on the animation page.
    tvk::test::showAnimatePage(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    PlaybackView* bar = window->getPlaybackView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));

    // An FK motor installed on the right bar's bone from the bone motor panel's install sheet;
    // a click on the bone picks it and its motor.
    auto boneMiddle = [&] {
        meshBone* bone = character()->getRenderCompositions().front()->getBonesMap().at("Bone_1");
        return 0.5f * (glm::vec2(bone->getWorldStartPt()) + glm::vec2(bone->getWorldEndPt()));
    };
    auto clickBone = [&] {
        const glm::vec2 world = boneMiddle();
        const b2Vec2 centre = animation()->getCameraPos();
        const float w = animation()->getCameraWidth(), h = animation()->getCameraHeight();
        const QPointF at((world.x - (centre.x - w / 2)) / w * animation()->width(),
                         (1.0 - (world.y - (centre.y - h / 2)) / h) * animation()->height());
        clickOn(animation(), at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return DU::getSelectedBoneMotor() != nullptr; }));
    };
    clickBone();
    ASSERT_EQ(DU::getSelectedBones().size(), 1u);
    EXPECT_EQ(DU::getSelectedBones().front()->getName(), "Bone_1");
    MotorEditView* motorPanel = window->getMotorEditView();
    ASSERT_NE(motorPanel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return motorPanel->installMotorBtn->isEnabled(); }));
    motorPanel->installMotorBtn->click();
    MotorInstallWindowController* installer = delegate.getMotorInstallWindowController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installer->isVisible(); }));
    const std::vector<std::string> types = installer->getTypeNames();
    const auto fk = std::find(types.begin(), types.end(), "meshFKMotor");
    ASSERT_NE(fk, types.end());
    installer->motorListView->setCurrentRow(int(fk - types.begin()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !installer->isVisible() && settled(); }, 30000));
    clickBone();
    meshBonesMotor* motor = DU::getSelectedBoneMotor();
    ASSERT_EQ(motor->getTypeName(), "meshFKMotor");

    // Its curves show as key rows; the angle is keyed at frames 0 and 20 in them.
    KnotEditorHolderView* keys = window->getTimelineView()->getKnotHolderView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys->getEditorViews().empty(); }));
    // Rows are rebuilt whenever the canvas re-reads the curves: found afresh each time.
    auto angleRow = [&]() -> const WinSplineKnots* {
        for (const auto& row : keys->getEditorViews())
            if (row->getPropertyName() == "angle") return row.get();
        return nullptr;
    };
    ASSERT_NE(angleRow(), nullptr);
    keys->zoom_slider->setValue(15);
    const std::string motorName = motor->getName();
    for (const auto& [frame, value] : {std::pair{0, "0"}, std::pair{20, "60"}}) {
        // The rows are held off while the canvas bakes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && !keys->getDisableView(); }, 30000));
        clickOn(keys->gl_view, cellPoint(*keys, *angleRow(), frame));
        ASSERT_EQ(keys->getSingleValIndex(), frame);
        answerNextValuePrompt(value);
        keys->keyBtn->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    }
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    EXPECT_TRUE(angle->hasKeyAtTime(20.0f));
    EXPECT_FLOAT_EQ(angle->getPointValueAtTime(20.0f), 60.0f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return angleRow() && angleRow()->getKeyFrames().count(20) == 1; }));

    // The header moves the current frame.
    const QPointF header(cellPoint(*keys, *angleRow(), 10).x(), 5.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && !keys->getDisableView(); }, 30000));
    clickOn(keys->gl_view, header);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DU::getCurrentTime() == 10; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    QImage keyedRows = keys->gl_view->grabFramebuffer();

    // Played with the bar: the canvas runs through the range and comes back to frame 10.
    DU::setGlobalTimeRange(0, 24);
    bar->updateFrameRangeData();
    bar->setTime(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DU::getCurrentTime() == 10 && settled(); }, 30000));
    int played = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [&](const tvk::Notification&) { ++played; }, MAIN_NOTIFY_FRAME_CHANGE);
    bar->playBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isPlaying(); }, 30000));
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_GE(played, 14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DU::getCurrentTime() == 10; }));

    // The canvas at frame 10: the right bar turned by the halfway angle about its bone's start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    const QImage posed = animation()->grabFramebuffer();
    const int points = character()->getPointCount();
    std::vector<float> canvasPoints;
    animation()->runUnderDrawLock([&] {
        character()->setRenderTime(10.0f);
        character()->updatePose();
        canvasPoints.assign(character()->getPosedPoints(), character()->getPosedPoints() + 3 * size_t(points));
    });

    // A second clip made in the clip manager, then the first loaded again.
    const std::string firstClip = DU::getActiveClipName();
    QPushButton* picker = window->getAnimClipView()->clipBtn;
    // Held off while the canvas bakes or plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isEnabled(); }));
    picker->click();
    AnimClipManagerWindowController* manager = delegate.getAnimClipManagerWindowController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isVisible(); }));
    const QImage managerShot = manager->grab().toImage();
    answerNextAlert("OK", "wave");
    manager->createBtn->click();
    ASSERT_EQ(DU::getActiveClipName(), "wave");
    EXPECT_EQ(picker->text(), "wave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && picker->isEnabled(); }, 30000));
    picker->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isVisible(); }));
    const auto listed = manager->getAnimStrList();
    const int firstRow = int(std::find(listed.begin(), listed.end(), firstClip) - listed.begin());
    manager->clipListView->setCurrentRow(firstRow);
    answerNextAlert("OK", QString(), "Load this animation clip?");
    manager->loadBtn->click();
    ASSERT_EQ(DU::getActiveClipName(), firstClip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 30000));
    motor = DU::getGlobalBonesMotorManager()->findMotorByName(motorName);
    ASSERT_NE(motor, nullptr) << "the first clip keeps its motor";
    angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    EXPECT_FLOAT_EQ(angle->getPointValueAtTime(20.0f), 60.0f);

    // Saved: the file holds both clips and the key.
    window->getMenuItem("saveDocItem")->trigger();
    const std::string saved = readFileToString(DU::getProjectPath() + "/character.csf");
    EXPECT_NE(saved.find("\"wave\""), std::string::npos);
    EXPECT_FALSE(DU::getProjectChanged());

    // Exported as runtime JSON from the canvas's baked clip; the runtime player poses frame 10
    // as the canvas does.
    renderPoseMeshEntity* entity = character();
    const std::string exported = path("character_data.json");
    std::vector<meshBoneExportPacket> packets;
    packets.emplace_back(*entity->getBoneCacheManager(), *entity->getDisplacementCacheManager(),
                         *entity->getUVWarpCacheManager(), *entity->getOpacityCacheManager(), firstClip, 0, 24);
    ASSERT_TRUE(writeRuntimeJSON(packets, *entity->getRenderCompositions().front(), entity->getIndexCount(),
                                 entity->getPointCount(), reinterpret_cast<const int*>(entity->getIndices()),
                                 entity->getPoints(), 1.0f, entity->getUVs(), exported, true, {},
                                 anchorPointHolder(), false, 1));
    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData(exported, data));
    auto runtime = std::make_shared<TarvickModule::Tarvick>(data);
    TarvickModule::TarvickManager player(runtime);
    for (const std::string& name : runtime->GetAnimationNames())
        player.MakeAnimation(data, name);
    player.SetActiveAnimationName(firstClip);
    player.SetIsPlaying(true);
    player.SetRunTime(10.0f);
    player.Update(0.0f);
    const float* runtimePoints = runtime->GetRenderPts();
    float gap = 0.0f;
    for (size_t i = 0; i < canvasPoints.size(); i += 3)
        gap = std::max({gap, std::abs(runtimePoints[i] - canvasPoints[i]),
                        std::abs(runtimePoints[i + 1] - canvasPoints[i + 1])});
    EXPECT_LT(gap, 1e-4f);
    // And the pose is a real one: the right bar has turned away from its rest.
    float moved = 0.0f;
    const float* rest = entity->getPoints();
    for (size_t i = 0; i < canvasPoints.size(); i += 3)
        moved = std::max(moved, std::abs(canvasPoints[i + 1] - rest[i + 1]));
    EXPECT_GT(moved, 1.0f);

    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_road_keyed_rows.png", {keyedRows}, false));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_road_posed.png", {posed, managerShot}, false));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_road_window.png", {window->grab().toImage()}, false));
}

} // namespace

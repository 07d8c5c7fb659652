/*
 * Exercises the cage editing panel's two buttons against a keyed cage on a selected region. Clicks
 * travel from the view to its editBarHost and out through the view's signals, so the tests watch
 * both ends as well as the cage's own curves. The layout and finishing tests use a counting host,
 * while the clearing test starts the application and uses the canvas's real host, because it
 * checks the canvas's recompute flag and the undo states.
 */
#include "app/canvas/rig_render_view.h"
#include "app/motors/deform_mean_value_edit_view.h"
#include "app/motors/edit_bar_host.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "document/live_clip_fixture.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/region_set.h"
#include "support/test_paths.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace engine_state = tvk::engine_state;

// Counts what the bar asks of the window around it.
struct countingBarHost final : editBarHost {
    // Runs the work at once on the calling thread, taking no lock.
    void underDrawLock(const std::function<void()>& work) override { work(); }
    // The three ways of asking for a bake share one counter, so a zero count rules out all of
    // them.
    void askForBake() override { ++bakes; }
    void askForBakeAfter(const std::string&) override { ++bakes; }
    void bakeBeforeNextFrame() override { ++bakes; }
    void boneMotorSelectionChanged() override {}
    void clearKeysEditor() override {}
    void showCurrentTime() override {}
    deformRenderComponent* deformEditor() const override { return nullptr; }
    void finishDeformEditing() override { ++finishes; }
    void showFrame(int32_t) override {}
    void rewindTimeline() override {}
    void addToKeysEditor(interpolatorManager*) override {}
    void highlightInKeysEditor(const std::string&) override {}
    void holdWindow(bool) override {}
    CurveImportWIndowController* curveImportWindow() const override { return nullptr; }

    int bakes = 0;
    int finishes = 0;
};

// The walk clip (frames 0 to 100) with a keyed cage on its one region, which is selected.
class CagePanel : public tvk::test::LiveClip {
protected:
    void SetUp() override
    {
        LiveClip::SetUp();
        regions.add("r", 1, tvk::test::regionSet::gridPts(4, 3, glm::vec2(0, 0), 10.0f),
                    tvk::test::regionSet::gridTris(4, 3));
        regions.build();
        cage = new meshDeformMeanValueMotor();
        cage->installOnRegion(&regions[0], nullptr);
        cage->createDefaultInterpolators(0.0f);
        cage->setName("cage");
        // Joins the key already on the curve from createDefaultInterpolators, so point 3 starts
        // with two keys; the tests below tell a cleared cage from an untouched one by that count.
        pointX(3).setKey(20.0f, 40.0f);
        engine_state::getGlobalDeformMotorManager()->addMotor(cage);
        // The button acts on the cage of the selected region, so the selection is part of the
        // setup.
        engine_state::getSelectedRegions() = {&regions[0]};
    }
    void TearDown() override
    {
        // The selection is global and holds a pointer into this fixture's regions, which are
        // destroyed with the fixture; left in place it would dangle into the next test.
        engine_state::getSelectedRegions().clear();
        LiveClip::TearDown();
    }

    bezierPathSplineInterpolator& pointX(int i)
    {
        // The cast is unchecked: it relies on the first curve of the pair being a
        // bezierPathSplineInterpolator.
        return *static_cast<bezierPathSplineInterpolator*>(cage->getPointCurves(i).first);
    }

    tvk::test::regionSet regions;
    meshDeformMeanValueMotor* cage = nullptr;
};

} // namespace

TEST_F(CagePanel, ButtonsSitCentredOneAboveTheOther)
{
    countingBarHost host;
    DeformMeanValueEditView view(host);
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, tvk::test::kWaitDeadlineMs));
    EXPECT_EQ(view.clearBtn->text(), "Clear Animation");
    EXPECT_EQ(view.doneBtn->text(), "Finished Editing");
    // Centred across the width: (300 - 156) / 2 = 72. The upper button ends at 35 + 45 = 80,
    // leaving a gap of 25 before the lower one at 105.
    EXPECT_EQ(view.clearBtn->geometry(), QRect(72, 35, 156, 45));
    EXPECT_EQ(view.doneBtn->geometry(), QRect(72, 105, 156, 45));
    // Narrowing the view moves the buttons to (200 - 156) / 2 = 22 and leaves their heights in the
    // view alone.
    view.resize(200, 400);
    EXPECT_EQ(view.clearBtn->geometry().topLeft(), QPoint(22, 35));
    EXPECT_EQ(view.doneBtn->geometry().topLeft(), QPoint(22, 105));

    const QImage shot = view.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(tvk::test::screenshotPath("cage_edit_panel.png").string())));
}

TEST_F(CagePanel, ClearAnimationResetsTheCageUndoablyAndHasTheCanvasBakeAgain)
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    RigRenderView* canvas = delegate.getMainWindowController()->getRigRenderView();
    // Both flags are put down first, so that finding the recompute flag up later can only be the
    // click's doing.
    canvas->setRecomputeCache(false);
    canvas->setRunBlockRecomputeCache(false);
    // A start other than 0 shows where the reset puts its key: at the start of the range, not at
    // the default key's time of 0.
    engine_state::setGlobalTimeRange(12, 80);

    DeformMeanValueEditView view(*canvas->getEditBarHost());
    QSignalSpy cleared(&view, &DeformMeanValueEditView::animationCleared);
    // With nothing selected the click must be a complete no-op: no signal, no recompute and both
    // keys kept.
    engine_state::getSelectedRegions().clear();
    QTest::mouseClick(view.clearBtn, Qt::LeftButton);
    EXPECT_EQ(cleared.count(), 0) << "no cage selected";
    EXPECT_FALSE(canvas->getRecomputeCache());
    EXPECT_EQ(pointX(3).getKeyCount(), 2);

    engine_state::getSelectedRegions() = {&regions[0]};
    QTest::mouseClick(view.clearBtn, Qt::LeftButton);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(canvas->getRecomputeCache());
    // A single undo state for the whole reset, and none from the earlier click that found no cage.
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), 1u);
    // The two keys collapse into one, placed at 12, the start of the time range.
    EXPECT_EQ(pointX(3).getKeyCount(), 1);
    EXPECT_TRUE(pointX(3).hasKeyAtTime(12.0f));
}

TEST_F(CagePanel, FinishedEditingTellsTheHolderAndTheCanvas)
{
    countingBarHost host;
    DeformMeanValueEditView view(host);
    QSignalSpy finished(&view, &DeformMeanValueEditView::editingFinished);
    QTest::mouseClick(view.doneBtn, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    // The host is told once and the signal is sent once, so neither listener depends on the other
    // passing the news on.
    EXPECT_EQ(host.finishes, 1);
    EXPECT_EQ(host.bakes, 0) << "finishing keys nothing";
    EXPECT_EQ(pointX(3).getKeyCount(), 2);
}

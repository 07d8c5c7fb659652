// The timeline as a user meets it on a 1280 by 800 screen: the main window at a size that fits
// it, bones picked on the canvas, the key rows found with the wheel and the scroll bar, and the
// curve editor zoomed out; checked on the rows' places and on the display's pixels.

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/spline_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "app/shell/split_view.h"
#include "app/window_project_fixture.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/render_pose_mesh_entity.h"
#include "support/display_picture.h"
#include "support/event_wait.h"

#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <functional>

namespace {

namespace engine_state = tvk::engine_state;

// The main window as a 1280 by 800 screen holds it below its title bar.
const QSize kSmallWindow(1280, 760);

class SmallScreenTimeline : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(resizeWindow(kSmallWindow.width(), kSmallWindow.height()));
        ASSERT_TRUE(window->createProjectFromPath(path("small.tvkProj"), writeBarsImage()));
        buildRig();
        addChainBones();
        tvk::test::showAnimatePage(*window);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getPlaybackView()->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(waitForRigCanvasIdle());
        keys = window->getTimelineView()->getKnotHolderView();
        curves = window->getTimelineView()->getSplineHolderView();
    }

    // Two more bones in a chain from the end of the first, "tip" and "end", turned by FK motors
    // of their own, "nod" and "wag".
    static void addChainBones()
    {
        meshBone* root = engine_state::getGlobalBoneComposition()->getRootBone();
        auto* tip = new meshBone("tip", glm::vec4(0.75f, 0.5f, 0, 1), glm::vec4(0.75f, 0.8f, 0, 1), glm::mat4(1.0f));
        auto* end = new meshBone("end", glm::vec4(0.75f, 0.8f, 0, 1), glm::vec4(0.45f, 0.8f, 0, 1), glm::mat4(1.0f));
        root->addChild(tip);
        tip->addChild(end);
        root->computeRestParentTransforms();
        for (const auto& [bone, name] : {std::pair{tip, "nod"}, std::pair{end, "wag"}}) {
            auto* motor = new meshFKMotor();
            motor->setName(name);
            motor->setBoneChain({bone});
            for (const char* curve : {"angle", "posX", "posY"})
                motor->setInterpolator(curve, new bezierPathSplineInterpolator(0.0f, 0.0f));
            engine_state::getGlobalBonesMotorManager()->addMotor(motor);
        }
    }

    // A click on the middle of the bone on the canvas, as the user picks a bone and its motor.
    void clickBone(const std::string& name, const std::string& motor)
    {
        RigRenderView* canvas = window->getRigRenderView();
        ASSERT_NO_FATAL_FAILURE(waitForRigCanvasIdle());
        const meshBone* bone = canvas->getPoseAnimRender()->getRenderCompositions().front()->getBonesMap().at(name);
        const glm::vec2 middle = 0.5f * (glm::vec2(bone->getWorldStartPt()) + glm::vec2(bone->getWorldEndPt()));
        const b2Vec2 centre = canvas->getCameraPos();
        const float w = canvas->getCameraWidth(), h = canvas->getCameraHeight();
        const QPoint at(int((middle.x - (centre.x - w / 2)) / w * float(canvas->width())),
                        int((1.0f - (middle.y - (centre.y - h / 2)) / h) * float(canvas->height())));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            const meshBonesMotor* selected = engine_state::getSelectedBoneMotor();
            return selected && selected->getName() == motor;
        }));
        tvk::test::runQueued();
    }

    // The rows of the motor, in stacking order.
    std::vector<const WinSplineKnots*> rowsOf(const std::string& motor) const
    {
        std::vector<const WinSplineKnots*> rows;
        for (const auto& row : keys->getEditorViews())
            if (row->getMotorName() == motor) rows.push_back(row.get());
        return rows;
    }
    // The row's top and bottom on the surface, y down.
    std::pair<float, float> surfaceSpan(const WinSplineKnots& row) const
    {
        const float bottom = float(keys->gl_view->height()) - (row.originY + keys->getVertScrollDisplace());
        return {bottom - row.getHeight(), bottom};
    }
    // The row lies wholly between the ruler and the surface's bottom edge.
    testing::AssertionResult whollyShown(const WinSplineKnots& row) const
    {
        const auto [top, bottom] = surfaceSpan(row);
        if (top >= 20.0f - 0.5f && bottom <= float(keys->gl_view->height()) + 0.5f)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << row.getMotorName() << "/" << row.getPropertyName() << " spans " << top
                                           << " to " << bottom << " of a surface " << keys->gl_view->height()
                                           << " high under a 20 high ruler";
    }
    // The display shows each row's label, in the colour given, at the row's place; waited for,
    // since the display catches up with the frames drawn a little later. The rows are found
    // afresh each time: the editor makes its rows anew when the rig's motors change.
    using rowsFinder = std::function<std::vector<const WinSplineKnots*>()>;
    testing::AssertionResult labelsShown(const rowsFinder& rows, QColor expected) const
    {
        tvk::test::runQueued();
        testing::AssertionResult last = testing::AssertionSuccess();
        (void)tvk::test::processEventsUntil([&] {
            const QImage shown = tvk::test::displayedPicture(keys->gl_view);
            for (const WinSplineKnots* row : rows())
                if (!(last = labelShown(shown, *row, expected))) return false;
            return true;
        });
        return last;
    }
    // The motor's rows, found when asked.
    rowsFinder rowsFound(const std::string& motor) const
    {
        return [this, motor] { return rowsOf(motor); };
    }
    // The motor's first or last row, found when asked.
    rowsFinder rowFound(const std::string& motor, bool last) const
    {
        return [this, motor, last] {
            const std::vector<const WinSplineKnots*> rows = rowsOf(motor);
            return rows.empty() ? rows : std::vector{last ? rows.back() : rows.front()};
        };
    }
    testing::AssertionResult labelShown(const QImage& shown, const WinSplineKnots& row, QColor expected) const
    {
        const float bottom = float(keys->gl_view->height()) - (row.originY + keys->getVertScrollDisplace());
        const QPoint at(190, int(bottom - 0.5f * row.getHeight()));
        if (!shown.rect().contains(at))
            return testing::AssertionFailure() << row.getMotorName() << "/" << row.getPropertyName()
                                               << "'s label is off the surface";
        const QColor seen = shown.pixelColor(at);
        if (std::abs(seen.red() - expected.red()) <= 3 && std::abs(seen.green() - expected.green()) <= 3 &&
            std::abs(seen.blue() - expected.blue()) <= 3)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << row.getMotorName() << "/" << row.getPropertyName() << "'s label shows "
                                           << seen.name().toStdString() << ", not " << expected.name().toStdString();
    }
    void wheel(QWidget* over, int notches)
    {
        const QPoint at = over->rect().center();
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    }
    // A click on the scroll bar's part (an arrow, the trough above or below the thumb).
    static void clickScrollBar(QScrollBar* bar, QStyle::SubControl part)
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // The divider between the canvas and the timeline dragged by dy, as the user drags it.
    void dragTimelineDivider(int dy)
    {
        QSplitterHandle* handle = window->getRigCanvasSplitView()->handle(1);
        ASSERT_NE(handle, nullptr);
        const QPoint from = handle->rect().center(), to = from + QPoint(0, dy);
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        tvk::test::runQueued();
    }
    void shot(const std::string& name, const QImage& picture)
    {
        ASSERT_TRUE(tvk::test::saveScreenshotSheet("timeline_small_screen_" + name + ".png", {picture}, false));
    }

    KnotEditorHolderView* keys = nullptr;
    SplineEditorHolderView* curves = nullptr;
};

// The label colours of the key rows: the picked motor's rows in yellow, the others in the grey
// of their motor (the first motor's light one).
const QColor kHighlightedLabel(127, 127, 38);
const QColor kFirstMotorLabel(105, 105, 105);

TEST_F(SmallScreenTimeline, KeyRowsOfEachPickedBoneShowUnderTheRulerAndTheWheelAndScrollBarReachEveryRow)
{
    // The first bone: its motor's three rows all show, none under the ruler.
    ASSERT_NO_FATAL_FAILURE(clickBone("root", "turn"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rowsOf("turn").size() == 3; }));
    for (const WinSplineKnots* row : rowsOf("turn"))
        EXPECT_TRUE(whollyShown(*row));
    EXPECT_TRUE(labelsShown(rowsFound("turn"), kHighlightedLabel));
    // Made anew against the clip's motors, as a bake's end or a clip change asks, the rows keep
    // the pick.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, nullptr);
    tvk::test::runQueued();
    EXPECT_TRUE(labelsShown(rowsFound("turn"), kHighlightedLabel)) << "after the rows were made anew";
    ASSERT_NO_FATAL_FAILURE(shot("first_bone", tvk::test::displayedPicture(window)));

    // The second and third bones: the rows of each join above the others' and are brought
    // into view with it.
    for (const auto& picked : {std::pair{"tip", "nod"}, std::pair{"end", "wag"}}) {
        const char *bone = picked.first, *motor = picked.second;
        ASSERT_NO_FATAL_FAILURE(clickBone(bone, motor));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rowsOf(motor).size() == 3; }));
        for (const WinSplineKnots* row : rowsOf(motor))
            EXPECT_TRUE(whollyShown(*row));
        EXPECT_TRUE(labelsShown(rowsFound(motor), kHighlightedLabel));
        ASSERT_NO_FATAL_FAILURE(shot(std::string("bone_") + bone, tvk::test::displayedPicture(window)));
    }
    ASSERT_EQ(keys->getEditorViews().size(), 9u);
    const WinSplineKnots& firstAngle = *rowsOf("turn").front();
    ASSERT_FALSE(whollyShown(firstAngle)) << "nine rows do not fit: the first motor's angle is scrolled away";

    // The wheel turned towards the user scrolls the rows down to the first motor's angle, a
    // row a notch.
    const float unscrolled = keys->getVertScrollDisplace();
    wheel(keys->gl_view, -1);
    EXPECT_FLOAT_EQ(keys->getVertScrollDisplace() - unscrolled, firstAngle.getHeight()) << "a row a notch";
    for (int notches = 1; notches < 9 && !whollyShown(firstAngle); ++notches)
        wheel(keys->gl_view, -1);
    EXPECT_TRUE(whollyShown(firstAngle));
    EXPECT_TRUE(labelsShown(rowFound("turn", false), kFirstMotorLabel));
    ASSERT_NO_FATAL_FAILURE(shot("wheeled_down", tvk::test::displayedPicture(keys)));

    // The scroll bar's trough above the thumb pages back up to the top row; its down arrow
    // steps a row at a time.
    const WinSplineKnots& lastRow = *rowsOf("wag").back();
    for (int page = 0; page < 3 && !whollyShown(lastRow); ++page)
        clickScrollBar(keys->vertical_scroller, QStyle::SC_ScrollBarSubPage);
    EXPECT_TRUE(whollyShown(lastRow));
    EXPECT_TRUE(labelsShown(rowFound("wag", true), kHighlightedLabel));
    const float before = keys->getVertScrollDisplace();
    clickScrollBar(keys->vertical_scroller, QStyle::SC_ScrollBarAddLine);
    EXPECT_FLOAT_EQ(keys->getVertScrollDisplace() - before, rowsOf("wag").back()->getHeight())
        << "a row per step";
    EXPECT_TRUE(labelsShown(rowFound("wag", false), kHighlightedLabel));
    ASSERT_NO_FATAL_FAILURE(shot("scroll_bar", tvk::test::displayedPicture(keys)));
}

// The curve editor's page, picked by its tab, with the first bone's motor and nothing dragged:
// its toolbar takes one row, and the focused curve's row fills the rest of the page between
// the ruler and the time scroller, its label naming the motor and the curve.
TEST_F(SmallScreenTimeline, TheCurveEditorsRowTakesThePagesHeightUnderTheRulerAndShowsItsLabel)
{
    ASSERT_NO_FATAL_FAILURE(clickBone("root", "turn"));
    QTabBar* tabs = window->getTimelineView()->getTabView()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    WinSplineControlsModule& module = *curves->controlsModule();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return curves->isVisible() && module.focusPanel; }));
    // A bake's end makes the rows anew: they are measured once none is due.
    ASSERT_NO_FATAL_FAILURE(waitForRigCanvasIdle());
    tvk::test::runQueued();
    const QWidget* surface = curves->gl_view;
    EXPECT_LT(std::abs(curves->size_slider->geometry().center().y() - curves->remove_btn->geometry().center().y()), 16)
        << "the sliders share the buttons' row";
    EXPECT_GT(curves->zoom_slider->x(), curves->focusPropertyCombo->geometry().right());
    EXPECT_LT(curves->size_up_icon->geometry().right(), curves->vertical_scroller->x()) << "the row holds them all";
    EXPECT_GE(surface->height(), curves->height() - 60) << "of a page " << curves->height() << " high";

    // Read before the frames are waited for: the rows may be made anew meanwhile.
    const float rowHeight = module.focusPanel->getHeight(), labelWidth = module.focusPanel->getLabelWidth();
    const float bottom = float(surface->height()) - (module.getPanels().front()->originY + module.vertScroll);
    const float top = bottom - rowHeight;
    EXPECT_NEAR(top, 20.0f, 0.5f) << "the row's top lies on the ruler's lower edge";
    EXPECT_LE(bottom, float(surface->height()));
    ASSERT_TRUE(tvk::test::framesShown(curves->gl_view));
    const QImage shown = tvk::test::displayedPicture(curves->gl_view);
    ASSERT_NO_FATAL_FAILURE(shot("curves_page", tvk::test::displayedPicture(window)));

    // The label: the motor's name in white from its left edge, the curve's in pale yellow after it.
    const int middle = int(bottom - 0.5f * rowHeight);
    int white = 0, yellow = 0;
    for (int x = 0; x < int(labelWidth); ++x)
        for (int y = middle - 8; y <= middle + 8; ++y) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++white;
            if (c.red() > 200 && c.green() > 200 && c.blue() < 150) ++yellow;
        }
    EXPECT_GT(white, 10) << "the motor's name";
    EXPECT_GT(yellow, 10) << "the curve's name";

    // Made anew against the clip's motors, as an export or a bake's end asks, the row stays the
    // picked motor's.
    ASSERT_NE(module.focusPanel, nullptr);
    EXPECT_TRUE(module.focusPanel->getHighlighted());
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, nullptr);
    tvk::test::runQueued();
    ASSERT_NE(module.focusPanel, nullptr);
    EXPECT_TRUE(module.focusPanel->getHighlighted()) << "after the rows were made anew";
}

// The curve editor's page, picked by its tab, with the first bone's motor, the timeline
// dragged taller so that its curve shows whole: zoomed all the way out with its slider, the
// ruler still numbers frames, and the row's label stays sharp.
TEST_F(SmallScreenTimeline, TheCurveEditorZoomedOutKeepsItsRulerNumbersAndASharpRowLabel)
{
    engine_state::setGlobalTimeRange(0, 120);
    ASSERT_NO_FATAL_FAILURE(clickBone("root", "turn"));
    QTabBar* tabs = window->getTimelineView()->getTabView()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    WinSplineControlsModule& module = *curves->controlsModule();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return curves->isVisible() && module.focusPanel; }));
    ASSERT_NO_FATAL_FAILURE(dragTimelineDivider(-80));
    const auto rowBottom = [&] {
        return float(curves->gl_view->height()) - (module.getPanels().front()->originY + module.vertScroll);
    };
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rowBottom() - module.focusPanel->getHeight() >= 20.0f; }))
        << "the curve lies under the ruler";
    curves->zoom_slider->setFocus();
    QTest::keyClick(curves->zoom_slider, Qt::Key_Home);
    ASSERT_EQ(curves->zoom_slider->value(), 0);
    tvk::test::runQueued();
    ASSERT_TRUE(tvk::test::framesShown(curves->gl_view));
    const QImage shown = tvk::test::displayedPicture(curves->gl_view);
    ASSERT_NO_FATAL_FAILURE(shot("curves_zoomed_out", tvk::test::displayedPicture(window)));

    // White numbers on the ruler's band, right of the label column, along its width.
    const WinSplineKnots& row = *module.focusPanel;
    std::vector<int> numbered;
    for (int x = int(row.getLabelWidth()); x < shown.width(); ++x)
        for (int y = 2; y < 18; ++y)
            if (qGray(shown.pixel(x, y)) > 200) {
                numbered.push_back(x);
                break;
            }
    ASSERT_FALSE(numbered.empty()) << "the ruler shows no frame number";
    EXPECT_GT(numbered.back() - numbered.front(), shown.width() / 2) << "numbers run along the ruler";

    // The label's white motor name reaches full white, as sharp text does, where blurred text
    // stays grey.
    const int middle = int(rowBottom() - 0.5f * row.getHeight());
    int brightest = 0;
    for (int x = 10; x < 60; ++x)
        for (int y = middle - 8; y <= middle + 8; ++y)
            brightest = std::max(brightest, qGray(shown.pixel(x, y)));
    EXPECT_GE(brightest, 245) << "the label's text is blurred";
}

} // namespace

/*
 * Turns the requests of the motor panels and dialogs into calls on the canvas, the keys editor,
 * the bones panel and the application's dialogs. The adapter stores only the window getter and
 * asks it again on each call that needs the window, so it follows the window as it comes and goes.
 * Canvas requests go through canvas(), while the dialog lookups bypass the window and ask the
 * delegate through dialogOf. A request whose target is absent is dropped without a message, and
 * those with an answer give null or false.
 */
#include "app/shell/motor_hosts_adapter.h"

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/motors/deform_mean_value_edit_view.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/motor_edit_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/tool_window_commands.h"
#include "state/engine_state.h"

#include <QMetaObject>
#include <QPushButton>

namespace {

// The one type for which editDeformMotor puts up an edit bar itself. It is compared as a whole
// string, so callers must pass exactly this spelling.
const char* const kCageType = "meshDeformCageMotor";
// The holder's own deform page, shown again when an edit bar on top of it goes.
constexpr int kDeformTab = 1;

// Null when there is no window and also when the window has no timeline, so callers need a single
// test for both.
KnotEditorHolderView* keysEditorOf(const MainWindowController* window)
{
    TimelineView* timeline = window ? window->getTimelineView() : nullptr;
    return timeline ? timeline->getKnotHolderView() : nullptr;
}

MotorEditView* bonesPanelOf(const MainWindowController* window)
{
    return window ? window->getMotorEditView() : nullptr;
}

} // namespace

// Null covers both a missing window and a window without a canvas. The result is meant for the
// call at hand and is not stored.
RigRenderView* motorHostsAdapter::canvas() const
{
    MainWindowController* shown = window();
    return shown ? shown->getRigRenderView() : nullptr;
}

// ---- The rig under the canvas ----

void motorHostsAdapter::underDrawLock(const std::function<void()>& work)
{
    // Unlike the requests below, this one still acts without a canvas: the caller's edit lies
    // inside the work, so dropping the work would lose the edit.
    if (RigRenderView* view = canvas())
        view->runUnderDrawLock(work);
    else
        work();
}

void motorHostsAdapter::askForBake()
{
    if (RigRenderView* view = canvas()) view->setRecomputeCache(true);
}

void motorHostsAdapter::askForBakeAfter(const std::string& done)
{
    if (RigRenderView* view = canvas()) view->bakeAfter(QString::fromStdString(done));
}

void motorHostsAdapter::bakeBeforeNextFrame()
{
    if (RigRenderView* view = canvas()) view->setRunBlockRecomputeCache(true);
}

void motorHostsAdapter::boneMotorSelectionChanged()
{
    if (RigRenderView* view = canvas()) view->doMotorSelectionChange();
}

void motorHostsAdapter::clearKeysEditor()
{
    if (KnotEditorHolderView* keys = keysEditorOf(window())) {
        // The managers are cleared before the refresh. The other way round, the views would be
        // refreshed while the old managers were still in place.
        keys->clearInterpolateManagers();
        keys->refreshEditorViews();
    }
}

void motorHostsAdapter::showCurrentTime()
{
    // Sets no new time: the engine state's own current time is read at the call and handed to the
    // canvas.
    if (RigRenderView* view = canvas()) view->updateToTime(float(tvk::engine_state::getCurrentTime()));
}

// ---- The rest of the window ----

void motorHostsAdapter::refreshBoneMotorPanel()
{
    if (MotorEditView* panel = bonesPanelOf(window())) panel->updateViewData();
}

void motorHostsAdapter::disableConvertFK()
{
    // This only turns the button off, and nothing in this adapter turns it on again.
    if (MotorEditView* panel = bonesPanelOf(window())) panel->getConvertFKBtn()->setEnabled(false);
}

// Switches the canvas to deform editing, then uses the holder's tab count to tell whether the
// switch brought its own bar. With 2 tabs before and 3 after, the work is done. With 2 before and
// 2 after, a cage motor gets its bar from here and other types get none.
void motorHostsAdapter::editDeformMotor(const std::string& typeName)
{
    MainWindowController* shown = window();
    RigRenderView* view = canvas();
    // A canvas can only come from a window, so past this line shown is not null either.
    if (!view) return;
    MotorEditHolderView* holder = shown->getMotorEditHolderView();
    // Has to be read before the switch, since the switch is what may add a tab.
    const int pages = holder->getTabCount();
    view->switchToDeformEditRender(true, typeName);
    // The canvas may push the bar itself; the cage's bar is pushed here when it did not.
    if (holder->getTabCount() != pages || typeName != kCageType || !view->getEditBarHost()) return;
    // The bar takes the host by reference, which is why a canvas without an edit bar host has
    // already returned above.
    auto* bar = new DeformMeanValueEditView(*view->getEditBarHost());
    // The holder is the context of both the connection and the queued call. If it is destroyed
    // first, neither runs, so the captured pointer is not used after its object is gone.
    QObject::connect(bar, &DeformMeanValueEditView::editingFinished, holder, [holder] {
        // Taken down once its click is over.
        QMetaObject::invokeMethod(
            holder,
            [holder] {
                // Takes off whatever is on top when the queued call runs, not this bar by its
                // pointer, so it relies on the bar still being the top view.
                holder->removeTopHolderView();
                holder->setTab(kDeformTab);
            },
            Qt::QueuedConnection);
    });
    // The bar is added before the top tab is chosen, so that the tab brought forward is the new
    // one.
    holder->addHolderView(bar, "MOTOR_EDIT_MODE");
    holder->setTopTab();
}

void motorHostsAdapter::showAnimController()
{
    if (MainWindowController* shown = window()) shown->showAnimController(true);
}

void motorHostsAdapter::tellUser(const std::string& message)
{
    if (MainWindowController* shown = window()) shown->tellUser(QString::fromStdString(message));
}

// ---- The application's dialogs ----

namespace {

// The dialog type is deduced from the getter, so a method below that names a getter of an
// unrelated type does not compile. Without a delegate the answer is null, and callers must be
// ready for that.
template <typename Dialog> Dialog* dialogOf(Dialog* (AppDelegate::*getter)() const)
{
    const AppDelegate* delegate = getAppDelegate();
    return delegate ? (delegate->*getter)() : nullptr;
}

} // namespace

MotorInstallWindowController* motorHostsAdapter::motorInstallWindow() const
{
    return dialogOf(&AppDelegate::getMotorInstallWindowController);
}

ConvertFKViewController* motorHostsAdapter::convertFKWindow() const
{
    return dialogOf(&AppDelegate::getConvertFKWindowController);
}

PartsTransferWindowController* motorHostsAdapter::pathTransferWindow() const
{
    return dialogOf(&AppDelegate::getPathTransferWindowController);
}

PathBonesListWindowController* motorHostsAdapter::pathBonesWindow() const
{
    return dialogOf(&AppDelegate::getPathBonesMotorWindow);
}

DeformMotorWindowController* motorHostsAdapter::deformInstallWindow() const
{
    return dialogOf(&AppDelegate::getDeformMotorInstallWindowController);
}

SpriteSwapWindowController* motorHostsAdapter::spriteSwapWindow() const
{
    return dialogOf(&AppDelegate::getSpriteSwapWindowController);
}

SwapImageWindowController* motorHostsAdapter::swapImageWindow() const
{
    return dialogOf(&AppDelegate::getSwapImageWindowController);
}

GuideInstallWindowController* motorHostsAdapter::guideInstallWindow() const
{
    return dialogOf(&AppDelegate::getGuideInstallWindowController);
}

FieldInstallMotorWindowController* motorHostsAdapter::fieldInstallWindow() const
{
    return dialogOf(&AppDelegate::getFieldInstallWindow);
}

FieldAssignWindowController* motorHostsAdapter::fieldAssignWindow() const
{
    return dialogOf(&AppDelegate::getFieldAssignWindow);
}

DataInputWindowController* motorHostsAdapter::dataInputWindow() const
{
    return dialogOf(&AppDelegate::getDataInputWindow);
}

void motorHostsAdapter::openMotionCapture(meshGuideVideo* guide)
{
    openMotionCaptureWindow(guide);
}

std::string motorHostsAdapter::pickAnimCapture()
{
    return pickAnimCaptureName();
}

// ---- The canvas's parts ----

void motorHostsAdapter::addPath()
{
    // The caller has no say in the place or time: the origin and the engine's current time are
    // passed.
    if (RigRenderView* view = canvas())
        view->addPathRender(b2Vec2(0.0f, 0.0f), tvk::engine_state::getCurrentTime());
}

void motorHostsAdapter::removePath(const std::string& name)
{
    if (RigRenderView* view = canvas()) view->removePathRender(name);
}

void motorHostsAdapter::duplicatePath(const std::string& name)
{
    if (RigRenderView* view = canvas()) view->duplicatePathRender(name);
}

void motorHostsAdapter::editSelectedPath()
{
    if (RigRenderView* view = canvas()) view->switchToPathEditRender(true);
}

void motorHostsAdapter::addWarp()
{
    if (RigRenderView* view = canvas()) view->addWarp();
}

void motorHostsAdapter::removeWarp(meshWarpMotor* warp)
{
    if (RigRenderView* view = canvas()) view->removeWarp(warp);
}

void motorHostsAdapter::editSelectedWarp()
{
    if (RigRenderView* view = canvas()) view->switchToWarpEditRender(true);
}

bool motorHostsAdapter::addGuide(const std::string& kind, const std::string& file)
{
    RigRenderView* view = canvas();
    // False stands for a missing canvas as well as for a refusal by the canvas, and the caller
    // cannot tell the two apart. removeGuide answers the same way.
    return view && view->addGuide(kind, file);
}

bool motorHostsAdapter::removeGuide(const std::string& name, bool removeFile)
{
    RigRenderView* view = canvas();
    return view && view->removeGuide(name, removeFile);
}

void motorHostsAdapter::showForceFields()
{
    if (RigRenderView* view = canvas()) view->createForceFieldRenders(true);
}

void motorHostsAdapter::removeForceField(forceFieldMotor* field)
{
    if (RigRenderView* view = canvas()) view->removeForceField(field);
}

motorHostsAdapter& applicationMotorHosts()
{
    // Made on the first call and kept until the program ends. The lambda looks up the main window
    // at each request, so a reference taken before that window exists starts working once it does.
    static motorHostsAdapter hosts([] { return getMainWindowController(); });
    return hosts;
}

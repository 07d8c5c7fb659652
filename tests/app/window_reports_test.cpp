// What the main window tells the user as it goes, met as a user meets it in a window that fits a
// 1280 by 800 screen: the title naming the project and marking its unsaved changes, the status
// bar after a deletion, an undo and a redo, the file pickers starting where the files of their
// kind are, the alert for a project that cannot be read naming its folder, a failed save's alert
// with nothing of the save left on the canvas behind it, and controls whose texts fit.

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/alert_dialog.h"
#include "app/controls/outline_cells.h"
#include "app/controls/segmented_control.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/rig_build_modes.h"
#include "app/editing/rig_build_weight_panel.h"
#include "app/motors/motor_edit_view.h"
#include "app/motors/motor_install_window.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "app/outline/rig_build_lists.h"
#include "app/window_project_fixture.h"
#include "foundation/file_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "platform/version.h"
#include "render/render_pose_mesh_entity.h"
#include "support/display_picture.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <filesystem>

namespace {

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

// What a file picker showed when it opened.
struct PickerSeen {
    bool shown = false;
    QString folder;
};

// Answers the next file picker as the user would, choosing the path (or cancelling when none
// is given), and notes the folder it opened in.
std::shared_ptr<PickerSeen> answerNextPicker(const QString& choice = QString())
{
    auto seen = std::make_shared<PickerSeen>();
    tvk::test::answerNextModal<QFileDialog>("the next file picker", [=](QFileDialog& picker) {
        seen->shown = true;
        seen->folder = picker.directory().absolutePath();
        if (choice.isEmpty()) {
            picker.reject();
            return;
        }
        picker.selectFile(choice);
        QMetaObject::invokeMethod(&picker, "accept");
    });
    return seen;
}

QString absolute(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).absolutePath();
}

class WindowReports : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(resizeWindow(1280, 760));
    }

    QString statusSays() const { return window->statusBar()->currentMessage(); }
    // The title the window manager is given: Qt turns the "[*]" into a star or leaves it out.
    QString shownTitle() const { return window->windowHandle()->title(); }
    testing::AssertionResult menu(const QString& title, const QString& item)
    {
        return tvk::test::chooseMenuItem(window, title, item);
    }
    // What the display shows of the window once its canvases have drawn the last step and it
    // has painted it.
    void shot(const std::string& name)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        for (const BaseOpenGLRenderView* canvas : window->findChildren<BaseOpenGLRenderView*>())
            if (canvas->isVisible()) {
                ASSERT_TRUE(tvk::test::canvasRests(*canvas));
            }
        window->repaint();
        ASSERT_TRUE(tvk::test::saveScreenshotSheet("window_reports_" + name + ".png",
                                                   {tvk::test::displayedPicture(window)}, false));
    }
    // The rig page shown from the Edit menu, its regions listed.
    void showRigPage(int regions)
    {
        ASSERT_TRUE(menu("Edit", "Rig"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && regionRows() == regions;
        }));
    }
    int regionRows() const { return window->getBoneRegionView()->getOutlineView()->model()->rowCount(); }
    void clickRegionRow(int row)
    {
        QTreeView* list = window->getBoneRegionView()->getOutlineView();
        const QAbstractItemModel* model = list->model();
        const QRect cell = list->visualRect(model->index(row, model->columnCount() - 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // The toolbar's button of the item.
    QToolButton* toolbarButton(const char* identifier) const
    {
        QAction* item = window->getToolbarItem(identifier);
        return item ? window->getMainToolBar()->widgetForAction(item)->findChild<QToolButton*>() : nullptr;
    }
};

TEST_F(WindowReports, TheTitleNamesTheProjectAndMarksItsChangesAndTheStatusBarSaysWhatADeleteUndoAndRedoDid)
{
    EXPECT_EQ(shownTitle().toStdString(), tvk::programName()) << "no project yet";
    const std::string project = path("reports.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    buildRig();
    const QString program = QString::fromUtf8(tvk::programName());
    const QString saved = "reports.tvkProj - " + program, changed = "reports.tvkProj* - " + program;
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return shownTitle() == changed; })) << shownTitle().toStdString();
    ASSERT_TRUE(menu("File", "Save"));
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return shownTitle() == saved; })) << shownTitle().toStdString();

    // A region picked in the rig page's list and deleted with the list's button.
    ASSERT_NO_FATAL_FAILURE(showRigPage(2));
    clickRegionRow(0);
    QPushButton* remove = window->getBoneRegionView()->getRemoveButton();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return remove->isEnabled(); }));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return regionRows() == 1; }));
    EXPECT_EQ(statusSays().toStdString(), "Deleted 1 region from the rig; Edit > Undo brings it back");
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return shownTitle() == changed; })) << shownTitle().toStdString();
    ASSERT_NO_FATAL_FAILURE(shot("region_deleted"));

    ASSERT_TRUE(menu("Edit", "Undo"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return regionRows() == 2; }));
    EXPECT_EQ(statusSays().toStdString(), "Undid the last change on the Rig page; 0 more can be undone");
    ASSERT_NO_FATAL_FAILURE(shot("undone"));
    ASSERT_TRUE(menu("Edit", "Redo"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return regionRows() == 1; }));
    EXPECT_EQ(statusSays().toStdString(), "Redid the last change undone on the Rig page; 0 more can be redone");

    // Saved, the mark goes.
    ASSERT_TRUE(menu("File", "Save"));
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return shownTitle() == saved; })) << shownTitle().toStdString();
    ASSERT_NO_FATAL_FAILURE(shot("saved"));
}

// A message stands only while what it says holds: an edit after it, or another page, takes it
// away. Making and opening a project say so.
TEST_F(WindowReports, AMessageGoesOnceTheProjectOrThePageChangesAfterIt)
{
    const std::string project = path("said.tvkProj"), picture = writeBarsImage();
    ASSERT_TRUE(window->createProjectFromPath(project, picture));
    tvk::test::runQueued();
    EXPECT_EQ(statusSays().toStdString(), "Made the project " + project + " from " + picture);
    ASSERT_TRUE(menu("File", "Save"));
    EXPECT_EQ(statusSays().toStdString(), "Nothing to save: no change since the last save of " + project);
    buildRig();
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return statusSays().isEmpty(); })) << "an edit came after it";

    ASSERT_TRUE(menu("File", "Save"));
    tvk::test::runQueued();
    EXPECT_EQ(statusSays().toStdString(), "Saved " + project);
    ASSERT_NO_FATAL_FAILURE(showRigPage(2));
    EXPECT_TRUE(statusSays().isEmpty()) << "said on the Meshing page";

    answerNextFileDialog(QString::fromStdString(project));
    ASSERT_TRUE(menu("File", "Open…"));
    tvk::test::runQueued();
    EXPECT_EQ(statusSays().toStdString(), "Opened " + project);
}

TEST_F(WindowReports, FilePickersStartBesideTheOpenProjectOrWhereTheirKindWasLastPicked)
{
    fs::create_directories(path("projects"));
    fs::create_directories(path("art"));
    const std::string first = path("art/bars.png"), second = path("art/more.png");
    ASSERT_TRUE(tvk::test::writeBarsImage(first));
    ASSERT_TRUE(tvk::test::writeBarsImage(second));
    const std::string project = path("projects/first.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, first));
    tvk::test::runQueued();

    // Project folders are picked beside the open project.
    auto saveAs = answerNextPicker();
    ASSERT_TRUE(menu("File", "Save As…"));
    ASSERT_TRUE(saveAs->shown);
    EXPECT_EQ(saveAs->folder.toStdString(), absolute(path("projects")).toStdString());

    // No picture picked yet: the picture picker opens in the project's own folder; once one is
    // picked, beside it.
    QToolButton* pictureButton = toolbarButton("MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID");
    ASSERT_NE(pictureButton, nullptr);
    auto firstPick = answerNextPicker(QString::fromStdString(second));
    answerNextAlert("No", QString(), "Remesh because you just imported a new texture image?");
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(pictureButton, Qt::LeftButton); },
                                          "Import Single Image"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return firstPick->shown; }));
    EXPECT_EQ(firstPick->folder.toStdString(), absolute(project).toStdString());
    tvk::test::runQueued();
    auto secondPick = answerNextPicker();
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(pictureButton, Qt::LeftButton); },
                                          "Import Single Image"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return secondPick->shown; }));
    EXPECT_EQ(secondPick->folder.toStdString(), absolute(path("art")).toStdString());

    // The pictures' folder is theirs alone: project folders are still picked beside the project.
    auto open = answerNextPicker();
    ASSERT_TRUE(menu("File", "Open…"));
    ASSERT_TRUE(open->shown);
    EXPECT_EQ(open->folder.toStdString(), absolute(path("projects")).toStdString());
}

// The picture picker's detail columns show a file's size, type and date whole, inside its
// width.
TEST_F(WindowReports, ThePicturePickersColumnsShowEachSizeWhole)
{
    const std::string project = path("sizes.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    tvk::test::runQueued();
    const std::string large = project + "/large.png";
    writeStringToFile(large, std::string(41 * 1024 + 300, 'x'));
    QToolButton* pictureButton = toolbarButton("MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID");
    ASSERT_NE(pictureButton, nullptr);
    QStringList cut;
    bool looked = false;
    tvk::test::answerNextModal<QFileDialog>("the picture picker", [&](QFileDialog& picker) {
        auto* details = picker.findChild<QTreeView*>("treeView");
        auto* files = picker.findChild<QFileSystemModel*>();
        EXPECT_TRUE(details && files && details->isVisible());
        if (details && files) {
            const QModelIndex name = files->index(QString::fromStdString(large));
            EXPECT_TRUE(tvk::test::processEventsUntil([&] {
                return name.isValid() && !name.siblingAtColumn(1).data().toString().isEmpty();
            }));
            tvk::test::runQueued();
            for (int column = 1; column < files->columnCount(); ++column) {
                const QString shown = name.siblingAtColumn(column).data().toString();
                const QHeaderView* header = details->header();
                if (header->sectionSize(column) < details->fontMetrics().horizontalAdvance(shown) + 6 ||
                    header->sectionViewportPosition(column) + header->sectionSize(column) > header->width())
                    cut << shown;
            }
            EXPECT_TRUE(tvk::test::saveScreenshotSheet("window_reports_picture_picker.png", {picker.grab().toImage()},
                                                       false));
            looked = true;
        }
        picker.reject();
    });
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(pictureButton, Qt::LeftButton); },
                                          "Import Single Image"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return looked; }));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString() << " shown cut";
}

TEST_F(WindowReports, AProjectThatCannotBeReadIsRefusedWithAnAlertNamingItsFolder)
{
    const std::string kept = path("kept.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(kept, writeBarsImage()));
    // A copy cut short, as a copy broken off half way leaves it.
    const std::string cut = path("cut.tvkProj");
    fs::copy(kept, cut, fs::copy_options::recursive);
    const std::string csf = tvk::test::fileBytes(cut + "/character.csf");
    writeStringToFile(cut + "/character.csf", csf.substr(0, csf.size() / 2));

    answerNextFileDialog(QString::fromStdString(cut));
    // Behind the alert the window shows nothing of the project it keeps: no character, no rows.
    QWidget* regionRows = window->getTextureRegionsView()->viewport();
    QString said, saidMore;
    bool nothingBehind = false;
    tvk::test::answerNextModal<alertDialog>("the cut project's alert", [&](alertDialog& alert) {
        said = alert.findChild<QLabel*>("alertMessage")->text();
        saidMore = alert.findChild<QLabel*>("alertInformativeText")->text();
        nothingBehind = !regionRows->isVisible() && window->getTextureRenderView()->getShowsNothing();
        for (QPushButton* button : alert.findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    ASSERT_TRUE(menu("File", "Open…"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !said.isEmpty(); }));
    EXPECT_EQ(said.toStdString(), "Invalid Folder");
    EXPECT_EQ(saidMore.toStdString().rfind("Could not read character.csf in folder.\n" + cut +
                                               "/character.csf is not valid JSON: ",
                                           0),
              0u)
        << saidMore.toStdString();
    EXPECT_TRUE(nothingBehind);
    EXPECT_EQ(engine_state::getProjectPath(), kept) << "the open project stays";
    EXPECT_TRUE(regionRows->isVisible()) << "and shows again";
}

TEST_F(WindowReports, AFailedSavesAlertStandsOverTheCanvasWithNoSavingBannerBehindIt)
{
    ASSERT_TRUE(window->createProjectFromPath(path("banner.tvkProj"), writeBarsImage()));
    buildRig();
    tvk::test::showAnimatePage(*window);
    ASSERT_NO_FATAL_FAILURE(waitForRigCanvasIdle());
    RigRenderView* canvas = window->getRigRenderView();
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    // The banner would stand across the canvas's middle; its left end lies clear of the alert.
    const QPoint bannerEnd(8, canvas->height() / 2);
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    // The canvas's own frame, once the display shows it: a busy display may still show the
    // page before for a while.
    const QColor before = canvas->grab().toImage().pixelColor(bannerEnd);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return near(tvk::test::displayedPicture(canvas).pixelColor(bannerEnd), before); }))
        << "the display never shows the canvas's own frame";

    // A folder inside a plain file cannot be made.
    writeStringToFile(path("plain"), "x");
    answerNextFileDialog(QString::fromStdString(path("plain") + "/copy.tvkProj"));
    QImage behindAlert;
    bool clear = false;
    QString said;
    tvk::test::answerNextModal<alertDialog>("the failed save's alert", [&](alertDialog& alert) {
        said = alert.findChild<QLabel*>("alertMessage")->text();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&alert, tvk::test::kWaitDeadlineMs));
        clear = tvk::test::processEventsUntil([&] {
            behindAlert = tvk::test::displayedPicture(window);
            return near(tvk::test::displayedPicture(canvas).pixelColor(bannerEnd), before);
        });
        for (QPushButton* button : alert.findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    ASSERT_TRUE(menu("File", "Save As…"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !behindAlert.isNull(); }));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("window_reports_failed_save.png", {behindAlert}, false));
    EXPECT_EQ(said.toStdString(), "Unable to Save");
    EXPECT_TRUE(clear) << "the canvas shows the saving banner behind the alert";
    EXPECT_TRUE(engine_state::getProjectChanged());
}

// At 1280 wide the bones list shows its Motor Type column whole, the install sheet every
// motor's description whole, and the weighting panel its "Manual Weighting" title whole.
TEST_F(WindowReports, TheMotorTypeColumnInstallDescriptionsAndWeightingTitleFitAt1280)
{
    ASSERT_TRUE(window->createProjectFromPath(path("fit.tvkProj"), writeBarsImage()));
    buildRig();

    // The rig page's manual weighting, picked with the toolbar's segments.
    ASSERT_NO_FATAL_FAILURE(showRigPage(2));
    ASSERT_NO_FATAL_FAILURE(
        tvk::test::clickToolbarSegment(*window, &MainWindowController::getBoneModeSegmentControl, 1));
    // Weighting needs a bone: the root picked in the page's bones list.
    QTreeView* boneList = window->getBoneBoneView()->getOutlineView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return boneList->isVisible() && boneList->model()->rowCount() == 1; }));
    const QAbstractItemModel* boneRows = boneList->model();
    QTest::mouseClick(boneList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      boneList->visualRect(boneRows->index(0, boneRows->columnCount() - 1)).center());
    ASSERT_NO_FATAL_FAILURE(
        tvk::test::clickToolbarSegment(*window, &MainWindowController::getBoneEditSegmentControl, 2));
    ASSERT_NO_FATAL_FAILURE(
        tvk::test::clickToolbarSegment(*window, &MainWindowController::getBoneWeightSegmentControl, 0));
    BoneWeightView* weights = window->getRigBuildModes()->getWeightView();
    ASSERT_NE(weights, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return weights->titleLabel->isVisible(); }));
    QLabel* title = weights->titleLabel;
    EXPECT_EQ(title->text().toStdString(), "Manual Weighting");
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
    ASSERT_TRUE(tvk::test::framesShown(window->getBoneRenderView()));
    ASSERT_NO_FATAL_FAILURE(shot("manual_weighting"));

    // The animation page: the bone picked on the canvas, a motor of a long type name
    // installed from the sheet.
    ASSERT_TRUE(menu("Edit", "Animate"));
    ASSERT_NO_FATAL_FAILURE(waitForRigCanvasIdle());
    RigRenderView* canvas = window->getRigRenderView();
    const meshBone* root = canvas->getPoseAnimRender()->getRenderCompositions().front()->getBonesMap().at("root");
    const glm::vec2 middle = 0.5f * (glm::vec2(root->getWorldStartPt()) + glm::vec2(root->getWorldEndPt()));
    const b2Vec2 centre = canvas->getCameraPos();
    const float w = canvas->getCameraWidth(), h = canvas->getCameraHeight();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int((middle.x - (centre.x - w / 2)) / w * float(canvas->width())),
                             int((1.0f - (middle.y - (centre.y - h / 2)) / h) * float(canvas->height()))));
    MotorEditView* panel = window->getMotorEditView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return panel->installMotorBtn->isEnabled(); }));
    QTest::mouseClick(panel->installMotorBtn, Qt::LeftButton);
    MotorInstallWindowController* installer = delegate.getMotorInstallWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return installer->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(installer, tvk::test::kWaitDeadlineMs));
    tvk::test::runQueued();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("window_reports_install_motor.png",
                                               {tvk::test::displayedPicture(installer)}, false));
    QListWidget* types = installer->motorListView;
    auto* cell = qobject_cast<ImageTextCell*>(types->itemDelegate());
    ASSERT_NE(cell, nullptr);
    for (int row = 0; row < types->count(); ++row)
        EXPECT_LE(cell->widthShowingWhole(types->model()->index(row, 0), types->visualItemRect(types->item(row)).height()),
                  types->viewport()->width())
            << types->item(row)->text().toStdString();
    EXPECT_LE(installer->frameGeometry().width(), 1280);
    const std::vector<std::string> names = installer->getTypeNames();
    const auto longest = std::find(names.begin(), names.end(), "meshRotateCycleMotor");
    ASSERT_NE(longest, names.end());
    QListWidgetItem* row = types->item(int(longest - names.begin()));
    types->scrollToItem(row);
    QTest::mouseClick(types->viewport(), Qt::LeftButton, Qt::NoModifier, types->visualItemRect(row).center());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !installer->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(waitForRigCanvasIdle());

    QTreeView* bones = window->getPartsView()->getRigPartsHolderView()->getRigPartsView();
    const int typeColumn = bones->model()->columnCount() - 1;
    QModelIndexList found;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        found = bones->model()->match(bones->model()->index(0, typeColumn), Qt::DisplayRole,
                                      "Rotate Cycle Motor", 1, Qt::MatchExactly | Qt::MatchRecursive);
        return !found.isEmpty();
    }));
    ASSERT_NO_FATAL_FAILURE(shot("motor_type_column"));
    const int needed = bones->sizeHintForIndex(found.front()).width();
    EXPECT_GE(bones->header()->sectionSize(typeColumn), needed);
    EXPECT_LE(bones->header()->sectionViewportPosition(typeColumn) + needed, bones->viewport()->width())
        << "the column runs past the list's right edge";
    EXPECT_EQ(bones->horizontalScrollBar()->maximum(), 0);
}

} // namespace

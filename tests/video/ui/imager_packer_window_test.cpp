/*
 * Drives the image packer window with simulated clicks, first on its own and then from the main
 * window's tools menu, and checks the buttons, paths and files that result. Dialogs and alerts
 * block the click that opens them, so each answer is set up before that click and given from
 * inside the dialog's own event loop. A packing leaves its atlas and sheet at two working paths.
 * The save button copies those files to chosen destinations, while the import button closes the
 * window with the paths for the caller to read. The tests run from the menu put their steps in a
 * zero timer, because triggering the item does not return until the packer has closed.
 */
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "video/ui/imager_packer_window.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "app/app_test_support.h"
#include "app/editing/remesh_window.h"
#include "app/shell/app_delegate.h"
#include "app/window_project_fixture.h"
#include "document/project_files.h"
#include "state/project_state.h"
#include "foundation/file_util.h"

namespace fs = std::filesystem;

namespace {

using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

// The committed pictures, sorted, and the folder they are in.
std::vector<std::string> pictureNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tvk::test::dataPath("packer_pictures")))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so the sort makes the list the
    // same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// Picks every committed picture in the next open panel, as a user selecting them all does.
void answerNextOpenPanelWithPictures()
{
    // The function returns at once and the timer goes on polling every 10 ms, also while a modal
    // dialog runs its loop. The lambda takes the timer pointer by value because this local is gone
    // when it fires.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // No file dialog is up yet, or another modal window is on top: the timer stays running and
        // looks again at the next tick.
        if (!panel) return;
        timer->stop();
        // deleteLater rather than delete, since this code runs from the timer's own signal.
        timer->deleteLater();
        // The folder goes first because the names chosen below are bare file names, which the
        // panel looks up in its current folder.
        panel->setDirectory(QString::fromStdString(tvk::test::dataPath("packer_pictures").string()));
        QStringList quoted;
        // Several files are given to the name field as quoted names with spaces between them, such
        // as "a.png" "b.png"; the quotes keep a name that has a space in one piece.
        for (const std::string& name : pictureNames()) quoted << "\"" + QString::fromStdString(name) + "\"";
        panel->selectFile(quoted.join(' '));
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(panel, "accept");
    });
    timer->start();
}

// Answers the next "Pack Image Error" alert with OK, its picture first saved to the screenshot
// folder.
std::shared_ptr<tvk::test::AnsweredAlert> grabAndAnswerRefusal(const std::string& name)
{
    // Shared between the caller and the timer's lambda: it is returned still empty, and filled in
    // once the alert appears, so it may be read only after the action that raises the alert.
    auto answered = std::make_shared<tvk::test::AnsweredAlert>();
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* alert = qobject_cast<alertDialog*>(QApplication::activeModalWidget());
        // An alert with another message is left alone and the polling goes on. That lets this be
        // set up ahead of a packing, whose prompt for the side comes up before the refusal.
        if (!alert || alert->findChild<QLabel*>("alertMessage")->text() != "Pack Image Error") return;
        timer->stop();
        timer->deleteLater();
        answered->shown = true;
        answered->message = "Pack Image Error";
        answered->informativeText = alert->findChild<QLabel*>("alertInformativeText")->text().toStdString();
        // The texts and the picture are taken before the click on OK, which ends the alert.
        alert->grab().toImage().save(QString::fromStdString(tvk::test::screenshotPath(name).string()));
        for (QPushButton* button : alert->findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    timer->start();
    return answered;
}

// A text that does not parse gives a document that is no object, so callers that may meet one
// check IsObject before indexing. The parse copies its strings, so the document does not depend on
// the temporary file bytes.
rapidjson::Document readSheet(const std::string& path)
{
    rapidjson::Document sheet;
    sheet.Parse(tvk::test::fileBytes(path).c_str());
    return sheet;
}

// Pixels of the preview that are no grey check: the atlas shows there.
int colouredPixels(const QImage& preview)
{
    int count = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            const QColor c = preview.pixelColor(x, y);
            // A grey has three equal channels, so a gap above 30 between neighbouring ones marks a
            // colour. For example (200, 100, 50) counts with a red to green gap of 100, while
            // (120, 110, 100) has gaps of 10 and does not.
            if (std::abs(c.red() - c.green()) > 30 || std::abs(c.green() - c.blue()) > 30) ++count;
        }
    return count;
}

// A packer window shown without the main window, with the working files of earlier tests cleared
// away. A fatal failure in SetUp keeps the test body from running.
class PackerWindow : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        // The look the application gives itself at start-up, whichever test ran before.
        AppHelper::HelperApplyTheme();
        // The working paths are static and so shared by every packer window. A file left by an
        // earlier test would satisfy the checks that a packing wrote one, and break the checks
        // that a refused one did not.
        removeFile(ImagerPackerWindowController::getWorkingAtlasPath());
        removeFile(ImagerPackerWindowController::getWorkingSheetPath());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    }

    // The user's road to a packing: the import button, its menu, the open panel, the side.
    std::shared_ptr<tvk::test::AnsweredAlert> packPictures(const QString& side, const QString& button = "OK")
    {
        // Both answers are set up before the menu click, since that click leads through the panel
        // and then the prompt before it returns. Each waits for its own kind of dialog, so they do
        // not take each other's.
        answerNextOpenPanelWithPictures();
        auto asked = answerNextAlert(button, side, "Enter Pack Image Square Resolution::");
        // EXPECT and not ASSERT, because a fatal assertion can only return from a function that
        // returns void.
        EXPECT_TRUE(tvk::test::chooseFromMenu(
            [&] { QTest::mouseClick(window.pngImportBtn, Qt::LeftButton); }, "Import PNG Images"));
        EXPECT_TRUE(asked->shown);
        return asked;
    }

    // Declared before the window, so it is constructed first and destroyed after it.
    tvk::test::InstalledQtHost host;
    ImagerPackerWindowController window;
};

TEST_F(PackerWindow, PacksThePicturesPreviewsSavesCopiesAndHandsThemOver)
{
    const auto asked = packPictures("400");
    EXPECT_EQ(asked->buttons, (std::vector<std::string>{"OK", "Cancel"}));
    const std::string atlas = ImagerPackerWindowController::getWorkingAtlasPath();
    const std::string sheet = ImagerPackerWindowController::getWorkingSheetPath();
    ASSERT_TRUE(fileExists(atlas));
    const rapidjson::Document frames = readSheet(sheet);
    ASSERT_TRUE(frames.IsObject());
    // One frame for each committed picture: none was dropped to make the rest fit.
    EXPECT_EQ(frames["frames"].Size(), pictureNames().size());
    EXPECT_EQ(frames["meta"]["size"]["w"].GetInt(), 400);
    // The test has not touched the padding field, so 2 is what the window starts with.
    EXPECT_EQ(frames["meta"]["size"]["padding"].GetInt(), 2);
    EXPECT_TRUE(window.importRemeshBtn->isEnabled());
    // 20000 pixels is an area of 200 by 100, far more than a few coloured edge pixels could make
    // up.
    EXPECT_GT(colouredPixels(window.showBitmp->grab().toImage()), 20000);
    EXPECT_TRUE(tvk::test::looksAsExpected("imager_packer_window", &window));

    // Saving waits for both destinations, chosen in either order.
    const std::string pngCopy = tvk::test::scratchPath("copies/packed.png").string();
    const std::string jsonCopy = tvk::test::scratchPath("copies/packed.json").string();
    fs::create_directories(tvk::test::scratchPath("copies"));
    EXPECT_FALSE(window.generateBtn->isEnabled());
    // The sheet's destination comes first and the button must stay disabled; only the atlas's
    // destination, chosen second, enables it.
    answerNextFileDialog(QString::fromStdString(jsonCopy));
    QTest::mouseClick(window.layoutFilenameBtn, Qt::LeftButton);
    EXPECT_EQ(window.layoutFilenameBtn->toolTip().toStdString(), jsonCopy);
    EXPECT_FALSE(window.generateBtn->isEnabled());
    answerNextFileDialog(QString::fromStdString(pngCopy));
    QTest::mouseClick(window.pngFilenameBtn, Qt::LeftButton);
    ASSERT_TRUE(window.generateBtn->isEnabled());
    // Set up before the click, as the export reports its success in an alert that has to be
    // answered.
    const auto saved = answerNextAlert("OK");
    QTest::mouseClick(window.generateBtn, Qt::LeftButton);
    EXPECT_EQ(saved->message, "Data Export");
    EXPECT_EQ(saved->informativeText, "Image Packing Data exported.");
    // The copies are compared byte for byte with the working files, so a picture encoded anew with
    // equal pixels could fail here.
    EXPECT_EQ(tvk::test::fileVector(pngCopy), tvk::test::fileVector(atlas));
    EXPECT_EQ(tvk::test::fileVector(jsonCopy), tvk::test::fileVector(sheet));

    // Import closes the window and leaves the two getters naming the working files, not the copies
    // saved above.
    QTest::mouseClick(window.importRemeshBtn, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getLayoutPngFilename(), atlas);
    EXPECT_EQ(window.getLayoutJsonFilename(), sheet);
    EXPECT_TRUE(window.getLayoutPngFilename().ends_with("/tvk_pack_01.png"));
    EXPECT_TRUE(window.getLayoutJsonFilename().ends_with("/tvk_pack_01.json"));
    // The pictures came from PNG files, so there is no PSD to name.
    EXPECT_EQ(window.getPsdFilename(), "");
}

TEST_F(PackerWindow, SaysWhyPicturesDoNotPackAndOffersNothingToImport)
{
    ASSERT_TRUE(window.pngImportBtn->isEnabled());
    // Three answers now wait at once: this one, the open panel's and the side prompt's. This one
    // matches on its message and so lets the prompt pass.
    const auto refused = grabAndAnswerRefusal("imager_packer_refused_alert.png");
    // A side of 100 cannot hold banner.png, which is 203 pixels wide, and the refusal has to name
    // that picture with its size.
    packPictures("100");
    ASSERT_TRUE(refused->shown);
    EXPECT_TRUE(refused->informativeText.starts_with("Could not pack images!")) << refused->informativeText;
    EXPECT_NE(refused->informativeText.find("banner.png is 203 x 37 pixels"), std::string::npos);
    EXPECT_FALSE(fileExists(ImagerPackerWindowController::getWorkingAtlasPath()));
    EXPECT_FALSE(fileExists(ImagerPackerWindowController::getWorkingSheetPath()));
    EXPECT_FALSE(window.importRemeshBtn->isEnabled());
    // Nothing but the grey check is left in the preview, so no part of an atlas shows.
    EXPECT_EQ(colouredPixels(window.showBitmp->grab().toImage()), 0);
    window.grab().toImage().save(QString::fromStdString(tvk::test::screenshotPath("imager_packer_refused.png").string()));

    // A padding that is no number packs without padding.
    QTest::mouseDClick(window.paddingText, Qt::LeftButton);
    // With the whole text selected, the typed letters replace the old padding instead of joining
    // it.
    window.paddingText->selectAll();
    QTest::keyClicks(window.paddingText, "abc");
    // This packing also shows that a refusal does not block the next try, and it leaves working
    // files for the cancelled packing below to clear.
    packPictures("400");
    EXPECT_EQ(readSheet(ImagerPackerWindowController::getWorkingSheetPath())["meta"]["size"]["padding"].GetInt(), 0);

    // Cancelling the side leaves no working files, so saving does nothing.
    const std::string pngCopy = tvk::test::scratchPath("cancelled.png").string();
    const std::string jsonCopy = tvk::test::scratchPath("cancelled.json").string();
    // Both destinations are chosen so that the save button is enabled: it depends on them and not
    // on there being an atlas.
    answerNextFileDialog(QString::fromStdString(pngCopy));
    QTest::mouseClick(window.pngFilenameBtn, Qt::LeftButton);
    answerNextFileDialog(QString::fromStdString(jsonCopy));
    QTest::mouseClick(window.layoutFilenameBtn, Qt::LeftButton);
    // The pictures are picked as before, and only the prompt for the side is cancelled. The files
    // of the previous packing must be gone afterwards, or saving would export an atlas the user
    // did not ask for.
    packPictures("400", "Cancel");
    EXPECT_FALSE(fileExists(ImagerPackerWindowController::getWorkingAtlasPath()));
    EXPECT_FALSE(window.importRemeshBtn->isEnabled());
    ASSERT_TRUE(window.generateBtn->isEnabled());
    QTest::mouseClick(window.generateBtn, Qt::LeftButton);
    // The packer is itself modal. If it is still the active modal widget, the click opened no
    // alert on top of it.
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    EXPECT_FALSE(fileExists(pngCopy));

    // Closing hands nothing over.
    QTest::mouseClick(window.closeBtn, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // Unlike import, close leaves both names empty, which is how a caller can tell that there is
    // no atlas to take.
    EXPECT_EQ(window.getLayoutPngFilename(), "");
    EXPECT_EQ(window.getLayoutJsonFilename(), "");
}

// The packer as the application runs it: opened by the main window's menu item over an open
// project, with the result taken up by the application.
class PackerFromTheMenu : public tvk::test::WindowProject {};

TEST_F(PackerFromTheMenu, TheToolsMenuRunsThePackerWhoseAtlasBecomesThePictureToRemesh)
{
    ASSERT_TRUE(window->createProjectFromPath(path("packed.tvkProj"), writeBarsImage()));
    const std::string before = tvk::engine_state::getCharacterImageName();
    QAction* item = window->getMenuItem("toolActionsMeshImagerPacker");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Run Image Packer");
    ASSERT_TRUE(window->validateMenuItem(item));

    // Inside the packer's modal run: pack every picture, then hand the atlas over.
    ImagerPackerWindowController* packer = delegate.getImagerPackerWindow();
    ASSERT_NE(packer, nullptr);
    // An ASSERT inside the lambda leaves only the lambda. This flag, set as its last step, tells
    // the test body whether all the steps were reached.
    bool handedOver = false;
    // The timer fires once an event loop runs, which is the packer's own after the trigger below.
    // Capturing by reference works because the trigger does not return before the packer closes,
    // so these locals are still alive.
    QTimer::singleShot(0, [&] {
        // The timer may fire before the packer has become the active modal widget, so the steps
        // wait for that.
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return QApplication::activeModalWidget() == packer; }));
        answerNextOpenPanelWithPictures();
        answerNextAlert("OK", "400", "Enter Pack Image Square Resolution::");
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(packer->pngImportBtn, Qt::LeftButton); },
                                              "Import PNG Images"));
        ASSERT_TRUE(packer->importRemeshBtn->isEnabled());
        QTest::mouseClick(packer->importRemeshBtn, Qt::LeftButton);
        handedOver = true;
    });
    item->trigger();
    ASSERT_TRUE(handedOver);

    const std::string picture = tvk::engine_state::getCharacterImageName();
    EXPECT_NE(picture, before);
    // The picture's name is relative to the project folder, and the file there must hold the same
    // bytes as the working atlas.
    EXPECT_EQ(tvk::test::fileVector(tvk::engine_state::getProjectPath() + "/" + picture),
              tvk::test::fileVector(ImagerPackerWindowController::getWorkingAtlasPath()));
    RemeshWindowController* remesh = delegate.getRemeshWindowController();
    // The remesh window may come up only after the trigger has returned, so events are run until
    // it shows.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return remesh->isVisible(); }));
    EXPECT_TRUE(remesh->getGlobalRemesh());
    window->grab().toImage().save(
        QString::fromStdString(tvk::test::screenshotPath("imager_packer_to_remesh.png").string()));
    QTest::mouseClick(remesh->cancelBtn, Qt::LeftButton);
}

TEST_F(PackerFromTheMenu, TheWindowStaysCentredOverTheMainWindowAndOnTheScreenAsItFills)
{
    ASSERT_TRUE(window->createProjectFromPath(path("placed.tvkProj"), writeBarsImage()));
    ImagerPackerWindowController* packer = delegate.getImagerPackerWindow();
    // Destinations deep in folders of long names, as a user's projects can be.
    const fs::path deep = tvk::test::scratchPath(std::string(60, 'd') + "/" + std::string(60, 'e'));
    fs::create_directories(deep);
    const std::string pngCopy = (deep / (std::string(50, 'p') + ".png")).string();
    const std::string jsonCopy = (deep / (std::string(50, 'j') + ".json")).string();
    // Set at the end of the steps, as a failed ASSERT in the lambda does not stop the test body.
    bool filled = false;
    QRect opened, full;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return QApplication::activeModalWidget() == packer; }));
        // Where it shows once a window manager has framed it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(packer, tvk::test::kWaitDeadlineMs));
        // Runs what the showing has queued, so that the first measurement is of the window's
        // settled place. The same is done before the second one, after the labels have changed.
        tvk::test::runQueued();
        opened = packer->frameGeometry();
        answerNextOpenPanelWithPictures();
        answerNextAlert("OK", "400", "Enter Pack Image Square Resolution::");
        ASSERT_TRUE(tvk::test::chooseFromMenu(
            [&] { QTest::mouseClick(packer->pngImportBtn, Qt::LeftButton); }, "Import PNG Images"));
        answerNextFileDialog(QString::fromStdString(pngCopy));
        QTest::mouseClick(packer->pngFilenameBtn, Qt::LeftButton);
        answerNextFileDialog(QString::fromStdString(jsonCopy));
        QTest::mouseClick(packer->layoutFilenameBtn, Qt::LeftButton);
        ASSERT_TRUE(packer->generateBtn->isEnabled());
        tvk::test::runQueued();
        full = packer->frameGeometry();
        ASSERT_TRUE(tvk::test::saveScreenshotSheet(
            "imager_packer_filled.png", {window->grab().toImage(), packer->grab().toImage()}, false));
        // The long paths show shortened, whole in the tool tips, and are where the copies go.
        EXPECT_EQ(packer->pngFilenameBtn->toolTip().toStdString(), pngCopy);
        EXPECT_TRUE(packer->pngFilenameBtn->text().endsWith(".png"));
        // The button shows fewer characters than the path has but keeps the file's ending, so the
        // cut lies before it.
        EXPECT_LT(packer->pngFilenameBtn->text().size(), int(pngCopy.size()));
        const auto saved = answerNextAlert("OK");
        QTest::mouseClick(packer->generateBtn, Qt::LeftButton);
        EXPECT_EQ(saved->informativeText, "Image Packing Data exported.");
        EXPECT_EQ(tvk::test::fileVector(pngCopy),
                  tvk::test::fileVector(ImagerPackerWindowController::getWorkingAtlasPath()));
        QTest::mouseClick(packer->closeBtn, Qt::LeftButton);
        filled = true;
    });
    window->getMenuItem("toolActionsMeshImagerPacker")->trigger();
    // Needed before the comparison: had the steps stopped early, both rectangles could still be
    // empty and would compare equal.
    ASSERT_TRUE(filled);

    // Compares position and size together, frame included, from before the packing to after both
    // long paths were set.
    EXPECT_EQ(full, opened) << "the window moved or grew as it filled";
    const QPoint offCentre = full.center() - window->frameGeometry().center();
    // manhattanLength adds the two distances: an offset of (10, -6) gives 16 and passes, (10, 7)
    // gives 17 and fails.
    EXPECT_LE(offCentre.manhattanLength(), 16) << offCentre.x() << ", " << offCentre.y();
    // The available geometry leaves out what the desktop reserves, such as a task bar, and the
    // whole frame must lie inside it.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(full))
        << full.x() << ", " << full.y() << " " << full.width() << " by " << full.height();
}

TEST_F(PackerFromTheMenu, APsdFilesLayersArePackedAndItsLayoutKeptBesideTheProject)
{
    ASSERT_TRUE(window->createProjectFromPath(path("layers.tvkProj"), writeBarsImage()));
    ImagerPackerWindowController* packer = delegate.getImagerPackerWindow();
    const std::string psd = tvk::test::dataPath("psd/figure.psd").string();
    bool handedOver = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return QApplication::activeModalWidget() == packer; }));
        // A file that is no PSD first: said so, nothing packed.
        const std::string bad = path("bad.psd");
        ASSERT_TRUE(writeStringToFile(bad, "no layers here"));
        // Only the file dialog and the refusal are answered here, since a file that does not load
        // never gets as far as the prompt for the side.
        answerNextFileDialog(QString::fromStdString(bad));
        auto refused = answerNextAlert("OK", QString(), "PSD File Error");
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(packer->pngImportBtn, Qt::LeftButton); },
                                              "Import Photoshop PSD File"));
        EXPECT_TRUE(refused->informativeText.starts_with("Could not load PSD File!")) << refused->informativeText;
        EXPECT_FALSE(packer->importRemeshBtn->isEnabled());

        // The same window then takes a good file, so the failed one has left nothing that stands
        // in its way.
        answerNextFileDialog(QString::fromStdString(psd));
        answerNextAlert("OK", "256", "Enter Pack Image Square Resolution::");
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(packer->pngImportBtn, Qt::LeftButton); },
                                              "Import Photoshop PSD File"));
        ASSERT_TRUE(packer->importRemeshBtn->isEnabled());
        packer->grab().toImage().save(QString::fromStdString(tvk::test::screenshotPath("imager_packer_psd.png").string()));
        QTest::mouseClick(packer->importRemeshBtn, Qt::LeftButton);
        handedOver = true;
    });
    window->getMenuItem("toolActionsMeshImagerPacker")->trigger();
    ASSERT_TRUE(handedOver);
    // The name of the source file is still there after the window has closed, and it is the chosen
    // file's own path.
    EXPECT_EQ(packer->getPsdFilename(), psd);

    // One frame per layer; the sheet and the layer layout are the project's PSD data.
    const rapidjson::Document sheet = readSheet(ImagerPackerWindowController::getWorkingSheetPath());
    EXPECT_EQ(sheet["frames"].Size(), 3u);
    EXPECT_EQ(tvk::test::fileVector(tvk::engine_state::getPsdLayoutDataPath(true)),
              tvk::test::fileVector(ImagerPackerWindowController::getWorkingSheetPath()));
    // A plain text search, so it relies on the JSON being written without a space after the colon.
    // The raw string keeps the quotes readable.
    EXPECT_NE(tvk::test::fileBytes(tvk::engine_state::getPsdRigDataPath(true)).find(R"("name":"arm")"), std::string::npos);
    RemeshWindowController* remesh = delegate.getRemeshWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return remesh->isVisible(); }));
    QTest::mouseClick(remesh->cancelBtn, Qt::LeftButton);
}

} // namespace

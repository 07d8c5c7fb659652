// The export sheet's file names, its refusals and its online pages; the export itself is
// walked in the main road test, and a sprite-swapping character's in the sprite swap tests.

#include "app/export/export_json_window.h"
#include "app/shell/animate_host_adapter.h"
#include "app/start/online_content.h"
#include "app_test_support.h"
#include "document/engine_values.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(ExportJSONWindow, FilesAreNamedAfterTheFolderUpToItsFirstPoint)
{
    const struct {
        const char* folder;
        const char* base;
    } cases[] = {
        {"/tmp/out/hero.final.TvkExport", "hero"},
        {"/tmp/out/hero.TvkExport", "hero"},
        {"C:\\exports\\ninja.TvkExport", "ninja"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportJSONWindowController::exportBaseName(c.folder), c.base) << c.folder;
    const exportFileNames files = ExportJSONWindowController::exportFilesIn("/x/hero.final.TvkExport");
    EXPECT_EQ(files.json, "/x/hero.final.TvkExport/hero_character_data.json");
    EXPECT_EQ(files.image, "/x/hero.final.TvkExport/hero_character_img.png");
    EXPECT_EQ(files.flat, "/x/hero.final.TvkExport/hero_character_data.bytes");
    EXPECT_EQ(files.pack, "/x/hero.final.TvkExport/hero_character_data.tarvick_pack");
    EXPECT_EQ(files.alembic, "/x/hero.final.TvkExport/hero_character_data.abc");
    EXPECT_EQ(files.meta, "/x/hero.final.TvkExport/hero_character_data_meta.mdata");
}

class ExportSheet : public tvk::test::AppSession {
protected:
    tvk::test::InstalledQtHost host;
    // No window: the sheet has no canvas to export from.
    animateHostAdapter noWindow{[] { return nullptr; }};
};

TEST_F(ExportSheet, AFolderThatCannotBeMadeIsRefusedWithAnAlertAndNothingWritten)
{
    ExportJSONWindowController sheet(noWindow);
    const std::string blocker = path("blocker");
    std::ofstream(blocker) << "a file where the folder would go";
    auto refused = tvk::test::answerNextAlert("OK", QString(), "Error in Export");
    EXPECT_FALSE(sheet.exportIntoFolder(blocker + "/hero.TvkExport"));
    EXPECT_TRUE(refused->shown);
    EXPECT_EQ(refused->informativeText, "Data export failed. Could not create export folder");
    EXPECT_FALSE(fs::exists(blocker + "/hero.TvkExport"));
}

TEST_F(ExportSheet, ThePackedFrameStepIsKeptBetweenOneAndTwenty)
{
    // The step lives for the whole program: the tests after this one find it as it was.
    const int before = tvk::engine_state::getPackGapStep();
    const std::shared_ptr<void> restore(nullptr, [before](void*) { tvk::engine_state::setPackGapStep(before); });
    ExportJSONWindowController sheet(noWindow);
    for (const auto& [typed, kept] : {std::pair{"50", 20}, std::pair{"0", 1}, std::pair{"-3", 1}, std::pair{"7", 7}}) {
        sheet.packGapText->setText(typed);
        sheet.updateTarvickPackSettings();
        EXPECT_EQ(tvk::engine_state::getPackGapStep(), kept) << typed;
        EXPECT_EQ(sheet.packGapText->text().toInt(), kept) << typed;
    }
}

// Takes the pages the sheet opens instead of a browser.
class pageRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

public:
    std::vector<std::string> opened;
};

// The two page buttons open the service's pages, and only while the service has an address:
// without one they are disabled and say why.
TEST_F(ExportSheet, TheOnlinePagesOpenOnlyWhenTheServiceHasAnAddress)
{
    tvk::qt::settingsUserDefaults settings(path("settings.ini"));
    tvk::setStandardUserDefaults(&settings);
    pageRecorder pages;
    QDesktopServices::setUrlHandler("file", &pages, "open");
    {
        ExportJSONWindowController sheet(noWindow);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, tvk::test::kWaitDeadlineMs));
        EXPECT_FALSE(sheet.downloadBtn->isEnabled());
        EXPECT_FALSE(sheet.webViewerBtn->isEnabled());
        EXPECT_TRUE(sheet.webViewerBtn->toolTip().contains("no address")) << sheet.webViewerBtn->toolTip().toStdString();
        sheet.hide();

        const std::string service = "file://" + path("service") + "/";
        settings.setString(onlineContent::kServiceAddressKey, service);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(sheet.downloadBtn->isEnabled());
        ASSERT_TRUE(sheet.webViewerBtn->isEnabled());
        QTest::mouseClick(sheet.downloadBtn, Qt::LeftButton);
        QTest::mouseClick(sheet.webViewerBtn, Qt::LeftButton);
        EXPECT_EQ(pages.opened, (std::vector<std::string>{service + "runtimes", service + "web-previewer"}));
        EXPECT_TRUE(tvk::test::saveScreenshotSheet("export_json_window_pages.png", {sheet.grab().toImage()}, false));
    }
    QDesktopServices::unsetUrlHandler("file");
    tvk::setStandardUserDefaults(nullptr);
}

} // namespace

#include "export_json_window_test.moc"

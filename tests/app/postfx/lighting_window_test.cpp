// The 2D lighting window over the rig canvas: opened from the Animate menu, its sliders place
// the light, Apply loads the chosen normal map into the canvas (an ambient map only with a
// specular one), and Export saves a byte copy of the character's picture.

#include "app/animate/lighting_window.h"
#include "app/rig_canvas_fixture.h"
#include "foundation/file_util.h"
#include "model/mesh_grid.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "render/gl3_component.h"
#include "state/engine_state_side_files.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

namespace {

namespace engine_state = tvk::engine_state;

class LightingWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
        QAction* item = window->getMenuItem("animateAnimLightingItem");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        lighting = qobject_cast<LightingWindowController*>(
            delegate.getControllers().getController("LightingWindowController"));
        ASSERT_NE(lighting, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lighting, tvk::test::kWaitDeadlineMs));
    }
    void TearDown() override
    {
        if (lighting) lighting->hide();
        rigCanvasScaledProject::TearDown();
    }

    renderShaderLightingMat& settings() const { return *character()->getLightingSettings(); }
    std::string writeMap(const std::string& name, const QColor& colour) const
    {
        QImage map(32, 32, QImage::Format_RGBA8888);
        map.fill(colour);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(map.save(QString::fromStdString(path)));
        return path;
    }
    void pick(QPushButton* button, const std::string& path)
    {
        tvk::test::answerNextFileDialog(QString::fromStdString(path));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(button->text().toStdString(), path);
    }

    // Pixels of the two frames whose red differs by more than a little, on every second row and column.
    static int changedPixels(const QImage& a, const QImage& b)
    {
        int changed = 0;
        for (int y = 0; y < a.height(); y += 2)
            for (int x = 0; x < a.width(); x += 2)
                if (std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))) > 8) ++changed;
        return changed;
    }

    // Below the preview inset, which shows the character as it was when the inset was made.
    static QImage belowInset(const QImage& frame)
    {
        return frame.copy(0, frame.height() / 3, frame.width(), frame.height() - frame.height() / 3);
    }

    LightingWindowController* lighting = nullptr;
};

TEST_F(LightingWindow, SlidersPlaceTheLightAndApplyLightsTheCanvasWithTheNormalMap)
{
    EXPECT_FALSE(lighting->enableCheckbox->isChecked());
    lighting->lightXSlider->setValue(50);
    lighting->lightYSlider->setValue(50);
    lighting->lightZSlider->setValue(0);
    EXPECT_FLOAT_EQ(settings().lightPos[0], 0.0f);
    EXPECT_FLOAT_EQ(settings().lightPos[1], 0.0f);
    EXPECT_FLOAT_EQ(settings().lightPos[2], 3.0f);
    EXPECT_FLOAT_EQ(settings().eyePos[2], 2.0f);
    lighting->lightXSlider->setValue(100);
    EXPECT_FLOAT_EQ(settings().lightPos[0], 7.5f);

    // Without a normal map file Apply does nothing, not even move the light.
    settings().lightPos[0] = 42.0f;
    QTest::mouseClick(lighting->applyBtn, Qt::LeftButton);
    EXPECT_EQ(settings().normalTexture, nullptr);
    EXPECT_FLOAT_EQ(settings().lightPos[0], 42.0f);

    const QImage unlit = drawFrame();
    // From a folder of fixed name, as the window's picture shows the paths.
    pick(lighting->filenameBtn,
         tvk::test::placeAtFixedPath(writeMap("normal.png", QColor(128, 128, 255))).string());
    // An ambient map alone is not handed on: the pair is.
    pick(lighting->ambientFilenameBtn,
         tvk::test::placeAtFixedPath(writeMap("ambient.png", QColor(255, 255, 255))).string());
    QTest::mouseClick(lighting->enableCheckbox, Qt::LeftButton);
    lighting->lightZSlider->setValue(10);
    QTest::mouseClick(lighting->applyBtn, Qt::LeftButton);
    EXPECT_NE(settings().normalTexture, nullptr);
    EXPECT_FALSE(settings().fullMapsEnabled);
    EXPECT_EQ(settings().ambientTexture, nullptr);
    EXPECT_TRUE(settings().lightingEnabled);
    EXPECT_FLOAT_EQ(settings().lightPos[0], 7.5f);

    const QImage lit = drawFrame();
    saveShot(lit, "lighting_canvas.png");
    EXPECT_TRUE(tvk::test::looksAsExpected("lighting_window", lighting));
    ASSERT_EQ(lit.size(), unlit.size());
    EXPECT_GT(changedPixels(lit, unlit), 200) << "the lit character looks as before";
    EXPECT_EQ(lit.pixel(2, 2), unlit.pixel(2, 2)) << "the background is not lit";

    // Off takes effect at the next change of a slider.
    QTest::mouseClick(lighting->enableCheckbox, Qt::LeftButton);
    EXPECT_TRUE(settings().lightingEnabled);
    lighting->ambientSlider->setValue(40);
    EXPECT_FALSE(settings().lightingEnabled);
    EXPECT_FLOAT_EQ(settings().ambientFactor, 0.4f);
}

// A project with a particle graph draws its character region by region, so that each region's
// particles lie in its layer; those regions are lit too, with the normal map alone and with
// the ambient and specular maps, and unlit they look as the whole mesh did.
TEST_F(LightingWindow, ACharacterDrawnRegionByRegionIsLit)
{
    const QImage whole = drawFrame();
    engine_state::getParticlesManager()->addObject(std::make_shared<ParticleEngine::ParticlesSolver>());
    engine_state::refreshParticleEmbedPositions();
    const QImage unlit = drawFrame();
    EXPECT_EQ(belowInset(unlit), belowInset(whole)) << "drawing region by region changes the unlit picture";

    // Tilted normals, towards the light on the right.
    pick(lighting->filenameBtn, writeMap("normal.png", QColor(220, 128, 200)));
    QTest::mouseClick(lighting->enableCheckbox, Qt::LeftButton);
    lighting->lightXSlider->setValue(100);
    lighting->lightZSlider->setValue(10);
    QTest::mouseClick(lighting->applyBtn, Qt::LeftButton);
    ASSERT_TRUE(settings().lightingEnabled);
    ASSERT_FALSE(settings().fullMapsEnabled);
    const QImage normalLit = drawFrame();
    EXPECT_GT(changedPixels(belowInset(normalLit), belowInset(unlit)), 200) << "the regions are not lit by the normal map";
    EXPECT_EQ(normalLit.pixel(2, 2), unlit.pixel(2, 2)) << "the background is not lit";

    pick(lighting->ambientFilenameBtn, writeMap("ambient.png", QColor(40, 40, 40)));
    pick(lighting->specularFilenameBtn, writeMap("specular.png", QColor(255, 255, 255)));
    QTest::mouseClick(lighting->applyBtn, Qt::LeftButton);
    ASSERT_TRUE(settings().fullMapsEnabled);
    const QImage fullyLit = drawFrame();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("lighting_per_region.png", {unlit, normalLit, fullyLit}, false));
    EXPECT_GT(changedPixels(belowInset(fullyLit), belowInset(unlit)), 200) << "the regions are not lit with the maps";
    EXPECT_GT(changedPixels(belowInset(fullyLit), belowInset(normalLit)), 200) << "the ambient and specular maps change nothing";
}

TEST_F(LightingWindow, ExportSavesACopyOfTheCharacterPicture)
{
    const std::string target = (folder / "copy" / "textureMap.png").string();
    std::filesystem::create_directories(folder / "copy");
    tvk::test::answerNextFileDialog(QString::fromStdString(target));
    QTest::mouseClick(lighting->exportBtn, Qt::LeftButton);
    ASSERT_TRUE(fileExists(target));
    EXPECT_EQ(tvk::test::fileBytes(target), tvk::test::fileBytes(engine_state::getGlobalMeshGrid()->getTextureFilename(true)));
}

// Lit, then Ctrl+2 and Ctrl+3: the character posed anew on the Animate page is lit as before,
// and the window opened again shows "Enable Lighting" ticked, so a slider keeps it lit.
TEST_F(LightingWindow, TheCharacterStaysLitThroughAPageRoundTrip)
{
    const QImage unlit = drawFrame();
    pick(lighting->filenameBtn, writeMap("normal.png", QColor(128, 128, 255)));
    QTest::mouseClick(lighting->enableCheckbox, Qt::LeftButton);
    lighting->lightZSlider->setValue(10);
    QTest::mouseClick(lighting->applyBtn, Qt::LeftButton);
    const QImage lit = drawFrame();
    ASSERT_NE(lit, unlit);

    ASSERT_TRUE(tvk::test::madeActive(window));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART; }));
    EXPECT_FALSE(lighting->isVisible());
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    canvas->stopDrawing();
    drawUntilBaked();
    EXPECT_TRUE(settings().lightingEnabled);
    EXPECT_NE(settings().normalTexture, nullptr);
    const QImage back = drawFrame();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("lighting_after_page_round_trip.png", {unlit, lit, back}, false));
    EXPECT_EQ(belowInset(back), belowInset(lit));

    window->getMenuItem("animateAnimLightingItem")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lighting, tvk::test::kWaitDeadlineMs));
    EXPECT_TRUE(lighting->enableCheckbox->isChecked());
    lighting->lightXSlider->setValue(60);
    EXPECT_TRUE(settings().lightingEnabled);
}

} // namespace

// The 3D-to-2D projection tool as the user meets it: opened from the start screen's "Create
// from 3D Mesh File", the figure of tests/data/mesh_project (made by make_character.py) and its
// texture imported through the tool's buttons and file panels, two regions added and painted on
// the figure with the mouse, the project made through the creation window and its save panel;
// then the pictures, layout and atlases the projection wrote and the project made from them.

#include "app/app_test_support.h"
#include "app/shell/app_delegate.h"
#include "app/start/mesh_project_window.h"
#include "app/start/splash_screen.h"
#include "app/start/start_screen_module.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "model/region_layout.h"
#include "platform/platform_services.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "render/preview/simple3d.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "tools/mesh_project/qv_mesh_project_module.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace engine_state = tvk::engine_state;
using meshProjectUI::QVMeshProjectModule;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

std::string figureFile(const std::string& name)
{
    return tvk::test::dataPath("mesh_project/" + name).string();
}

// Every widget of that type below root, depth first.
template <typename T> void collectWidgets(nanogui::Widget* root, std::vector<T*>& found)
{
    if (auto* hit = dynamic_cast<T*>(root)) found.push_back(hit);
    for (int i = 0; i < root->childCount(); ++i)
        collectWidgets(root->childAt(i), found);
}

template <typename T> T* findWidget(nanogui::Widget* root, const std::function<bool(T&)>& match)
{
    std::vector<T*> found;
    collectWidgets(root, found);
    for (T* widget : found)
        if (match(*widget)) return widget;
    return nullptr;
}

nanogui::Button* buttonWithTooltip(nanogui::Widget* root, const std::string& tooltip)
{
    return findWidget<nanogui::Button>(root, [&](nanogui::Button& b) { return b.tooltip() == tooltip; });
}

nlohmann::json readJson(const std::string& path)
{
    return nlohmann::json::parse(tvk::test::fileBytes(path), nullptr, false);
}

struct rgba {
    int r, g, b, a;
};

rgba pixelAt(const std::vector<unsigned char>& pixels, int width, int x, int y)
{
    const unsigned char* p = &pixels[size_t((y * width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

// Share of the picture's pixels that are opaque and within a few steps of the colour.
double shareOf(const std::vector<unsigned char>& pixels, int width, int height, rgba colour)
{
    int hits = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const rgba p = pixelAt(pixels, width, x, y);
            if (p.a == 255 && std::abs(p.r - colour.r) <= 3 && std::abs(p.g - colour.g) <= 3 &&
                std::abs(p.b - colour.b) <= 3)
                ++hits;
        }
    return double(hits) / double(width * height);
}

class MeshProjectTool : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
        // The projection writes into the temporary folder: one of this test's own.
        if (const char* old = std::getenv("TMPDIR")) savedTemp = old;
        std::filesystem::create_directories(path("tmp"));
        setenv("TMPDIR", path("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        if (tool && tool->isVisible()) {
            tool->setReturnToSplash(false);
            tool->closeOutWindow();
        }
        tvk::test::runQueued();
        if (savedTemp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTemp.c_str(), 1);
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    // Start-up with the start screen, then its create tile's "Create from 3D Mesh File".
    void openFromStartScreen()
    {
        delegate.setShowsStartScreen(true);
        delegate.applicationDidFinishLaunching();
        splash = delegate.getSplashScreenWindow();
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return splash->isVisible() && splash->getView()->getModule(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash, tvk::test::kWaitDeadlineMs));
        splash->getView()->grabFramebuffer();
        const auto clickCreateTile = [&] {
            nanogui::Button* tile = splash->getView()->getModule()->getTiles()[0];
            const nanogui::Vector2i at = tile->absolutePosition() + tile->size() / 2;
            QTest::mouseClick(splash->getView(), Qt::LeftButton, {}, QPoint(at.x(), at.y()));
        };
        ASSERT_TRUE(tvk::test::chooseFromMenu(clickCreateTile, "Create from 3D Mesh File"));
        tool = delegate.getMeshProjectCreateGLWindow();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return tool->isVisible(); }));
        EXPECT_FALSE(splash->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return view()->isActive() && module() && module()->screen &&
                   module()->getViewWidth() == view()->width();
        }));
    }

    MeshProjectCreateGLView* view() const { return tool->getView(); }
    QVMeshProjectModule* module() const { return view()->getModule(); }
    meshProjectUI::authorObj& author() const { return *module()->getAuthorSet(); }
    QImage frame() { return view()->grabFramebuffer(); }
    void saveFrame(const std::string& name)
    {
        frame().save(QString::fromStdString(tvk::test::screenshotPath(name).string()));
    }

    QPoint centreOf(nanogui::Widget* widget) const
    {
        const nanogui::Vector2i at = widget->absolutePosition() + widget->size() / 2;
        return {at.x(), at.y()};
    }
    // A click on a widget of the tool's screen, through the view, after a frame laid it out.
    void click(nanogui::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        frame();
        QTest::mouseClick(view(), Qt::LeftButton, {}, centreOf(widget));
        tvk::test::runQueued();
    }
    void clickTab(int index)
    {
        frame();
        nanogui::TabWidget* tabs = module()->modeTabs;
        const int right = tabs->headerRights().at(size_t(index));
        const nanogui::Vector2i at =
            tabs->absolutePosition() + nanogui::Vector2i(right - 8, tabs->headerHeight() / 2);
        QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(at.x(), at.y()));
        ASSERT_EQ(module()->getMode(), index);
    }
    void send(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(view(), &event);
    }
    // A press, moves through the points and a release, as a hand on the mouse makes them.
    void drag(const std::vector<QPointF>& points, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, points.front(), button, button, modifiers);
        for (size_t i = 1; i < points.size(); ++i)
            send(QEvent::MouseMove, points[i], Qt::NoButton, button, modifiers);
        send(QEvent::MouseButtonRelease, points.back(), button, Qt::NoButton, modifiers);
    }
    // Where a point of the figure shows in the view (top-left origin).
    QPointF viewPoint(const glm::vec3& point) const
    {
        const int w = view()->width(), h = view()->height();
        const glm::vec3 p =
            glm::project(point, author().cameraMatrix() * author().xform_mesh,
                         author().projectionMatrix(module()->getMode(), w, h), glm::vec4(0, 0, w, h));
        return {p.x, double(h) - p.y};
    }
    // Wheel notches at a point of the view (negative: towards the user).
    void wheelAt(const QPointF& at, int notches)
    {
        QWheelEvent event(at, view()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &event);
    }
    // A stroke across the front face of a box of the figure, from low left to high right.
    void paintFront(const glm::vec3& low, const glm::vec3& high)
    {
        std::vector<QPointF> stroke;
        for (int i = 0; i <= 8; ++i) {
            const float f = 0.1f + 0.8f * float(i) / 8.0f;
            stroke.push_back(viewPoint(glm::mix(low, high, f)));
        }
        drag(stroke);
    }
    // A stroke across the torso's front at the camera's height, where the front face's and the
    // back face's diagonals both cross it; seen through the front, the back face stays inside
    // the sides.
    void strokeAcrossTorso(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        std::vector<QPointF> stroke;
        for (int i = 0; i <= 7; ++i)
            stroke.push_back(viewPoint({-0.42f + 0.12f * float(i), author().cam_pos.y, 0.25f}));
        drag(stroke, Qt::LeftButton, modifiers);
    }
    void importThroughButton(const std::string& tooltip, const std::string& file)
    {
        answerNextFileDialog(QString::fromStdString(file));
        click(buttonWithTooltip(module()->mainWindow, tooltip));
    }
    void loadFigure()
    {
        importThroughButton("Import a .obj mesh", figureFile("character.obj"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return author().hasValidMesh(); }));
        importThroughButton("Import a .png texture image", figureFile("character.png"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return module()->getDrawableMesh() != nullptr;
        }));
    }
    // "Add Region" and OK on the name it offers.
    void addRegion()
    {
        click(buttonWithTooltip(module()->mainWindow, "Add Region"));
        ASSERT_TRUE(module()->nameDialog->visible());
        click(findWidget<nanogui::Button>(module()->nameDialog,
                                          [](nanogui::Button& b) { return b.caption() == "OK"; }));
        EXPECT_FALSE(module()->nameDialog->visible());
    }
    std::vector<int> trianglesOf(const std::string& name)
    {
        const meshProjectUI::regionObj* region = author().findRegion(name);
        return region ? std::vector<int>(region->triangles.begin(), region->triangles.end())
                      : std::vector<int>{};
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    SplashScreenGLController* splash = nullptr;
    MeshProjectCreateGLWindowController* tool = nullptr;
    std::string savedTemp;
};

// The figure's boxes (make_character.py): head and torso, front faces at z 0.3 and 0.25.
const glm::vec3 kHeadLow(-0.3f, 1.25f, 0.3f), kHeadHigh(0.3f, 1.85f, 0.3f);
const glm::vec3 kTorsoLow(-0.5f, 0.0f, 0.25f), kTorsoHigh(0.5f, 1.15f, 0.25f);
const rgba kGreen{0, 200, 0, 255}, kRed{220, 0, 0, 255};

TEST_F(MeshProjectTool, PaintedRegionsOfTheFigureBecomeTheNewProjectsRegions)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    EXPECT_EQ(module()->getStatus(), meshProjectUI::kNoMeshLoaded);
    // The window fills the screen; the pointer over it shows nothing, since hover does not reach
    // the tool's widgets.
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("mesh_project_window", frame()));
    EXPECT_TRUE(tvk::test::displayShowsExpected("mesh_project_window", view()));
    ASSERT_NO_FATAL_FAILURE(loadFigure());
    EXPECT_EQ(module()->getStatus(), "");
    EXPECT_EQ(author().mesh->triangleCount(), 48);
    // Pulled back from the fitted camera, a tenth of the figure's mean size a notch, so that all
    // of it shows beside the tool's window.
    const float fitted = author().cam_pos.z;
    const QPointF middle(view()->width() * 0.4, view()->height() * 0.5);
    for (int notch = 0; notch < 12; ++notch)
        wheelAt(middle, -1);
    EXPECT_NEAR(author().cam_pos.z, fitted + 12 * 0.1f * author().mesh->meanExtent(), 1e-4);

    // Edit: region0 painted over the head's front, region1 over the torso's.
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    ASSERT_NO_FATAL_FAILURE(addRegion());
    ASSERT_NE(author().selected_region, nullptr);
    EXPECT_EQ(author().selected_region->name, "region0");
    paintFront(kHeadLow, kHeadHigh);
    EXPECT_EQ(trianglesOf("region0"), (std::vector<int>{0, 1}));
    saveFrame("mesh_project_head_painted.png");
    ASSERT_NO_FATAL_FAILURE(addRegion());
    EXPECT_EQ(author().selected_region->name, "region1");
    paintFront(kTorsoLow, kTorsoHigh);
    EXPECT_EQ(trianglesOf("region1"), (std::vector<int>{12, 13}));
    // The selected region shows red on the lit figure; the other one is hidden.
    const QImage edit = frame();
    edit.save(QString::fromStdString(tvk::test::screenshotPath("mesh_project_edit.png").string()));
    const QPointF torsoMiddle = viewPoint((kTorsoLow + kTorsoHigh) * 0.5f);
    const QColor shown = edit.pixelColor(torsoMiddle.toPoint());
    EXPECT_GT(shown.red(), 200);
    EXPECT_LT(shown.green(), 40);

    // Pose, with the light off so that the pictures carry the texture's own colours.
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    click(module()->lightingBox);
    EXPECT_FALSE(author().use_lighting);
    saveFrame("mesh_project_pose.png");

    // The creation window, its save panel, and the projection at the next frame.
    click(buttonWithTooltip(module()->mainWindow, "Create a new Tarvick Project"));
    ASSERT_TRUE(module()->createWindow->visible());
    EXPECT_FALSE(module()->mainWindow->visible());
    const std::string project = path("figure.tvkProj");
    nanogui::Button* create =
        buttonWithTooltip(module()->createWindow, "Create a New Tarvick Project from the 3D Mesh");
    // The fields are edited with the keys of a text field: each row's keys, then Return.
    const auto editField = [&](nanogui::TextBox* box, std::vector<std::pair<int, Qt::KeyboardModifiers>> keys,
                          const QString& typed) {
        click(box);
        frame();
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(view(), Qt::Key(key), modifiers);
        QTest::keyClicks(view(), typed);
        QTest::keyClick(view(), Qt::Key_Return);
        frame();
    };
    // An atlas too small for the pictures: said so, and the tool stays with its work.
    editField(module()->atlasResolutionText, {{Qt::Key_End, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}},
                                         {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}},
         "64");
    ASSERT_EQ(module()->atlasResolutionText->value(), "64");
    auto refused = answerNextAlert("OK", QString(), "Could not Pack Images!");
    answerNextFileDialog(QString::fromStdString(project));
    click(create);
    ASSERT_TRUE(module()->isCreatePending());
    frame();
    tvk::test::runQueued();
    ASSERT_TRUE(refused->shown);
    EXPECT_EQ(refused->informativeText, "Please pick a larger resolution");
    EXPECT_FALSE(module()->isCreatePending());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(engine_state::getProjectPath(), "");

    editField(module()->atlasResolutionText, {{Qt::Key_A, Qt::ControlModifier}}, "1024");
    editField(module()->paddingText, {{Qt::Key_Home, {}}, {Qt::Key_Delete, {}}, {Qt::Key_Delete, {}}}, "4");
    ASSERT_EQ(module()->atlasResolutionText->value(), "1024");
    ASSERT_EQ(module()->paddingText->value(), "4");
    saveFrame("mesh_project_create_window.png");
    answerNextFileDialog(QString::fromStdString(project));
    click(create);
    frame();
    tvk::test::runQueued();
    ASSERT_EQ(engine_state::getProjectPath(), project);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_FALSE(splash->isVisible());
    // The status bar names what the user made it from, not the pictures packed on the way.
    EXPECT_EQ(delegate.getMainWindowController()->statusBar()->currentMessage().toStdString(),
              "Made the project " + project + " from 2 regions painted on the 3D mesh " +
                  figureFile("character.obj"));

    // The canvas keeps the view's shape with 1024 on its longer side.
    const glm::ivec2 canvas = meshProjectUI::projectionOutputSize(view()->width(), view()->height(), 1024);
    const std::string temp = getTempDirectory();
    const nlohmann::json layout = readJson(temp + meshProjectUI::kLayoutFileName);
    ASSERT_TRUE(layout.is_object());
    EXPECT_EQ(layout["header"]["canvasWidth"], canvas.x);
    EXPECT_EQ(layout["header"]["canvasHeight"], canvas.y);
    // The head is nearer the camera: topmost first. Each box is the painted face's projection.
    ASSERT_EQ(layout["regions"].size(), 2u);
    const std::vector<std::pair<std::string, std::pair<glm::vec3, glm::vec3>>> faces = {
        {"region0", {kHeadLow, kHeadHigh}}, {"region1", {kTorsoLow, kTorsoHigh}}};
    for (size_t i = 0; i < faces.size(); ++i) {
        const nlohmann::json& entry = layout["regions"][i];
        const auto& [name, box] = faces[i];
        EXPECT_EQ(entry["name"], name);
        const glm::mat4 mvp = author().projectionMatrix(meshProjectUI::kModePose, canvas.x, canvas.y) *
                              author().cameraMatrix() * author().xform_mesh;
        const auto toCanvas = [&](const glm::vec3& p) {
            const glm::vec4 clip = mvp * glm::vec4(p, 1.0f);
            return glm::vec2((clip.x / clip.w + 1.0f) * 0.5f * float(canvas.x),
                             float(canvas.y) - (clip.y / clip.w + 1.0f) * 0.5f * float(canvas.y));
        };
        const glm::vec2 lowLeft = toCanvas(box.first), highRight = toCanvas(box.second);
        EXPECT_EQ(entry["x"], int(lowLeft.x)) << name;
        EXPECT_EQ(entry["y"], int(highRight.y)) << name;
        EXPECT_EQ(entry["width"], int(highRight.x - lowLeft.x)) << name;
        EXPECT_EQ(entry["height"], int(lowLeft.y - highRight.y)) << name;

        // The region's picture: the face alone, in its texture colour, upright and cut to the box.
        int w = 0, h = 0;
        unsigned char* pixels = loadAppleImage(temp + name + ".png", w, h, false);
        ASSERT_NE(pixels, nullptr) << name;
        const std::vector<unsigned char> picture(pixels, pixels + size_t(w * h * 4));
        std::free(pixels);
        EXPECT_EQ(w, int(highRight.x) - int(lowLeft.x) + 1) << name;
        EXPECT_EQ(h, int(lowLeft.y) - int(highRight.y) + 1) << name;
        EXPECT_GT(shareOf(picture, w, h, i == 0 ? kGreen : kRed), 0.9) << name;
        // Its normal picture: a face turned to the camera, (0, 0, 1) as a colour.
        unsigned char* normal = loadAppleImage(temp + name + "_normal.png", w, h, false);
        ASSERT_NE(normal, nullptr) << name;
        const std::vector<unsigned char> normalPicture(normal, normal + size_t(w * h * 4));
        std::free(normal);
        EXPECT_GT(shareOf(normalPicture, w, h, {128, 128, 255, 255}), 0.9) << name;
    }

    // Both atlases hold the pictures; the normal one went into the project's "Data3D".
    const nlohmann::json sheet = readJson(temp + meshProjectUI::kColourAtlasName + ".json");
    ASSERT_EQ(sheet["frames"].size(), 2u);
    EXPECT_EQ(sheet["meta"]["size"]["w"], 1024);
    int aw = 0, ah = 0;
    unsigned char* atlas = loadAppleImage(temp + meshProjectUI::kColourAtlasName + ".png", aw, ah, false);
    ASSERT_NE(atlas, nullptr);
    const std::vector<unsigned char> atlasPixels(atlas, atlas + size_t(aw * ah * 4));
    std::free(atlas);
    for (const nlohmann::json& entry : sheet["frames"]) {
        const nlohmann::json& f = entry["frame"];
        const rgba middle = pixelAt(atlasPixels, aw, f["x"].get<int>() + f["w"].get<int>() / 2,
                                    f["y"].get<int>() + f["h"].get<int>() / 2);
        const rgba expected = entry["filename"] == "region0.png" ? kGreen : kRed;
        EXPECT_EQ(std::tie(middle.r, middle.g, middle.b, middle.a),
                  std::tie(expected.r, expected.g, expected.b, expected.a))
            << entry["filename"];
    }
    EXPECT_TRUE(fileExists(project + "/Data3D/normal_map.png"));

    // The project: the layout as its PSD layer data, and one region per painted region, lying
    // where the sheet put its picture.
    EXPECT_EQ(tvk::test::fileBytes(engine_state::getPsdRigDataPath(true)),
              tvk::test::fileBytes(temp + meshProjectUI::kLayoutFileName));
    std::vector<std::string> names;
    for (const meshGridEntity& entity : engine_state::getGlobalMeshGrid()->getGridEntities())
        names.push_back(entity.getName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"region0", "region1"}));
    for (const meshBoneUtil::regionPlacement& placed : meshBoneUtil::matchAtlasFramesToGridEntities(
             engine_state::getPsdLayoutDataPath(true), *engine_state::getGlobalMeshGrid(), false))
        EXPECT_LT(glm::length(placed.pos), 0.02f) << placed.name;
}

// One region painted over the head's front and the torso's, which lie apart: its picture falls
// into two islands, and the project still has the one region under the name the tool showed, in
// the saved character file too.
TEST_F(MeshProjectTool, ARegionInTwoPiecesIsOneRegionOfTheProjectAndOfItsFile)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    ASSERT_NO_FATAL_FAILURE(loadFigure());
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    ASSERT_NO_FATAL_FAILURE(addRegion());
    paintFront(kHeadLow, kHeadHigh);
    paintFront(kTorsoLow, kTorsoHigh);
    ASSERT_EQ(trianglesOf("region0"), (std::vector<int>{0, 1, 12, 13}));
    ASSERT_NO_FATAL_FAILURE(clickTab(0));

    click(buttonWithTooltip(module()->mainWindow, "Create a new Tarvick Project"));
    const std::string project = path("apart.tvkProj");
    answerNextFileDialog(QString::fromStdString(project));
    click(buttonWithTooltip(module()->createWindow, "Create a New Tarvick Project from the 3D Mesh"));
    frame();
    tvk::test::runQueued();
    ASSERT_EQ(engine_state::getProjectPath(), project);

    const auto regionNames = [] {
        std::vector<std::string> names;
        for (const meshGridEntity& entity : engine_state::getGlobalMeshGrid()->getGridEntities())
            names.push_back(entity.getName());
        return names;
    };
    EXPECT_EQ(regionNames(), std::vector<std::string>{"region0"});
    const size_t triangles = engine_state::getGlobalMeshGrid()->getGridEntities().front().getTable().size();
    EXPECT_FALSE(engine_state::getProjectChanged());
    ASSERT_TRUE(delegate.getMainWindowController()->loadProjectFromPath(project, false));
    EXPECT_EQ(regionNames(), std::vector<std::string>{"region0"});
    EXPECT_EQ(engine_state::getGlobalMeshGrid()->getGridEntities().front().getTable().size(), triangles);
}

// The unit cube of eight points whose material names cube.png: seen whole from outside at once,
// in its material's picture; Create with nothing painted says so before any folder is asked
// for; a click and a drag paint its front face, which becomes the new project's region.
TEST_F(MeshProjectTool, ATexturedCubeIsSeenWholePaintedByClicksAndDragsAndProjected)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    importThroughButton("Import a .obj mesh", figureFile("cube.obj"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return module()->getDrawableMesh() != nullptr;
    })) << "the material's picture is the mesh's colour";
    EXPECT_EQ(author().texture_filename, figureFile("cube.png"));
    EXPECT_EQ(module()->getStatus(), "");
    EXPECT_EQ(author().mesh->triangleCount(), 12);

    // Every corner in the view and in front of the near plane; around the cube the backdrop.
    const int w = view()->width(), h = view()->height();
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner(k & 1, (k >> 1) & 1, (k >> 2) & 1);
        const QPointF at = viewPoint(corner);
        EXPECT_TRUE(QRectF(0, 0, w, h).contains(at)) << k;
        EXPECT_GT(author().cam_pos.z - corner.z, 1.5f) << k;
    }
    const QImage posed = frame();
    posed.save(QString::fromStdString(tvk::test::screenshotPath("mesh_project_cube.png").string()));
    // Lit, the green quarter of the picture on the front's top left, the red one on its top right.
    const QColor backdrop = posed.pixelColor(5, h / 2);
    const QColor green = posed.pixelColor(viewPoint({0.15f, 0.85f, 1.0f}).toPoint());
    const QColor red = posed.pixelColor(viewPoint({0.85f, 0.85f, 1.0f}).toPoint());
    EXPECT_LT(std::max({backdrop.red(), backdrop.green(), backdrop.blue()}), 80) << "the backdrop left of the cube";
    EXPECT_GT(green.green(), green.red() + 60);
    EXPECT_GT(red.red(), red.green() + 60);

    // Create with nothing painted: the reason, and no folder asked for.
    const auto openCreation = [&] {
        click(buttonWithTooltip(module()->mainWindow, "Create a new Tarvick Project"));
        ASSERT_TRUE(module()->createWindow->visible());
    };
    nanogui::Button* create = nullptr;
    const auto refusedFor = [&](const char* why) {
        bool asked = false;
        tvk::test::answerNextModal<QFileDialog>("a folder asked for", [&](QFileDialog& panel) {
            asked = true;
            panel.reject();
        });
        auto refused = answerNextAlert("OK", QString(), "Error Processing");
        click(create);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
        EXPECT_EQ(refused->informativeText, why);
        EXPECT_FALSE(asked);
        EXPECT_EQ(tvk::test::ArmedAnswers::disarmAll(), std::vector<std::string>{"a folder asked for"});
        EXPECT_FALSE(module()->isCreatePending());
    };
    ASSERT_NO_FATAL_FAILURE(openCreation());
    create = buttonWithTooltip(module()->createWindow, "Create a New Tarvick Project from the 3D Mesh");
    ASSERT_NO_FATAL_FAILURE(refusedFor(meshProjectUI::kProjectNeedsRegion));
    click(findWidget<nanogui::Button>(module()->createWindow, [](nanogui::Button& b) { return b.caption() == "Back"; }));

    // A region without a triangle is still nothing to project.
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    ASSERT_NO_FATAL_FAILURE(addRegion());
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    ASSERT_NO_FATAL_FAILURE(openCreation());
    ASSERT_NO_FATAL_FAILURE(refusedFor(meshProjectUI::kProjectNeedsRegion));
    click(findWidget<nanogui::Button>(module()->createWindow, [](nanogui::Button& b) { return b.caption() == "Back"; }));

    // A click on the front paints the triangle under it, red at once; a drag across the front
    // paints the other.
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    const QPointF lowLeft = viewPoint({0.2f, 0.3f, 1.0f});
    QTest::mouseClick(view(), Qt::LeftButton, {}, lowLeft.toPoint());
    ASSERT_EQ(trianglesOf("region0").size(), 1u);
    const QImage clicked = frame();
    // Beside the pointer's disc.
    const QColor mark = clicked.pixelColor(viewPoint({0.12f, 0.3f, 1.0f}).toPoint());
    EXPECT_GT(mark.red(), 200);
    EXPECT_LT(mark.green(), 40);
    paintFront({0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(trianglesOf("region0"), (std::vector<int>{0, 1}));
    const QImage painted = frame();
    EXPECT_GT(painted.pixelColor(viewPoint({0.8f, 0.7f, 1.0f}).toPoint()).red(), 200);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("mesh_project_cube_painted.png", {posed, clicked, painted}, false));

    // The project: its one region, the face in the material's colours.
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    click(module()->lightingBox);
    ASSERT_NO_FATAL_FAILURE(openCreation());
    const std::string project = path("cube.tvkProj");
    answerNextFileDialog(QString::fromStdString(project));
    click(create);
    frame();
    tvk::test::runQueued();
    ASSERT_EQ(engine_state::getProjectPath(), project);
    std::vector<std::string> names;
    for (const meshGridEntity& entity : engine_state::getGlobalMeshGrid()->getGridEntities())
        names.push_back(entity.getName());
    EXPECT_EQ(names, std::vector<std::string>{"region0"});
    int pw = 0, ph = 0;
    unsigned char* pixels = loadAppleImage(getTempDirectory() + "region0.png", pw, ph, false);
    ASSERT_NE(pixels, nullptr);
    const std::vector<unsigned char> picture(pixels, pixels + size_t(pw * ph * 4));
    std::free(pixels);
    EXPECT_GT(pw, 50);
    EXPECT_GT(ph, 50);
    for (const rgba quarter : {kGreen, kRed, rgba{0, 0, 220, 255}, rgba{230, 230, 0, 255}})
        EXPECT_GT(shareOf(picture, pw, ph, quarter), 0.15) << quarter.r << " " << quarter.g << " " << quarter.b;
}

TEST_F(MeshProjectTool, BadMeshesAreRefusedWithTheirReason)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    auto twoMeshes = answerNextAlert("OK", QString(), "Error Processing");
    importThroughButton("Import a .obj mesh", figureFile("two_objects.obj"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return twoMeshes->shown; }));
    EXPECT_EQ(twoMeshes->informativeText, meshProjectUI::kMultipleMeshes);
    EXPECT_FALSE(author().hasValidMesh());
    EXPECT_EQ(module()->getStatus(), meshProjectUI::kNoMeshLoaded);
    // Its button stays yellow, asking for a mesh.
    const nanogui::Color yellow = module()->importMeshButton->textColor();
    EXPECT_EQ(std::make_tuple(yellow.r(), yellow.g(), yellow.b()), std::make_tuple(1.0f, 1.0f, 0.0f));

    // A texture alone draws nothing and asks for the mesh; a mesh then makes the figure.
    importThroughButton("Import a .png texture image", figureFile("character.png"));
    EXPECT_TRUE(module()->hasColourPixels());
    frame();
    EXPECT_EQ(module()->getDrawableMesh(), nullptr);
    importThroughButton("Import a .obj mesh", figureFile("character.obj"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return module()->getDrawableMesh() != nullptr;
    }));
    const nanogui::Color grey = module()->importMeshButton->textColor();
    EXPECT_FLOAT_EQ(grey.r(), 0.8f);
    EXPECT_EQ(module()->getStatus(), "");
}

TEST_F(MeshProjectTool, PoseGesturesAndCameraFieldsMoveTheFigure)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    ASSERT_NO_FATAL_FAILURE(loadFigure());
    const glm::vec3 start = author().cam_pos;
    const QPointF middle(view()->width() * 0.4, view()->height() * 0.5);

    // A right-button drag pans: the figure follows the pointer, up the screen included.
    drag({middle, middle + QPointF(100, -50)}, Qt::RightButton);
    const float e = author().mesh->meanExtent() * 0.001f;
    EXPECT_NEAR(author().cam_pos.x, start.x - 100 * e, 1e-5);
    EXPECT_NEAR(author().cam_pos.y, start.y - 50 * e, 1e-5);
    // A left drag alone does nothing in Pose mode; with Ctrl it turns the figure about its centre.
    drag({middle, middle + QPointF(300, 0)});
    EXPECT_EQ(author().xform_mesh, glm::mat4(1.0f));
    drag({middle, middle + QPointF(300, 0)}, Qt::LeftButton, Qt::ControlModifier);
    const glm::vec4 centre(author().mesh->boundsCentre(), 1.0f);
    EXPECT_LT(glm::length(author().xform_mesh * centre - centre), 1e-5f);
    const glm::vec4 right = author().xform_mesh * glm::vec4(1, 0, 0, 0);
    EXPECT_NEAR(right.x, std::cos(0.3f), 1e-5);
    EXPECT_NEAR(right.z, -std::sin(0.3f), 1e-5);
    // The wheel over the tool's window scrolls the window, not the camera.
    const float z = author().cam_pos.z;
    wheelAt(QPointF(centreOf(module()->mainWindow)), -1);
    EXPECT_EQ(author().cam_pos.z, z);
    saveFrame("mesh_project_turned.png");

    // "Reset Camera" fits the camera again and takes the turn away.
    click(buttonWithTooltip(module()->mainWindow, "Reset Camera"));
    EXPECT_EQ(author().cam_pos, start);
    EXPECT_EQ(author().xform_mesh, glm::mat4(1.0f));

    // Orthographic: the four extent fields replace the field of view.
    click(module()->cameraCombo);
    click(findWidget<nanogui::Button>(module()->screen.get(),
                                      [](nanogui::Button& b) { return b.caption() == "Orthographic"; }));
    frame();
    EXPECT_EQ(author().cam_type, meshProjectUI::kCameraOrthographic);
    std::vector<std::string> fields;
    std::vector<nanogui::TextBox*> boxes;
    collectWidgets(module()->mainWindow, boxes);
    for (nanogui::TextBox* box : boxes)
        fields.push_back(box->value());
    EXPECT_EQ(fields, (std::vector<std::string>{"-0.420000", "0.420000", "-1.100000", "0.100000"}));
    frame();
    EXPECT_EQ(module()->getRenderer()->projectionMode, 2);
    saveFrame("mesh_project_orthographic.png");

    // Perspective again, and a field of view typed as no number: 0 is stored, but the view
    // keeps a usable one.
    click(module()->cameraCombo);
    click(findWidget<nanogui::Button>(module()->screen.get(),
                                      [](nanogui::Button& b) { return b.caption() == "Perspective"; }));
    frame();
    nanogui::TextBox* fov =
        findWidget<nanogui::TextBox>(module()->mainWindow, [](nanogui::TextBox&) { return true; });
    ASSERT_NE(fov, nullptr);
    EXPECT_EQ(fov->value(), "45.000000");
    click(fov);
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(view(), "wide");
    QTest::mouseClick(view(), Qt::LeftButton, {}, middle.toPoint());
    EXPECT_EQ(author().cam_pfov, 0.0f);
    frame();
    EXPECT_EQ(module()->getRenderer()->fieldOfView, 45.0f);

    // The specular power slider, the Pose page's fourth, shows (power − 1) / 199.
    std::vector<nanogui::Slider*> sliders;
    collectWidgets(module()->mainWindow, sliders);
    ASSERT_EQ(sliders.size(), 5u);
    EXPECT_FLOAT_EQ(sliders[3]->value(), 19.0f / 199.0f);
}

TEST_F(MeshProjectTool, RegionListButtonsAndTheNameDialog)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    ASSERT_NO_FATAL_FAILURE(loadFigure());
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    nanogui::Window* main = module()->mainWindow;

    // With nothing selected, rename and remove do nothing.
    click(buttonWithTooltip(main, "Rename Region"));
    EXPECT_FALSE(module()->nameDialog->visible());
    click(buttonWithTooltip(main, "Remove Region"));
    EXPECT_TRUE(author().regions.empty());

    ASSERT_NO_FATAL_FAILURE(addRegion());
    ASSERT_NO_FATAL_FAILURE(addRegion());
    EXPECT_EQ(author().regionNames(), (std::vector<std::string>{"region0", "region1"}));
    // Adding under a name in use changes nothing; so does renaming to one.
    click(buttonWithTooltip(main, "Add Region"));
    module()->nameDialogText->setValue("region0");
    click(findWidget<nanogui::Button>(module()->nameDialog,
                                      [](nanogui::Button& b) { return b.caption() == "OK"; }));
    EXPECT_EQ(author().regionNames(), (std::vector<std::string>{"region0", "region1"}));
    click(buttonWithTooltip(main, "Rename Region"));
    EXPECT_EQ(module()->nameDialogText->value(), "region1");
    module()->nameDialogText->setValue("legs");
    click(findWidget<nanogui::Button>(module()->nameDialog,
                                      [](nanogui::Button& b) { return b.caption() == "OK"; }));
    EXPECT_EQ(author().regionNames(), (std::vector<std::string>{"region0", "legs"}));
    EXPECT_EQ(author().selected_region->name, "legs");

    strokeAcrossTorso(Qt::NoModifier);
    EXPECT_EQ(trianglesOf("legs"), (std::vector<int>{12, 13}));
    // Choose region0 in the list: a click passes "legs", hidden now, and paints a triangle of
    // the torso's back; a stroke paints the rest of it.
    nanogui::ListboxScrollerPanel* list = module()->regionList->mListBox;
    click(list->getItem(0));
    ASSERT_NE(author().selected_region, nullptr);
    EXPECT_EQ(author().selected_region->name, "region0");
    drag({viewPoint({0.0f, author().cam_pos.y, 0.25f})});
    ASSERT_EQ(trianglesOf("region0").size(), 1u);
    EXPECT_TRUE(trianglesOf("region0").front() == 14 || trianglesOf("region0").front() == 15);
    strokeAcrossTorso(Qt::NoModifier);
    EXPECT_EQ(trianglesOf("region0"), (std::vector<int>{14, 15}));
    saveFrame("mesh_project_back_painted.png");
    // Alt erases the selected region's triangles along the stroke; Ctrl+Z takes that back.
    strokeAcrossTorso(Qt::AltModifier);
    EXPECT_TRUE(trianglesOf("region0").empty());
    EXPECT_EQ(trianglesOf("legs"), (std::vector<int>{12, 13}));
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(trianglesOf("region0"), (std::vector<int>{14, 15}));

    // Removing the selected row selects the first region left.
    click(buttonWithTooltip(main, "Remove Region"));
    EXPECT_EQ(author().regionNames(), (std::vector<std::string>{"legs"}));
    ASSERT_NE(author().selected_region, nullptr);
    EXPECT_EQ(author().selected_region->name, "legs");
    EXPECT_EQ(list->getSelection(), (std::vector<int>{0}));
    EXPECT_EQ(author().painted_set, (std::unordered_set<int32_t>{12, 13}));
}

TEST_F(MeshProjectTool, AuthorSetsKeepThePaintedWorkAndShowLayersOutlinesIt)
{
    ASSERT_NO_FATAL_FAILURE(openFromStartScreen());
    ASSERT_NO_FATAL_FAILURE(loadFigure());
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    ASSERT_NO_FATAL_FAILURE(addRegion());
    strokeAcrossTorso();
    ASSERT_EQ(trianglesOf("region0"), (std::vector<int>{12, 13}));

    // "Show Layers" outlines the selected region's box in bright cyan.
    click(findWidget<nanogui::CheckBox>(
        module()->mainWindow, [](nanogui::CheckBox& box) { return box.caption() == "Show Layers"; }));
    const meshProjectUI::layerBounds box = author().computeLayerBounds(
        meshProjectUI::kModeEdit, view()->width(), view()->height(), *author().findRegion("region0"));
    const QImage outlined = frame();
    outlined.save(QString::fromStdString(tvk::test::screenshotPath("mesh_project_show_layers.png").string()));
    const QColor edge = outlined.pixelColor(int(box[0]), int((box[1] + box[4]) / 2));
    EXPECT_EQ(std::make_tuple(edge.red(), edge.green(), edge.blue()), std::make_tuple(0, 200, 200));

    // Saved through the save panel; a new import of the mesh starts over; the set restores the
    // region and the camera.
    author().cam_pos.x += 0.25f;
    const glm::vec3 camera = author().cam_pos;
    const std::string set = path("work.tvkMeshSet");
    answerNextFileDialog(QString::fromStdString(set));
    view()->saveAuthorset();
    ASSERT_TRUE(fileExists(set));
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    importThroughButton("Import a .obj mesh", figureFile("character.obj"));
    EXPECT_TRUE(author().regions.empty());
    answerNextFileDialog(QString::fromStdString(set));
    view()->loadAuthorset();
    EXPECT_EQ(trianglesOf("region0"), (std::vector<int>{12, 13}));
    EXPECT_EQ(author().cam_pos, camera);
    EXPECT_EQ(author().texture_filename, figureFile("character.png"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return module()->getDrawableMesh() != nullptr;
    }));

    // A set whose mesh is gone: the notice, and nothing of it painted.
    std::string text = tvk::test::fileBytes(set);
    text.replace(text.find(figureFile("character.obj")), figureFile("character.obj").size(),
                 path("gone.obj"));
    const std::string stale = path("stale.tvkMeshSet");
    ASSERT_TRUE(writeStringToFile(stale, text));
    auto refused = answerNextAlert("OK", QString(), "Error Processing");
    answerNextFileDialog(QString::fromStdString(stale));
    view()->loadAuthorset();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    EXPECT_EQ(refused->informativeText, meshProjectUI::kAuthorSetFailed);
    frame();
}

} // namespace

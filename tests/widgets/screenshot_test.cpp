/*
 * Draws a gallery of the toolkit's widgets into an offscreen framebuffer and compares the pixels
 * with a stored picture. buildGallery() fills two windows and lays them out; the test then adds a
 * dialog, opens a popup, selects text and hovers a button, so that states which need input are in
 * the picture as well. The contents are fixed values and generated images, because a change in any
 * of them changes the picture.
 */
#include "screen_fixture.h"

#include "render/gl_host.h"
#include "support/picture_compare.h"
#include "support/screenshot.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/colorwheel.h"
#include "widgets/combobox.h"
#include "widgets/folding_widget.h"
#include "widgets/graph.h"
#include "widgets/imagepanel.h"
#include "widgets/item_asset.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox.h"
#include "widgets/messagedialog.h"
#include "widgets/popupbutton.h"
#include "widgets/slider.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"
#include "widgets/theme.h"
#include "widgets/vscrollpanel.h"

#include <cmath>

using namespace nanogui;

namespace {

class WidgetScreenshot : public widgettest::ScreenTest {
protected:
    // The size has to be set in the constructor: SetUp() reads it when it creates the GL context
    // and sizes the screen.
    WidgetScreenshot()
    {
        Width = 1024;
        Height = 640;
    }

    // A small picture for image icons and thumbnails: a warm gradient with a dark ring.
    int makePicture(int seed)
    {
        const int n = 32;
        std::vector<uint8_t> rgba(size_t(n * n * 4));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                uint8_t* p = &rgba[size_t((y * n + x) * 4)];
                const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
                // The distance is taken from 15.5, the middle of pixels 0 to 31. Pixel (26, 15) is
                // about 10.5 away and falls in the ring; (15, 15) is about 0.7 away and keeps the
                // gradient.
                const bool ring = d > 9.f && d < 12.f;
                p[0] = uint8_t(ring ? 40 : 120 + 4 * x);
                // The seed shifts the green channel so that the pictures differ. The sum can pass
                // 255 and wraps: seed 3 at y = 20 gives 180 + 80 = 260, stored as 4.
                p[1] = uint8_t(ring ? 40 : (60 * seed + 4 * y) % 256);
                p[2] = uint8_t(ring ? 40 : 90);
                p[3] = 255;
            }
        // The handle belongs to ctx, so this can be called only after SetUp() has created it.
        return nvgCreateImageRGBA(ctx, n, n, 0, rgba.data());
    }

    Widget* row(Widget* parent)
    {
        auto* r = new Widget(parent);
        r->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 0, 6));
        return r;
    }

    // Needs the screen and ctx from SetUp(), and sets the three pointers the test uses afterwards.
    // The layout pass at the end gives the widgets the places that hovering relies on.
    void buildGallery()
    {
        // Window 1: buttons, check boxes, text boxes, slider, combo box.
        auto* controls = new Window(screen.get(), "Controls");
        controls->setPosition(Vector2i(15, 15));
        controls->setLayout(new GroupLayout());
        new Label(controls, "Buttons", "sans-bold");
        Widget* buttons = row(controls);
        new Button(buttons, "Plain");
        auto* toggle = new Button(buttons, "Toggled", icon::Check);
        toggle->setFlags(Button::ToggleButton);
        toggle->setPushed(true);
        auto* disabled = new Button(buttons, "Off");
        disabled->setEnabled(false);
        new ToolButton(buttons, icon::Info);
        imageButton = new Button(buttons, "Image", makePicture(1));
        imageButton->setTooltip("A button with an image icon");
        popupButton = new PopupButton(controls, "Popup");
        new Label(popupButton->popup(), "In the popup");
        new CheckBox(popupButton->popup(), "Popup option");
        popupButton->popup()->setLayout(new GroupLayout());

        new Label(controls, "Choices", "sans-bold");
        Widget* checks = row(controls);
        (new CheckBox(checks, "Checked"))->setChecked(true);
        new CheckBox(checks, "Unchecked");
        new ComboBox(controls, {"NONE", "512", "1024", "2048"});

        new Label(controls, "Text and numbers", "sans-bold");
        textBox = new TextBox(controls, "editable text");
        textBox->setEditable(true);
        textBox->setAlignment(TextBox::Alignment::Left);
        Widget* numbers = row(controls);
        auto* intBox = new IntBox<int>(numbers, 42);
        intBox->setEditable(true);
        intBox->setSpinnable(true);
        intBox->setFixedWidth(80);
        auto* floatBox = new FloatBox<float>(numbers, 0.25f);
        floatBox->setUnits("px");
        floatBox->setFixedWidth(100);
        auto* slider = new Slider(controls);
        slider->setValue(0.6f);
        slider->setHighlightedRange({0.1f, 0.3f});

        // Window 2: tabs with a list box, graph, colour wheel; folding, tiles, scroll panel.
        auto* panels = new Window(screen.get(), "Panels");
        panels->setPosition(Vector2i(645, 15));
        panels->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Fill, 10, 8));
        auto* tabs = new TabWidget(panels);
        Widget* listPage = tabs->createTab("List");
        listPage->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 4, 8));
        auto* list = new ListBox(listPage, "", "sans");
        list->setFixedSize(Vector2i(170, 130));
        for (const char* name : {"root", "spine", "neck", "head", "arm_l", "arm_r", "leg_l", "leg_r", "tail"})
            list->addItem(name);
        list->setSelectedIndex(2);
        list->setHighlightedItems({"head"});
        auto* wheel = new ColorWheel(listPage, Color(0.2f, 0.5f, 0.9f, 1.f));
        wheel->setFixedSize(Vector2i(130, 130));
        Widget* graphPage = tabs->createTab("Graph");
        graphPage->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Fill, 4, 4));
        tabs->createTab("Empty");

        // The graph is a child of the window, not of the Graph page, so it is drawn whichever tab
        // is active.
        auto* graph = new Graph(panels, "Ease");
        graph->setHeader("0.50");
        graph->setFooter("frames");
        // 41 samples of a half cosine wave rising from 0 to about 1. Sample 20 is about 0.5, which
        // is where the marker goes and what the header says.
        for (int i = 0; i <= 40; ++i)
            graph->values().push_back(0.5f - 0.5f * std::cos(float(i) / 40.f * 3.14159f));
        graph->setShowMarker(true);
        graph->setMarkerIndex(20);
        graph->setFixedHeight(70);

        auto* fold = new FoldingWidget(panels, "Folding group", "sans", 18, Color(235, 255), 12);
        fold->setHighlightOnClick(true);
        fold->setHighlighted(true);
        // Created without a parent, because addFoldedChild() below is what places it in the group.
        auto* inside = new Widget(nullptr);
        inside->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 0, 6));
        fold->addFoldedChild(inside);
        new Label(inside, "Hidden until unfolded");
        fold->setFolded(false);

        Widget* tiles = row(panels);
        (new ItemAsset(tiles, "Sprite", makePicture(2)))->setFixedSize(Vector2i(90, 70));
        (new ItemAsset(tiles, "Settings", icon::Warning))->setFixedSize(Vector2i(90, 70));
        auto* thumbs = new ImagePanel(tiles);
        thumbs->setThumbSize(30);
        thumbs->setImages({{makePicture(3), "a"}, {makePicture(4), "b"}, {makePicture(5), "c"}});
        thumbs->setFixedSize(Vector2i(150, 50));

        auto* scroll = new VScrollPanel(panels);
        scroll->setFixedHeight(70);
        auto* scrolled = new Widget(scroll);
        scrolled->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 2, 2));
        for (int i = 0; i < 8; ++i) {
            auto* label = new Label(scrolled, "Scrolled line " + std::to_string(i));
            if (i == 1)
                label->setBackgroundColor(Color(42, 130, 218, 120));
        }

        screen->performLayout();
    }

    // Null until buildGallery() has run; the widgets themselves hang in the screen's tree.
    PopupButton* popupButton = nullptr;
    Button* imageButton = nullptr;
    TextBox* textBox = nullptr;
};

} // namespace

TEST_F(WidgetScreenshot, EveryWidgetKindDrawnLikeTheDarkDesktopTheme)
{
    buildGallery();
    // Open the popup, select part of the text box, hover the image button for its tooltip.
    auto* dialog = new MessageDialog(screen.get(), MessageDialog::Type::Warning, "Notice",
                                     "Every widget kind of the toolkit on one screen.", "OK", "Cancel", true);
    dialog->setPosition(Vector2i(15, 400));
    popupButton->setPushed(true);
    textBox->requestFocus();
    frame();
    // End puts the cursor behind the last character, and four Shift+Left steps then select the
    // last four, "text" of "editable text". The keys go straight to the box, not through the
    // screen.
    textBox->keyboardEvent(key::End, 0, key::Press, 0);
    for (int i = 0; i < 4; ++i)
        textBox->keyboardEvent(key::Left, 0, key::Press, key::ShiftModifier);
    const Vector2i hover = centerOf(imageButton);
    moveTo(hover.x(), hover.y());

    // The earlier frame has already drawn into this framebuffer, before the selection and the
    // hover. Clearing it keeps those pixels from showing through where the final frame blends.
    tvk::gl::bindHostFramebuffer();
    const Color bg = screen->background();
    tvk::gl::clearColorAndDepth(bg.r(), bg.g(), bg.b(), 1.f);
    frame();
    const std::vector<uint8_t> pixels = tvk::test::topDownOpaque(gl->readPixels(), Width, Height);
    // QImage only wraps the memory of pixels here; copy() gives the picture its own, so it does
    // not depend on the vector's lifetime.
    const QImage picture = QImage(pixels.data(), Width, Height, QImage::Format_RGBA8888).copy();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("widgets_gallery", picture));
}

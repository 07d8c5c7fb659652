/*
 * Puts a window on screen for picking an easing shape and a direction, plots the choice, and
 * writes it into a key curve on Apply. initUI makes the screen and createUI then fills it, so the
 * widget pointers are null until that has run, and the methods guard against that. A choice in
 * either box goes through updateGraph and Apply goes through applyEase; both find the shape with
 * chosenFunction, so what is plotted is what gets applied. render fits the window to the view,
 * draws it and moves the marker along the plot.
 */
#include "tools/easing/qv_ease_functions.h"

#include "document/engine_values.h"
#include "motors/framework/interp_utilities.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "widgets/button.h"
#include "widgets/combobox.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace QVEaseFunc {

namespace {

constexpr int kEaseTextSize = 25;
constexpr int kEaseGraphSamples = 60;
constexpr int kCheckIcon = 0x2713;
constexpr int kCrossIcon = 0x2717;

// One counter for every instance: the marker moves on every second frame.
int easeMarkerFrames = 0;

} // namespace

QVEaseFunctions::QVEaseFunctions() = default;
QVEaseFunctions::~QVEaseFunctions() = default;

void QVEaseFunctions::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    screen->performLayout();
}

void QVEaseFunctions::createUI()
{
    const float scale = engine_state::getUIScale(2.0f);
    const int textSize = int(float(kEaseTextSize) * scale);
    // The list must be filled before the box is made: its names become the box's items, and
    // chosenFunction later matches the box's caption against the same names.
    InterpUtilities::buildEaseFunctionList(easeFunctions);
    std::vector<std::string> names;
    for (const auto& function : easeFunctions)
        names.push_back(function->getName());

    easeWindow = new nanogui::Window(screen.get(), "");
    easeWindow->setPosition(nanogui::Vector2i(0, 0));
    easeWindow->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 10, 10));
    // The two choices side by side, the plot under them and the buttons at the bottom.
    auto* choices = new nanogui::Widget(easeWindow);
    choices->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 10));
    new nanogui::Label(choices, "Graph Type:", "sans", textSize);
    graphTypeBox = new nanogui::ComboBox(choices, names);
    graphTypeBox->setFontSize(textSize);
    graphTypeBox->setFixedWidth(int(150.0f * scale));
    graphTypeBox->setCallback([this](int) { updateGraph(); });
    new nanogui::Label(choices, "Ease Type:", "sans", textSize);
    easeTypeBox = new nanogui::ComboBox(choices, {"Ease In", "Ease Out", "Ease In & Out"});
    easeTypeBox->setFontSize(textSize);
    easeTypeBox->setFixedWidth(int(200.0f * scale));
    easeTypeBox->setCallback([this](int) { updateGraph(); });
    easeGraph = new nanogui::Graph(easeWindow, "");
    easeGraph->setBackgroundColor(nanogui::Color(0.0f, 0.1f, 0.2f, 1.0f));
    easeGraph->setFontSize(textSize);
    auto* buttons = new nanogui::Widget(easeWindow);
    buttons->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 10));
    applyButton = new nanogui::Button(buttons, "Apply", kCheckIcon);
    applyButton->setFontSize(textSize);
    // applyEase may do nothing, for want of a curve or a shape, but the window closes either way.
    applyButton->setCallback([this] {
        applyEase();
        if (closeCallback) closeCallback();
    });
    cancelButton = new nanogui::Button(buttons, "Cancel", kCrossIcon);
    cancelButton->setFontSize(textSize);
    cancelButton->setCallback([this] {
        if (closeCallback) closeCallback();
    });
    // The callbacks above run on a user's choice, so the first plot has to be asked for here.
    updateGraph();
}

// The pointer belongs to easeFunctions and holds only while that list is left alone.
const InterpUtilities::EaseFunction* QVEaseFunctions::chosenFunction() const
{
    if (!graphTypeBox) return nullptr;
    const std::string name = graphTypeBox->caption();
    for (const auto& function : easeFunctions)
        if (function->getName() == name) return function.get();
    return nullptr;
}

void QVEaseFunctions::updateGraph()
{
    if (!easeGraph) return;
    easeGraph->setCaption(graphTypeBox->caption());
    easeGraph->setHeader(easeTypeBox->caption());
    const InterpUtilities::EaseFunction* function = chosenFunction();
    if (!function) return;
    const int kind = easeTypeBox->selectedIndex();
    std::vector<float>& values = easeGraph->values();
    values.assign(kEaseGraphSamples, 0.0f);
    for (int i = 0; i < kEaseGraphSamples; ++i) {
        // Dividing by one less than the sample count puts both ends of the shape into the plot:
        // sample 0 has t = 0 and sample 59 has t = 1.
        const float t = float(i) / float(kEaseGraphSamples - 1);
        // The index follows the order of the items given to easeTypeBox; anything but 1 or 2 plots
        // as ease in.
        values[size_t(i)] = kind == 1   ? function->easeOut(t, 0.0f, 1.0f, 1.0f)
                            : kind == 2 ? function->easeInOut(t, 0.0f, 1.0f, 1.0f)
                                        : function->easeIn(t, 0.0f, 1.0f, 1.0f);
    }
    // Back and Elastic overshoot: the plot still fits.
    easeGraph->normalizeValues();
    easeGraph->setShowMarker(true);
    easeGraph->setMarkerIndex(0);
}

void QVEaseFunctions::render(int width, int height, bool offscreen, float time)
{
    // Layout is redone only when the view size changes. A 1000 by 800 view gives a plot of 850 by
    // 600.
    if (easeWindow && (width != lastViewSize[0] || height != lastViewSize[1])) {
        lastViewSize[0] = width;
        lastViewSize[1] = height;
        easeWindow->setFixedSize(nanogui::Vector2i(width, height));
        easeWindow->setPosition(nanogui::Vector2i(0, 0));
        easeGraph->setFixedSize(nanogui::Vector2i(int(0.85f * float(width)), int(0.75f * float(height))));
        screen->performLayout();
    }
    QVBaseProcessModule::render(width, height, false, time);
    // The marker wraps from sample 59 to 0, so one run takes 120 drawn frames. The check for empty
    // values keeps the modulo from dividing by zero.
    if (easeGraph && ++easeMarkerFrames % 2 == 0 && !easeGraph->values().empty())
        easeGraph->setMarkerIndex((easeGraph->markerIndex() + 1) % int(easeGraph->values().size()));
    drawUI(width, height, time);
}

void QVEaseFunctions::applyEase()
{
    const InterpUtilities::EaseFunction* function = chosenFunction();
    if (!spline || !function) return;
    // The snapshot comes after the checks, so an Apply without effect leaves no undo step, and
    // before the splice, so it holds the old curve.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    InterpUtilities::applyEaseToCurve(*function, *spline, easeTypeBox->selectedIndex(), splineStart, splineEnd, 100.0f);
    if (appliedCallback) appliedCallback();
}

} // namespace QVEaseFunc

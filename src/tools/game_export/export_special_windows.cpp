// The game export tool's composite clip and morph target windows.

#include "document/engine_values.h"
#include "export/export_preview_players.h"
#include "model/mesh_anim_clip.h"
#include "model/morph_shape.h"
#include "runtime/tarvick_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "tools/game_export/export_window_parts.h"
#include "tools/game_export/morph_target_ui.h"
#include "tools/game_export/qv_game_export_module.h"
#include "widgets/combobox.h"
#include "widgets/folding_widget.h"
#include "widgets/screenx.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"

#include <algorithm>
#include <cstdlib>

namespace engine_state = tvk::engine_state;

namespace gameExportUI {

using namespace windowParts;

namespace {

constexpr int kIconAdd = 0x2795;
constexpr int kIconRename = 0x275E;
constexpr int kIconSubClip = 0x1F3AC;
constexpr int kIconRemoveComposite = 0x2796;
constexpr int kIconImport = 0x1F4C1;
constexpr int kIconExport = 0x1F4BE;
constexpr int kIconMoveUp = 0x2B06;
constexpr int kIconMoveDown = 0x2B07;
constexpr int kIconRemovePiece = 0xE729;
// An optional minus and any number of digits, so an empty text or a lone minus also matches;
// parsedFrame deals with those.
constexpr const char* kFramePattern = "[-]?[0-9]*";
const nanogui::Vector2i kCompositeWindowSize(900, 600);
constexpr int kCompositeWindowMargin = 10;
constexpr int kCompositeWindowLeast = 200;
const nanogui::Vector2i kMorphPadSize(550, 450);

// The names keep the order of getAnimClips, so an index into this list is also an index into the
// clips. addCompositeSubClip depends on that.
std::vector<std::string> projectClipNames()
{
    std::vector<std::string> names;
    for (const meshAnimClip& clip : engine_state::getAnimClips())
        names.push_back(clip.getName());
    return names;
}

// Looks a piece up by its order value, which serves as its id, not by its place in the list. The
// pointer leads into the composite's own vector, so it must not be kept across an insertion, a
// removal or a swap. It is null when either the composite or the piece is gone.
engine_state::compositeClipEntry* findPiece(const std::string& composite, int id)
{
    auto found = engine_state::getCompositeClipMap().find(composite);
    if (found == engine_state::getCompositeClipMap().end()) return nullptr;
    for (engine_state::compositeClipEntry& piece : found->second)
        if (piece.order == id) return &piece;
    return nullptr;
}

// A piece plays frames of its clip: its start and end are kept inside the clip's range, the end
// not before the start.
void keepInsideClip(engine_state::compositeClipEntry& piece)
{
    const meshAnimClip* clip = engine_state::findAnimClip(piece.clip);
    // A piece whose clip is not in the project keeps its frames as they are, as there is no range
    // to hold them to.
    if (!clip) return;
    // The start has to be clamped first because it is the lower bound for the end. With a clip of
    // 0 to 40, a piece of 50 to 20 becomes 40 to 40.
    piece.start = std::clamp(piece.start, int32_t(clip->start_time), int32_t(clip->end_time));
    piece.end = std::clamp(piece.end, piece.start, int32_t(clip->end_time));
}

nanogui::Button* iconButton(nanogui::Widget* parent, int icon, int fontSize, const std::string& tip,
                            std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, "", icon);
    button->setFontSize(fontSize);
    if (!tip.empty()) button->setTooltip(tip);
    button->setCallback(std::move(action));
    return button;
}

nanogui::TextBox* frameBox(nanogui::Widget* parent, int value)
{
    auto* box = new nanogui::TextBox(parent, std::to_string(value));
    box->setFontSize(18);
    box->setFixedWidth(150);
    box->setEditable(true);
    box->setFormat(kFramePattern);
    return box;
}

// The text's decimal value, or the old one when it holds no number ("", "-").
int32_t parsedFrame(const std::string& text, int32_t old)
{
    char* end = nullptr;
    // strtol leaves end at the start of the text when it finds no digits, which is how the old
    // value comes to be kept. A number too large for 32 bits is cut to the limit: "99999999999"
    // gives 2147483647.
    const long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? old : int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// ---- Composite clips ----

void QVGameExportModule::switchToCustomCompositeClipWindow()
{
    // Only an edit in the window changes the project.
    hideMainWindows();
    if (compositeClipWindow) compositeClipWindow->dispose();
    // The rows are raw pointers to widgets of the window just disposed of, so they are dropped
    // before anything can walk them.
    compositeClipRows.clear();
    compositeClipWindow = new CustomScrollWindow(screen.get(), "Custom Composite clips");
    auto* scroll = new nanogui::VScrollPanel(compositeClipWindow);
    compositeListContainer = row(scroll, nanogui::Orientation::Vertical, 5, 5);
    nanogui::Widget* footer = row(compositeClipWindow, nanogui::Orientation::Horizontal, 5, 5);
    iconButton(footer, kIconAdd, 25, "Add Composite Clip", [this] {
        if (callback) callback->runHostAction(4);
    });
    renameCompositeButton = iconButton(footer, kIconRename, 25, "Rename Composite Clip", [this] {
        if (callback && !getSelectedCompositeClip().empty()) callback->runHostAction(5);
    });
    addSubClipButton = iconButton(footer, kIconSubClip, 25, "Add SubClip", [this] {
        const std::string selected = getSelectedCompositeClip();
        if (selected.empty()) return;
        // An id of -1 asks for a new piece; ids from 0 up only add a line for a stored one.
        addCompositeSubClip(selected, -1);
        screen->performLayout();
    });
    removeCompositeButton = iconButton(footer, kIconRemoveComposite, 25, "Remove Composite Clip", [this] {
        const std::string selected = getSelectedCompositeClip();
        if (selected.empty()) return;
        // Removing the composite rebuilds the rows, so the name was copied out of its row
        // beforehand.
        removeCompositeClip(selected);
        stopCompositePlayer();
    });
    iconButton(footer, kIconImport, 25, "Import Composite Clip", [this] {
        if (callback) callback->runHostAction(7);
    });
    iconButton(footer, kIconExport, 25, "Export Composite Clip", [this] {
        if (callback) callback->runHostAction(6);
    });
    auto* close = new nanogui::Button(footer, "Close");
    close->setFontSize(25);
    close->setCallback([this] { closeCompositeClipWindow(); });
    // These three act on the selected composite, and none is selected yet. The first click on a
    // row enables them, in addCompositeClip.
    for (nanogui::Button* button : {renameCompositeButton, addSubClipButton, removeCompositeButton})
        button->setEnabled(false);

    fitCompositeClipWindow();
    compositeClipWindow->setVisible(true);
    compositeClipWindow->setPosition(exportOptionsWindow->position());
    // With compositeClipRows emptied above there are no folding states to carry over, so every
    // composite opens folded.
    rebuildCompositeClipRows();
    screen->performLayout();
    onScreenWindows = {compositeClipWindow};
}

// Shrinks the window from its designed size to leave a margin of 10 on both sides, but not below
// 200. A view 2000 wide gives 900, one 800 wide gives 780 and one 150 wide gives 200. The window
// must exist when this is called.
void QVGameExportModule::fitCompositeClipWindow()
{
    const auto fitted = [](int designed, int view) {
        return std::min(designed, std::max(kCompositeWindowLeast, view - 2 * kCompositeWindowMargin));
    };
    const nanogui::Vector2i size(fitted(kCompositeWindowSize.x(), lastWidth),
                                 fitted(kCompositeWindowSize.y(), lastHeight));
    // An unchanged size ends the call here, so repeated calls cost nothing more.
    if (compositeClipWindow->fixedSize() == size) return;
    compositeClipWindow->setFixedSize(size);
    compositeClipWindow->setSize(size);
}

void QVGameExportModule::closeCompositeClipWindow()
{
    stopCompositePlayer();
    showMainWindows(compositeClipWindow);
    // The composites go into the set's meta data.
    startUpdate(false, false, true);
    clearRecalcData();
}

// Adds the composite to the project if it is new, and a row for it to the list. Without force, an
// empty or used name is refused with null; rebuildCompositeClipRows passes force because its names
// are already in the map. Null also comes back when the list has not been built, but by then the
// composite has been added to the project.
nanogui::FoldingWidget* QVGameExportModule::addCompositeClip(const std::string& name, bool force)
{
    engine_state::compositeClipMap& map = engine_state::getCompositeClipMap();
    if (!force && (name.empty() || map.count(name))) return nullptr;
    // try_emplace leaves the pieces of an existing composite alone and reports whether it inserted
    // anything. Rebuilding the rows therefore does not mark the project as changed.
    if (map.try_emplace(name).second) engine_state::setProjectChanged(true);
    if (!compositeListContainer) return nullptr;
    auto* folding =
        new nanogui::FoldingWidget(compositeListContainer, name, "sans", int(20.0f * engine_state::getUIScale(2.0f)),
                                   nanogui::Color(1.0f, 1.0f, 1.0f, 1.0f), 10);
    // The holder for the piece lines; addCompositeSubClip adds them to the row's child 0.
    auto* content = new nanogui::Widget(nullptr);
    content->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
    folding->addFoldedChild(content);
    folding->setHighlightOnClick(true);
    compositeClipRows.push_back(folding);
    // A click takes the highlight off all other rows, so at most one stays highlighted.
    // getSelectedCompositeClip needs this, since it returns the first highlighted row it meets.
    folding->setCallback([this, folding](bool) {
        for (nanogui::FoldingWidget* other : compositeClipRows)
            if (other != folding) other->setHighlighted(false);
        for (nanogui::Button* button : {renameCompositeButton, addSubClipButton, removeCompositeButton})
            if (button) button->setEnabled(true);
        startCompositePlayer(folding->caption());
    });
    screen->performLayout();
    return folding;
}

// Works in two ways. With a negative id it appends a new piece covering the whole of the project's
// first clip and then adds its line; otherwise it only adds the line for the piece with that id.
// An unknown composite or id ends the call with nothing changed.
void QVGameExportModule::addCompositeSubClip(const std::string& compositeName, int id)
{
    engine_state::compositeClipMap& map = engine_state::getCompositeClipMap();
    const auto entry = map.find(compositeName);
    if (entry == map.end()) return;
    std::string clipName;
    if (id >= 0) {
        const engine_state::compositeClipEntry* piece = findPiece(compositeName, id);
        if (!piece) return;
        clipName = piece->clip;
    }
    const std::vector<std::string> names = projectClipNames();
    if (clipName.empty() && !names.empty()) clipName = names.front();
    const auto at = std::find(names.begin(), names.end(), clipName);
    // A stored piece whose clip is not in the project shows the first name in its box, but the
    // piece itself keeps its own clip name until it is edited.
    const int index = at == names.end() ? 0 : int(at - names.begin());
    if (id < 0) {
        const std::vector<meshAnimClip>& clips = engine_state::getAnimClips();
        // A project without clips still gets a piece, with an empty clip name and the frames 0 to
        // 0.
        const int32_t start = clips.empty() ? 0 : clips[size_t(index)].start_time;
        const int32_t end = clips.empty() ? 0 : clips[size_t(index)].end_time;
        // The id stays with the piece for good. Moving pieces changes their places but not their
        // ids, so the callbacks below capture the id.
        id = nextCompositeSubClipId(entry->second);
        entry->second.push_back({clipName, start, end, id});
        engine_state::setProjectChanged(true);
    }
    // The piece is already stored at this point, so a composite without a row just gets no line.
    nanogui::FoldingWidget* folding = findCompositeClipRow(compositeName);
    if (!folding || folding->childCount() == 0) return;
    // The lookup cannot fail here: the id was either checked above or has just been pushed. The
    // reference serves only to fill the boxes; the callbacks must not hold it, because later
    // insertions may move the vector's storage.
    const engine_state::compositeClipEntry& piece = *findPiece(compositeName, id);

    nanogui::Widget* line = row(folding->childAt(0), nanogui::Orientation::Horizontal, 5, 5);
    label(line, "Clip:", "sans", 18);
    auto* combo = new nanogui::ComboBox(line, names);
    combo->setFontSize(18);
    combo->setFixedWidth(150);
    if (!names.empty()) combo->setSelectedIndex(index);
    label(line, "Start:", "sans", 18);
    nanogui::TextBox* startBox = frameBox(line, piece.start);
    label(line, "End:", "sans", 18);
    nanogui::TextBox* endBox = frameBox(line, piece.end);

    // Each edit replaces the player with one loaded from the map as it stands now.
    const auto restart = [this] { startCompositePlayer(getSelectedCompositeClip()); };
    // What the boxes show is the piece as kept, inside its clip.
    const auto edit = [compositeName, id, restart, startBox, endBox](auto change) {
        // The piece is looked up again at every event, since it may have been moved or removed
        // since the line was made.
        if (engine_state::compositeClipEntry* found = findPiece(compositeName, id)) {
            // The copy is compared after clamping, so an edit that clamping undoes does not count
            // as a change. With a clip of 0 to 40 and an end of 40, typing 99 comes back as 40 and
            // the project stays unmarked.
            const engine_state::compositeClipEntry was = *found;
            change(*found);
            keepInsideClip(*found);
            if (found->clip != was.clip || found->start != was.start || found->end != was.end)
                engine_state::setProjectChanged(true);
            startBox->setValue(std::to_string(found->start));
            endBox->setValue(std::to_string(found->end));
        }
        restart();
    };
    combo->setCallback([edit](int chosen) {
        // The names are read afresh because the clips may have changed since the box was filled;
        // an index beyond the present list leaves the clip as it was.
        const std::vector<std::string> current = projectClipNames();
        edit([&](engine_state::compositeClipEntry& piece) {
            if (chosen >= 0 && chosen < int(current.size())) piece.clip = current[size_t(chosen)];
        });
    });
    startBox->setCallback([edit](const std::string& text) {
        edit([&](engine_state::compositeClipEntry& piece) { piece.start = parsedFrame(text, piece.start); });
        // Returning true makes the text box keep its value, which edit has just set to the clamped
        // frame.
        return true;
    });
    endBox->setCallback([edit](const std::string& text) {
        edit([&](engine_state::compositeClipEntry& piece) { piece.end = parsedFrame(text, piece.end); });
        return true;
    });
    // Serves all three buttons: -1 moves the piece up, 1 moves it down and 0 removes it.
    const auto move = [this, compositeName, id, restart](int step) {
        auto composite = engine_state::getCompositeClipMap().find(compositeName);
        if (composite != engine_state::getCompositeClipMap().end()) {
            std::vector<engine_state::compositeClipEntry>& pieces = composite->second;
            const auto it = std::find_if(pieces.begin(), pieces.end(),
                                         [id](const engine_state::compositeClipEntry& p) { return p.order == id; });
            if (it != pieces.end()) {
                const long at = long(it - pieces.begin());
                if (step == 0) {
                    pieces.erase(it);
                    engine_state::setProjectChanged(true);
                } else if (at + step >= 0 && at + step < long(pieces.size())) {
                    // Only the places are swapped. With ids 3, 5, 7, moving 5 up gives 5, 3, 7,
                    // and every line's callbacks still find their own piece. A step past either
                    // end of the list changes nothing.
                    std::swap(pieces[size_t(at)], pieces[size_t(at + step)]);
                    engine_state::setProjectChanged(true);
                }
            }
        }
        // The rows are only marked as outdated here. Rebuilding them now would delete the button
        // whose callback is still running.
        compositeListDirty = true;
        restart();
    };
    iconButton(line, kIconMoveUp, 20, "", [move] { move(-1); });
    iconButton(line, kIconMoveDown, 20, "", [move] { move(1); });
    iconButton(line, kIconRemovePiece, 20, "", [move] { move(0); });
}

// Refuses an empty new name, one already in use, which includes the old name itself, and an old
// name that is not in the map. A false result means nothing was changed.
bool QVGameExportModule::renameCompositeClip(const std::string& newName, const std::string& oldName)
{
    engine_state::compositeClipMap& map = engine_state::getCompositeClipMap();
    if (newName.empty() || map.count(newName) || !map.count(oldName)) return false;
    // The pieces are copied out first because the erase destroys the stored list. Their ids go
    // along unchanged.
    std::vector<engine_state::compositeClipEntry> pieces = map[oldName];
    map.erase(oldName);
    map[newName] = std::move(pieces);
    engine_state::setProjectChanged(true);
    // Folding states are remembered by caption, so the renamed composite comes back folded.
    rebuildCompositeClipRows();
    return true;
}

void QVGameExportModule::removeCompositeClip(const std::string& name)
{
    // Only a composite that was really there marks the project as changed; the rows are rebuilt in
    // either case.
    if (engine_state::getCompositeClipMap().erase(name)) engine_state::setProjectChanged(true);
    rebuildCompositeClipRows();
}

nanogui::FoldingWidget* QVGameExportModule::findCompositeClipRow(const std::string& name) const
{
    for (nanogui::FoldingWidget* folding : compositeClipRows)
        if (folding->caption() == name) return folding;
    return nullptr;
}

// An empty result means that no row is highlighted, and the footer buttons then do nothing.
std::string QVGameExportModule::getSelectedCompositeClip() const
{
    for (nanogui::FoldingWidget* folding : compositeClipRows)
        if (folding->highlighted()) return folding->caption();
    return "";
}

void QVGameExportModule::rebuildCompositeClipRows()
{
    if (!compositeListContainer) return;
    // The old rows are about to be deleted, so their folding states are saved by name and put back
    // on the new rows below.
    std::map<std::string, bool> folded;
    for (nanogui::FoldingWidget* folding : compositeClipRows)
        folded[folding->caption()] = folding->folded();
    // Children are taken from the end until none is left, which deletes the row widgets.
    // compositeClipRows is cleared right after, before addCompositeClip adds to it.
    while (compositeListContainer->childCount() > 0)
        compositeListContainer->removeChild(compositeListContainer->childCount() - 1);
    compositeClipRows.clear();
    // A copy: adding a row may add the composite to the map it walks.
    const engine_state::compositeClipMap composites = engine_state::getCompositeClipMap();
    for (const auto& [name, pieces] : composites) {
        nanogui::FoldingWidget* folding = addCompositeClip(name, true);
        if (!folding) continue;
        for (const engine_state::compositeClipEntry& piece : pieces)
            addCompositeSubClip(name, piece.order);
        // A composite that had no row before starts folded.
        const auto was = folded.find(name);
        folding->setFolded(was == folded.end() ? true : was->second);
    }
    screen->performLayout();
}

// Takes the place of any running player. Without a preview manager the new player has nothing
// loaded.
void QVGameExportModule::startCompositePlayer(const std::string& name)
{
    compositePlayer = std::make_unique<CompositeTarvickPlayer>();
    if (previewManager) compositePlayer->load(*previewManager, name, engine_state::getCompositeClipMap());
}

void QVGameExportModule::stopCompositePlayer()
{
    compositePlayer.reset();
}

// ---- Morph targets ----

void QVGameExportModule::switchToExportMorphWindow()
{
    // Only an edit in the window changes the project.
    hideMainWindows();
    if (morphWindow) morphWindow->dispose();
    // A player left from an earlier opening is dropped, as the window starts on the Edit tab.
    stopMorphTargetsPlayer();
    // Both pads get this same shape, so points moved on the Edit pad are the ones the Test pad
    // works with. The code below uses it without a null check, so the engine state must hold a
    // shape by now.
    MorphCoordsEncode::MorphShape* shape = engine_state::getMorphShape();

    morphWindow = new nanogui::Window(screen.get(), "Morph Targets");
    morphWindow->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 5, 5));
    morphTabs = new nanogui::TabWidget(morphWindow);
    morphTabs->setHeaderFontSize(25);
    nanogui::Widget* edit = morphTabs->createTab("Edit");
    edit->setLayout(new nanogui::GroupLayout(10, 3, 3, 5));
    nanogui::Widget* test = morphTabs->createTab("Test");
    test->setLayout(new nanogui::GroupLayout(10, 3, 3, 5));
    morphTabs->setActiveTab(0);
    // Tab 0 is Edit and tab 1 is Test, in the order they were created. The morph player lives only
    // while Test is open and is built anew at each switch, so it picks up what was edited in
    // between. The callback is set after the first tab is chosen, so that choice does not trigger
    // it.
    morphTabs->setCallback([this](int index) {
        if (index == 1) startMorphTargetsPlayer();
        if (index == 0) stopMorphTargetsPlayer();
    });

    nanogui::Widget* countRow = row(edit, nanogui::Orientation::Horizontal, 5, 5);
    label(countRow, "Point Num:", "sans", 20);
    morphPointNumBox = new nanogui::TextBox(countRow, std::to_string(shape->getTargets().size()));
    morphPointNumBox->setFontSize(20);
    morphPointNumBox->setEditable(true);
    morphPointNumBox->setFormat(kFramePattern);
    morphPointNumBox->setFixedWidth(60);
    morphPointNumBox->setCallback([](const std::string& text) {
        const int n = std::atoi(text.c_str());
        // Between 3 and 12 points are allowed. An empty text or a lone minus reads as 0 and is
        // refused too, and false makes the box go back to its former text.
        if (n < 3 || n > 12) return false;
        engine_state::getMorphShape()->setupDefaultTargets(n);
        engine_state::setProjectChanged(true);
        return true;
    });

    nanogui::Widget* restRow = row(edit, nanogui::Orientation::Horizontal, 5, 5);
    morphRestBox = checkBox(restRow, "Has Rest Point", [](bool on) {
        engine_state::getMorphShape()->setUseCentre(on);
        engine_state::setProjectChanged(true);
    });
    morphRestBox->setChecked(shape->getUseCentre());

    nanogui::Widget* clipRow = row(edit, nanogui::Orientation::Horizontal, 5, 5);
    label(clipRow, "Point Animation:", "sans", 20);
    // The first item stands for no clip, so every clip sits one place further on than in
    // projectClipNames.
    std::vector<std::string> items = {"---"};
    for (const std::string& name : projectClipNames())
        items.push_back(name);
    morphClipCombo = new nanogui::ComboBox(clipRow, items);
    morphClipCombo->setFontSize(20);
    morphClipCombo->setCallback([this](int chosen) {
        std::vector<std::string> names = {"---"};
        for (const std::string& name : projectClipNames())
            names.push_back(name);
        // Item 0 gives an empty name, which takes the clip off the point. Item 3 gives the
        // project's third clip.
        const std::string clip = chosen > 0 && chosen < int(names.size()) ? names[size_t(chosen)] : "";
        MorphCoordsEncode::MorphShape* morph = engine_state::getMorphShape();
        const int selected = morphEditPad ? morphEditPad->selected : morphTargetUI::noneIndex;
        // The clip goes to whichever point is selected on the Edit pad, the rest point or one of
        // the targets. With neither, the return below comes before the project is marked as
        // changed.
        if (selected == morphTargetUI::restIndex)
            morph->setCentreName(clip);
        else if (selected >= 0 && selected < int(morph->getTargets().size()))
            morph->getTargets()[size_t(selected)].name = clip;
        else
            return;
        engine_state::setProjectChanged(true);
    });

    morphEditPad = new morphTargetUI(edit, shape);
    morphEditPad->mode = morphTargetUI::editMode;
    morphEditPad->setFixedSize(kMorphPadSize);
    // The way back from pad to box: selecting a point shows its clip. A clip that is not in the
    // project shows as "---", while the point keeps the stored name.
    morphEditPad->selectCallback = [this](int selected) {
        MorphCoordsEncode::MorphShape* morph = engine_state::getMorphShape();
        std::string clip;
        if (selected == morphTargetUI::restIndex)
            clip = morph->getCentreName();
        else if (selected >= 0 && selected < int(morph->getTargets().size()))
            clip = morph->getTargets()[size_t(selected)].name;
        std::vector<std::string> names = {"---"};
        for (const std::string& name : projectClipNames())
            names.push_back(name);
        const auto at = std::find(names.begin(), names.end(), clip);
        morphClipCombo->setSelectedIndex(clip.empty() || at == names.end() ? 0 : int(at - names.begin()));
    };
    morphEditPad->targetMovedCallback = [](int) { engine_state::setProjectChanged(true); };

    label(test, "Drag target point to test Morph Shapes", "sans", 20);
    morphTestPad = new morphTargetUI(test, shape);
    morphTestPad->mode = morphTargetUI::testMode;
    morphTestPad->setFixedSize(kMorphPadSize);
    morphTestPad->testPointCallback = [this](glm::vec2 point) {
        // Dragging counts only while a player is running; startMorphTargetsPlayer hands over the
        // pad's present point when it makes one.
        if (morphTargetsPlayer) morphTargetsPlayer->setTestPoint(point);
    };

    auto* close = new nanogui::Button(morphWindow, "Close");
    close->setFontSize(25);
    close->setCallback([this] { closeMorphWindow(); });

    morphWindow->setVisible(true);
    morphWindow->setPosition(exportOptionsWindow->position());
    screen->performLayout();
    onScreenWindows = {morphWindow};
}

void QVGameExportModule::closeMorphWindow()
{
    stopMorphTargetsPlayer();
    showMainWindows(morphWindow);
    // The morph data goes into the set's meta data once every target has a clip.
    startUpdate(false, false, true);
    clearRecalcData();
}

void QVGameExportModule::startMorphTargetsPlayer()
{
    // The old player is destroyed before the new one is built; assigning straight over it would
    // leave both on the preview manager for a moment.
    morphTargetsPlayer.reset();
    if (!previewManager) return;
    morphTargetsPlayer = std::make_unique<MorphTargetsPlayer>(*engine_state::getMorphShape(), 128, *previewManager);
    // Starts the player from where the test point was left, without waiting for the next drag.
    if (morphTestPad) morphTargetsPlayer->setTestPoint(morphTestPad->testPoint);
}

void QVGameExportModule::stopMorphTargetsPlayer()
{
    // Does nothing when no player is running, so the callers need not check first.
    morphTargetsPlayer.reset();
}

} // namespace gameExportUI

/*
 * Builds the preference panes and carries each change from a control into the engine state or the
 * hot-key table. Controls are filled from that state and not from copies of their own, so a pane
 * can be refilled whenever it is shown. The window ties each pane to its toolbar item through a
 * shared identifier and refreshes the General and hot-key panes on selection, while the colour
 * pane reads its colour once, when it is made. In the hot-key pane, selecting a row fills the
 * label and the key field, and those two are what Set Key later reads.
 */
#include "app/shell/preferences_window.h"

#include "document/app_preferences.h"
#include "document/engine_values.h"
#include "document/undo_snapshots.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

namespace engine_state = tvk::engine_state;

// In hundredths of the engine's bone draw size, because a slider holds whole numbers: 10 to 500
// stands for 0.1 to 5.0.
constexpr int kBoneSizeMin = 10, kBoneSizeMax = 500;

// Asks for a limit in a text field holding the present one: the typed number on OK when it is
// a whole number in the allowed range; nothing on Cancel, and nothing, after an alert saying
// what is allowed, for anything else.
std::optional<int32_t> askForLimit(const std::string& message, int32_t present)
{
    tvk::ui_bridge::alertRequest request;
    request.message = message;
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    // The field text goes both ways: it offers the present limit and is read back below as what
    // the user typed.
    request.fieldText = std::to_string(present);
    // The answer is compared with the place of a button in the list above, so OK has to stay
    // first.
    if (tvk::ui_bridge::runAlert(request) != 0) return std::nullopt;
    bool isNumber = false;
    // Blanks around the number are accepted, so " 50 " gives 50. Empty text, "12.5" and a number
    // too large for an int all leave isNumber false and end in the same alert as a number out of
    // range.
    const int typed = QString::fromStdString(request.fieldText).trimmed().toInt(&isNumber);
    if (!isNumber || typed < kPreferenceLimitMin || typed > kPreferenceLimitMax) {
        tvk::ui_bridge::showErrorAlert("Invalid limit", "The limit must be a whole number from " +
                                                             std::to_string(kPreferenceLimitMin) + " to " +
                                                             std::to_string(kPreferenceLimitMax) + ".");
        return std::nullopt;
    }
    return typed;
}

// Lower case makes a key the same with or without Shift: both "A" and "a" give 97. Lookups and new
// entries in this pane both go through here, so they agree.
int32_t keyCodeOf(QChar character)
{
    return int32_t(character.toLower().unicode());
}

} // namespace

PreferencesGeneralViewController::PreferencesGeneralViewController(QWidget* parent) : preferencesPane(parent)
{
    fpsBtn = new QComboBox(this);
    fpsBtn->setObjectName("fpsBtn");
    fastRenderBtn = new QCheckBox("Fast render", this);
    fastRenderBtn->setObjectName("fastRenderBtn");
    boneSizeSlider = new QSlider(Qt::Horizontal, this);
    boneSizeSlider->setObjectName("boneSizeSlider");
    boneSizeSlider->setRange(kBoneSizeMin, kBoneSizeMax);
    setUndoLevelsBtn = new QPushButton(this);
    setUndoLevelsBtn->setObjectName("setUndoLevelsBtn");
    backupLimitBtn = new QPushButton(this);
    backupLimitBtn->setObjectName("backupLimitBtn");

    auto* form = new QFormLayout(this);
    form->addRow("Playback speed:", fpsBtn);
    form->addRow(QString(), fastRenderBtn);
    form->addRow("Bone size:", boneSizeSlider);
    form->addRow("Undo levels:", setUndoLevelsBtn);
    form->addRow("Checkpoints kept:", backupLimitBtn);
    // Fills the controls before the signals are connected.
    updateUI();

    // The signals chosen for these controls come from the user and not from setCurrentIndex,
    // setChecked or setValue. That lets updateUI refill the pane without storing or saving
    // anything; currentIndexChanged or valueChanged would break this.
    connect(fpsBtn, &QComboBox::activated, this, &PreferencesGeneralViewController::fpsBtnClick);
    connect(fastRenderBtn, &QCheckBox::clicked, this, &PreferencesGeneralViewController::fastRenderClick);
    connect(boneSizeSlider, &QSlider::sliderReleased, this, &PreferencesGeneralViewController::boneSizeClick);
    // actionTriggered is emitted before the slider's value has changed, so a direct call would
    // store the old size. The queued call reads the value afterwards. Drags are left out because
    // their end is already reported by sliderReleased.
    connect(boneSizeSlider, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks and keys move the slider without a release.
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(this, &PreferencesGeneralViewController::boneSizeClick, Qt::QueuedConnection);
    });
    connect(setUndoLevelsBtn, &QPushButton::clicked, this, &PreferencesGeneralViewController::setUndoLevelClick);
    connect(backupLimitBtn, &QPushButton::clicked, this, &PreferencesGeneralViewController::setBackupLimitClick);
}

QIcon PreferencesGeneralViewController::toolbarItemImage() const
{
    return style()->standardIcon(QStyle::SP_ComputerIcon);
}

void PreferencesGeneralViewController::updateUI()
{
    setUndoLevelsBtn->setText(QString::number(engine_state::getUndoLimit()));
    backupLimitBtn->setText(QString::number(engine_state::getBackupLimit()));
    // A size of 1.5 puts the slider at 150. A size beyond the slider's range is shown at its
    // nearest end, and the engine keeps its own value until the slider is used.
    boneSizeSlider->setValue(int(engine_state::getBoneDrawSize() * 100.0f));
    // updateUI runs each time the pane is selected, so without this the speed names would pile up.
    fpsBtn->clear();
    for (const char* speed : kPlaybackSpeedNames)
        fpsBtn->addItem(speed);
    // The stored speed is a position in kPlaybackSpeedNames, not a frame rate. Reordering the
    // names would change what an already stored number selects.
    fpsBtn->setCurrentIndex(engine_state::getPlaybackSpeed());
    fastRenderBtn->setChecked(engine_state::getFastRender());
}

void PreferencesGeneralViewController::fpsBtnClick()
{
    engine_state::setPlaybackSpeed(fpsBtn->currentIndex());
    saveAppPreferences();
}

void PreferencesGeneralViewController::fastRenderClick()
{
    engine_state::setFastRender(fastRenderBtn->isChecked());
}

void PreferencesGeneralViewController::boneSizeClick()
{
    // The reverse of updateUI: a slider at 250 is stored as 2.5.
    engine_state::setBoneDrawSize(float(boneSizeSlider->value()) / 100.0f);
    saveAppPreferences();
}

void PreferencesGeneralViewController::setUndoLevelClick()
{
    const std::optional<int32_t> limit =
        askForLimit("Set new undo/redo limit (This will clear current undo/redo stack):", engine_state::getUndoLimit());
    // Cancel, a refused entry and an unchanged number all end here, before the stacks are touched.
    if (!limit || *limit == engine_state::getUndoLimit()) return;
    engine_state::setUndoLimit(*limit);
    saveAppPreferences();
    engine_state::clearUndoStacks();
    engine_state::clearRedoStacks();
    // The button's caption is the limit itself, so it has to be written again.
    updateUI();
}

void PreferencesGeneralViewController::setBackupLimitClick()
{
    const std::optional<int32_t> limit = askForLimit(
        "Set the maximum number of versions to backup before the first one gets removed:", engine_state::getBackupLimit());
    // The same number is not filtered out here as it is for the undo limit, since nothing is
    // cleared along with it.
    if (!limit) return;
    engine_state::setBackupLimit(*limit);
    saveAppPreferences();
    updateUI();
}

PreferencesColourViewController::PreferencesColourViewController(QWidget* parent) : preferencesPane(parent)
{
    bgColorWell = new NSColorWellWithAlpha(this);
    bgColorWell->setObjectName("bgColorWell");
    const glm::vec4 background = engine_state::getGLClearColor();
    // Channels run from 0 to 1 on both sides. The well is filled before its signal is connected,
    // so showing the present colour cannot reach bgColorWellClick.
    bgColorWell->setColor(QColor::fromRgbF(background.r, background.g, background.b, background.a));
    auto* form = new QFormLayout(this);
    form->addRow("Canvas background:", bgColorWell);
    connect(bgColorWell, &NSColorWellWithAlpha::colorPicked, this, &PreferencesColourViewController::bgColorWellClick);
}

QIcon PreferencesColourViewController::toolbarItemImage() const
{
    return style()->standardIcon(QStyle::SP_DesktopIcon);
}

void PreferencesColourViewController::bgColorWellClick()
{
    const QColor color = bgColorWell->color();
    // The floating-point getters keep the engine's 0 to 1 scale: a channel of 51 out of 255 is
    // stored as 0.2.
    engine_state::setGLClearColor(color.redF(), color.greenF(), color.blueF(), color.alphaF());
    saveAppPreferences();
}

PreferencesHotKeysController::PreferencesHotKeysController(QWidget* parent) : preferencesPane(parent)
{
    hotKeyList = new QTableWidget(0, 2, this);
    hotKeyList->setObjectName("hotKeyList");
    hotKeyList->setHorizontalHeaderLabels({"Action", "Key"});
    hotKeyList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    hotKeyList->verticalHeader()->hide();
    hotKeyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    hotKeyList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place, so a key changes only through the field below, where
    // controlTextDidChange can check it.
    hotKeyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hotKeyLabel = new QLabel(this);
    hotKeyLabel->setObjectName("hotKeyLabel");
    hotKeyText = new QLineEdit(this);
    hotKeyText->setObjectName("hotKeyText");
    hotKeyText->setFixedWidth(40);
    hotKeyBtn = new QPushButton("Set Key", this);
    hotKeyBtn->setObjectName("hotKeyBtn");
    hotKeyBtn->setEnabled(false);

    auto* editor = new QHBoxLayout;
    editor->addWidget(hotKeyLabel, 1);
    editor->addWidget(hotKeyText);
    editor->addWidget(hotKeyBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hotKeyList);
    layout->addLayout(editor);
    reloadData();

    connect(hotKeyList, &QTableWidget::itemSelectionChanged, this,
            &PreferencesHotKeysController::tableViewSelectionDidChange);
    // textChanged also fires when the program sets the text, unlike textEdited. Selecting a row
    // therefore updates the Set Key button through the same check as typing does.
    connect(hotKeyText, &QLineEdit::textChanged, this, &PreferencesHotKeysController::controlTextDidChange);
    connect(hotKeyBtn, &QPushButton::clicked, this, &PreferencesHotKeysController::hotKeyBtnClick);
}

QIcon PreferencesHotKeysController::toolbarItemImage() const
{
    return style()->standardIcon(QStyle::SP_FileDialogDetailedView);
}

std::vector<std::pair<std::string, int32_t>> PreferencesHotKeysController::getHotKeyRows()
{
    std::vector<std::pair<std::string, int32_t>> rows;
    // The table is keyed by key code, so each entry is turned round. An action with two keys gives
    // two rows.
    for (const auto& [keyCode, action] : AppSideUtil::getHotKeyTable())
        rows.emplace_back(action, keyCode);
    // Pairs compare by action name first and by key code second, which gives a repeatable order.
    // The selection code depends on that, as it finds an entry by its row number.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString PreferencesHotKeysController::keyTitle(int32_t keyCode)
{
    // A space would look like an empty cell, so it gets a written name. Other codes show as their
    // character, 97 as "a".
    return keyCode == ' ' ? QString("<SPACE>") : QString(QChar(char16_t(keyCode)));
}

void PreferencesHotKeysController::reloadData()
{
    const auto rows = getHotKeyRows();
    // Keeps the list's selection signal from running tableViewSelectionDidChange while the rows
    // are only partly rebuilt.
    const QSignalBlocker quiet(hotKeyList);
    hotKeyList->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        // The table owns its items and deletes the one it replaces, so nothing has to be freed
        // here.
        hotKeyList->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(rows[size_t(row)].first)));
        hotKeyList->setItem(row, 1, new QTableWidgetItem(keyTitle(rows[size_t(row)].second)));
    }
}

void PreferencesHotKeysController::tableViewSelectionDidChange()
{
    const int row = hotKeyList->currentRow();
    // The rows are built afresh and indexed by the list's row. This matches only while the list
    // shows the present table, so a change to the table must be followed by reloadData.
    const auto rows = getHotKeyRows();
    // The current row is -1 when the list has none.
    if (row < 0 || row >= int(rows.size())) return;
    hotKeyLabel->setText(QString::fromStdString(rows[size_t(row)].first));
    // The bare character is used here, not keyTitle: "<SPACE>" would be cut down to "<" by
    // controlTextDidChange. The button then goes off, because a key shown in the list is already
    // taken.
    hotKeyText->setText(QString(QChar(char16_t(rows[size_t(row)].second))));
}

// Holds the field to one character and allows Set Key only for a key that no action has yet.
void PreferencesHotKeysController::controlTextDidChange()
{
    QString text = hotKeyText->text();
    if (text.size() > 1) {
        text = text.left(1);
        // Without the blocker, shortening the text would call this method again from inside
        // itself. Text such as "gh" becomes "g", and the check below uses the shortened copy.
        const QSignalBlocker quiet(hotKeyText);
        hotKeyText->setText(text);
    }
    hotKeyBtn->setEnabled(!text.isEmpty() && !AppSideUtil::getHotKeyTable().contains(keyCodeOf(text.front())));
}

void PreferencesHotKeysController::hotKeyBtnClick()
{
    // The label keeps the last action shown even after the selection is gone, so a selected row is
    // required before its text is used as the action.
    if (hotKeyList->selectedItems().isEmpty() || hotKeyText->text().isEmpty()) return;
    AppSideUtil::setHotKey(keyCodeOf(hotKeyText->text().front()), hotKeyLabel->text().toStdString());
    reloadData();
    saveAppPreferences();
    // The field's text has not changed, so no signal comes. The button has to be judged against
    // the changed table by a direct call.
    controlTextDidChange();
}

PreferencesWindowController::PreferencesWindowController(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Preferences"));
    toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    panes = new QStackedWidget(this);
    auto* group = new QActionGroup(this);
    // The panes start without a parent. Adding them to the stack gives them one, which then
    // deletes them and also makes them reachable for findChild.
    for (preferencesPane* pane : std::initializer_list<preferencesPane*>{
             new PreferencesGeneralViewController, new PreferencesColourViewController, new PreferencesHotKeysController}) {
        pane->setObjectName(pane->identifier());
        panes->addWidget(pane);
        QAction* item = toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        // The action carries the same name as its pane. The two do not clash, as getPane searches
        // for preferencesPane objects only.
        item->setObjectName(pane->identifier());
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, pane] { selectPane(pane->identifier()); });
    }
    auto* layout = new QVBoxLayout(this);
    // Set as the menu bar, the toolbar sits above the layout's contents and stays in place when
    // the pane changes.
    layout->setMenuBar(toolbar);
    layout->addWidget(panes);
    resize(460, 380);
    // Comes last because it needs the panes in the stack and the items in the toolbar.
    selectPane("GeneralPreferences");
}

preferencesPane* PreferencesWindowController::getPane(const QString& identifier) const
{
    // Searches the whole tree under the window, since the panes are children of the stack and not
    // of the window. An unknown identifier gives null.
    return findChild<preferencesPane*>(identifier);
}

bool PreferencesWindowController::selectPane(const QString& identifier)
{
    preferencesPane* pane = getPane(identifier);
    if (!pane) return false;
    // Also reached from code, without a click, so the toolbar's check marks are set here too.
    // setChecked does not emit triggered, so the loop does not call selectPane again.
    panes->setCurrentWidget(pane);
    for (QAction* item : toolbar->actions())
        item->setChecked(item->objectName() == identifier);
    // The limits, speed, bone size and hot keys may have changed elsewhere since the pane was last
    // shown, so these two panes are read anew.
    if (auto* general = qobject_cast<PreferencesGeneralViewController*>(pane)) general->updateUI();
    if (auto* hotKeys = qobject_cast<PreferencesHotKeysController*>(pane)) hotKeys->reloadData();
    return true;
}

/*
 * Asks the user for one tag from a list, or for a clearing, and records the answer in close_val
 * and tag_string. The four buttons end in closeWith, which stores both before the dialog finishes;
 * Escape and the window's close button go through rejected instead. The list is filled by
 * setTagListArray, and the Set button follows its selection.
 */
#include "app/editing/lip_sync_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

LipSyncwindowController::LipSyncwindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("LipSyncwindowController");
    setWindowTitle("Lip Sync Tag");
    setModal(true);
    tagList = new QListWidget(this);
    tagList->setObjectName("tagList");
    tagList->setSelectionMode(QAbstractItemView::SingleSelection);
    setBtn = new QPushButton("Set", this);
    setBtn->setObjectName("setBtn");
    clearBtn = new QPushButton("Clear", this);
    clearBtn->setObjectName("clearBtn");
    clearAllBtn = new QPushButton("Clear All", this);
    clearAllBtn->setObjectName("clearAllBtn");
    closeBtn = new QPushButton("Close", this);
    closeBtn->setObjectName("closeBtn");

    auto* hint = new QLabel("The mouth shape of the selected sprite:", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearAllBtn);
    buttons->addWidget(clearBtn);
    buttons->addStretch(1);
    buttons->addWidget(closeBtn);
    buttons->addWidget(setBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(tagList, 1);
    layout->addLayout(buttons);
    resize(320, 420);

    connect(tagList, &QListWidget::itemSelectionChanged, this, &LipSyncwindowController::updateUI);
    connect(setBtn, &QPushButton::clicked, this, &LipSyncwindowController::setClick);
    connect(clearBtn, &QPushButton::clicked, this, &LipSyncwindowController::clearClick);
    connect(clearAllBtn, &QPushButton::clicked, this, &LipSyncwindowController::clearAllClick);
    connect(closeBtn, &QPushButton::clicked, this, &LipSyncwindowController::closeClick);
    // Escape or the window's close button closes without a choice.
    connect(this, &QDialog::rejected, this, [this] { close_val = kClose; });
    // Nothing is selected yet and no signal has fired, so Set is turned off here by hand.
    updateUI();
}

void LipSyncwindowController::setTagListArray(const std::vector<std::string>& names)
{
    tag_list_array = names;
    tagList->clear();
    for (const std::string& name : tag_list_array) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), tagList);
        item->setSizeHint(QSize(200, 32));
    }
    // A refill need not change the selection, so the signal cannot be relied on to update Set.
    updateUI();
}

void LipSyncwindowController::updateUI()
{
    // A row can be current, holding the keyboard focus, without being selected; Set needs both.
    setBtn->setEnabled(tagList->currentRow() >= 0 && !tagList->selectedItems().isEmpty());
}

void LipSyncwindowController::closeWith(int value, bool takeName)
{
    // Single selection leaves at most one item here. With none picked, tag_string keeps its
    // earlier value.
    const QList<QListWidgetItem*> picked = tagList->selectedItems();
    if (takeName && !picked.isEmpty()) tag_string = picked.front()->text().toStdString();
    close_val = value;
    // Accepted for each button, even Close, so the rejected handler does not overwrite close_val;
    // callers tell the choices apart by close_val, not by the dialog's result.
    done(QDialog::Accepted);
}

void LipSyncwindowController::setClick()
{
    closeWith(kSet, true);
}

void LipSyncwindowController::clearClick()
{
    // Takes the picked name along, though unlike Set this button stays enabled with nothing
    // picked.
    closeWith(kClear, true);
}

void LipSyncwindowController::clearAllClick()
{
    // Concerns no single tag, so the selection is ignored and tag_string stays as it was.
    closeWith(kClearAll, false);
}

void LipSyncwindowController::closeClick()
{
    closeWith(kClose, false);
}

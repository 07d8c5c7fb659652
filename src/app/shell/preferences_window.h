#pragma once

// The preferences window: the General, Colors and Custom HotKeys panes, one shown at a time
// from the window's toolbar. Every change goes into the engine state and, all but fast render,
// is written back to the user's defaults at once. Main thread only.

#include "app/controls/color_well.h"

#include <QDialog>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QToolBar;

// What the window asks of each pane.
class preferencesPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;
};

class PreferencesGeneralViewController : public preferencesPane {
    Q_OBJECT
public:
    explicit PreferencesGeneralViewController(QWidget* parent = nullptr);
    QString identifier() const override { return "GeneralPreferences"; }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return "General"; }

    void updateUI();

    QComboBox* fpsBtn = nullptr;
    QCheckBox* fastRenderBtn = nullptr;
    QSlider* boneSizeSlider = nullptr;
    QPushButton* setUndoLevelsBtn = nullptr;
    QPushButton* backupLimitBtn = nullptr;

public slots:
    void fpsBtnClick();
    void fastRenderClick();
    void boneSizeClick();
    // Asks for a new limit; a number outside the allowed range is refused with an alert. A
    // new undo limit empties the undo and redo lists; the same limit again changes nothing.
    void setUndoLevelClick();
    void setBackupLimitClick();
};

class PreferencesColourViewController : public preferencesPane {
    Q_OBJECT
public:
    explicit PreferencesColourViewController(QWidget* parent = nullptr);
    QString identifier() const override { return "ColorPreferences"; }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return "Colors"; }

    NSColorWellWithAlpha* bgColorWell = nullptr;

public slots:
    void bgColorWellClick();
};

class PreferencesHotKeysController : public preferencesPane {
    Q_OBJECT
public:
    explicit PreferencesHotKeysController(QWidget* parent = nullptr);
    QString identifier() const override { return "CustomHotKeys"; }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return "Custom HotKeys"; }

    // The hot-key table as rows of (action name, key code), by action name.
    static std::vector<std::pair<std::string, int32_t>> getHotKeyRows();
    // How the list shows a key: the character, or "<SPACE>".
    static QString keyTitle(int32_t keyCode);
    void reloadData();

    QTableWidget* hotKeyList = nullptr;
    QLabel* hotKeyLabel = nullptr;
    QLineEdit* hotKeyText = nullptr;
    QPushButton* hotKeyBtn = nullptr;

public slots:
    void hotKeyBtnClick();

private:
    void tableViewSelectionDidChange();
    void controlTextDidChange();
};

class PreferencesWindowController : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesWindowController(QWidget* parent = nullptr);

    // Shows the pane of that identifier; false when there is none.
    bool selectPane(const QString& identifier);
    preferencesPane* getPane(const QString& identifier) const;
    QToolBar* getToolbar() const { return toolbar; }

private:
    QToolBar* toolbar = nullptr;
    QStackedWidget* panes = nullptr;
};

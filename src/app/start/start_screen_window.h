#pragma once

// A plainer start window: a button for each start-screen choice and one to dismiss it. The
// application makes it with its other windows but shows the start screen instead; nothing
// opens this one. Main thread only.

#include <QWidget>

class QPushButton;
class startHost;

class StartScreenWindowController : public QWidget {
    Q_OBJECT
public:
    explicit StartScreenWindowController(startHost& host, QWidget* parent = nullptr);

    void windowDidLoad();
    // Count 0 or less: "Quit", hidden; otherwise "Dismiss", shown.
    void updateDismissTitle();
    void setDismissCnt(int count) { dismiss_cnt = count; }
    int getDismissCnt() const { return dismiss_cnt; }

    QPushButton* createBtn = nullptr;
    QPushButton* openBtn = nullptr;
    QPushButton* runtimeBtn = nullptr;
    QPushButton* tutorialBtn = nullptr;
    QPushButton* docBtn = nullptr;
    QPushButton* samplesBtn = nullptr;
    QPushButton* dismissBtn = nullptr;

public slots:
    void createClick();
    void openClick();
    void runtimeClick();
    void samplesClick();
    void tutorialClick();
    void docClick();
    // Count above 0: doDismiss; otherwise the program ends with status 3.
    void dismissClick();

private:
    // Menus back on; the window goes.
    void doDismiss();

    startHost& host;
    int dismiss_cnt = 0;
};

#pragma once

// The dialog that rewrites one animation curve with a typed formula over a frame range: it names
// the curve, proposes the whole animation range and, on OK, evaluates the formula for the
// curve's points (or, time-aware, for every frame of the range) in one undo step and asks the
// canvas to bake again. A formula that fails is reported in an alert over the dialog, which
// stays open, and nothing changes. Main thread.

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class basicInterpolator;
class animatePageHost;

class ExpressionWindowController : public QDialog {
    Q_OBJECT
public:
    explicit ExpressionWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // The curve (not owned) and the name shown for it.
    void setInterp(basicInterpolator* curve, const std::string& name);
    basicInterpolator* getInterp() const { return target_interp; }
    // The name, and the global time range as the proposed frames.
    void updateUI();
    void okClick();
    void cancelClick();

    QLabel* targetLabel = nullptr;
    QLineEdit* startTimeText = nullptr;
    QLineEdit* endTimeText = nullptr;
    QLineEdit* expressionTextField = nullptr;
    QCheckBox* timeAwareBtn = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    basicInterpolator* target_interp = nullptr;
    std::string target_name;
    animatePageHost& host;
};

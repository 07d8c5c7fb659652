#pragma once

// A modal dialog that asks for one number while it shows an HTML description of what the
// number means. Callers prepare it with initStartWithValue, run it (exec), then read
// valueWasEntered and getValue. Return confirms, Escape cancels. Main thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTextBrowser;

class DataInputWindowController : public QDialog {
    Q_OBJECT
public:
    explicit DataInputWindowController(QWidget* parent = nullptr);

    // Shows the value with three decimals and the HTML text as the description; the value is
    // not yet entered.
    void initStartWithValue(const QString& html, float value);
    bool valueWasEntered() const { return valueEntered; }
    // The field's number; 0 when it holds none.
    float getValue() const;

    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QLineEdit* inputTextVal = nullptr;
    QTextBrowser* descripView = nullptr;

public slots:
    void okClick();
    void cancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QString htmlString;
    float startWithValue = 0.0f;
    bool valueEntered = false;
};

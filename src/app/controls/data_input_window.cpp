/*
 * Asks for one number as free text beside its description. OK, Return, Cancel and Escape all end
 * in okClick or cancelClick, which record whether a value was entered before done() ends the
 * dialog. initStartWithValue clears that record, so one dialog can be run again and again.
 */
#include "app/controls/data_input_window.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

DataInputWindowController::DataInputWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("DataInputWindowController");
    setWindowTitle("Enter Value");
    setModal(true);
    descripView = new QTextBrowser(this);
    descripView->setObjectName("descripView");
    // A clicked link does not navigate, so the description stays in place.
    descripView->setOpenLinks(false);
    inputTextVal = new QLineEdit(this);
    inputTextVal->setObjectName("inputTextVal");
    okBtn = new QPushButton("OK", this);
    okBtn->setObjectName("okBtn");
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancelBtn, QDialogButtonBox::RejectRole);
    buttons->addButton(okBtn, QDialogButtonBox::AcceptRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(descripView, 1);
    layout->addWidget(inputTextVal);
    layout->addWidget(buttons);
    resize(420, 300);

    connect(okBtn, &QPushButton::clicked, this, &DataInputWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &DataInputWindowController::cancelClick);
    connect(inputTextVal, &QLineEdit::returnPressed, this, &DataInputWindowController::okClick);
}

void DataInputWindowController::initStartWithValue(const QString& html, float value)
{
    startWithValue = value;
    htmlString = html;
    valueEntered = false;
    // The text is what getValue reads back, so digits past the third decimal are lost even when
    // the user changes nothing: 0.12345 comes back as 0.123.
    inputTextVal->setText(QString::asprintf("%.3f", double(value)));
    descripView->setHtml(html);
}

float DataInputWindowController::getValue() const
{
    return inputTextVal->text().trimmed().toFloat();
}

void DataInputWindowController::okClick()
{
    valueEntered = true;
    done(QDialog::Accepted);
}

void DataInputWindowController::cancelClick()
{
    valueEntered = false;
    // Calls done() and not reject(), because reject() is overridden to come back here and the two
    // would call each other without end.
    done(QDialog::Rejected);
}

void DataInputWindowController::reject()
{
    // Escape and closing the window cancel.
    cancelClick();
}

void DataInputWindowController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    inputTextVal->setFocus();
    // With the whole value selected, the first key typed replaces it.
    inputTextVal->selectAll();
}

#pragma once

// The repack dialog: asks for the size and padding of the repacked character picture, starting
// from the picture's present size. Run modally; the caller then reads getResponse and the
// three values. Main thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;

class RepackAtlasWindowController : public QDialog {
    Q_OBJECT
public:
    explicit RepackAtlasWindowController(QWidget* parent = nullptr);

    // The width and height fields take the mesh grid's picture size.
    void initUI();
    bool getResponse() const { return click_response; }
    // The fields' whole numbers as typed; 0 for one that holds none.
    int getImageWidth() const;
    int getImageHeight() const;
    int getPadding() const;

    QLineEdit* imageWidthText = nullptr;
    QLineEdit* imageHeightText = nullptr;
    QLineEdit* paddingText = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void okClick();
    void cancelClick();

private:
    bool click_response = false;
};

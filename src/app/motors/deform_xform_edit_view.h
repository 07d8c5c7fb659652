#pragma once

// The bar beside the main canvas while a region's transform motor is edited. The origin is
// placed by pressing and dragging on the canvas (the overlay keys it at the shown frame); the
// bar says so and ends the editing. It holds no state. Main thread only.

#include <QWidget>

class QLineEdit;
class QPushButton;
class editBarHost;

class DeformXformEditView : public QWidget {
    Q_OBJECT

public:
    explicit DeformXformEditView(editBarHost& host, QWidget* parent = nullptr);

    Q_INVOKABLE void placeUI();

    QLineEdit* descripLabel = nullptr;
    QPushButton* doneBtn = nullptr;

signals:
    // The user is done: whoever shows the bar takes it down.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void doneBtnClick();

    editBarHost& host;
};

#pragma once

// The meshing page's bar while the custom polygon tool is on. Its "Create" page takes the
// interior resolution of a new polygon region while the user clicks its points; once the
// polygon closes, the "Edit" page shows, whose own pages switch the tool between editing the
// polygon's points and slicing it in two along a drawn line. Back, or a slice that cuts,
// returns the page to its normal state. Main thread only.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TextureGridRenderView;
class meshingPageHost;

class TextureRegionPolyView : public QWidget {
    Q_OBJECT
public:
    TextureRegionPolyView(TextureGridRenderView* canvas, meshingPageHost& host, QWidget* parent = nullptr);

    // The "Create" page for a new polygon, else the "Edit" page.
    void acceptPolyCustom(bool create);
    void selectTabView(int index);
    void selectEditTabView(int index);
    // The fields' whole numbers as typed (0 for anything else).
    int getXRes() const;
    int getYRes() const;
    QWidget* getTabSubview(int index) const;
    QWidget* getEditTabSubview(int index) const;
    Q_INVOKABLE void placeUI();

    QStackedWidget* tabView = nullptr;
    QTabWidget* editTabView = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* xResLabel = nullptr;
    QLabel* yResLabel = nullptr;
    QLineEdit* xResText = nullptr;
    QLineEdit* yResText = nullptr;
    QLabel* descrip1Label = nullptr;
    QLabel* descrip2Label = nullptr;
    QLabel* descrip3Label = nullptr;
    QPushButton* backBtn = nullptr;
    QPushButton* sliceBtn = nullptr;

public slots:
    void sliceBtnClick();
    void backBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The edit page chosen: "Edit" edits the points, "Slice" draws the cutting line.
    void editTabChanged(int index);
    void resolutionChanged();

    TextureGridRenderView* canvas;
    meshingPageHost& host;
};

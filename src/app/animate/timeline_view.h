#pragma once

// The timeline panel under the main canvas: a tab view whose pages are the key editor
// ("Keys/Knots") and the curve editor ("Spline"), and the small current-frame marker the
// editors place at their left edge. Main thread.

#include <QWidget>

class KnotEditorHolderView;
class QTabWidget;
class SplineEditorHolderView;
class animatePageHost;

class TimelineView : public QWidget {
    Q_OBJECT
public:
    explicit TimelineView(animatePageHost& host, QWidget* parent = nullptr);
    ~TimelineView() override;

    // Builds the tab view and both pages; the first page shows first.
    void initUI();
    // Null before initUI.
    KnotEditorHolderView* getKnotHolderView() const { return knot_holder_view; }
    // Null before initUI.
    SplineEditorHolderView* getSplineHolderView() const { return spline_holder_view; }
    QTabWidget* getTabView() const { return tab_view; }
    void refreshUI();

    // The selected bone motor handed to the keys editor after every bone motor selection
    // change; bones of several motors are listed by the bones outline.
    void showSelectedBoneMotor();
    // The curve editor shows the motors the key editor shows, the same one highlighted.
    void followKeyEditor();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabWidget* tab_view = nullptr;
    KnotEditorHolderView* knot_holder_view = nullptr;
    SplineEditorHolderView* spline_holder_view = nullptr;
    animatePageHost& host;
};

// A filled triangle at the top edge pointing down, and a 2-pixel line from the top to the
// bottom through its tip, in dark grey.
class FrameLineView : public QWidget {
    Q_OBJECT
public:
    explicit FrameLineView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once

// A row of labelled segments of which one is selected, each of which may be disabled on its
// own: the mode switches of the main window's toolbar. Choosing a segment selects it and emits
// segmentChosen; selecting it from code emits nothing. Main thread only.

#include <QWidget>

#include <vector>

class QButtonGroup;
class QToolButton;

class segmentedControl : public QWidget {
    Q_OBJECT
public:
    // capsule: the segments drawn as one rounded bar; otherwise each segment is its own button.
    segmentedControl(const QStringList& labels, int segmentWidth, int height, bool capsule,
                     QWidget* parent = nullptr);

    int segmentCount() const { return int(segments.size()); }
    QString labelForSegment(int segment) const;
    // -1 while none is selected.
    int selectedSegment() const;
    // An index outside the segments changes nothing.
    void setSelectedSegment(int segment);
    bool isEnabledForSegment(int segment) const;
    void setEnabledForSegment(bool enabled, int segment);
    QToolButton* segmentButton(int segment) const;

signals:
    void segmentChosen(int segment);

private:
    QButtonGroup* group = nullptr;
    std::vector<QToolButton*> segments;
};

#pragma once

// A split view of the main window: "vertical" places its panels side by side, first on the
// left, a horizontal one stacks them, first on top. A panel never collapses. Dividers dragged
// by the user are held within the limits its delegate answers; dividers placed by the program
// are taken as given. Main thread only.

#include <QSplitter>

#include <functional>

class splitView : public QSplitter {
    Q_OBJECT
public:
    enum class direction { vertical, horizontal };

    // The delegate's answers for the divider at the index: the least and the greatest position
    // (from the leading edge) it may be dragged to, given the position the drag proposes.
    using constraint = std::function<int(int proposed, int divider)>;

    explicit splitView(direction split, QWidget* parent = nullptr);

    void setDelegateConstraints(constraint minCoordinate, constraint maxCoordinate);
    bool hasDelegate() const { return static_cast<bool>(minCoordinate); }

    // Places the divider at the position from the leading edge.
    void setPosition(int position, int divider);
    int getPosition(int divider) const;
    // Lays the panels out again in the view's present size.
    void adjustSubviews();

private:
    void holdDragWithinLimits(int position, int divider);

    constraint minCoordinate, maxCoordinate;
    bool placing = false;
};

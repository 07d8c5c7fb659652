/*
 * Builds a row of checkable buttons in an exclusive button group, which keeps the selection and
 * reports clicks. A segment's index is at once its position in the vector and its id in the group,
 * so the two must be filled together. The methods that take an index go through segmentButton,
 * which answers null for one out of range.
 */
#include "app/controls/segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

segmentedControl::segmentedControl(const QStringList& labels, int segmentWidth, int height, bool capsule,
                                   QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(capsule ? 0 : 2);
    group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const QString& label : labels) {
        auto* button = new QToolButton(this);
        button->setText(label);
        button->setCheckable(true);
        button->setFixedSize(segmentWidth, height);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The id is the size before push_back, hence the index the button is about to get: 0, 1, 2
        // and so on.
        group->addButton(button, int(segments.size()));
        layout->addWidget(button);
        segments.push_back(button);
    }
    // The selected segment is filled; capsule segments have square inner edges and round outer
    // ends, so they read as one bar.
    const QString base = "QToolButton { border: 1px solid palette(mid); background: palette(button); %1 }"
                         "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"
                         "QToolButton:disabled { color: palette(mid); }";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        QString corners = "border-radius: 4px;";
        // Of three capsule segments the first is rounded at the left, the second not at all, the
        // third at the right; a lone one keeps the 4 pixel corners.
        if (capsule && segments.size() > 1) {
            corners = "border-radius: 0px;";
            if (i == 0)
                corners = "border-top-left-radius: 8px; border-bottom-left-radius: 8px;";
            else if (i + 1 == segments.size())
                corners = "border-top-right-radius: 8px; border-bottom-right-radius: 8px;";
        }
        segments[i]->setStyleSheet(base.arg(corners));
    }
    // Taken once the buttons are in the layout: three segments 60 wide with gaps of 2 make 184.
    setFixedSize(layout->sizeHint());
    // idClicked follows clicks, not setChecked, which is why setSelectedSegment stays silent. A
    // click on the segment already selected is reported too.
    connect(group, &QButtonGroup::idClicked, this, &segmentedControl::segmentChosen);
}

QString segmentedControl::labelForSegment(int segment) const
{
    return segmentButton(segment) ? segments[std::size_t(segment)]->text() : QString();
}

int segmentedControl::selectedSegment() const
{
    return group->checkedId();
}

void segmentedControl::setSelectedSegment(int segment)
{
    if (QToolButton* button = segmentButton(segment)) button->setChecked(true);
}

bool segmentedControl::isEnabledForSegment(int segment) const
{
    QToolButton* button = segmentButton(segment);
    // Also false while the whole control is disabled, since a child widget is then disabled with
    // it.
    return button && button->isEnabled();
}

void segmentedControl::setEnabledForSegment(bool enabled, int segment)
{
    if (QToolButton* button = segmentButton(segment)) button->setEnabled(enabled);
}

QToolButton* segmentedControl::segmentButton(int segment) const
{
    return segment >= 0 && segment < segmentCount() ? segments[std::size_t(segment)] : nullptr;
}

#pragma once

// A disabled control says in its tip why it is disabled, after its own tip; enabled again, it
// has its own tip back.

#include "app/controls/segmented_control.h"

#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

// The control's own tip is the one it had the first time it came here.
inline void enableSayingWhy(QWidget* control, bool enabled, const QString& whyDisabled)
{
    if (!control) return;
    if (!control->property("ownTip").isValid()) control->setProperty("ownTip", control->toolTip());
    const QString own = control->property("ownTip").toString();
    control->setEnabled(enabled);
    if (enabled || whyDisabled.isEmpty())
        control->setToolTip(own);
    else
        control->setToolTip(own.isEmpty() ? whyDisabled : own + "\n" + whyDisabled);
}

// A segment has no tip of its own: disabled, it says why; enabled, it says nothing.
inline void enableSegmentSayingWhy(segmentedControl* control, int segment, bool enabled, const QString& whyDisabled)
{
    if (!control) return;
    control->setEnabledForSegment(enabled, segment);
    if (QToolButton* button = control->segmentButton(segment)) button->setToolTip(enabled ? QString() : whyDisabled);
}

// The rig page's "Test" and "Weight" segments.
constexpr const char* kRigTestNeedsRegionsAndBones = "Add regions and draw bones first: the test poses them.";
constexpr const char* kWeightingNeedsABone = "Select a bone first.";

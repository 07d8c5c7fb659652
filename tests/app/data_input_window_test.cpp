/*
 * Checks the modal value dialog from preparation to answer: initStartWithValue fills the field and
 * the description, a key press in the field closes the dialog, and valueWasEntered and getValue
 * report the outcome. One dialog object serves the whole test, so each step starts from the state
 * the previous one left.
 */
#include "app/controls/data_input_window.h"
#include "app_test_support.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Runs the dialog modally, typing the text (when given) and pressing the key in its field.
bool runTyping(DataInputWindowController& dialog, const QString& typed, Qt::Key key)
{
    // Arranged before exec(), which does not return until the dialog closes; the keys are sent
    // from inside its event loop, once the dialog is the active modal window.
    tvk::test::answerWhenOpen(
        "typing into the value dialog",
        [&dialog]() -> QWidget* { return QApplication::activeModalWidget() == &dialog ? &dialog : nullptr; },
        [&](QWidget&) {
            if (!typed.isNull()) {
                // Selected first so that the typed text replaces the shown value instead of being
                // inserted into it.
                dialog.inputTextVal->selectAll();
                QTest::keyClicks(dialog.inputTextVal, typed);
            }
            QTest::keyClick(dialog.inputTextVal, key);
        });
    dialog.exec();
    return dialog.valueWasEntered();
}

TEST(DataInputWindow, ShowsTheValueWithThreeDecimalsAndTheDescriptionAndTakesReturnOrEscape)
{
    DataInputWindowController dialog;
    // Three decimals round 1.23456 to 1.235, and the markup must be gone from the plain text.
    dialog.initStartWithValue("<p>The <b>speed</b> of the cycle, in turns a second.</p>", 1.23456f);
    EXPECT_EQ(dialog.inputTextVal->text(), "1.235");
    EXPECT_EQ(dialog.descripView->toPlainText(), "The speed of the cycle, in turns a second.");

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, tvk::test::kWaitDeadlineMs));
    EXPECT_EQ(dialog.focusWidget(), dialog.inputTextVal);
    EXPECT_TRUE(tvk::test::looksAsExpected("data_input_window", &dialog));

    EXPECT_FALSE(runTyping(dialog, "9", Qt::Key_Escape));
    EXPECT_TRUE(runTyping(dialog, "2.5", Qt::Key_Return));
    EXPECT_FLOAT_EQ(dialog.getValue(), 2.5f);

    // Prepared again, nothing is entered until the user confirms.
    dialog.initStartWithValue("", -0.5f);
    EXPECT_FALSE(dialog.valueWasEntered());
    EXPECT_EQ(dialog.inputTextVal->text(), "-0.500");
}

} // namespace

/*
 * Checks the widget helpers by calling them on real widgets and reading back geometry and
 * properties. The row layout cases build a container with child views, run the layout, then
 * compare every frame in container coordinates. The remaining cases cover moving a view, turning a
 * line edit into a label, and validating typed integers.
 */
#include "app/controls/interface_helpers.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The views are children of the container, which deletes them when it is destroyed, so the vector
// holds plain pointers and must not free them.
struct ViewSet {
    explicit ViewSet(int containerWidth, int count, QSize size)
    {
        container.resize(containerWidth, 400);
        for (int i = 0; i < count; ++i) {
            auto* view = new QWidget(&container);
            view->resize(size);
            views.push_back(view);
        }
    }
    std::vector<QRect> frames() const
    {
        std::vector<QRect> result;
        for (const QWidget* view : views)
            result.push_back(view->geometry());
        return result;
    }
    QWidget container;
    std::vector<QWidget*> views;
};

TEST(LayoutViewsInRows, WrapsWhenAViewAsWideAsTheLastWouldNotFit)
{
    ViewSet set(250, 4, QSize(10, 10));
    // The first row holds x = 5 and 5 + 100 + 10 = 115. A third view would start at 225 and end at
    // 325, past the width of 250, so it wraps to y = 8 + 40 = 48.
    layoutViewsInRows(&set.container, set.views, 5, 8, 10, 40, 100, 30);
    EXPECT_EQ(set.frames(), (std::vector<QRect>{QRect(5, 8, 100, 30), QRect(115, 48 - 40, 100, 30),
                                                QRect(5, 48, 100, 30), QRect(115, 48, 100, 30)}));
}

TEST(LayoutViewsInRows, AZeroSizeKeepsEachViewsOwnSize)
{
    ViewSet set(1000, 2, QSize(60, 20));
    set.views[1]->resize(80, 25);
    // A width of 0 makes the height of 50 ignored too. The second view starts at 60 + 4 = 64,
    // after the first view's own width.
    layoutViewsInRows(&set.container, set.views, 0, 0, 4, 30, 0, 50);
    EXPECT_EQ(set.frames(), (std::vector<QRect>{QRect(0, 0, 60, 20), QRect(64, 0, 80, 25)}));
}

TEST(LayoutViewsInRows, AContainerNarrowerThanAViewGivesEveryViewItsOwnRow)
{
    ViewSet set(50, 3, QSize(10, 10));
    // The first view stays at y = 2 although 80 exceeds 50, so no empty row comes before it.
    layoutViewsInRows(&set.container, set.views, 2, 2, 4, 30, 80, 20);
    EXPECT_EQ(set.frames(),
              (std::vector<QRect>{QRect(2, 2, 80, 20), QRect(2, 32, 80, 20), QRect(2, 62, 80, 20)}));
    // Without a container every view wraps too; an empty list is left alone.
    layoutViewsInRows(nullptr, set.views, 0, 0, 4, 10, 5, 5);
    EXPECT_EQ(set.views[2]->geometry(), QRect(0, 20, 5, 5));
    layoutViewsInRows(&set.container, {}, 0, 0, 0, 0, 0, 0);
}

TEST(ViewHelpers, OriginMovesKeepingTheSizeAndALabelFieldTakesNoInput)
{
    QWidget view;
    view.resize(70, 30);
    setViewOrigin(&view, 12, 34);
    EXPECT_EQ(view.geometry(), QRect(12, 34, 70, 30));

    QLineEdit field("Scale:");
    makeLabelStatic(&field);
    EXPECT_TRUE(field.isReadOnly());
    EXPECT_FALSE(field.hasFrame());
    EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(field.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(NumbersOnly, AcceptsWholeNumbersAsTheyAreTypedAndRefusesTheRest)
{
    NumbersOnly validator;
    // A lone sign is Intermediate because a digit may still follow. The twenty-digit entry is all
    // digits but exceeds even a 64-bit integer.
    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {{"", QValidator::Intermediate},  {"-", QValidator::Intermediate},
                 {"+", QValidator::Intermediate}, {"12", QValidator::Acceptable},
                 {"-3", QValidator::Acceptable},  {"+7", QValidator::Acceptable},
                 {"1.5", QValidator::Invalid},    {"a", QValidator::Invalid},
                 {"1-", QValidator::Invalid},     {"+-1", QValidator::Invalid},
                 {" 1", QValidator::Invalid},     {"99999999999999999999", QValidator::Invalid}};
    for (const auto& c : cases) {
        // validate takes both arguments by non-const reference, so each case needs its own
        // variables.
        QString text = c.text;
        int position = text.size();
        EXPECT_EQ(validator.validate(text, position), c.state) << c.text;
    }
}

} // namespace

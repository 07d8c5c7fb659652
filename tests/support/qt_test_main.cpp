// Entry point of the widget test programs: a QApplication must exist before any widget.
#include "render/ui/base_opengl_render_view.h"
#include "support/armed_answers.h"
#include "support/gl_driver_pin.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QStyleHints>
#include <gtest/gtest.h>

namespace {

// An answer armed for a dialog that never opened fails its test, and cannot answer the next
// test's dialog. Test-end listeners run last-added first, so this runs before the result prints.
class FailOnAnswersLeftArmed : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (const std::string& what : tvk::test::ArmedAnswers::disarmAll())
            ADD_FAILURE() << what << " was armed, but no such dialog opened before the test ended";
    }
};

} // namespace

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(BaseOpenGLRenderView::pixelFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Text cursors do not blink, so a window's picture does not depend on when it is taken.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    tvk::test::useBuiltResources();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FailOnAnswersLeftArmed);
    const int result = RUN_ALL_TESTS();
    // Before the application takes its GL displays down with it.
    tvk::test::keepGlDriversLoaded();
    return result;
}

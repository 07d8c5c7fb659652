#pragma once

// Answers a test arms for a dialog the window is about to open. Each answers one dialog; one
// still armed when its test ends would answer a later test's dialog instead, so the test
// program disarms it then and fails the test that left it (qt_test_main.cpp does).

#include <QApplication>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tvk::test {

class ArmedAnswers {
public:
    // Registers an answer described by `what`; `disarm` stops it from answering anything.
    static int arm(std::string what, std::function<void()> disarm)
    {
        const int id = ++lastId();
        armed()[id] = {std::move(what), std::move(disarm)};
        return id;
    }
    // The answer has been given: it no longer waits.
    static void used(int id) { armed().erase(id); }
    // Disarms every answer still waiting and says what each was.
    static std::vector<std::string> disarmAll()
    {
        std::vector<std::string> left;
        auto waiting = std::move(armed());
        armed().clear();
        for (auto& [id, answer] : waiting) {
            left.push_back(answer.what);
            answer.disarm();
        }
        return left;
    }

private:
    struct Answer {
        std::string what;
        std::function<void()> disarm;
    };
    static std::map<int, Answer>& armed()
    {
        static std::map<int, Answer> answers;
        return answers;
    }
    static int& lastId()
    {
        static int id = 0;
        return id;
    }
};

// Answers the dialog find() returns once it is open, with act(), as a user who waits for it
// would: act() runs once, from the event loop, the dialog's own loop included.
inline void answerWhenOpen(std::string what, std::function<QWidget*()> find, std::function<void(QWidget&)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    const int armed = ArmedAnswers::arm(std::move(what), [timer] {
        timer->stop();
        timer->deleteLater();
    });
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* dialog = find();
        if (!dialog) return;
        ArmedAnswers::used(armed);
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// The same for the next modal dialog of that type (and, when given, one wanted() accepts).
template <class Dialog>
void answerNextModal(std::string what, std::function<void(Dialog&)> act,
                     std::function<bool(Dialog&)> wanted = nullptr)
{
    answerWhenOpen(
        std::move(what),
        [wanted]() -> QWidget* {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && (!wanted || wanted(*dialog)) ? dialog : nullptr;
        },
        [act](QWidget& dialog) { act(static_cast<Dialog&>(dialog)); });
}

} // namespace tvk::test

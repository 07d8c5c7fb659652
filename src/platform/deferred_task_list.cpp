/*
 * Guards the task vector with a mutex held only while tasks are added or taken, not while they
 * run.
 */
#include "platform/deferred_task_list.h"

namespace tvk {

void deferredTaskList::append(Task task)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        tasks.push_back(std::move(task));
    }
    // Called after unlocking, so the callback can use empty() without deadlock.
    if (on_append) on_append();
}

size_t deferredTaskList::runAll()
{
    std::vector<Task> due;
    {
        std::lock_guard<std::mutex> guard(lock);
        due.swap(tasks);
    }
    size_t ran = 0;
    for (Task& task : due) {
        if (!task) continue;
        task();
        ++ran;
    }
    return ran;
}

bool deferredTaskList::empty() const
{
    std::lock_guard<std::mutex> guard(lock);
    return tasks.empty();
}

} // namespace tvk

/*
 * Maps a dialog's own timer ids to Qt timers and turns each Qt timer event back into a handler
 * call with the dialog's id.
 */
#include "WindowTimers.h"

#include <QTimerEvent>

WindowTimers::WindowTimers(Handler onTimer, QObject* parent) : QObject(parent), m_onTimer(std::move(onTimer)) {}

void WindowTimers::SetTimer(int id, int intervalMs)
{
    // Creates the entry for a new id; start() on a running QBasicTimer stops it first.
    m_timers[id].start(intervalMs, Qt::PreciseTimer, this);
}

void WindowTimers::KillTimer(int id)
{
    const auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        it->second.stop();
        m_timers.erase(it);
    }
}

bool WindowTimers::IsActive(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second.isActive();
}

void WindowTimers::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, timer] : m_timers) {
        if (timer.timerId() == event->timerId()) {
            // The handler may kill or restart timers, so the map is not touched afterwards.
            m_onTimer(id);
            return;
        }
    }
    // Events from timers outside the map go to the base class.
    QObject::timerEvent(event);
}

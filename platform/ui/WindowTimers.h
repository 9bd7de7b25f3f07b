#pragma once

#include <QBasicTimer>
#include <QObject>

#include <functional>
#include <map>

// Window timers by the ids a dialog chooses: each fires every interval until killed, and
// setting an id that runs already restarts it with the new interval. They are precise
// timers (a coarse one may fire up to 5 per cent early), delivered on the UI thread.
class WindowTimers : public QObject {
public:
    using Handler = std::function<void(int id)>;
    explicit WindowTimers(Handler onTimer, QObject* parent = nullptr);

    void SetTimer(int id, int intervalMs);
    void KillTimer(int id);
    bool IsActive(int id) const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Handler m_onTimer;
    std::map<int, QBasicTimer> m_timers;
};

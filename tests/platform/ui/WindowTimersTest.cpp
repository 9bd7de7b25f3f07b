/*
 * Runs WindowTimers on a live event loop and checks repeating, restarting, punctuality and the
 * independence of ids. The callback gets the id that fired; in most tests it also kills that
 * timer, which makes it fire just once. The waits end as soon as their condition holds, so the 60
 * seconds are only an upper bound.
 */
#include "WindowTimers.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

TEST(WindowTimers, FireRepeatedlyUntilKilled)
{
    std::vector<int> fired;
    WindowTimers timers([&fired](int id) { fired.push_back(id); });
    timers.SetTimer(1000, 5);
    EXPECT_TRUE(timers.IsActive(1000));
    (void)QTest::qWaitFor([&fired] { return fired.size() >= 3; }, 60000);
    EXPECT_GE(fired.size(), 3u);
    timers.KillTimer(1000);
    EXPECT_FALSE(timers.IsActive(1000));
    const size_t count = fired.size();
    // Six periods of 5 ms, time enough for a timer still running to show itself.
    QTest::qWait(30);
    EXPECT_EQ(fired.size(), count);
    for (int id : fired)
        EXPECT_EQ(id, 1000);
}

TEST(WindowTimers, SettingARunningIdRestartsIt)
{
    std::vector<qint64> firedAt;
    QElapsedTimer clock;
    WindowTimers timers([&](int id) {
        firedAt.push_back(clock.elapsed());
        timers.KillTimer(id);
    });
    clock.start();
    // Long enough that a loaded machine cannot let the first setting fire before the second.
    timers.SetTimer(7, 1000);
    QTest::qWait(500);
    ASSERT_TRUE(firedAt.empty()) << "the machine held the test back past the first setting's tick";
    const qint64 restartedAt = clock.elapsed();
    timers.SetTimer(7, 1000);  // restarted: due 1000 ms from now, not 500
    (void)QTest::qWaitFor([&firedAt] { return !firedAt.empty(); }, 60000);
    ASSERT_EQ(firedAt.size(), 1u);
    // Without the restart the tick would come about 500 ms after the second setting, far below
    // this bound.
    EXPECT_GE(firedAt[0], restartedAt + 990);
}

TEST(WindowTimers, NeverFireEarly)
{
    // Stays at -1 until the callback runs, so the wait can tell "not fired" from any real time.
    qint64 elapsed = -1;
    QElapsedTimer clock;
    WindowTimers timers([&](int id) {
        elapsed = clock.elapsed();
        timers.KillTimer(id);
    });
    clock.start();
    timers.SetTimer(3, 200);
    (void)QTest::qWaitFor([&elapsed] { return elapsed >= 0; }, 60000);
    // A coarse timer may fire up to 5 per cent (10 ms) early.
    EXPECT_GE(elapsed, 199);
}

TEST(WindowTimers, IdsAreIndependent)
{
    std::vector<int> fired;
    WindowTimers timers([&](int id) {
        fired.push_back(id);
        timers.KillTimer(id);
    });
    timers.SetTimer(1, 40);
    timers.SetTimer(2, 10);
    timers.KillTimer(5);  // never set: nothing happens
    (void)QTest::qWaitFor([&fired] { return fired.size() == 2; }, 60000);
    // Id 2 was set second but is due after 10 ms against 40, so it comes first.
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
}

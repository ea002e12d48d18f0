// WakePipe: one wake-up reaches one waiter, draining resets it, a flood never blocks the waker,
// and a sleep ends early exactly when its condition holds at a wake-up.
#include <QTest>
#include <atomic>
#include <thread>

#include "serial/wake_pipe.h"

using tarnel::WakePipe;

class TestWakePipe : public QObject {
    Q_OBJECT

private slots:
    void waitSeesAWakeOnceThenBlocksAgain() {
        WakePipe pipe;
        QVERIFY(!pipe.Wait(0));
        pipe.Wake();
        pipe.Wake();
        QVERIFY(pipe.Wait(0));
        QVERIFY(!pipe.Wait(0));  // both wakes were drained together
    }

    void drainForgetsPendingWakes() {
        WakePipe pipe;
        pipe.Wake();
        pipe.Drain();
        QVERIFY(!pipe.Wait(0));
    }

    void floodDoesNotBlockTheWaker() {
        // Far more than a pipe holds: a full pipe already wakes the reader.
        WakePipe pipe;
        for (int i = 0; i < 200000; ++i) pipe.Wake();
        QVERIFY(pipe.Wait(0));
        QVERIFY(!pipe.Wait(0));
    }

    void wakeFromAnotherThreadEndsAnUnlimitedWait() {
        WakePipe pipe;
        std::thread waker([&] { pipe.Wake(); });
        QVERIFY(pipe.Wait(-1));
        waker.join();
    }

    void sleepRunsItsTimeUnlessInterrupted_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("woken without the condition: keeps sleeping") << false;
        QTest::newRow("woken with the condition: ends") << true;
    }
    void sleepRunsItsTimeUnlessInterrupted() {
        QFETCH(bool, stop);
        WakePipe pipe;
        std::atomic<bool> flag{false};
        std::atomic<bool> woke{false};
        std::thread waker([&] {
            QTest::qSleep(20);
            flag = stop;
            woke = true;
            pipe.Wake();
        });
        // An unconditional wake-up in the middle must not end the sleep; the condition must.
        const bool whole = pipe.Sleep(300, [&] { return flag.load(); });
        waker.join();
        QVERIFY(woke.load());
        QCOMPARE(whole, !stop);
    }

    void sleepChecksTheConditionFirst() {
        WakePipe pipe;
        QVERIFY(!pipe.Sleep(60000, [] { return true; }));
        QVERIFY(pipe.Sleep(0, [] { return false; }));
    }
};

QTEST_GUILESS_MAIN(TestWakePipe)
#include "tst_wake_pipe.moc"

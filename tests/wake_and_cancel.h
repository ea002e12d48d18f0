// The waits every port backend must end: a wake-up from another thread ends a wait without limit,
// a wait with a limit then times out, and the cancel flag ends a long read and a wait without
// limit, without closing the port.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cstdint>

#include "later.h"
#include "serial/serial_port.h"

namespace tarnel::test {

// `port` is open on a line that stays silent, with `cancel` (false) as its cancel flag.
inline void CheckWakeAndCancel(CSerialPort& port, std::atomic<bool>& cancel) {
    {
        Later wake(100, [&port] { port.Wake(); });
        QCOMPARE(int(port.WaitReadable(-1)), int(CSerialPort::Wait::Woken));
    }
    QCOMPARE(int(port.WaitReadable(50)), int(CSerialPort::Wait::Timeout));
    port.SetTimeouts(60000);
    // The cancel flag ends a long read and a wait without limit.
    for (const bool waitReadable : {false, true}) {
        cancel = false;
        QElapsedTimer clock;
        bool cancelled = false;
        {
            Later stop(100, [&cancel] { cancel = true; });
            clock.start();
            try {
                std::uint8_t byte = 0;
                if (waitReadable)
                    port.WaitReadable(-1);
                else
                    port.ReadByte(byte);
            } catch (const CSerialCancelled&) {
                cancelled = true;
            }
        }
        QVERIFY2(cancelled, waitReadable ? "WaitReadable" : "ReadByte");
        QVERIFY(clock.elapsed() < 5000);  // a hang guard, not a timing
        QVERIFY(port.IsOpen());           // cancelling ends the wait, not the connection
    }
}

}  // namespace tarnel::test

// Runs a function on another thread after a delay, for tests that act on a port while the test
// thread waits on it.
#pragma once

#include <chrono>
#include <thread>

namespace tarnel::test {

// Runs f on another thread after `delayMs`; joins on destruction.
class Later {
public:
    template <typename F>
    Later(int delayMs, F f)
        : m_thread([delayMs, f] {
              std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
              f();
          }) {}
    ~Later() { m_thread.join(); }

private:
    std::thread m_thread;
};

}  // namespace tarnel::test

#include "serial/clserial_init.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "serial/serial_port.h"

namespace tarnel {

namespace {

// The cancel flag has no wake-up of its own: it is looked at this often.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);

// Shared by the open and the thread that calls the library; whichever ends last frees it.
struct InitState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;  // the open has gone: the thread cleans up after itself
    ClSerialInitResult result;
    std::optional<CSerialException> failure;
};

void RunInit(const std::shared_ptr<InitState>& state, const ClSerialLibrary* lib,
             std::uint32_t index) {
    ClSerialInitResult result;
    std::optional<CSerialException> failure;
    try {
        result.code = lib->Call("clSerialInit", [&] { return lib->init(index, &result.ref); });
    } catch (const CSerialException& e) {
        failure = e;
    }
    std::unique_lock lock(state->mutex);
    if (state->abandoned) {
        lock.unlock();
        if (!failure && result.code == clserial::CL_ERR_NO_ERR) {
            try {
                lib->Call("clSerialClose", [&] { lib->close(result.ref); });
            } catch (const CSerialException&) {
                // Out of use meanwhile: the port cannot be closed any more.
            }
        }
        return;
    }
    state->result = result;
    state->failure = failure;
    state->finished = true;
    state->done.notify_all();
}

}  // namespace

ClSerialInitResult InitClSerialPort(const ClSerialLibrary& lib, std::uint32_t index,
                                    const std::atomic<bool>* cancel) {
    auto state = std::make_shared<InitState>();
    std::thread(RunInit, state, &lib, index).detach();
    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) {
            state->abandoned = true;
            throw CSerialCancelled();
        }
        // A call that has stayed inside past its limit will not be waited for any more.
        if (std::string outOfUse = lib.gate.OutOfUse(lib.file); !outOfUse.empty()) {
            state->abandoned = true;
            throw CSerialException(EIO, std::move(outOfUse));
        }
        state->done.wait_for(lock, kCancelPoll);
    }
    if (state->failure) throw *state->failure;
    return state->result;
}

}  // namespace tarnel

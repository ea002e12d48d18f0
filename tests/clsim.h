// The Camera Link serial test library (sim/clserial_sim.cpp) from a test's side: its folder, its
// knobs, the lines each port's camera received and the models behind the ports. The library is
// the very one the port under test loaded (one file, one instance in the process).
#pragma once

#include <dlfcn.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>

#include "serial/clserial_library.h"
#include "sim/camera_model.h"

namespace tarnel::test {

// The folder of a variant: "" (32-bit counts), "clsim-long" (unsigned long), "clsim-v10" (1.0).
inline QString ClSimFolder(const QString& variant = {}) {
    const QString base = qEnvironmentVariable("TARNEL_CLSIM_DIR");
    return variant.isEmpty() ? base : base + "/" + variant;
}

// The port name of the simulated grabber's port `index` (a 1.0 library: named after its file).
inline QString ClSimPort(int index = 0, bool v10 = false) {
    return v10 ? QString("libclsertarnelsim.so#%1").arg(index)
               : QString("tarnelsim#port%1").arg(index);
}

class ClSim {
public:
    // Makes `folder` the one folder searched and gives the library `knobs` (TARNEL_CLSIM form).
    explicit ClSim(const QString& folder = ClSimFolder(), const std::string& knobs = {}) {
        SetClSerialFolders({folder.toStdString()});
        const QString path = folder + "/libclsertarnelsim.so";
        m_handle = ::dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) qFatal("cannot load %s: %s", qPrintable(path), ::dlerror());
        m_configure =
            reinterpret_cast<void (*)(const char*)>(::dlsym(m_handle, "tarnelsimConfigure"));
        m_received = reinterpret_cast<std::size_t (*)(int, char*, std::size_t)>(
            ::dlsym(m_handle, "tarnelsimReceived"));
        m_withModel = reinterpret_cast<void (*)(int, void (*)(sim::CameraModel&, void*), void*)>(
            ::dlsym(m_handle, "tarnelsimWithModel"));
        m_returned = reinterpret_cast<int (*)(const char*)>(::dlsym(m_handle, "tarnelsimReturned"));
        Configure(knobs);
    }
    ~ClSim() { SetClSerialFolders({}); }
    ClSim(const ClSim&) = delete;
    ClSim& operator=(const ClSim&) = delete;

    // New knobs; every port gets a new camera.
    void Configure(const std::string& knobs) { m_configure(knobs.c_str()); }
    // The command lines port `index` received, in order.
    QStringList Received(int index = 0) const {
        const std::size_t size = m_received(index, nullptr, 0);
        std::string text(size + 1, '\0');
        m_received(index, text.data(), text.size());
        text.resize(size);
        QStringList out = QString::fromLatin1(text.c_str()).split('\n');
        out.removeLast();
        return out;
    }
    void WithModel(int index, const std::function<void(sim::CameraModel&)>& f) const {
        m_withModel(
            index,
            [](sim::CameraModel& m, void* context) {
                (*static_cast<const std::function<void(sim::CameraModel&)>*>(context))(m);
            },
            const_cast<std::function<void(sim::CameraModel&)>*>(&f));
    }
    void* Handle() const { return m_handle; }
    // How many calls of `call` ("clGetNumSerialPorts") returned since the knobs were last set.
    int Returned(const char* call) const { return m_returned(call); }

private:
    void* m_handle = nullptr;
    void (*m_configure)(const char*) = nullptr;
    std::size_t (*m_received)(int, char*, std::size_t) = nullptr;
    void (*m_withModel)(int, void (*)(sim::CameraModel&, void*), void*) = nullptr;
    int (*m_returned)(const char*) = nullptr;
};

// The test library once more under a name of its own in a folder of its own: a library one test
// alone uses, which it may leave out of use for the rest of the run. The loader gives the one
// library in memory, so the knobs of a ClSim apply.
class LinkedClSim {
public:
    LinkedClSim() : m_file(QStringLiteral("libclserlinked%1.so").arg(++Count())) {
        if (!QFile::link(ClSimFolder() + "/libclsertarnelsim.so", m_dir.filePath(m_file)))
            qFatal("cannot link the Camera Link test library");
    }
    // Its file's name, new for each: what the tool says about one is not taken for another's.
    QString File() const { return m_file; }
    std::string Folder() const { return m_dir.path().toStdString(); }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }
    QTemporaryDir m_dir;
    QString m_file;
};

// Library calls taken for hung after `ms` beyond their time-out, for the life of one test.
struct ClSerialCallLimit {
    explicit ClSerialCallLimit(int ms) { SetClSerialCallLimitMs(ms); }
    ~ClSerialCallLimit() { SetClSerialCallLimitMs(5000); }
    ClSerialCallLimit(const ClSerialCallLimit&) = delete;
    ClSerialCallLimit& operator=(const ClSerialCallLimit&) = delete;
};

// Set by the test programs that run again over the Camera Link test library.
inline bool OverClSerial() {
    return qEnvironmentVariable("TARNEL_TEST_PORT") == QLatin1String("clserial");
}

}  // namespace tarnel::test

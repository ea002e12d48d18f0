#include "serial/clserial_library.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "serial/clserial_system.h"
#include "serial/serial_port.h"

namespace tarnel {

namespace {

// Guards the tables below only: never held across loading a library or calling into one, so a
// library that hangs holds up nobody who does not need it.
std::mutex g_mutex;
std::vector<std::string> g_folders;  // under g_mutex
// By path; a failed load is kept with its reason, so it is reported on every scan and not
// retried (loading a broken file is slow and its result does not change).
struct Loaded {
    std::unique_ptr<ClSerialLibrary> library;
    std::string failure;
    bool loading = false;                  // a scan is loading it now
    std::vector<ClSerialPortEntry> ports;  // what it gave when last asked
    bool outOfUseSaid = false;             // by ClSerialLibrariesGoneOutOfUse
};
std::map<std::string, Loaded> g_loaded;  // under g_mutex; entries are never removed
// The last scan, for opens: an open looks its name up here instead of asking every library.
struct LastScan {
    bool done = false;
    std::vector<std::string> folders;
    ClSerialScan scan;
};
LastScan g_lastScan;  // under g_mutex

std::atomic<int> g_callLimitMs{5000};

// "5 s", "0.5 s".
std::string Seconds(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.ends_with('0')) fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

// A text a library copies into our buffer (`get(buffer, &size)`), or "" when it gives none. A
// library that finds the buffer too small says the size it needs: asked once more with that.
template <typename Get>
std::string LibraryText(const Get& get) {
    constexpr clserial::Count kFirst = 256;
    constexpr clserial::Count kMost = 64 * 1024;  // a size beyond this is no text's
    std::vector<char> buffer(kFirst, '\0');
    clserial::Count size = buffer.size();
    std::int32_t code = get(buffer.data(), &size);
    if (code == clserial::CL_ERR_BUFFER_TOO_SMALL && size > buffer.size() && size <= kMost) {
        buffer.assign(size, '\0');
        size = buffer.size();
        code = get(buffer.data(), &size);
    }
    if (code != clserial::CL_ERR_NO_ERR) return {};
    buffer.back() = '\0';
    return buffer.data();
}

template <typename Fn>
void Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(ClSerialSymbol(handle, name));
}

Loaded Load(const std::string& path, const std::string& file) {
    Loaded out;
    void* handle = LoadClSerialLibrary(path, out.failure);
    if (handle == nullptr) return out;
    auto lib = std::make_unique<ClSerialLibrary>();
    lib->path = path;
    lib->file = file;
    lib->canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
    if (lib->canonical.empty()) lib->canonical = path;
    Bind(handle, "clSerialInit", lib->init);
    Bind(handle, "clSerialRead", lib->read);
    Bind(handle, "clSerialWrite", lib->write);
    Bind(handle, "clSerialClose", lib->close);
    const std::pair<const char*, bool> required[] = {
        {"clSerialInit", lib->init != nullptr},
        {"clSerialRead", lib->read != nullptr},
        {"clSerialWrite", lib->write != nullptr},
        {"clSerialClose", lib->close != nullptr},
    };
    for (const auto& [name, present] : required) {
        if (!present) {
            out.failure = std::string("lacks ") + name;
            UnloadClSerialLibrary(handle);
            return out;
        }
    }
    Bind(handle, "clGetNumSerialPorts", lib->numSerialPorts);
    Bind(handle, "clGetSerialPortIdentifier", lib->serialPortIdentifier);
    Bind(handle, "clGetManufacturerInfo", lib->manufacturerInfo);
    Bind(handle, "clGetErrorText", lib->errorText);
    Bind(handle, "clSetBaudRate", lib->setBaudRate);
    Bind(handle, "clGetSupportedBaudRates", lib->supportedBaudRates);
    Bind(handle, "clFlushPort", lib->flushPort);
    Bind(handle, "clGetNumBytesAvail", lib->numBytesAvail);

    lib->manufacturer = file;
    if (lib->manufacturerInfo) {
        try {
            const std::string name = LibraryText([&](char* text, clserial::Count* size) {
                clserial::Count version = 0;
                return lib->Call("clGetManufacturerInfo",
                                 [&] { return lib->manufacturerInfo(text, size, &version); });
            });
            if (!name.empty()) lib->manufacturer = name;
        } catch (const CSerialException&) {
            // Out of use already: the scan says so, under the file's name.
        }
    }
    out.library = std::move(lib);
    return out;
}

// False, with the note for the scan, when the library cannot say how many ports it has.
bool ListPorts(const ClSerialLibrary& lib, std::vector<ClSerialPortEntry>& ports,
               std::string& note) {
    // A 1.0 library has one port, index 0, named after its file.
    clserial::Count count = 1;
    if (lib.numSerialPorts) {
        const std::int32_t code =
            lib.Call("clGetNumSerialPorts", [&] { return lib.numSerialPorts(&count); });
        if (code != clserial::CL_ERR_NO_ERR) {
            note = "\"" + lib.path +
                   "\" - cannot list its ports: clGetNumSerialPorts: " + lib.ErrorText(code) + "\n";
            return false;
        }
    }
    count = std::min<clserial::Count>(count, 256);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string id = std::to_string(i);
        if (lib.serialPortIdentifier) {
            const std::string text = LibraryText([&](char* buffer, clserial::Count* size) {
                return lib.Call("clGetSerialPortIdentifier",
                                [&] { return lib.serialPortIdentifier(i, buffer, size); });
            });
            if (!text.empty()) id = text;
        }
        ports.push_back({lib.manufacturer + "#" + id, &lib, i});
    }
    return true;
}

}  // namespace

void ClSerialGate::JudgeLocked(const std::string& file) {
    if (m_inside == nullptr || !m_outOfUse.empty() || Clock::now() < m_limit) return;
    m_outOfUse = file + ": " + m_inside + " has not returned in " + Seconds(g_callLimitMs.load()) +
                 "; its ports are out of use for this run";
    m_left.notify_all();
}

void ClSerialGate::Enter(const std::string& file, const char* call, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        JudgeLocked(file);
        if (!m_outOfUse.empty()) throw CSerialException(EIO, m_outOfUse);
        if (m_inside == nullptr) break;
        m_left.wait_until(lock, m_limit);
    }
    m_inside = call;
    m_limit = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)) +
              std::chrono::milliseconds(g_callLimitMs.load());
}

void ClSerialGate::Leave() noexcept {
    std::lock_guard lock(m_mutex);
    m_inside = nullptr;
    m_left.notify_all();
}

std::string ClSerialGate::OutOfUse(const std::string& file) {
    std::lock_guard lock(m_mutex);
    JudgeLocked(file);
    return m_outOfUse;
}

const char* ClSerialGate::Inside() {
    std::lock_guard lock(m_mutex);
    return m_inside;
}

void SetClSerialCallLimitMs(int ms) {
    g_callLimitMs.store(std::max(ms, 1));
}

std::vector<std::string> ClSerialCallsInside() {
    std::vector<const ClSerialLibrary*> libraries;
    {
        std::lock_guard lock(g_mutex);
        for (const auto& [path, loaded] : g_loaded)
            if (loaded.library) libraries.push_back(loaded.library.get());
    }
    std::vector<std::string> calls;
    for (const ClSerialLibrary* lib : libraries)
        if (const char* call = lib->gate.Inside()) calls.push_back(lib->file + ": " + call);
    return calls;
}

std::vector<std::string> ClSerialLibrariesGoneOutOfUse() {
    std::vector<std::pair<Loaded*, const ClSerialLibrary*>> libraries;
    {
        std::lock_guard lock(g_mutex);
        for (auto& [path, loaded] : g_loaded)
            if (loaded.library && !loaded.outOfUseSaid)
                libraries.emplace_back(&loaded, loaded.library.get());
    }
    std::vector<std::string> texts;
    for (const auto& [loaded, lib] : libraries) {
        std::string text = lib->gate.OutOfUse(lib->file);
        if (text.empty()) continue;
        std::lock_guard lock(g_mutex);
        if (std::exchange(loaded->outOfUseSaid, true)) continue;
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string ClSerialLibrary::ErrorText(std::int32_t code) const {
    if (const char* ours = clserial::StandardErrorText(code)) return ours;
    if (errorText) {
        try {
            const std::string text = LibraryText([&](char* buffer, clserial::Count* size) {
                return Call("clGetErrorText", [&] { return errorText(code, buffer, size); });
            });
            if (!text.empty()) return text;
        } catch (const CSerialException&) {
            // Out of use: the number has to do.
        }
    }
    return "error " + std::to_string(code);
}

void SetClSerialFolders(const std::vector<std::string>& folders) {
    std::lock_guard lock(g_mutex);
    g_folders = folders;
}

std::vector<std::string> ClSerialFolders() {
    std::vector<std::string> folders = SystemClSerialFolders();
    std::lock_guard lock(g_mutex);
    for (const std::string& f : g_folders)
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    return folders;
}

namespace {

// The files of a folder named as libraries, sorted. Whatever the folder holds under such a name
// (a directory, a dangling link) is listed, so a misplaced file is not passed over in silence.
std::vector<std::string> LibraryFiles(const std::string& folder) {
    std::vector<std::string> files;
    const QStringList entries =
        QDir(QString::fromStdString(folder))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (IsClSerialLibraryName(entry.toStdString())) files.push_back(entry.toStdString());
    std::sort(files.begin(), files.end());
    return files;
}

// The library at `path`, loaded by this thread if no scan has tried it yet; null with the reason
// in `failure` otherwise.
const ClSerialLibrary* LibraryAt(const std::string& path, const std::string& file,
                                 std::string& failure) {
    // Only a regular file (or a link to one) is loaded: the loader opens a FIFO and waits for a
    // writer, and a device may block on open. A dangling link goes to the loader, which says so.
    const QFileInfo info(QString::fromStdString(path));
    if (info.exists() && !info.isFile()) {
        failure = "not a regular file";
        return nullptr;
    }
    Loaded* slot = nullptr;
    {
        std::lock_guard lock(g_mutex);
        slot = &g_loaded[path];
        if (slot->library || !slot->failure.empty()) {
            failure = slot->failure;
            return slot->library.get();
        }
        if (slot->loading) {
            failure = "another scan is still loading it";
            return nullptr;
        }
        slot->loading = true;
    }
    Loaded loaded = Load(path, file);
    std::lock_guard lock(g_mutex);
    slot->library = std::move(loaded.library);
    slot->failure = loaded.failure;
    slot->loading = false;
    failure = slot->failure;
    return slot->library.get();
}

// The library's ports, asked now; those it gave before, with `outOfUse` set, when it is out of
// use.
std::vector<ClSerialPortEntry> PortsOf(const ClSerialLibrary& lib, const std::string& path,
                                       std::string& note) {
    std::vector<ClSerialPortEntry> ports;
    bool outOfUse = false;
    try {
        ListPorts(lib, ports, note);
    } catch (const CSerialException& e) {
        note = std::string(e.what()) + "\n";
        outOfUse = true;
    }
    std::lock_guard lock(g_mutex);
    Loaded& slot = g_loaded[path];
    if (outOfUse)
        ports = slot.ports;  // as the library last listed them
    else
        slot.ports = ports;
    return ports;
}

}  // namespace

ClSerialScan ScanClSerialLibraries() {
    const std::vector<std::string> folders = ClSerialFolders();
    ClSerialScan scan;
    for (const std::string& folder : folders) {
        for (const std::string& file : LibraryFiles(folder)) {
            const std::string path = PathInFolder(folder, file);
            std::string failure;
            const ClSerialLibrary* lib = LibraryAt(path, file, failure);
            if (lib == nullptr) {
                scan.notes.push_back("\"" + path + "\" - cannot load: " + failure + "\n");
                continue;
            }
            std::string note;
            for (const ClSerialPortEntry& port : PortsOf(*lib, path, note))
                scan.ports.push_back(port);
            if (!note.empty()) scan.notes.push_back(note);
        }
    }
    std::lock_guard lock(g_mutex);
    g_lastScan = {true, folders, scan};
    return scan;
}

ClSerialScan LastClSerialScan() {
    const std::vector<std::string> folders = ClSerialFolders();
    {
        std::lock_guard lock(g_mutex);
        if (g_lastScan.done && g_lastScan.folders == folders) return g_lastScan.scan;
    }
    return ScanClSerialLibraries();
}

bool FindClSerialPort(const std::string& name, ClSerialPortEntry& entry) {
    const auto find = [&](const std::vector<ClSerialPortEntry>& ports) {
        for (const ClSerialPortEntry& p : ports) {
            if (p.name == name) {
                entry = p;
                return true;
            }
        }
        return false;
    };
    const std::vector<std::string> folders = ClSerialFolders();
    {
        std::lock_guard lock(g_mutex);
        if (g_lastScan.done && g_lastScan.folders == folders && find(g_lastScan.scan.ports))
            return true;
    }
    return find(ScanClSerialLibraries().ports);
}

namespace clserial {

const char* StandardErrorText(std::int32_t code) {
    struct Text {
        std::int32_t code;
        const char* text;
    };
    static constexpr Text kTexts[] = {
        {CL_ERR_NO_ERR, "no error"},
        {CL_ERR_BUFFER_TOO_SMALL, "buffer too small"},
        {CL_ERR_MANU_DOES_NOT_EXIST, "no such manufacturer"},
        {CL_ERR_PORT_IN_USE, "port in use"},
        {CL_ERR_TIMEOUT, "time-out"},
        {CL_ERR_INVALID_INDEX, "no such port"},
        {CL_ERR_INVALID_REFERENCE, "invalid port reference"},
        {CL_ERR_ERROR_NOT_FOUND, "no text for the error"},
        {CL_ERR_BAUD_RATE_NOT_SUPPORTED, "baud rate not supported"},
        {CL_ERR_OUT_OF_MEMORY, "out of memory"},
        {CL_ERR_REGISTRY_KEY_NOT_FOUND, "registry key not found"},
        {CL_ERR_INVALID_PTR, "invalid pointer"},
        {CL_ERR_IN_USE, "in use"},
        {CL_ERR_UNABLE_TO_LOAD_DLL, "unable to load the library"},
        {CL_ERR_FUNCTION_NOT_FOUND, "function not found"},
    };
    for (const Text& t : kTexts)
        if (t.code == code) return t.text;
    return nullptr;
}

}  // namespace clserial

}  // namespace tarnel

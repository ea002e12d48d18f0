#include "serial/clserial_library.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "serial/clserial_system.h"

namespace tarnel {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_folders;  // under g_mutex
// By path; a failed load is kept with its reason, so it is reported on every scan and not
// retried (loading a broken file is slow and its result does not change).
struct Loaded {
    std::unique_ptr<ClSerialLibrary> library;
    std::string failure;
};
std::map<std::string, Loaded> g_loaded;  // under g_mutex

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
        const std::string name = LibraryText([&](char* text, clserial::Count* size) {
            clserial::Count version = 0;
            return lib->Call("clGetManufacturerInfo",
                             [&] { return lib->manufacturerInfo(text, size, &version); });
        });
        if (!name.empty()) lib->manufacturer = name;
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

std::string ClSerialLibrary::ErrorText(std::int32_t code) const {
    if (const char* ours = clserial::StandardErrorText(code)) return ours;
    if (errorText) {
        const std::string text = LibraryText([&](char* buffer, clserial::Count* size) {
            return Call("clGetErrorText", [&] { return errorText(code, buffer, size); });
        });
        if (!text.empty()) return text;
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

ClSerialScan ScanClSerialLibraries() {
    const std::vector<std::string> folders = ClSerialFolders();
    ClSerialScan scan;
    std::lock_guard lock(g_mutex);
    for (const std::string& folder : folders) {
        std::vector<std::string> files;
        // Whatever the folder holds under such a name (a directory, a dangling link) is tried and
        // noted, so a misplaced file is not passed over in silence.
        const QStringList entries =
            QDir(QString::fromStdString(folder))
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& entry : entries)
            if (IsClSerialLibraryName(entry.toStdString())) files.push_back(entry.toStdString());
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            const std::string path = PathInFolder(folder, file);
            auto it = g_loaded.find(path);
            if (it == g_loaded.end()) it = g_loaded.emplace(path, Load(path, file)).first;
            if (!it->second.library) {
                scan.notes.push_back("\"" + path + "\" - cannot load: " + it->second.failure +
                                     "\n");
            } else if (std::string note; !ListPorts(*it->second.library, scan.ports, note)) {
                scan.notes.push_back(note);
            }
        }
    }
    return scan;
}

bool FindClSerialPort(const std::string& name, ClSerialPortEntry& entry) {
    for (const ClSerialPortEntry& p : ScanClSerialLibraries().ports) {
        if (p.name == name) {
            entry = p;
            return true;
        }
    }
    return false;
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

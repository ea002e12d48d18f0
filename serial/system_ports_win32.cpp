// The COM ports Windows knows now: those of the device class Ports (SetupAPI), with the names the
// Device Manager shows ("USB Serial Port (COM5)"); then any other port a serial driver has
// entered in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (value: "COM5") while its device is present (a
// modem's, or every port where SetupAPI lists none, as under Wine), by its name alone.
#include <windows.h>
// windows.h first: SetupAPI's header needs its types.
#include <setupapi.h>

#include <iterator>

#include "serial/ports.h"
#include "serial/system_ports.h"

namespace tarnel {

namespace {

// GUID_DEVCLASS_PORTS, the device class of serial and parallel ports.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The port's name ("COM5") from its device's own registry key.
QString PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t data[256] = {};
    DWORD size = sizeof data - sizeof data[0];  // room for a terminator of our own
    DWORD type = 0;
    const LONG r =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return {};
    return QString::fromWCharArray(data).trimmed();
}

QString FriendlyNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t data[512] = {};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                             reinterpret_cast<BYTE*>(data),
                                             sizeof data - sizeof data[0], nullptr) ||
        type != REG_SZ)
        return {};
    return QString::fromWCharArray(data).trimmed();
}

// "BTHENUM\{...}\..." for a port of a Bluetooth link.
QString InstanceIdOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t id[512] = {};
    if (!::SetupDiGetDeviceInstanceIdW(set, &device, id, DWORD(std::size(id) - 1), nullptr))
        return {};
    return QString::fromWCharArray(id);
}

QList<SystemPort> DeviceManagerPorts() {
    QList<SystemPort> ports;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const QString name = PortNameOf(set, device);
        // The class holds the printer ports too.
        if (name.isEmpty() || name.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)) continue;
        const QString friendly = FriendlyNameOf(set, device);
        ports.append({name, friendly, IsBluetoothPort(InstanceIdOf(set, device), friendly)});
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return ports;
}

QStringList SerialCommPorts() {
    QStringList names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return names;  // no serial driver has entered a port
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        DWORD nameSize = sizeof valueName / sizeof valueName[0];
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof data[0];  // room for a terminator of our own
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, i, valueName, &nameSize, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;  // too long or not a name: skipped
        const QString port = QString::fromWCharArray(data).trimmed();
        if (!port.isEmpty()) names.append(port);
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace

QList<SystemPort> SystemSerialPorts() {
    QList<SystemPort> ports = DeviceManagerPorts();
    for (const QString& name : SerialCommPorts()) {
        bool listed = false;
        for (const SystemPort& port : ports)
            listed = listed || port.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!listed) ports.append({name, {}, false});
    }
    return ports;
}

}  // namespace tarnel

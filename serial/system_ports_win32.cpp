// The COM ports Windows knows now: each serial driver enters its ports in
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (value: "COM5") while the device is present, which is what
// every Windows tool lists.
#include <windows.h>

#include "serial/system_ports.h"

namespace tarnel {

QStringList SystemSerialPorts() {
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

}  // namespace tarnel

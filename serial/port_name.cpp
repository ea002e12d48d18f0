/*
 * Turns a port's name into its kind and the parts needed to reach it. ParsePortName tries the
 * forms in a fixed order: network scheme, simulated camera, '#' pair, and last a plain device
 * name; a device path skips straight to that last step. Each form sets its fields only after its
 * checks pass, so a malformed name comes back as a default PortName, kind Invalid.
 */
#include "serial/port_name.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "serial/port_name_system.h"

namespace tarnel {

namespace {

struct Scheme {
    std::string_view prefix;
    PortKind kind;
};
constexpr std::string_view kSimPrefix = "sim:";
constexpr Scheme kSchemes[] = {
    {"rfc2217://", PortKind::Rfc2217},
    {"tcp://", PortKind::Tcp},
};

// "HOST:PORT" or "[v6]:PORT", port 1..65535.
PortName NetworkName(PortKind kind, std::string_view rest) {
    PortName out;
    std::string_view host;
    std::string_view port;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        // With ']' as the last character the substr is empty, not ":", so "[::1]" without a port
        // is refused.
        if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") return out;
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos) return out;
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) return out;  // bare IPv6 is ambiguous
    }
    int number = 0;
    // from_chars stops at the first character that is no digit: "80x" leaves end one short of the
    // text's end, and 99999999999 overflows int and sets ec. The test below refuses both.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (host.empty() || port.empty() || ec != std::errc() || end != port.data() + port.size() ||
        number < 1 || number > 65535 || host.find('/') != std::string_view::npos)
        return out;
    out.kind = kind;
    out.host = std::string(host);
    out.tcpPort = number;
    return out;
}

// "sim:" or "sim:NAME", NAME of letters, digits, '-', '_' and '.'.
PortName SimName(std::string_view rest) {
    PortName out;
    // An empty rest passes. The cast matters because isalnum is undefined for negative char
    // values.
    for (const char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return out;
    out.kind = PortKind::Sim;
    out.camera = std::string(rest);
    return out;
}

}  // namespace

PortName ParsePortName(const std::string& name) {
    PortName out;
    if (name.empty()) return out;
    if (!IsDevicePath(name)) {
        for (const Scheme& s : kSchemes)
            if (name.starts_with(s.prefix))
                return NetworkName(s.kind, std::string_view(name).substr(s.prefix.size()));
        if (name.starts_with(kSimPrefix))
            return SimName(std::string_view(name).substr(kSimPrefix.size()));
        if (name.find("://") != std::string::npos) return out;  // a scheme we do not speak
        // The first '#' splits: "Acme#A#1" gives manufacturer "Acme" and port id "A#1". Neither
        // side may be empty.
        if (const auto hash = name.find('#'); hash != std::string::npos) {
            if (hash == 0 || hash + 1 == name.size()) return out;
            out.kind = PortKind::ClSerial;
            out.manufacturer = name.substr(0, hash);
            out.portId = name.substr(hash + 1);
            return out;
        }
    }
    out.device = DevicePath(name);
    if (!out.device.empty()) out.kind = PortKind::Tty;
    return out;
}

const char* PortKindText(PortKind kind) {
    switch (kind) {
        case PortKind::Tty:
            return kSystemPortKindText;
        case PortKind::ClSerial:
            return "Camera Link";
        case PortKind::Rfc2217:
            return "RFC 2217";
        case PortKind::Tcp:
            return "TCP";
        case PortKind::Sim:
            return "simulated";
        case PortKind::Invalid:
            break;
    }
    return "";
}

}  // namespace tarnel

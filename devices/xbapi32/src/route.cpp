/*
 * Turns a queue's device URI into a Route: which local and network channels the queue has, or a
 * refusal code. RouteForPrinter gathers the port name, the snmp-port option and the simulator's
 * folders from the platform and hands them to RouteForPort, which decides by the URI's prefix.
 * Simulated and USB ports give a local channel, network schemes an SNMP one, and a simulated
 * socket may give both. DNS-SD names are first resolved to a real URI, which then goes through the
 * same decision once more.
 */
#include "route.h"

#include <array>
#include <charconv>
#include <system_error>
#include <vector>

#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/printer_sim.h"
#include "platform/atomic_file.h"
#include "platform/machine_root.h"
#include "platform/spooler.h"
#include "result.h"

namespace xbapi32 {
namespace {

constexpr std::string_view kUnixPrefix = "unix:";
constexpr std::string_view kUsbPrefix = "usb://";
constexpr std::string_view kDnssdPrefix = "dnssd://";
constexpr std::string_view kImplicitClassPrefix = "implicitclass://";
// How long a DNS-SD service is looked for.
constexpr uint32_t kResolveLimitMs = 5000;
constexpr std::array<std::string_view, 6> kNetworkSchemes = {"socket", "ipp", "ipps", "lpd", "http", "https"};

// A port number 1..65535 written in decimal with nothing around it.
bool ParsePort(std::string_view text, uint16_t& port) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: "161x" parses as 161 but stops early. An empty text or
    // a leading space is refused by from_chars itself, and 70000 by the range. `port` is written
    // on success alone.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// The host of "scheme://[user@]host[:port][/...]"; empty when the URI names none or the scheme is
// not a network one.
std::string NetworkHost(std::string_view uri) {
    const size_t colon = uri.find("://");
    if (colon == std::string_view::npos) return {};
    const std::string_view scheme = uri.substr(0, colon);
    bool known = false;
    for (std::string_view s : kNetworkSchemes) known = known || s == scheme;
    if (!known) return {};
    std::string_view rest = uri.substr(colon + 3);
    // The path goes first, so that an '@' or ':' inside it is not taken for the user or port
    // separator.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    // An IPv6 host is full of colons, so it is taken from its brackets before the cut at ':'
    // below; without a closing bracket there is no host.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string() : std::string(rest.substr(1, close - 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

// Compares the paths as text, without following symbolic links. For folder "/a/b", "/a/b/c" gives
// "c" and is inside, while "/a/bc" gives "../bc" and is not; the folder itself gives "." and
// counts as inside.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    const std::filesystem::path p = path.lexically_normal();
    const std::filesystem::path f = folder.lexically_normal();
    const std::filesystem::path relative = p.lexically_relative(f);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::string ResolveWithCups(std::string_view uri) {
    return platform::spooler::ResolveDeviceUri(uri, kResolveLimitMs);
}

Route RouteForPort(std::string_view port, std::string_view snmpPortOption,
                   const std::filesystem::path& machineRoot,
                   const std::filesystem::path& simulatedStateFolder, const DnssdResolver& resolve) {
    Route route;
    if (port.starts_with(kImplicitClassPrefix)) {
        route.refusal = kChannelNotOffered;
        return route;
    }
    if (port.starts_with(kDnssdPrefix)) {
        const std::string resolved = resolve(port);
        // A service that resolves to another DNS-SD name would only lead here again.
        if (resolved.empty() || resolved.starts_with(kDnssdPrefix)) {
            route.refusal = kNotConnected;
            return route;
        }
        // The empty folders keep a resolved name from reaching the in-process simulator, since
        // IsInside refuses an empty folder.
        return RouteForPort(resolved, snmpPortOption, {}, {}, resolve);
    }
    uint16_t optionPort = 0;
    const bool hasOptionPort = ParsePort(snmpPortOption, optionPort);
    if (port.starts_with(kUnixPrefix)) {
        route.local = LocalKind::kSimulatedSocket;
        route.stateFolder = std::filesystem::path(port.substr(kUnixPrefix.size())).parent_path();
        std::vector<uint8_t> bytes;
        uint16_t agentPort = 0;
        // The simulator's SNMP port is read from a file in its state folder; without a valid one
        // the queue keeps its local channel alone.
        if (platform::ReadWholeFile(devices::printer_sim::SnmpPortPath(route.stateFolder), bytes, 32) == 0 &&
            ParsePort(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), agentPort)) {
            route.network = true;
            route.host = "127.0.0.1";
            route.snmpPort = hasOptionPort ? optionPort : agentPort;
        }
        return route;
    }
    if (port.starts_with(kUsbPrefix)) {
        route.local = LocalKind::kUsb;
        route.usbUri = std::string(port);
        return route;
    }
    if (!port.empty() && port.front() == '/') {
        // A path elsewhere gets no channel here, and no refusal is set for it.
        if (IsInside(std::filesystem::path(port), machineRoot) && !simulatedStateFolder.empty()) {
            route.local = LocalKind::kSimulatedInProcess;
            route.stateFolder = simulatedStateFolder;
        }
        return route;
    }
    route.host = NetworkHost(port);
    if (!route.host.empty()) {
        route.network = true;
        route.snmpPort = hasOptionPort ? optionPort : kDefaultSnmpPort;
    }
    return route;
}

int32_t RouteForPrinter(const char* printerName, Route& route) {
    namespace spooler = platform::spooler;
    spooler::Printer printer;
    if (spooler::OpenPrinter(printerName, printer) != spooler::kSuccess) return kUnknownPrinter;
    spooler::PrinterInfo info;
    if (spooler::GetPrinterInfo(printer, info) != spooler::kSuccess) return kUnknownPrinter;
    spooler::PrinterOptions options;
    // Unreadable options do not fail the route; it goes on as if none were set.
    if (spooler::GetPrinterOptions(printer, options) != spooler::kSuccess) options.clear();
    route = RouteForPort(info.portName, spooler::FindPrinterOption(options, "snmp-port"), platform::MachineRoot(),
                         devices::printer_sim::PrinterSim::DefaultStateFolder());
    route.printerName = info.printerName;
    // A refused route is still filled in for the caller, whereas an unknown printer leaves `route`
    // untouched.
    return route.refusal != 0 ? route.refusal : kOk;
}

}  // namespace xbapi32

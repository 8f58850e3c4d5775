#pragma once
// How a print queue's connection becomes the library's channels.
//
// The queue's port (a CUPS queue's device URI) decides:
//   unix:<state>/printer.sock   the simulated printer's daemon: the local channel, spoken as frames on
//                               <state>/channel.sock; also the network channel when the daemon has written
//                               its SNMP agent's port to <state>/snmp-port (a loopback address)
//   /a/folder or /a/file        (inside the machine root) the simulated printer in-process: the local
//                               channel, answered by a session on the simulated printer's default state
//   usb://<make>/<model>?...    a USB printer: the local channel, on the device whose IEEE 1284 id
//                               matches the URI
//   socket://, ipp://, ipps://, lpd://, http://, https:// naming a host
//                               a network printer: the network channel, SNMP datagrams to the host's
//                               port 161 or the queue's option "snmp-port"
//   dnssd://<service>/...       a network printer CUPS found by DNS-SD: the address the service
//                               resolves to now, routed as above; kNotConnected while it resolves to none
//   implicitclass://<class>/    refused with kChannelNotOffered: the queue stands for several printers
//                               and CUPS picks one per job, so there is no one printer to talk to
// Anything else offers no channel. The local channel is listed first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace xbapi32 {

inline constexpr uint16_t kDefaultSnmpPort = 161;

enum class LocalKind { kNone, kSimulatedSocket, kSimulatedInProcess, kUsb };

struct Route {
    std::string printerName;  // the queue's name (RouteForPrinter)
    LocalKind local = LocalKind::kNone;
    std::filesystem::path stateFolder;  // simulated printer: its state folder
    std::string usbUri;                 // USB printer: the queue's device URI
    bool network = false;
    std::string host;
    uint16_t snmpPort = kDefaultSnmpPort;
    int32_t refusal = 0;  // non-zero: the result of every call naming the printer
};

// The address a DNS-SD device URI resolves to now; empty when it resolves to none.
using DnssdResolver = std::function<std::string(std::string_view uri)>;
// CUPS's resolver, waiting at most a few seconds.
std::string ResolveWithCups(std::string_view uri);

// The route of a port. snmpPortOption is the queue's "snmp-port" option (empty when it has none);
// machineRoot is the folder a simulated printer's job port must lie in.
Route RouteForPort(std::string_view port, std::string_view snmpPortOption,
                   const std::filesystem::path& machineRoot,
                   const std::filesystem::path& simulatedStateFolder,
                   const DnssdResolver& resolve = ResolveWithCups);

// The route of a queue: 0, kUnknownPrinter when there is no such queue, or the route's refusal.
int32_t RouteForPrinter(const char* printerName, Route& route);

}  // namespace xbapi32

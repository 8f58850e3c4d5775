#include "network_transport.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <random>

#include "common/ber.h"
#include "common/snmp_settings.h"
#include "devices/printer_sim/bidi.h"
#include "devices/snmp.h"
#include "result.h"
#include "standard_status.h"

namespace xbapi32 {
namespace {

namespace snmp = devices::snmp;

constexpr const char* kDeviceIdObject = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
// Columns of the Host Resources MIB and the Printer MIB, whose rows are the agent's devices
// (hrDeviceIndex); the marker supplies are rows of the printer's device row.
constexpr const char* kHrDeviceType = "1.3.6.1.2.1.25.3.2.1.2";
constexpr const char* kHrDeviceDescr = "1.3.6.1.2.1.25.3.2.1.3";
constexpr const char* kHrDeviceStatus = "1.3.6.1.2.1.25.3.2.1.5";
constexpr const char* kHrPrinterStatus = "1.3.6.1.2.1.25.3.5.1.1";
constexpr const char* kHrPrinterErrorState = "1.3.6.1.2.1.25.3.5.1.2";
constexpr const char* kPrtGeneralPrinterName = "1.3.6.1.2.1.43.5.1.1.16";
constexpr const char* kPrtSerialNumber = "1.3.6.1.2.1.43.5.1.1.17";
constexpr const char* kPrtSuppliesClass = "1.3.6.1.2.1.43.11.1.1.4";
constexpr const char* kPrtSuppliesMaxCapacity = "1.3.6.1.2.1.43.11.1.1.8";
constexpr const char* kPrtSuppliesLevel = "1.3.6.1.2.1.43.11.1.1.9";
// prtMarkerSuppliesClass: a receptacle is filled (waste ink), other supplies are used up.
constexpr int32_t kSupplyReceptacle = 4;
// hrDeviceType's value for a printer.
constexpr const char* kHrDevicePrinter = "1.3.6.1.2.1.25.3.1.5";
// The printer's row when the agent lists none.
constexpr uint32_t kFirstDevice = 1;
constexpr uint32_t kMaxDevices = 64;
constexpr uint32_t kMaxSupplies = 32;

snmp::Bytes Oid(const char* dotted) {
    return *ber::EncodeDottedOid(dotted);
}
// A column's object in a row: the column followed by the row's index.
snmp::Bytes RowOid(const char* column, std::initializer_list<uint32_t> index) {
    snmp::Bytes oid = Oid(column);
    for (uint32_t sub : index) ber::AppendSubIdentifier(oid, sub);
    return oid;
}
// A read's answer is awaited this long, twice.
constexpr int kReadWaitMs = 1500;
constexpr int kReadAttempts = 2;
// Room for any datagram the printer sends.
constexpr size_t kDatagramRoom = 65536;

int OpenUdpSocket(const std::string& host, uint16_t port, int32_t& result) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
        result = kNotConnected;
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    result = fd < 0 ? kNotConnected : kOk;
    return fd;
}

// A refused datagram (nobody on the port) means the printer does not answer.
int32_t SocketError(int error) { return error == ECONNREFUSED || error == EHOSTUNREACH ? kNoAnswer : kTransferFailed; }

// Request ids start at a random value, so that an answer meant for an earlier run of the program (or
// another program on this computer) is not taken for this one's.
int32_t NextRequestId() {
    static std::atomic<uint32_t> next{std::random_device{}()};
    return static_cast<int32_t>(next.fetch_add(1) & 0x7FFFFFFF);
}

// The printer's row in each agent's device tables, found once per session: a channel is opened per
// question, and an agent without a printer row would otherwise be walked again for each.
class PrinterRows {
public:
    std::optional<uint32_t> Find(const std::string& agent) {
        const std::lock_guard lock(mutex_);
        const auto found = rows_.find(agent);
        if (found == rows_.end()) return std::nullopt;
        return found->second;
    }
    void Keep(const std::string& agent, uint32_t row) {
        const std::lock_guard lock(mutex_);
        rows_[agent] = row;
    }
    void Forget(const std::string& agent) {
        const std::lock_guard lock(mutex_);
        rows_.erase(agent);
    }

private:
    std::mutex mutex_;
    std::map<std::string, uint32_t> rows_;
};

PrinterRows& KnownPrinterRows() {
    static PrinterRows rows;
    return rows;
}

// A device id for a printer that has none, from the name its agent gives it ("ORVEX Lumino 9500"): the
// first word is taken for the maker, the rest for the model.
std::string DeviceIdFromName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    const size_t space = name.find(' ');
    if (space == std::string_view::npos) return "MDL:" + std::string(name) + ";";
    return "MFG:" + std::string(name.substr(0, space)) + ";MDL:" + std::string(name.substr(space + 1)) + ";";
}

// The agent's GetResponse to `request` in a datagram; nullopt for anything else.
std::optional<snmp::Message> ResponseTo(std::span<const uint8_t> datagram, const snmp::Message& request) {
    std::optional<snmp::Message> message = snmp::Decode(datagram);
    if (!message || message->pdu != snmp::PduType::kGetResponse || message->requestId != request.requestId)
        return std::nullopt;
    return message;
}

// The one octet string of a response for `oid`: kNotSupported when the agent answered without it.
int32_t ValueOfResponse(const snmp::Message& response, std::span<const uint8_t> oid,
                        std::vector<uint8_t>& value) {
    if (response.errorStatus != snmp::kNoError || response.bindings.size() != 1) return kNotSupported;
    const snmp::VarBind& binding = response.bindings.front();
    if (!std::equal(binding.oid.begin(), binding.oid.end(), oid.begin(), oid.end()) ||
        binding.value.type != snmp::ValueType::kOctetString)
        return kNotSupported;
    value = binding.value.bytes;
    return kOk;
}

class NetworkTransport : public Transport {
public:
    NetworkTransport(int fd, std::string host, uint16_t port) : fd_(fd), host_(std::move(host)), port_(port) {}
    ~NetworkTransport() override { ::close(fd_); }

    int32_t DeviceId(std::string& id) override {
        std::vector<uint8_t> value;
        int32_t result = Read(DeviceIdObjectId(), value);
        if (result == kOk) id.assign(value.begin(), value.end());
        if (result == kNotSupported) result = DeviceIdFromNames(id);
        // Without the id there is nothing of the printer to go on: no answer, as from a silent one.
        return result == kNotSupported ? kNoAnswer : result;
    }
    // The private status form first; an agent that answers without it is asked the standard objects.
    int32_t Status(std::vector<uint8_t>& answer) override {
        const int32_t result = Read(StatusObjectId(snmp_settings::Read().enterpriseArc), answer);
        return result == kNotSupported ? StandardStatusAnswer(answer) : result;
    }
    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        if (::send(fd_, bytes, count, MSG_NOSIGNAL) == static_cast<ssize_t>(count)) return kOk;
        return errno == EMSGSIZE ? kBadArgument : SocketError(errno);
    }
    int32_t Receive(uint8_t* buffer, uint32_t room, uint32_t waitMs, uint32_t& needed) override {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<uint32_t>(waitMs, 60000)));
        if (ready < 0) return errno == EINTR ? 0 : kTransferFailed;
        if (ready == 0) return 0;
        uint8_t probe = 0;
        const ssize_t size = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_TRUNC);
        if (size < 0) {
            if (errno == EAGAIN || errno == EINTR) return 0;
            const int32_t result = SocketError(errno);
            return result;
        }
        if (static_cast<size_t>(size) > room) {
            needed = static_cast<uint32_t>(size);
            return kBufferTooSmall;
        }
        const ssize_t n = ::recv(fd_, buffer, room, 0);
        if (n < 0) return SocketError(errno);
        return static_cast<int32_t>(n);
    }

private:
    // One GetRequest for `oids` on a socket of its own, so that it never takes the engine's datagrams:
    // kOk with the agent's GetResponse (whatever its error status), or the reason none came. The
    // request goes out once per community of the settings (the private one, then the one for the
    // standard objects), at once; the first answer counts, as an agent ignores a community it lacks.
    int32_t Exchange(const std::vector<snmp::Bytes>& oids, snmp::Message& response,
                     snmp::PduType pdu = snmp::PduType::kGetRequest) {
        int32_t result = kOk;
        const int fd = OpenUdpSocket(host_, port_, result);
        if (fd < 0) return result;
        const snmp_settings::Settings settings = snmp_settings::Read();
        std::vector<snmp::Message> requests;
        for (const std::string& community : {settings.readCommunity, settings.standardCommunity}) {
            if (std::any_of(requests.begin(), requests.end(),
                            [&](const auto& r) { return r.community == community; }))
                continue;
            snmp::Message& request = requests.emplace_back();
            request.community = community;
            request.pdu = pdu;
            request.requestId = NextRequestId();
            for (const snmp::Bytes& oid : oids) request.bindings.push_back({oid, snmp::Value::Null()});
        }
        std::vector<uint8_t> reply(kDatagramRoom);
        result = kNoAnswer;
        for (int attempt = 0; attempt < kReadAttempts && result != kOk; ++attempt) {
            for (const snmp::Message& request : requests) {
                const snmp::Bytes datagram = snmp::Encode(request);
                if (::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL) < 0)
                    result = SocketError(errno);
            }
            pollfd p{fd, POLLIN, 0};
            while (result != kOk && ::poll(&p, 1, kReadWaitMs) > 0) {
                const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
                if (n < 0) break;
                for (const snmp::Message& request : requests) {
                    if (const std::optional<snmp::Message> message = ResponseTo(
                            std::span<const uint8_t>(reply.data(), static_cast<size_t>(n)), request)) {
                        response = *message;
                        result = kOk;
                        break;
                    }
                }
            }
        }
        ::close(fd);
        return result;
    }

    // The octet string of one object: kNotSupported when the agent answered without it.
    int32_t Read(const snmp::Bytes& oid, std::vector<uint8_t>& value) {
        snmp::Message response;
        if (const int32_t result = Exchange({oid}, response); result != kOk) return result;
        return ValueOfResponse(response, oid, value);
    }

    // The objects of `oids` the agent has: a version-1 agent refuses a whole request for one missing
    // object, so each refused object is left out and the rest asked again. kNoAnswer when the agent
    // stopped answering.
    int32_t ReadAvailable(std::vector<snmp::Bytes> oids, std::vector<snmp::VarBind>& found) {
        while (!oids.empty()) {
            snmp::Message response;
            if (const int32_t result = Exchange(oids, response); result != kOk) return result;
            if (response.errorStatus == snmp::kNoError && response.bindings.size() == oids.size()) {
                found = std::move(response.bindings);
                return kOk;
            }
            if (response.errorStatus != snmp::kNoSuchName || response.errorIndex < 1 ||
                static_cast<size_t>(response.errorIndex) > oids.size())
                return kNotSupported;
            oids.erase(oids.begin() + (response.errorIndex - 1));
        }
        found.clear();
        return kOk;
    }

    // The binding that follows `oid` in the agent's objects: kOk, kNotSupported when the agent has none
    // after it, or the reason no answer came.
    int32_t Next(const snmp::Bytes& oid, snmp::VarBind& next) {
        snmp::Message response;
        if (const int32_t result = Exchange({oid}, response, snmp::PduType::kGetNextRequest); result != kOk)
            return result;
        if (response.errorStatus != snmp::kNoError || response.bindings.size() != 1) return kNotSupported;
        next = std::move(response.bindings.front());
        return kOk;
    }

    // The printer's row in the device tables: the first row of hrPrinterTable, else the first device
    // whose hrDeviceType is hrDevicePrinter, else 1. Found once per agent and session.
    std::string AgentName() const { return host_ + ":" + std::to_string(port_); }

    int32_t PrinterIndex(uint32_t& index) {
        const std::string agent = AgentName();
        if (!printerIndex_) {
            printerIndex_ = KnownPrinterRows().Find(agent);
            rowFromSession_ = printerIndex_.has_value();
        }
        if (printerIndex_) {
            index = *printerIndex_;
            return kOk;
        }
        const snmp::Bytes printerStatus = Oid(kHrPrinterStatus);
        snmp::VarBind next;
        int32_t result = Next(printerStatus, next);
        std::optional<uint32_t> row = result == kOk ? RowOfColumn(next.oid, printerStatus) : std::nullopt;
        if (result == kNotSupported) result = kOk;  // nothing after the column: the walk below decides
        const snmp::Bytes deviceType = Oid(kHrDeviceType);
        const snmp::Bytes printerType = Oid(kHrDevicePrinter);
        snmp::Bytes at = deviceType;
        for (uint32_t devices = 0; !row && result == kOk && devices < kMaxDevices; ++devices) {
            if ((result = Next(at, next)) != kOk) break;
            const std::optional<uint32_t> device = RowOfColumn(next.oid, deviceType);
            if (!device) break;
            if (next.value.type == snmp::ValueType::kObjectId && next.value.bytes == printerType)
                row = device;
            at = next.oid;
        }
        if (result != kOk && result != kNotSupported) return result;
        printerIndex_ = row.value_or(kFirstDevice);
        KnownPrinterRows().Keep(agent, *printerIndex_);
        index = *printerIndex_;
        return kOk;
    }

    // The device id made from prtGeneralPrinterName, else hrDeviceDescr, of the printer's row:
    // kNotSupported when the agent has neither.
    int32_t DeviceIdFromNames(std::string& id) {
        uint32_t device = kFirstDevice;
        if (const int32_t result = PrinterIndex(device); result != kOk) return result;
        const std::vector<snmp::Bytes> objects = {RowOid(kPrtGeneralPrinterName, {device}),
                                                  RowOid(kHrDeviceDescr, {device})};
        std::vector<snmp::VarBind> found;
        if (const int32_t result = ReadAvailable(objects, found); result != kOk) return result;
        for (const snmp::Bytes& object : objects)
            for (const snmp::VarBind& binding : found)
                if (binding.oid == object && binding.value.type == snmp::ValueType::kOctetString &&
                    !binding.value.bytes.empty()) {
                    id = DeviceIdFromName(
                        std::string_view(reinterpret_cast<const char*>(binding.value.bytes.data()),
                                         binding.value.bytes.size()));
                    return kOk;
                }
        return kNotSupported;
    }

    // The status answer built from the Host Resources and Printer MIBs. A row kept from earlier in the
    // session that now gives no status (another agent at that address) is looked for again.
    int32_t StandardStatusAnswer(std::vector<uint8_t>& answer) {
        const int32_t result = StandardStatusInRow(answer);
        if (result != kNotSupported || !rowFromSession_) return result;
        KnownPrinterRows().Forget(AgentName());
        printerIndex_.reset();
        return StandardStatusInRow(answer);
    }

    int32_t StandardStatusInRow(std::vector<uint8_t>& answer) {
        uint32_t device = kFirstDevice;
        if (const int32_t result = PrinterIndex(device); result != kOk) return result;
        const std::vector<snmp::Bytes> objects = {
            RowOid(kHrDeviceStatus, {device}), RowOid(kHrPrinterStatus, {device}),
            RowOid(kHrPrinterErrorState, {device}), RowOid(kPrtSerialNumber, {device})};
        std::vector<snmp::VarBind> found;
        if (const int32_t result = ReadAvailable(objects, found); result != kOk) return result;
        std::optional<int32_t> deviceStatus, printerStatus;
        snmp::Bytes errorState;
        StandardStatus status;
        for (const snmp::VarBind& binding : found) {
            const bool integer = binding.value.type == snmp::ValueType::kInteger;
            const bool text = binding.value.type == snmp::ValueType::kOctetString;
            if (binding.oid == objects[0] && integer) deviceStatus = binding.value.integer;
            if (binding.oid == objects[1] && integer) printerStatus = binding.value.integer;
            if (binding.oid == objects[2] && text) errorState = binding.value.bytes;
            if (binding.oid == objects[3] && text)
                status.serial.assign(binding.value.bytes.begin(), binding.value.bytes.end());
        }
        const std::optional<PrinterCondition> condition =
            ConditionFromHostResources(deviceStatus, printerStatus, errorState);
        if (!condition) return kNotSupported;
        status.condition = *condition;
        ReadSupplies(device, status);
        answer = StatusAnswerOf(status);
        return kOk;
    }

    // The marker supplies of the printer's row, walked with GetNext: each keeps its own index, a
    // supply of unknown level is left out and a gap in the indexes does not end the walk. A receptacle
    // gives the room left in it. The class and the capacity come in the same request as the level;
    // a column the agent lacks (noSuchName) is left out and the rest asked again.
    void ReadSupplies(uint32_t device, StandardStatus& status) {
        std::vector<snmp::Bytes> columns = {RowOid(kPrtSuppliesLevel, {device}),
                                            RowOid(kPrtSuppliesMaxCapacity, {device}),
                                            RowOid(kPrtSuppliesClass, {device})};
        std::vector<snmp::Bytes> at = columns;
        for (uint32_t supplies = 0; supplies < kMaxSupplies;) {
            snmp::Message response;
            if (Exchange(at, response, snmp::PduType::kGetNextRequest) != kOk) return;
            if (response.errorStatus == snmp::kNoSuchName && response.errorIndex > 1 &&
                static_cast<size_t>(response.errorIndex) <= at.size()) {
                columns.erase(columns.begin() + (response.errorIndex - 1));
                at.erase(at.begin() + (response.errorIndex - 1));
                continue;
            }
            if (response.errorStatus != snmp::kNoError || response.bindings.size() != at.size()) return;
            const std::optional<uint32_t> row = RowOfColumn(response.bindings[0].oid, columns[0]);
            if (!row) return;  // past the printer's supplies
            ++supplies;
            // The value of a column in this supply's row; nullopt when the agent skipped to another.
            const auto valueOf = [&](const char* column) -> std::optional<int32_t> {
                const snmp::Bytes wanted = RowOid(column, {device, *row});
                for (const snmp::VarBind& b : response.bindings)
                    if (b.oid == wanted && b.value.type == snmp::ValueType::kInteger) return b.value.integer;
                return std::nullopt;
            };
            const std::optional<int32_t> level = valueOf(kPrtSuppliesLevel);
            const std::optional<int32_t> capacity = valueOf(kPrtSuppliesMaxCapacity);
            const std::optional<uint8_t> percent =
                level && capacity ? SupplyPercent(*level, *capacity) : std::nullopt;
            if (percent && valueOf(kPrtSuppliesClass) == kSupplyReceptacle)
                status.receptacleRoom.push_back(*percent);
            else if (percent)
                status.inkLevels.push_back({*row, *percent});
            for (snmp::Bytes& next : at) {
                next = columns[static_cast<size_t>(&next - at.data())];
                ber::AppendSubIdentifier(next, *row);
            }
        }
    }

    int fd_;
    std::string host_;
    uint16_t port_;
    std::optional<uint32_t> printerIndex_;
    bool rowFromSession_ = false;
};

}  // namespace

int32_t ValueFromResponse(std::span<const uint8_t> datagram, int32_t requestId, std::span<const uint8_t> oid,
                          std::vector<uint8_t>& value) {
    snmp::Message request;
    request.requestId = requestId;
    const std::optional<snmp::Message> response = ResponseTo(datagram, request);
    if (!response || ValueOfResponse(*response, oid, value) != kOk) return kNoAnswer;
    return kOk;
}

std::vector<uint8_t> StatusObjectId(std::span<const uint8_t> enterpriseArc) {
    ber::Bytes oid(enterpriseArc.begin(), enterpriseArc.end());
    for (uint32_t sub : devices::printer_sim::kStatusSubIdentifiers) ber::AppendSubIdentifier(oid, sub);
    return oid;
}

std::vector<uint8_t> DeviceIdObjectId() { return *ber::EncodeDottedOid(kDeviceIdObject); }

std::unique_ptr<Transport> OpenNetworkTransport(const std::string& host, uint16_t port, int32_t& result) {
    const int fd = OpenUdpSocket(host, port, result);
    if (fd < 0) return nullptr;
    return std::make_unique<NetworkTransport>(fd, host, port);
}

}  // namespace xbapi32

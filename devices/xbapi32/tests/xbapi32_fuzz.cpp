#include "xbapi32_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bidi_transport.h"
#include "common/ber.h"
#include "common/snmp_settings.h"
#include "devices/snmp.h"
#include "network_transport.h"
#include "standard_status.h"
#include "usb_printer.h"

// A stream of reply frames: each decoded frame must lie inside the bytes and consume at least its header.
int FuzzFrameReplies(const uint8_t* data, size_t size) {
    std::span<const uint8_t> rest(data, size);
    xbapi32::FrameReply reply;
    size_t consumed = 0;
    while (xbapi32::DecodeFrameReply(rest, reply, consumed) == xbapi32::FrameDecode::kComplete) {
        if (consumed < 8 || consumed > rest.size() || reply.payload.size() != consumed - 8) std::abort();
        rest = rest.subspan(consumed);
    }
    return 0;
}

// One datagram as the answer to request 1 for the status object; a value found must fit the datagram.
// Each of its bindings read as a GetNext answer in the status object's column: a row found must name
// the binding's identifier again.
int FuzzSnmpReadReply(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> oid = xbapi32::StatusObjectId(snmp_settings::Defaults().enterpriseArc);
    std::vector<uint8_t> value;
    if (xbapi32::ValueFromResponse({data, size}, 1, oid, value) == 0 && value.size() > size) std::abort();
    if (const std::optional<devices::snmp::Message> message = devices::snmp::Decode({data, size})) {
        const std::span<const uint8_t> column(oid.data(), oid.size() - 1);
        for (const devices::snmp::VarBind& binding : message->bindings) {
            if (const std::optional<uint32_t> row = xbapi32::RowOfColumn(binding.oid, column)) {
                std::vector<uint8_t> again(column.begin(), column.end());
                ber::AppendSubIdentifier(again, *row);
                if (again != binding.oid) std::abort();
            }
        }
    }
    return 0;
}

// The first line is a queue URI, the rest a device-id block.
int FuzzUsbDeviceId(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string_view uri = text.substr(0, newline);
    const size_t blockStart = newline == std::string_view::npos ? size : newline + 1;
    std::string id;
    if (xbapi32::DeviceIdFromBlock({data + blockStart, size - blockStart}, id)) {
        if (id.size() + 2 > size - blockStart) std::abort();
        xbapi32::DeviceIdMatchesUri(id, uri);
    }
    xbapi32::DeviceIdMatchesUri(text.substr(blockStart), uri);
    return 0;
}

// Bytes 0-3: hrDeviceStatus and hrPrinterStatus (each 0 for "not answered"); 4-11: a supply's level and
// capacity, low byte first; the rest: the error-state bits, and after a zero byte the serial. The
// answer must carry its own length and start with the status line.
int FuzzStandardStatus(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    const auto word = [&](size_t at) {
        return static_cast<int32_t>(uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                                    uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24);
    };
    const auto status = [&](size_t at) -> std::optional<int32_t> {
        const int32_t value = data[at] | data[at + 1] << 8;
        return value == 0 ? std::nullopt : std::optional<int32_t>(value);
    };
    const std::span<const uint8_t> rest(data + 12, size - 12);
    const auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
    const std::span<const uint8_t> bits(rest.begin(), zero);
    xbapi32::StandardStatus standard;
    standard.condition = xbapi32::ConditionFromHostResources(status(0), status(2), bits)
                             .value_or(xbapi32::PrinterCondition::kFault);
    if (const std::optional<uint8_t> percent = xbapi32::SupplyPercent(word(4), word(8))) {
        if (*percent > 100) std::abort();
        // Supplies under indexes past the record's byte too, and receptacles beside them.
        for (size_t i = 0; i < rest.size() % 100; ++i)
            standard.inkLevels.push_back({static_cast<uint32_t>(i * 7), *percent});
        standard.receptacleRoom.assign(rest.size() % 3, *percent);
    }
    if (zero != rest.end()) standard.serial.assign(zero + 1, rest.end());
    const std::vector<uint8_t> answer = xbapi32::StatusAnswerOf(standard);
    const size_t line = std::string_view("@BDC ST2\r\n").size();
    if (answer.size() < line + 2 ||
        answer.size() - line - 2 != size_t{answer[line]} + (size_t{answer[line + 1]} << 8))
        std::abort();
    return 0;
}

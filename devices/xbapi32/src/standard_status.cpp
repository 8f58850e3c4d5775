/*
 * Reduces what a printer reports, either as Host Resources values over SNMP or as a USB port
 * status byte, to one condition, and writes that condition out as a binary status answer. The two
 * condition functions are alternative ways in. Their result, together with levels from
 * SupplyPercent and a serial, is what StatusAnswerOf turns into a text line, a length word and
 * tagged records. RowOfColumn ties an SNMP answer to its table row. Nothing here keeps state
 * between calls, so the functions work in any order.
 */
#include "standard_status.h"

#include <algorithm>

#include "common/standard_status_record.h"
#include "devices/printer_sim/printer_model.h"

namespace xbapi32 {
namespace {

// hrDeviceStatus
constexpr int32_t kDeviceRunning = 2;
constexpr int32_t kDeviceWarning = 3;
constexpr int32_t kDeviceDown = 5;
// hrPrinterStatus
constexpr int32_t kPrinterIdle = 3;
constexpr int32_t kPrinterPrinting = 4;
constexpr int32_t kPrinterWarmup = 5;

// hrPrinterDetectedErrorState bits, numbered from the high bit of the first octet.
enum ErrorBit : unsigned {
    kNoPaper = 1,
    kNoToner = 3,
    kDoorOpen = 4,
    kJammed = 5,
    kOffline = 6,
    kServiceRequested = 7,
    kInputTrayMissing = 8,
    kOutputTrayMissing = 9,
    kMarkerSupplyMissing = 10,
    kOutputFull = 12,
    kInputTrayEmpty = 13,
};

// Bit 0 is the top bit of octet 0, so bit 13 is octet 1 under mask 0x80 >> 5 = 0x04. A bit past
// the octets received reads as clear, which lets callers pass a one-octet or empty string.
bool HasBit(std::span<const uint8_t> bits, unsigned bit) {
    return bit / 8 < bits.size() && (bits[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

// The printer class's port status bits.
constexpr uint8_t kPortNoError = 0x08;
constexpr uint8_t kPortSelected = 0x10;
constexpr uint8_t kPortPaperEmpty = 0x20;

constexpr uint8_t kStatusReady = 4;
constexpr uint8_t kStatusBusy = 2;
constexpr uint8_t kStatusError = 0;
constexpr uint8_t kErrorPaperOut = 6;
constexpr uint8_t kErrorOther = 0;

// A record is type, length, data. The length is a single byte, so data is cut at 255 bytes;
// otherwise the stated length would not match and a reader could not step to the next record.
void AppendRecord(std::vector<uint8_t>& block, uint8_t type, std::span<const uint8_t> data) {
    const size_t length = std::min<size_t>(data.size(), 255);
    block.push_back(type);
    block.push_back(static_cast<uint8_t>(length));
    block.insert(block.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

std::optional<PrinterCondition> ConditionFromHostResources(std::optional<int32_t> deviceStatus,
                                                           std::optional<int32_t> printerStatus,
                                                           std::span<const uint8_t> detectedErrorState) {
    // Error bits alone are not enough: without either status value the result is nullopt even when
    // a bit is set.
    if (!deviceStatus && !printerStatus) return std::nullopt;
    // Paper is tested before the other bits, so an empty tray reported together with an open door
    // gives kPaperOut.
    if (HasBit(detectedErrorState, kNoPaper) || HasBit(detectedErrorState, kInputTrayEmpty))
        return PrinterCondition::kPaperOut;
    // The order of this table is the priority when several bits are set: octet 0x0C has bits 4 and
    // 5, and gives kDoorOpen rather than kJammed.
    const struct {
        unsigned bit;
        PrinterCondition condition;
    } named[] = {
        {kDoorOpen, PrinterCondition::kDoorOpen},
        {kJammed, PrinterCondition::kJammed},
        {kNoToner, PrinterCondition::kInkEmpty},
        {kOffline, PrinterCondition::kOffline},
        {kServiceRequested, PrinterCondition::kServiceRequested},
    };
    for (const auto& n : named)
        if (HasBit(detectedErrorState, n.bit)) return n.condition;
    // These bits have no condition of their own, so they are looked at only after the ones that
    // name a cause.
    for (unsigned bit : {kInputTrayMissing, kOutputTrayMissing, kMarkerSupplyMissing, kOutputFull})
        if (HasBit(detectedErrorState, bit)) return PrinterCondition::kFault;
    // An empty optional compares unequal to a number, so a missing value simply falls through
    // these tests.
    if (deviceStatus == kDeviceDown) return PrinterCondition::kDeviceDown;
    if (printerStatus == kPrinterPrinting || printerStatus == kPrinterWarmup) return PrinterCondition::kBusy;
    if (printerStatus == kPrinterIdle) return PrinterCondition::kReady;
    // "other" or "unknown" (or no printer status): the device's own status decides.
    if (deviceStatus == kDeviceRunning || deviceStatus == kDeviceWarning) return PrinterCondition::kReady;
    return PrinterCondition::kFault;
}

std::optional<uint8_t> SupplyPercent(int32_t level, int32_t maxCapacity) {
    // Negative levels and capacities are codes rather than amounts, and a zero capacity would
    // divide by zero.
    if (level < 0 || maxCapacity <= 0) return std::nullopt;
    // The product is taken in 64 bits because a level of 50000000 times 100 overflows 32. The
    // division rounds down, so 2 of 3 gives 66, and a level above the capacity is held at 100.
    return static_cast<uint8_t>(std::min<int64_t>(100, int64_t{level} * 100 / maxCapacity));
}

std::optional<uint32_t> RowOfColumn(std::span<const uint8_t> oid, std::span<const uint8_t> column) {
    // The identifier must be strictly longer than the column. That keeps the comparison inside oid
    // and leaves at least one index byte for front() and back() below.
    if (oid.size() <= column.size() || !std::equal(column.begin(), column.end(), oid.begin()))
        return std::nullopt;
    const std::span<const uint8_t> index = oid.subspan(column.size());
    // One sub-identifier: base-128 groups, the last without bit 7, no leading empty group, 32 bits.
    constexpr size_t kLongestSubIdentifier = 5;
    if (index.size() > kLongestSubIdentifier || index.front() == 0x80 || (index.back() & 0x80) != 0)
        return std::nullopt;
    uint64_t row = 0;
    for (size_t i = 0; i < index.size(); ++i) {
        // A byte without bit 7 before the end closes a sub-identifier early, so the index has more
        // than one. The bytes 0x81 0x00 pass and give row 128.
        if (i + 1 < index.size() && (index[i] & 0x80) == 0) return std::nullopt;
        row = row << 7 | (index[i] & 0x7F);
    }
    // Five groups carry 35 bits, so the length check alone does not keep the row within 32.
    if (row > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(row);
}

// The order of the tests matters: 0x38 is paper out although selected and no-error are set, 0x08
// is offline, 0x10 is a fault and 0x18 is ready.
PrinterCondition ConditionFromPortStatus(uint8_t portStatus) {
    if ((portStatus & kPortPaperEmpty) != 0) return PrinterCondition::kPaperOut;
    if ((portStatus & kPortSelected) == 0) return PrinterCondition::kOffline;
    if ((portStatus & kPortNoError) == 0) return PrinterCondition::kFault;
    return PrinterCondition::kReady;
}

std::vector<uint8_t> StatusAnswerOf(const StandardStatus& status) {
    uint8_t value = kStatusError;
    uint8_t error = kErrorOther;
    uint8_t cause = standard_status::kCauseNone;
    // The starting values describe an unnamed fault, so kFault changes nothing. Paper out is told
    // by the error code, the other named faults by the cause.
    switch (status.condition) {
        case PrinterCondition::kReady:
            value = kStatusReady;
            break;
        case PrinterCondition::kBusy:
            value = kStatusBusy;
            break;
        case PrinterCondition::kPaperOut:
            error = kErrorPaperOut;
            break;
        case PrinterCondition::kDoorOpen:
            cause = standard_status::kCauseDoorOpen;
            break;
        case PrinterCondition::kJammed:
            cause = standard_status::kCauseJammed;
            break;
        case PrinterCondition::kOffline:
            cause = standard_status::kCauseOffline;
            break;
        case PrinterCondition::kInkEmpty:
            cause = standard_status::kCauseInkEmpty;
            break;
        case PrinterCondition::kServiceRequested:
            cause = standard_status::kCauseServiceRequested;
            break;
        case PrinterCondition::kDeviceDown:
            cause = standard_status::kCauseDeviceDown;
            break;
        case PrinterCondition::kFault:
            break;
    }
    std::vector<uint8_t> records;
    const uint8_t head[] = {value};
    AppendRecord(records, 1, head);
    const uint8_t code[] = {error};
    AppendRecord(records, 2, code);
    // The record opens with the entry size, then holds three bytes per supply. The size test stops
    // at 84 entries, 1 + 84 * 3 = 253 bytes, so that AppendRecord never cuts an entry in half.
    if (!status.inkLevels.empty()) {
        constexpr uint8_t kEntrySize = 3;
        std::vector<uint8_t> inks{kEntrySize};
        // The record's identifier is one byte: a supply beyond it is left out rather than misnamed.
        for (const SupplyLevel& ink : status.inkLevels)
            if (ink.index <= UINT8_MAX && inks.size() + kEntrySize <= 255)
                inks.insert(inks.end(), {0, static_cast<uint8_t>(ink.index), ink.percent});
        AppendRecord(records, 15, inks);
    }
    if (!status.receptacleRoom.empty()) AppendRecord(records, 13, status.receptacleRoom);
    const uint8_t named[] = {cause};
    AppendRecord(records, standard_status::kRecordType, named);
    if (!status.serial.empty())
        AppendRecord(records, 31,
                     std::span(reinterpret_cast<const uint8_t*>(status.serial.data()), status.serial.size()));

    const std::string_view line = devices::printer_sim::kStatusLine;
    std::vector<uint8_t> answer(line.begin(), line.end());
    // The length word goes low byte first and counts the records only, not itself or the status
    // line: 300 is written as 0x2C 0x01.
    answer.push_back(static_cast<uint8_t>(records.size() & 0xFF));
    answer.push_back(static_cast<uint8_t>(records.size() >> 8));
    answer.insert(answer.end(), records.begin(), records.end());
    return answer;
}

}  // namespace xbapi32

#pragma once
// The printer's state as the standards every printer speaks report it, and the status answer this
// library builds from it for printers that do not answer the private status form.
//
//   network  Host Resources MIB: hrDeviceStatus, hrPrinterStatus and the bits of
//            hrPrinterDetectedErrorState; Printer MIB: the marker supplies' levels and the serial number
//   USB      the printer class's port status (paper empty, selected, no error) and the device id's serial
//
// Both become one condition, written as the status answer the engine reads: record 1 (status value:
// 4 ready, 2 busy, 0 error state), record 2 (error code: 6 paper out, 0 any other fault), record 15 (one
// entry per consumed supply whose level is known: kind 0, the supply's own index, percent), record 13
// (the room left in each receptacle whose level is known, such as a waste-ink box, in percent), record
// 31 (the serial, when known) and the standard answer's own record, which names the fault's cause.
// Ink that is only low keeps the printer ready; its level tells the ink checks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace xbapi32 {

// kFault is a fault the objects do not name; the others before it name their cause.
enum class PrinterCondition {
    kReady,
    kBusy,
    kPaperOut,
    kDoorOpen,
    kJammed,
    kOffline,
    kInkEmpty,
    kServiceRequested,
    kDeviceDown,
    kFault,
};

// A marker supply's level in percent, under its own index (prtMarkerSuppliesIndex).
struct SupplyLevel {
    uint32_t index = 0;
    uint8_t percent = 0;
    bool operator==(const SupplyLevel&) const = default;
};

struct StandardStatus {
    PrinterCondition condition = PrinterCondition::kReady;
    std::vector<SupplyLevel> inkLevels;   // consumed supplies whose level is known
    std::vector<uint8_t> receptacleRoom;  // percent of room left, per receptacle whose level is known
    std::string serial;                   // empty when unknown
};

// What the Host Resources MIB says; nullopt when neither status object was answered. An error bit
// stops the printer whether hrDeviceStatus says "warning" or "down", and names its cause.
std::optional<PrinterCondition> ConditionFromHostResources(std::optional<int32_t> deviceStatus,
                                                           std::optional<int32_t> printerStatus,
                                                           std::span<const uint8_t> detectedErrorState);

// A supply's level in percent from prtMarkerSuppliesLevel and prtMarkerSuppliesMaxCapacity; nullopt
// when either is one of the MIB's "unknown" or "some remains" values. For a receptacle the level is
// the room left.
std::optional<uint8_t> SupplyPercent(int32_t level, int32_t maxCapacity);

// The row an object identifier (BER content) names in a table column (BER content): the one
// sub-identifier after the column's; nullopt when the identifier lies outside the column or its index
// has more than one sub-identifier. A GetNext answer past a column's last row lies outside it.
std::optional<uint32_t> RowOfColumn(std::span<const uint8_t> oid, std::span<const uint8_t> column);

// The printer class's GET_PORT_STATUS byte (the kernel printer driver's LPGETSTATUS).
PrinterCondition ConditionFromPortStatus(uint8_t portStatus);

// The status answer: the status line, the block's length word and its records.
std::vector<uint8_t> StatusAnswerOf(const StandardStatus& status);

}  // namespace xbapi32

#pragma once
// The serial-number cache: the last serial number read from each printer queue,
// kept in SerialInfo.dat in the data folder, so that calibrations of a printer can
// be shown without talking to it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/types.h"

namespace models {

// One record of the cache and of SerialInfo.dat: two zero-terminated texts, all
// other bytes zero.
struct SERIAL_INFO {
    char serial[11];        // at most 10 characters
    char printerName[221];  // at most 220 characters
};
static_assert(sizeof(SERIAL_INFO) == 232);
static_assert(offsetof(SERIAL_INFO, serial) == 0);
static_assert(offsetof(SERIAL_INFO, printerName) == 11);

inline constexpr size_t kSerialInfoSize = sizeof(SERIAL_INFO);
inline constexpr size_t kMaxSerialLength = sizeof(SERIAL_INFO::serial) - 1;
inline constexpr size_t kMaxSerialPrinterNameLength = sizeof(SERIAL_INFO::printerName) - 1;

// The program's data folder: "ORVEX/ORVEX Tresselon" under the common
// application-data folder.
std::filesystem::path DataFolder();
// SerialInfo.dat in the data folder.
std::filesystem::path SerialInfoPath();

// The records of a SerialInfo.dat: one per 232 bytes, a short last one
// zero-filled, every text terminated inside its field.
std::vector<SERIAL_INFO> ParseSerialInfo(const uint8_t* data, size_t size);

class CSerialCache {
public:
    // Appends the records of the file; a short last record is zero-filled. A
    // missing or unreadable file leaves the cache as it is.
    void LoadSerialInfo(const std::filesystem::path& path = SerialInfoPath());
    // Rewrites the file whole, under its lock: the records the file holds now
    // (another instance may have saved since this one loaded), the serial numbers
    // stored here since the last save over them, and the cache's records the file
    // lacks after them. An empty cache leaves the file untouched. FALSE when the
    // file could not be read or written; it is then as it was.
    Bool16 SaveSerialInfo(const std::filesystem::path& path = SerialInfoPath());
    // The serial number of the printer (name compared without regard to letter
    // case); empty when there is none.
    std::string GetSerialByPrinter(const char* printerName) const;
    // Replaces the serial number of the printer's record or appends a record.
    // FALSE, with the cache unchanged, when a text does not fit its field.
    Bool16 StorePrinterSerial(const char* printerName, const char* serial);

    const std::vector<SERIAL_INFO>& serials() const { return serials_; }

private:
    std::vector<SERIAL_INFO> serials_;
    std::vector<bool> stored_;  // per record: its serial number was stored since the last save
};

}  // namespace models

/*
 * Keeps the serial numbers of printers in memory and exchanges them with a file of fixed-size
 * records. CSerialCache holds two vectors that must stay the same length: serials_ has the
 * records, and stored_ tells which of them were set here since the last successful save. Loading
 * adds records with the flag off, StorePrinterSerial turns it on, and SaveSerialInfo uses it to
 * decide whether its own serial or the one in the file wins.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/strings.h"
#include "models/serial_info.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace models {
namespace {

SERIAL_INFO RecordFromBytes(const unsigned char* bytes) {
    SERIAL_INFO record{};
    std::memcpy(record.serial, bytes + offsetof(SERIAL_INFO, serial), sizeof record.serial);
    std::memcpy(record.printerName, bytes + offsetof(SERIAL_INFO, printerName), sizeof record.printerName);
    // A file written elsewhere may fill a field to its last byte: keep every text
    // terminated inside its field.
    record.serial[sizeof record.serial - 1] = '\0';
    record.printerName[sizeof record.printerName - 1] = '\0';
    return record;
}

void RecordToBytes(const SERIAL_INFO& record, unsigned char* bytes) {
    // Zeroing first gives any bytes outside the two fields a fixed value in the file.
    std::memset(bytes, 0, kSerialInfoSize);
    std::memcpy(bytes + offsetof(SERIAL_INFO, serial), record.serial, sizeof record.serial);
    std::memcpy(bytes + offsetof(SERIAL_INFO, printerName), record.printerName, sizeof record.printerName);
}

}  // namespace

std::filesystem::path DataFolder() {
    return platform::CommonAppDataFolder() / "ORVEX" / "ORVEX Tresselon";
}

std::filesystem::path SerialInfoPath() {
    return DataFolder() / "SerialInfo.dat";
}

std::vector<SERIAL_INFO> ParseSerialInfo(const uint8_t* data, size_t size) {
    std::vector<SERIAL_INFO> records;
    for (size_t at = 0; at < size; at += kSerialInfoSize) {
        unsigned char bytes[kSerialInfoSize] = {};
        // A cut-off last record is filled up with zeros instead of being read past the end of the
        // data: ten bytes beyond one full record give a second record made of those ten and zeros.
        std::memcpy(bytes, data + at, std::min(kSerialInfoSize, size - at));
        records.push_back(RecordFromBytes(bytes));
    }
    return records;
}

// Adds to what is already cached, so loading twice gives duplicate records. A file that cannot be
// read leaves the cache as it is, with no report to the caller.
void CSerialCache::LoadSerialInfo(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(path, bytes) != 0) return;
    for (const SERIAL_INFO& record : ParseSerialInfo(bytes.data(), bytes.size())) {
        serials_.push_back(record);
        stored_.push_back(false);
    }
}

Bool16 CSerialCache::SaveSerialInfo(const std::filesystem::path& path) {
    if (serials_.empty()) return kTrue;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Held until the method returns, so that reading, merging and writing form one step for other
    // instances that save through the same lock.
    const platform::FileLock lock(path);
    if (!lock.held()) return kFalse;

    // Another instance may have saved since this one loaded: the file's records
    // stay, this instance's stored serial numbers go over them, and records the
    // file lacks are added.
    std::vector<uint8_t> bytes;
    const int readError = platform::ReadWholeFile(path, bytes);
    if (readError != 0 && readError != ENOENT) return kFalse;  // never overwrite what could not be read
    std::vector<SERIAL_INFO> merged = ParseSerialInfo(bytes.data(), bytes.size());
    // If the file has A=1 and B=2, and this instance loaded A=0 and stored B=3, the result is A=1
    // and B=3. A serial that was merely loaded never replaces the one in the file, which may be
    // newer.
    for (size_t i = 0; i < serials_.size(); ++i) {
        const SERIAL_INFO& record = serials_[i];
        const auto same = std::find_if(merged.begin(), merged.end(), [&record](const SERIAL_INFO& other) {
            return StrICmp(other.printerName, record.printerName) == 0;
        });
        if (same == merged.end())
            merged.push_back(record);
        else if (stored_[i])
            std::memcpy(same->serial, record.serial, sizeof record.serial);
    }

    std::vector<uint8_t> out(merged.size() * kSerialInfoSize);
    for (size_t i = 0; i < merged.size(); ++i) RecordToBytes(merged[i], out.data() + i * kSerialInfoSize);
    if (platform::WriteFileAtomically(path, out.data(), out.size()) != 0) return kFalse;
    // Cleared only after a successful write, so a failed save leaves the flags set and the next
    // attempt still puts these serials over the file's.
    stored_.assign(serials_.size(), false);
    return kTrue;
}

std::string CSerialCache::GetSerialByPrinter(const char* printerName) const {
    if (printerName == nullptr) return {};
    for (const SERIAL_INFO& record : serials_) {
        if (StrICmp(record.printerName, printerName) == 0) return record.serial;
    }
    return {};
}

Bool16 CSerialCache::StorePrinterSerial(const char* printerName, const char* serial) {
    if (printerName == nullptr || serial == nullptr) return kFalse;
    // A cut text would name another printer or another serial's calibrations.
    if (std::strlen(printerName) > kMaxSerialPrinterNameLength || std::strlen(serial) > kMaxSerialLength) {
        return kFalse;
    }
    for (SERIAL_INFO& record : serials_) {
        if (StrICmp(record.printerName, printerName) == 0) {
            // The whole field is written to the file, so the rest of a longer old serial must not
            // remain behind the new one.
            std::memset(record.serial, 0, sizeof record.serial);
            StrCpyS(record.serial, sizeof record.serial, serial);
            // The address of the record gives its index, which is the same in both vectors.
            stored_[static_cast<size_t>(&record - serials_.data())] = true;
            return kTrue;
        }
    }
    SERIAL_INFO record{};
    StrCpyS(record.printerName, sizeof record.printerName, printerName);
    StrCpyS(record.serial, sizeof record.serial, serial);
    serials_.push_back(record);
    stored_.push_back(true);
    return kTrue;
}

}  // namespace models

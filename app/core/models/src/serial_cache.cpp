#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/strings.h"
#include "models/serial_info.h"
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

void CSerialCache::LoadSerialInfo(const std::filesystem::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    for (;;) {
        unsigned char bytes[kSerialInfoSize] = {};
        const size_t read = std::fread(bytes, 1, sizeof bytes, file);
        if (read == 0) break;
        serials_.push_back(RecordFromBytes(bytes));
        if (read < sizeof bytes) break;
    }
    std::fclose(file);
}

Bool16 CSerialCache::SaveSerialInfo(const std::filesystem::path& path) const {
    if (serials_.empty()) return kTrue;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Written beside the file and renamed over it, so that a failed write keeps
    // the previous cache whole.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return kFalse;
    bool ok = true;
    for (const SERIAL_INFO& record : serials_) {
        unsigned char bytes[kSerialInfoSize];
        RecordToBytes(record, bytes);
        if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) {
            ok = false;
            break;
        }
    }
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        std::filesystem::rename(temporary, path, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(temporary, ec);
    return ok ? kTrue : kFalse;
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
            std::memset(record.serial, 0, sizeof record.serial);
            StrCpyS(record.serial, sizeof record.serial, serial);
            return kTrue;
        }
    }
    SERIAL_INFO record{};
    StrCpyS(record.printerName, sizeof record.printerName, printerName);
    StrCpyS(record.serial, sizeof record.serial, serial);
    serials_.push_back(record);
    return kTrue;
}

}  // namespace models

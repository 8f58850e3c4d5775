#include "serial_info_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "models/serial_info.h"

// One record per started 232 bytes, every text ending inside its field, and each
// printer found again under its own name.
int FuzzSerialInfo(const uint8_t* data, size_t size) {
    using models::SERIAL_INFO;
    const std::vector<SERIAL_INFO> records = models::ParseSerialInfo(data, size);
    if (records.size() != (size + models::kSerialInfoSize - 1) / models::kSerialInfoSize) std::abort();
    models::CSerialCache cache;
    for (const SERIAL_INFO& record : records) {
        if (strnlen(record.serial, sizeof record.serial) == sizeof record.serial) std::abort();
        if (strnlen(record.printerName, sizeof record.printerName) == sizeof record.printerName) std::abort();
        if (cache.StorePrinterSerial(record.printerName, record.serial) != kTrue) std::abort();
        if (cache.GetSerialByPrinter(record.printerName) != record.serial) std::abort();
    }
    return 0;
}

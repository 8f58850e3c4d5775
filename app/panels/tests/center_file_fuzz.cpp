#include "center_file_fuzz.h"

#include <cstdlib>
#include <vector>

#include "app/panels/center_dlg.h"

int FuzzCenterFileSettings(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so that the sanitizer sees any read past them.
    const std::vector<uint8_t> bytes(data, data + size);
    const std::optional<CenterFileSettings> file = ParseCenterFileSettings(bytes.data(), bytes.size());
    if (file && (file->driverName.size() > sizeof(CALIB_INFO::driverName) ||
                 file->serial.size() > sizeof(CALIB_INFO::serial) ||
                 file->deviceName.size() > sizeof(CALIB_INFO::deviceName)))
        std::abort();
    return 0;
}

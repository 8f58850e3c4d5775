/*
 * Reaches state files without the program's own readers and writers, so tests can check or forge a
 * layout byte by byte. The file functions move whole files, the offset functions read
 * little-endian numbers out of the result, and OldCalibFile builds an image in memory. Nothing
 * here checks offsets, so compare the size first.
 */
#pragma once
// Small fixtures of the workflow tests: file bytes, an old calibration file, and the shared fresh temporary
// folder and time zone chosen for one test.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/calib_file.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace workflow::test {

using platform::test_support::ScopedTimeZone;
using platform::test_support::TempFolder;

// A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
    // The cast keeps a top byte of 0x80 or more out of the sign bit.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}
inline uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// An old (version 300) file: 160-byte header, 192-byte block, data from byte 352.
inline std::vector<uint8_t> OldCalibFile(int32_t patches, int32_t channels, int16_t state,
                                         const char* device) {
    // For 2 patches and 1 channel: 352 + 48 + 512 = 912 bytes.
    const size_t size = patches > 0 ? 352 + patches * 24 + channels * 512 : 352;
    std::vector<uint8_t> bytes(size, 0);
    if (patches > 0) {
        uint8_t header[kCalibHeaderSize];
        const int32_t inkCodes[16] = {};
        CALIB_LUT_HEADER h = BuildCalibHeader(patches, channels, inkCodes);
        // BuildCalibHeader counts from the 510-byte head; the old head is 352, hence 158 less.
        h.totalSize -= 158;
        for (int i = 0; i < channels; ++i) h.tables[i].offset -= 158;
        EncodeCalibHeader(h, header);
        std::memcpy(bytes.data(), header, sizeof header);
        for (size_t i = 352; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    }
    bytes[160] = 300 & 0xFF;
    bytes[161] = 300 >> 8;
    bytes[160 + 48] = static_cast<uint8_t>(state);
    // Copies no ending zero; the zeroed buffer supplies it while the name is shorter than 66
    // bytes.
    std::memcpy(&bytes[160 + 54], device, std::strlen(device));
    bytes[160 + 120] = 2020 & 0xFF;  // print date 2020-01-02 03:04:05
    bytes[160 + 121] = 2020 >> 8;
    for (int i = 1; i < 6; ++i) bytes[160 + 120 + 2 * i] = static_cast<uint8_t>(i);
    return bytes;
}

}  // namespace workflow::test

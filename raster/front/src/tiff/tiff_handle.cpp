/*
 * Opens TIFF files through libtiff with error handling bound to the single handle, and separately
 * looks for one tag in a file's first directory with plain stdio. OpenTiffQuietly puts handlers
 * and allocation bound into the open options, so they already apply while TIFFOpenExt parses the
 * header. libtiff passes the caller's TiffMessages back to KeepFirstError as userData.
 * TiffDirectoryHasTag uses neither libtiff nor any of that state.
 */
#include "tiff/tiff_handle.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

int KeepFirstError(TIFF*, void* userData, const char*, const char* format, va_list args) {
    auto* messages = static_cast<TiffMessages*>(userData);
    // Only an empty text is filled, so a TiffMessages used for a second open keeps the earlier
    // text unless its owner clears it.
    if (messages != nullptr && messages->firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        messages->firstError = text;
    }
    return 1;  // handled: the process-wide handlers stay silent
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace

TIFF* OpenTiffQuietly(const char* path, const char* mode, TiffMessages* messages) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &KeepFirstError, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &DropWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxSingleAlloc);
    TIFF* tiff = TIFFOpenExt(path, mode, options);
    // libtiff takes what it needs from the options during the open, so they are freed whether or
    // not it succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

bool TiffDirectoryHasTag(const char* path, uint16_t wanted) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) return false;
    uint8_t header[16];
    if (std::fread(header, 1, sizeof header, file.get()) < 8) return false;
    const bool little = header[0] == 'I';
    // Builds an integer from the lowest byte up in the file's byte order. Big-endian bytes 01 06
    // give bytes[1] = 0x06, then bytes[0] = 0x01 shifted by 8, so 0x106 = 262.
    auto number = [little](const uint8_t* bytes, int size) {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) value |= uint64_t(bytes[little ? i : size - 1 - i]) << (8 * i);
        return value;
    };
    const bool big = number(header + 2, 2) == 43;  // BigTIFF
    const int countSize = big ? 8 : 2;
    // Tag 2, type 2, count 4 and value 4 bytes make 12; BigTIFF widens the last two to 8 each,
    // which makes 20.
    const int entrySize = big ? 20 : 12;
    const uint64_t directory = big ? number(header + 8, 8) : number(header + 4, 4);
    uint8_t bytes[20];
    if (std::fseek(file.get(), static_cast<long>(directory), SEEK_SET) != 0 ||
        std::fread(bytes, 1, countSize, file.get()) != static_cast<size_t>(countSize)) {
        return false;
    }
    const uint64_t count = number(bytes, countSize);
    // The entries follow the count directly, so no further seek is needed; a count larger than the
    // file can hold ends at the first short read.
    for (uint64_t i = 0; i < count; ++i) {
        if (std::fread(bytes, 1, entrySize, file.get()) != static_cast<size_t>(entrySize)) return false;
        if (number(bytes, 2) == wanted) return true;
    }
    return false;
}

#include "tiff/tiff_handle.h"

#include <cstdarg>
#include <cstdio>

namespace {

int KeepFirstError(TIFF*, void* userData, const char*, const char* format, va_list args) {
    auto* messages = static_cast<TiffMessages*>(userData);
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
    TIFFOpenOptionsFree(options);
    return tiff;
}

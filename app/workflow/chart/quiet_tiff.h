#pragma once
// libtiff files opened without the library's process-wide warning and error
// handlers: the compositor reports its own codes instead of printing messages.

#include <tiffio.h>

#include <cstdarg>
#include <string>

namespace workflow {

class QuietTiff {
public:
    QuietTiff(const std::string& path, const char* mode) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &Silent, nullptr);
        tiff_ = TIFFOpenExt(path.c_str(), mode, options);
        TIFFOpenOptionsFree(options);
    }
    QuietTiff(const QuietTiff&) = delete;
    QuietTiff& operator=(const QuietTiff&) = delete;
    ~QuietTiff() {
        if (tiff_ != nullptr) TIFFClose(tiff_);
    }
    TIFF* get() const { return tiff_; }

private:
    static int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    TIFF* tiff_ = nullptr;
};

}  // namespace workflow

#pragma once
// The usv library with a tap: every line handed to it is kept, then passed on to the library itself. A
// test can also make the print-file stream refuse writes from the flush on.

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "usv.h"

namespace front_test {

class TappedUsv {
public:
    TappedUsv() {
        current_ = this;
        SetUsvLibrary(&kLibrary);
    }
    ~TappedUsv() {
        SetUsvLibrary(nullptr);
        current_ = nullptr;
        if (refusing_ != nullptr) std::fclose(refusing_);
    }

    // The planes of each line put in, by raster line.
    const std::map<int, std::vector<std::vector<uint8_t>>>& lines() const { return lines_; }
    int stride() const { return stride_; }
    void FailFlushWrites() { failFlush_ = true; }

private:
    static int Open(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass,
                    uint32_t modeWord, int32_t xOffset, int32_t bytesPerLine, int32_t lineCount,
                    UsvTableSource* source, UsvPageLength* pageLength) {
        current_->source_ = source;
        current_->stride_ = bytesPerLine;
        return UsvOwnLibrary().open(engine, inkSet, hRes, vRes, mediaClass, modeWord, xOffset, bytesPerLine,
                                    lineCount, source, pageLength);
    }
    static int PutBand(UsvEngine* engine, const UsvBand* band, int flush, int wait, int end) {
        if (flush == 0 && band != nullptr) {
            for (int n = 0; n < band->lineCount; ++n) {
                auto& planes = current_->lines_[band->firstLine + n];
                for (int i = 0; i < 12 && band->planes[i] != nullptr; ++i) {
                    const uint8_t* at = band->planes[i] + static_cast<size_t>(n) * band->stride;
                    planes.emplace_back(at, at + band->stride);
                }
            }
        }
        if (flush != 0 && current_->failFlush_) {
            // A stream opened for reading takes no bytes.
            current_->refusing_ = std::fopen("/dev/null", "rb");
            current_->source_->stream = current_->refusing_;
        }
        return UsvOwnLibrary().putBand(engine, band, flush, wait, end);
    }
    static int Close(UsvEngine* engine) { return UsvOwnLibrary().close(engine); }

    static inline TappedUsv* current_ = nullptr;
    static constexpr UsvLibrary kLibrary{&Open, &PutBand, &Close};
    std::map<int, std::vector<std::vector<uint8_t>>> lines_;
    UsvTableSource* source_ = nullptr;
    FILE* refusing_ = nullptr;
    int stride_ = 0;
    bool failFlush_ = false;
};

}  // namespace front_test

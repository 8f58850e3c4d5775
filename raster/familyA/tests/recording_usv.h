/*
 * Puts a table of three static functions in place of the usv library for as long as a RecordingUsv
 * object lives, and notes what the open, put and close calls hand over. The functions have no
 * object of their own, so they reach the record through the static current_, which allows one
 * recorder at a time. The engine handle they give out is the record's address and is not a real
 * engine. A test sets the fail fields first, runs its code, then reads record().
 */
#pragma once
// A usv library that records what it is given, standing in for the real one in tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "usv.h"

namespace front_test {

struct UsvRecord {
    struct Open {
        int32_t inkSet;
        uint16_t hRes, vRes;
        int32_t mediaClass;
        uint32_t modeWord;
        int32_t xOffset, bytesPerLine, lineCount;
        int32_t pageKind, pageLength;
        std::string folder;
        bool hasStream;
    };
    struct Line {
        int32_t firstLine, stride, xOffset;
        int planes;                      // non-null plane pointers
        std::vector<uint8_t> data;       // the planes, one after the other
        bool planesFollowStride = true;  // plane i at plane 0 + i * stride
    };
    std::vector<Open> opens;
    std::vector<Line> lines;
    int flushes = 0;
    int closes = 0;
    // A failed put stores no line, so the count stands still and later puts fail as well.
    int failLine = -1;  // the put that fails, counted from 0
    bool failOpen = false;
    bool failFlush = false;
};

// Installs the recorder for the scope.
class RecordingUsv {
public:
    RecordingUsv() {
        current_ = &record_;
        SetUsvLibrary(&kLibrary);
    }
    ~RecordingUsv() {
        // The table goes first, so that no call can arrive once current_ is null.
        SetUsvLibrary(nullptr);
        current_ = nullptr;
    }
    UsvRecord& record() { return record_; }

private:
    static int Open(UsvEngine** engine, int32_t inkSet, uint16_t hRes, uint16_t vRes, int32_t mediaClass,
                    uint32_t modeWord, int32_t xOffset, int32_t bytesPerLine, int32_t lineCount,
                    UsvTableSource* source, UsvPageLength* pageLength) {
        current_->opens.push_back({inkSet, hRes, vRes, mediaClass, modeWord, xOffset, bytesPerLine, lineCount,
                                   pageLength ? pageLength->kind : -1,
                                   pageLength && pageLength->values ? pageLength->values->pageLength : -1,
                                   source ? source->folder : "", source && source->stream != nullptr});
        // The attempt is already recorded here, so a test can check the arguments of a failing
        // open too.
        if (current_->failOpen) return 0;
        *engine = reinterpret_cast<UsvEngine*>(current_);
        return 1;
    }
    static int PutBand(UsvEngine*, const UsvBand* band, int flush, int, int) {
        // A flush is counted even when it is told to fail, and its band is not looked at.
        if (flush != 0) {
            ++current_->flushes;
            return current_->failFlush ? 0 : 1;
        }
        if (static_cast<int>(current_->lines.size()) == current_->failLine) return 0;
        UsvRecord::Line line{band->firstLine, band->stride, band->xOffset, 0, {}};
        for (int i = 0; i < 12 && band->planes[i] != nullptr; ++i) {
            ++line.planes;
            // With a stride of 100, plane 2 has to start 200 bytes after plane 0; one misplaced
            // plane clears the flag for the whole line.
            line.planesFollowStride &= band->planes[i] == band->planes[0] + static_cast<size_t>(i) * band->stride;
            line.data.insert(line.data.end(), band->planes[i], band->planes[i] + band->stride);
        }
        current_->lines.push_back(std::move(line));
        return 1;
    }
    static int Close(UsvEngine*) {
        ++current_->closes;
        return 1;
    }

    static inline UsvRecord* current_ = nullptr;
    static constexpr UsvLibrary kLibrary{&Open, &PutBand, &Close};
    UsvRecord record_;
};

}  // namespace front_test

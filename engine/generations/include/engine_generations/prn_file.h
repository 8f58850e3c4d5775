#pragma once
// A print file shipped beside an engine plug-in (the nozzle patterns of the first generation), loaded
// whole so that it can be written into a raw spooler document as it is.
//
// Results: 0 done, 1 no memory (or a file too large to hold), 2 the file is missing, empty or cannot be
// read whole, 3 a path too long.

#include <cstddef>
#include <cstdint>
#include <memory>

// The pattern files of the automatic nozzle check: pattern 1 and pattern 2.
inline constexpr const char* kPatternFileUp = "ANC_COLORU.PRN";
inline constexpr const char* kPatternFileDown = "ANC_COLORD.PRN";

class CPrnFile {
public:
    static constexpr size_t kPathRoom = 260;
    // A pattern print file is a few kilobytes; anything far larger is not one of ours.
    static constexpr size_t kLargestFile = 16u << 20;

    CPrnFile() = default;
    CPrnFile(const CPrnFile&) = delete;
    CPrnFile& operator=(const CPrnFile&) = delete;
    virtual ~CPrnFile() = default;

    // A path of kPathRoom characters or more is refused (3) and leaves the path as it was; none empties it.
    int32_t SetPath(const char* path);
    // Reads the file whole, replacing the data of an earlier load; on failure no data is held.
    int32_t Load();

    const char* Path() const { return path_; }
    const uint8_t* Data() const { return data_.get(); }
    uint32_t Size() const { return size_; }

private:
    char path_[kPathRoom] = {};
    std::unique_ptr<uint8_t[]> data_;
    uint32_t size_ = 0;
};

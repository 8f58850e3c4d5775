/*
 * Loads a job's calibration or printer data into the caller's vector, from a regular file only and
 * no further than the format reaches. A calibration file states its own extent in its first four
 * bytes, while printer data has a fixed upper bound. ReadJobDataFile checks the open file, then
 * has ReadUpTo append the bytes. A file that ends early still gives kRasterOk, so the vector's
 * size is the only sign of a cut.
 */
#include "plugin/job_data_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "plugin/result_codes.h"

namespace plugin {

namespace {

constexpr size_t kSizeFieldBytes = 4;
constexpr size_t kChunkBytes = size_t{1} << 16;

// Appends up to `count` bytes from the file; false on a read error. Stops early at the end.
bool ReadUpTo(FILE* file, size_t count, std::vector<uint8_t>* bytes) {
    while (count > 0) {
        // Growing by a chunk at a time keeps memory near what the file really holds: a size field
        // claiming 4 GiB over a tiny file costs 64 KiB.
        const size_t step = std::min(count, kChunkBytes);
        const size_t before = bytes->size();
        bytes->resize(before + step);
        const size_t got = std::fread(bytes->data() + before, 1, step, file);
        bytes->resize(before + got);
        if (got < step) return std::ferror(file) == 0;
        count -= got;
    }
    return true;
}

}  // namespace

int ReadJobDataFile(const char* path, JobDataKind kind, std::vector<uint8_t>* bytes) {
    if (bytes == nullptr || path == nullptr || path[0] == '\0') return kRasterInvalid;
    bytes->clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    // A folder or a device opens too; neither is a file of this kind.
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) return kRasterMissing;
    try {
        bool read = true;
        if (kind == JobDataKind::kPrinterData) {
            read = ReadUpTo(file.get(), kPrinterDataLargest, bytes);
        } else {
            read = ReadUpTo(file.get(), kSizeFieldBytes, bytes);
            if (read && bytes->size() == kSizeFieldBytes) {
                // Low byte first, and the count includes the field itself: 80 10 00 00 is 4224, so
                // 4220 bytes follow. The test below also keeps the unsigned subtraction from
                // wrapping for counts under 4.
                const size_t covered = (*bytes)[0] | size_t{(*bytes)[1]} << 8 | size_t{(*bytes)[2]} << 16 |
                                       size_t{(*bytes)[3]} << 24;
                if (covered > kSizeFieldBytes) read = ReadUpTo(file.get(), covered - kSizeFieldBytes, bytes);
            }
        }
        if (!read) {
            bytes->clear();
            return kRasterMissing;
        }
    } catch (const std::bad_alloc&) {
        bytes->clear();
        return kRasterNoMemory;
    }
    return kRasterOk;
}

}  // namespace plugin

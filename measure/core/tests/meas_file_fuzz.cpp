/*
 * Feeds arbitrary bytes to the four chart and measurement file readers. The bytes become an
 * in-memory file, since the readers open by path, and each reader parses it before its header and
 * rows are fetched. Results are ignored on purpose: the fetches run even after a failed Read, so
 * the accessors are exercised on half-filled readers too.
 */
#include "meas_file_fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "measure/core/meas_file.h"

namespace {

// The bytes as a file that the readers open by path.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("meas_fuzz", 0)) {
        // A short write would test other bytes than those given, so it counts as failure and
        // leaves fd_ at -1.
        if (fd_ >= 0 && size > 0 && write(fd_, data, size) != static_cast<ssize_t>(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    // On Linux, opening this path starts reading at offset 0, although fd_ itself stands at the
    // end after the write. The path is valid only while this object lives.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

int FuzzMeasFiles(const uint8_t* data, size_t size) {
    const MemoryFile file(data, size);
    if (!file.ok()) return 0;
    const std::string path = file.path();
    std::vector<GradRow> rows;
    {
        CGradFile grad;
        grad.Read(path.c_str(), "C M Y K");
        GradHeader header;
        grad.GetHeader(&header);
        grad.GetRows(rows);
    }
    {
        CTiffGradFile tiff;
        tiff.Read(path.c_str(), "C M Y K");
        for (int n = 0; n < 4; ++n) {
            TiffGradObject object;
            if (tiff.FindObject(&object, n) == 0)
                tiff.GetObjectRows(rows, object.firstRow, object.colourCount);
        }
    }
    {
        CChartIDFile id;
        id.Read(path.c_str(), "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K");
        ChartIdHeader header;
        id.GetIDHeader(&header);
        id.GetRows(rows);
    }
    {
        CMeasFile meas;
        meas.Read(path.c_str(), "LAB_L\tLAB_A\tLAB_B");
        MeasHeader header;
        meas.GetHeader(&header);
        std::vector<LabValue> labs;
        meas.GetRows(labs);
    }
    return 0;
}

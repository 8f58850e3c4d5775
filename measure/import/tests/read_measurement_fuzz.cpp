/*
 * Feeds one byte string to the measurement-file reader through an in-memory file, once per read
 * mode, and aborts when a successful import holds another number of rows than it reported.
 */
#include "read_measurement_fuzz.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "measure/import/spectrolino.h"

int FuzzReadMeasurementFile(const uint8_t* data, size_t size) {
    const int fd = memfd_create("measurement_fuzz", 0);
    if (fd < 0) return 0;
    // An empty input skips the write, so the reader still gets an empty file; a short write skips
    // both reads.
    if (size == 0 || write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        XCR_PARAM param{};
        CSpectrolino device("/nonexistent");
        int patches = 0, filter = 0, rowLength = 0;
        for (int mode : {kReadImport, kReadTargets}) {
            const int result = device.ReadMeasurementFile(&param, mode, path.c_str(), &patches, &filter, &rowLength);
            // A file that reads is one whose every row arrived.
            if (result == 0 && mode == kReadImport && device.ChartScan().size() != static_cast<size_t>(patches)) abort();
        }
    }
    close(fd);
    return 0;
}

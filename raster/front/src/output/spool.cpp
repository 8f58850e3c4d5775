#include "output/spool.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "result_codes.h"

namespace {

// The raster data of a page runs to tens of megabytes in small pieces; stdio's default buffer would
// make a system call of every few kilobytes.
constexpr size_t kSpoolBufferSize = size_t{256} << 10;

FILE* g_spool = nullptr;
std::unique_ptr<char[]> g_spoolBuffer;  // outlives every write to g_spool; freed after it is closed
bool g_diskFull = false;

// Reports a failed write: a full volume by its own message, so that the cause
// reaches the job's result, anything else as a write error.
[[noreturn]] void WriteFailed(int error) {
    if (IsDiskFullError(error)) {
        g_diskFull = true;
        std::fputs("Spool File write error: the disk is full !\n", stderr);
    } else {
        std::fputs("Spool File write error in pouts() !\n", stdout);
    }
    throw -1;
}

}  // namespace

SvWriteFn open_spool(const char* path) {
    close_spool();
    g_diskFull = false;
    g_spool = std::fopen(path, "ab");
    if (g_spool == nullptr) {
        std::fputs("Spool file open error !\n", stdout);
        return {};
    }
    g_spoolBuffer.reset(new (std::nothrow) char[kSpoolBufferSize]);
    if (g_spoolBuffer) std::setvbuf(g_spool, g_spoolBuffer.get(), _IOFBF, kSpoolBufferSize);
    return &pouts;
}

void pouts(const uint8_t* data, size_t length) {
    if (g_spool == nullptr) WriteFailed(0);
    if (std::fwrite(data, 1, length, g_spool) != length) WriteFailed(errno);
}

void close_spool() {
    if (g_spool != nullptr) std::fclose(g_spool);
    g_spool = nullptr;
    g_spoolBuffer.reset();
}

void flush_spool() {
    if (g_spool != nullptr && std::fflush(g_spool) != 0) WriteFailed(errno);
}

bool spool_disk_full() {
    return g_diskFull;
}

#include "output/spool.h"

#include <cerrno>
#include <cstdio>

#include "result_codes.h"

namespace {

FILE* g_spool = nullptr;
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
    return &pouts;
}

void pouts(const uint8_t* data, size_t length) {
    if (g_spool == nullptr) WriteFailed(0);
    if (std::fwrite(data, 1, length, g_spool) != length) WriteFailed(errno);
}

void close_spool() {
    if (g_spool != nullptr) std::fclose(g_spool);
    g_spool = nullptr;
}

void flush_spool() {
    if (g_spool != nullptr && std::fflush(g_spool) != 0) WriteFailed(errno);
}

bool spool_disk_full() {
    return g_diskFull;
}

/*
 * Lends the job's open stream to code that knows just the print path. A SpoolBinding records path
 * and stream, open_spool hands out pouts if the path matches exactly, and close_spool forgets the
 * stream without closing it. All state is global and unlocked, so one binding at a time can be in
 * use.
 */
#include "output/spool.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "result_codes.h"

namespace {

std::string g_boundPath;
FILE* g_boundStream = nullptr;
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

SpoolBinding::SpoolBinding(std::string path, FILE* stream) {
    // Ends a spool left from an earlier binding, so g_spool cannot point to a stream that is no
    // longer bound.
    close_spool();
    g_boundPath = std::move(path);
    g_boundStream = stream;
}

SpoolBinding::~SpoolBinding() {
    close_spool();
    g_boundPath.clear();
    g_boundStream = nullptr;
}

FILE* BoundPrintStream(const char* path) {
    if (path == nullptr || g_boundStream == nullptr || g_boundPath != path) return nullptr;
    return g_boundStream;
}

SvWriteFn open_spool(const char* path) {
    close_spool();
    // Cleared even if the open then fails, so an old disk-full result is not reported again.
    g_diskFull = false;
    if (path == nullptr || g_boundStream == nullptr || g_boundPath != path) {
        std::fputs("Spool file open error !\n", stdout);
        return {};
    }
    g_spool = g_boundStream;
    return &pouts;
}

void pouts(const uint8_t* data, size_t length) {
    if (g_spool == nullptr) WriteFailed(0);
    if (std::fwrite(data, 1, length, g_spool) != length) WriteFailed(errno);
}

void close_spool() {
    g_spool = nullptr;
}

void flush_spool() {
    // Buffered bytes may meet a full disk only here, after pouts has succeeded.
    if (g_spool != nullptr && std::fflush(g_spool) != 0) WriteFailed(errno);
}

bool spool_disk_full() {
    return g_diskFull;
}

#include "output/spool.h"

#include <cstdio>

namespace {

FILE* g_spool = nullptr;

}  // namespace

SvWriteFn open_spool(const char* path) {
    close_spool();
    g_spool = std::fopen(path, "ab");
    if (g_spool == nullptr) {
        std::fputs("Spool file open error !\n", stdout);
        return {};
    }
    return &pouts;
}

void pouts(const uint8_t* data, size_t length) {
    if (g_spool == nullptr || std::fwrite(data, 1, length, g_spool) != length) {
        std::fputs("Spool File write error in pouts() !\n", stdout);
        throw -1;
    }
}

void close_spool() {
    if (g_spool != nullptr) std::fclose(g_spool);
    g_spool = nullptr;
}

void flush_spool() {
    if (g_spool != nullptr && std::fflush(g_spool) != 0) {
        std::fputs("Spool File write error in pouts() !\n", stdout);
        throw -1;
    }
}

#include "common/files.h"

#include <sys/stat.h>

#include <cerrno>

int FOpenS(FILE** stream, const char* path, const char* mode) {
    if (stream == nullptr) return EINVAL;
    *stream = nullptr;
    if (path == nullptr || mode == nullptr) return EINVAL;
    errno = 0;
    *stream = std::fopen(path, mode);
    if (*stream != nullptr) return 0;
    return errno != 0 ? errno : EINVAL;
}

Bool16 IsDirectory(const char* path) {
    struct stat status {};
    if (path == nullptr || stat(path, &status) != 0) return kFalse;
    return S_ISDIR(status.st_mode) ? kTrue : kFalse;
}

Bool16 IsFileExist(const char* path) {
    if (IsDirectory(path)) return kFalse;
    struct stat status {};
    return (path != nullptr && stat(path, &status) == 0) ? kTrue : kFalse;
}

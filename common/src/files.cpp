/*
 * Small file helpers that report failure by value or not at all: opening a stream, appending text
 * and testing what a path names.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/own_files.h"

int FOpenS(FILE** stream, const char* path, const char* mode) {
    if (stream == nullptr) return EINVAL;
    *stream = nullptr;
    if (path == nullptr || mode == nullptr) return EINVAL;
    // Cleared so that a failed open that sets no error yields EINVAL and not an older error.
    errno = 0;
    *stream = std::fopen(path, mode);
    if (*stream != nullptr) return 0;
    return errno != 0 ? errno : EINVAL;
}

void AppendToFile(const char* path, std::string_view text) {
    // Appending is best effort: the caller learns nothing of a failed open or write.
    const int file = platform::OpenOwnFile(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file < 0) return;
    platform::WriteAll(file, text.data(), text.size());
    ::close(file);
}

Bool16 IsDirectory(const char* path) {
    struct stat status {};
    if (path == nullptr || stat(path, &status) != 0) return kFalse;
    return S_ISDIR(status.st_mode) ? kTrue : kFalse;
}

Bool16 IsFileExist(const char* path) {
    // A null path also gives kFalse here, hence the second null check below.
    if (IsDirectory(path)) return kFalse;
    struct stat status {};
    return (path != nullptr && stat(path, &status) == 0) ? kTrue : kFalse;
}

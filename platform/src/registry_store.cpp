#include "registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/machine_root.h"
#include "registry_text.h"

namespace platform::registry::detail {
namespace {

namespace fs = std::filesystem;

struct StorePaths {
    fs::path folder;
    fs::path file;
    fs::path temp;
    fs::path lock;
};

bool FindPaths(Root root, StorePaths& paths) {
    fs::path machine = MachineRoot();
    if (machine.empty()) return false;
    std::string name = root == Root::LocalMachine ? "HKLM.reg" : "HKCU.reg";
    paths.folder = machine / "registry";
    paths.file = paths.folder / name;
    paths.temp = paths.folder / (name + ".tmp");
    paths.lock = paths.folder / (name + ".lock");
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failure of the final flush is seen.
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

int32_t WriteFailure(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? kAccessDenied : kStoreFailure;
}

void Report(const fs::path& file, const std::string& what) {
    std::fprintf(stderr, "registry store %s: %s\n", file.c_str(), what.c_str());
}

// Reads the whole file: 0, or the errno of the failure. A missing file reads as
// empty with missing set.
int ReadWholeFile(const fs::path& path, std::string& text, bool& missing) {
    missing = false;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        missing = errno == ENOENT;
        return missing ? 0 : errno;
    }
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        text.append(buffer, static_cast<size_t>(got));
    }
}

int32_t Load(const StorePaths& paths, Hive& hive) {
    std::string text;
    bool missing = false;
    if (int error = ReadWholeFile(paths.file, text, missing); error != 0) {
        Report(paths.file, std::error_code(error, std::generic_category()).message());
        return kStoreFailure;
    }
    if (missing) return kSuccess;
    std::string error;
    if (!ReadHiveText(text, hive, error)) {
        Report(paths.file, error);
        return kStoreFailure;
    }
    return kSuccess;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Writes the text to the temporary file and renames it over the store. Only the
// lock holder writes, so a temporary left by a writer that died is simply replaced.
int32_t ReplaceAtomically(const StorePaths& paths, const std::string& text) {
    if (::unlink(paths.temp.c_str()) != 0 && errno != ENOENT) return WriteFailure(errno);
    Descriptor fd(::open(paths.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return WriteFailure(errno);
    if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.Close() ||
        ::rename(paths.temp.c_str(), paths.file.c_str()) != 0) {
        int error = errno;
        ::unlink(paths.temp.c_str());
        return WriteFailure(error);
    }
    // The rename is only durable once the folder is flushed.
    Descriptor folder(::open(paths.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) return kStoreFailure;
    return kSuccess;
}

}  // namespace

int32_t LoadHive(Root root, Hive& hive) {
    StorePaths paths;
    if (!FindPaths(root, paths)) return kStoreFailure;
    return Load(paths, hive);
}

int32_t UpdateHive(Root root, const std::function<int32_t(Hive&)>& change) {
    StorePaths paths;
    if (!FindPaths(root, paths)) return kStoreFailure;
    std::error_code error;
    fs::create_directories(paths.folder, error);
    if (error) return WriteFailure(error.value());

    Descriptor lock(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (lock.get() < 0) return WriteFailure(errno);
    int locked;
    while ((locked = ::flock(lock.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) return kStoreFailure;

    Hive hive;
    if (int32_t loaded = Load(paths, hive); loaded != kSuccess) return loaded;
    if (int32_t changed = change(hive); changed != kSuccess) return changed;
    return ReplaceAtomically(paths, WriteHiveText(hive));
}

}  // namespace platform::registry::detail

// Raw-job delivery to the port of a machine-root queue: a file, a folder or a
// stream socket of a printer.

#include "spooler_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/spooler.h"
#include "platform/unix_socket.h"

namespace platform::spooler {
namespace {

namespace fs = std::filesystem;

// How long connecting may take, and how long a printer may keep the connection
// open after the last byte before the job counts as delivered anyway.
constexpr int kConnectSeconds = 10;
constexpr int kDrainMilliseconds = 30000;

// A file written whole: it appears only when the job is complete.
class FilePort : public PortWriter {
public:
    FilePort(const fs::path& path, WriteMode mode) : writer_(path, mode) {}
    int error() const { return writer_.error(); }
    int32_t Write(const void* data, size_t size) override {
        return writer_.Append(data, size) == 0 ? kSuccess : kWriteFault;
    }
    int32_t Finish() override { return writer_.Commit() == 0 ? kSuccess : kWriteFault; }
    void Abort() override { writer_.Discard(); }

private:
    AtomicFileWriter writer_;
};

int32_t SendAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kWriteFault;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return kSuccess;
}

// A device or pipe that already exists at the port's path: written to as it is.
class DevicePort : public PortWriter {
public:
    explicit DevicePort(int fd) : fd_(fd) {}
    ~DevicePort() override { Abort(); }
    int32_t Write(const void* data, size_t size) override {
        return WriteAll(fd_, data, size) == 0 ? kSuccess : kWriteFault;
    }
    int32_t Finish() override { return ::close(std::exchange(fd_, -1)) == 0 ? kSuccess : kWriteFault; }
    void Abort() override {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

// One connection per job. The end of a job is the writer's shutdown; the
// printer then closes its side when it has taken everything.
class SocketPort : public PortWriter {
public:
    explicit SocketPort(int fd) : fd_(fd) {}
    ~SocketPort() override { Abort(); }
    int32_t Write(const void* data, size_t size) override {
        return fd_ >= 0 ? SendAll(fd_, data, size) : kWriteFault;
    }
    int32_t Finish() override {
        if (fd_ < 0 || ::shutdown(fd_, SHUT_WR) != 0) return kWriteFault;
        // Read what the printer sends back until it closes its side.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMilliseconds);
        char discard[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 200);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            const ssize_t n = ::recv(fd_, discard, sizeof discard, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
        }
        ::close(std::exchange(fd_, -1));
        return kSuccess;
    }
    void Abort() override {
        if (fd_ < 0) return;
        // A reset rather than an orderly end: the printer must not take the
        // part it has for a whole job.
        const linger reset{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

void SetSendTimeout(int fd, int seconds) {
    const timeval timeout{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A port's socket is named by an absolute path only.
int ConnectUnix(std::string_view path) {
    if (path.empty() || path.front() != '/') return -1;
    return platform::ConnectUnixSocket(path);
}

// "host:port" (an IPv6 host in brackets); -2 when it does not parse.
int ConnectTcp(std::string_view hostAndPort) {
    const size_t colon = hostAndPort.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == hostAndPort.size()) return -2;
    std::string host(hostAndPort.substr(0, colon));
    const std::string port(hostAndPort.substr(colon + 1));
    if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5) return -2;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        SetSendTimeout(fd, kConnectSeconds);  // bounds connect() as well
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) SetSendTimeout(fd, 0);
    return fd;
}

int32_t OpenPath(const fs::path& path, int32_t jobId, std::unique_ptr<PortWriter>& writer) {
    struct stat status {};
    std::unique_ptr<FilePort> file;
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        char name[32];
        std::snprintf(name, sizeof name, "job-%06d.prn", static_cast<int>(jobId));
        file = std::make_unique<FilePort>(path / name, WriteMode::kCreateNew);
    } else if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return kNotReady;
        writer = std::make_unique<DevicePort>(fd);
        return kSuccess;
    } else {
        file = std::make_unique<FilePort>(path, WriteMode::kReplace);
    }
    if (file->error() != 0) return kNotReady;
    writer = std::move(file);
    return kSuccess;
}

}  // namespace

int32_t OpenPort(std::string_view port, int32_t jobId, std::unique_ptr<PortWriter>& writer) {
    writer.reset();
    constexpr std::string_view kUnix = "unix:";
    constexpr std::string_view kTcp = "socket://";
    int fd = -1;
    if (port.starts_with(kUnix)) {
        fd = ConnectUnix(port.substr(kUnix.size()));
    } else if (port.starts_with(kTcp)) {
        std::string_view hostAndPort = port.substr(kTcp.size());
        hostAndPort = hostAndPort.substr(0, hostAndPort.find_first_of("/?"));
        fd = ConnectTcp(hostAndPort);
        if (fd == -2) return kUnknownPort;
    } else if (port.starts_with("/")) {
        return OpenPath(fs::path(port), jobId, writer);
    } else {
        return kUnknownPort;
    }
    if (fd < 0) return kNotReady;
    writer = std::make_unique<SocketPort>(fd);
    return kSuccess;
}

}  // namespace platform::spooler

#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <mutex>

namespace platform {
namespace {

std::mutex testAnswerMutex;
std::function<std::optional<uint64_t>(const std::filesystem::path&)> testAnswer;

}  // namespace

void SetFreeDiskBytesForTesting(std::function<std::optional<uint64_t>(const std::filesystem::path&)> answer) {
    std::lock_guard lock(testAnswerMutex);
    testAnswer = std::move(answer);
}

std::optional<uint64_t> FreeDiskBytes(const std::filesystem::path& path) {
    {
        std::lock_guard lock(testAnswerMutex);
        if (testAnswer) return testAnswer(path);
    }
    struct statvfs info {};
    if (statvfs(path.empty() ? "." : path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.f_bfree) * static_cast<uint64_t>(info.f_frsize);
}

}  // namespace platform

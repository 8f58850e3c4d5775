#include "plugin/print_file.h"

#include <cerrno>
#include <new>
#include <utility>

namespace plugin {
namespace {

// The raster data of a page runs to tens of megabytes in small pieces; a small buffer would make a
// system call of every few kilobytes.
constexpr size_t kBufferSize = size_t{256} << 10;

}  // namespace

PrintFile::PrintFile(const std::filesystem::path& target) {
    // A device or a pipe at the print path is never renamed over.
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        openError_ = EINVAL;
        return;
    }
    writer_.emplace(target);
    if (writer_->error() != 0) return;
    stream_ = fopencookie(this, "wb", {nullptr, &PrintFile::WriteToTemporary, nullptr, nullptr});
    if (stream_ == nullptr) {
        openError_ = errno != 0 ? errno : ENOMEM;
        writer_->Discard();
        return;
    }
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (buffer_) std::setvbuf(stream_, buffer_.get(), _IOFBF, kBufferSize);
}

PrintFile::~PrintFile() {
    Discard();
}

int PrintFile::error() const {
    return openError_ != 0 ? openError_ : writer_->error();
}

ssize_t PrintFile::WriteToTemporary(void* cookie, const char* data, size_t size) {
    auto* file = static_cast<PrintFile*>(cookie);
    if (file->discarding_) return static_cast<ssize_t>(size);
    if (file->writer_->Append(data, size) != 0) {
        errno = file->writer_->error();
        return 0;  // stdio's sign of a failed write
    }
    return static_cast<ssize_t>(size);
}

void PrintFile::CloseStream() {
    if (stream_ != nullptr) std::fclose(std::exchange(stream_, nullptr));
    buffer_.reset();
}

int PrintFile::Commit() {
    if (stream_ == nullptr) return error() != 0 ? error() : EBADF;
    errno = 0;
    if (std::fflush(stream_) != 0) {
        const int failure = writer_->error() != 0 ? writer_->error() : (errno != 0 ? errno : EIO);
        Discard();
        return failure;
    }
    CloseStream();
    return writer_->Commit();
}

void PrintFile::Discard() {
    discarding_ = true;
    CloseStream();
    if (writer_) writer_->Discard();
}

}  // namespace plugin

/*
 * Writes a print file in phases that share one stream: the header starts the file, raster data is
 * appended to it, and the trailer appends the page and job end and commits. The file_ pointer
 * marks a running phase, while printFile_ lives on between phases until it is committed or
 * dropped. Byte writers throw result codes, and the methods that run a phase or write a line catch
 * them and return codes. Derived writers fill in the steps of each phase.
 */
#include "joblayer/create_prn.h"

#include <cerrno>
#include <memory>

#include "plugin/print_file.h"
#include "plugin/result_codes.h"

namespace joblayer {

using printfile::Bytes;

CCreatePrn::CCreatePrn(const PRNFILE_INFO* info) : info_(info) {
    // Other methods use info_ without testing it, so a null job is refused here, by a throw
    // because a constructor cannot return a code.
    if (info == nullptr) throw int(kRasterInvalid);
}

CCreatePrn::~CCreatePrn() = default;  // a print file not committed is dropped

int CCreatePrn::StartRaster(const HalftoneParam*, const PrintModeRow*, float, float) {
    return kRasterOk;
}

int CCreatePrn::EndRaster() {
    return kRasterOk;
}

void CCreatePrn::Abort() {
    file_ = nullptr;
    printFile_.reset();
}

// Phases do not nest: a second Open before Close returns kRasterInternal. Only a first letter 'w'
// forces a new print file; other modes, null included, start one just when none exists.
int CCreatePrn::Open(const char* mode) {
    if (file_ != nullptr) return kRasterInternal;
    if (info_->prnFilePath[0] == '\0') return kRasterInvalid;
    // The print file is written whole: "wb" starts it, "ab" goes on with the one this writer started.
    if (!printFile_ || (mode != nullptr && mode[0] == 'w')) {
        // Drops the old object first; otherwise the new one would be made for the same path while
        // the old still exists.
        printFile_.reset();
        printFile_ = std::make_unique<plugin::PrintFile>(info_->prnFilePath);
        if (printFile_->error() != 0) {
            printFile_.reset();
            return kRasterQueryFailed;
        }
    }
    file_ = printFile_->stream();
    return kRasterOk;
}

// Ends the phase with a flush, leaving the stream to printFile_. The pointer is cleared first, so
// the phase is over even when the flush fails.
int CCreatePrn::Close() {
    if (file_ == nullptr) return kRasterInternal;
    FILE* file = file_;
    file_ = nullptr;
    return std::fflush(file) == 0 ? kRasterOk : kRasterCloseError;
}

// Needs a closed phase. The print file is released whether or not the commit works, so a second
// call returns kRasterInternal.
int CCreatePrn::Commit() {
    if (file_ != nullptr || !printFile_) return kRasterInternal;
    const int error = printFile_->Commit();
    printFile_.reset();
    return error == 0 ? kRasterOk : kRasterCloseError;
}

int CCreatePrn::Flush() {
    if (file_ == nullptr) return kRasterInvalid;
    return std::fflush(file_) == 0 ? kRasterOk : kRasterWriteError;
}

// An empty write counts as an error, so callers that may have no bytes must test first.
void CCreatePrn::WriteBytes(const void* data, size_t count) {
    if (data == nullptr || file_ == nullptr || count == 0) throw int(kRasterInvalid);
    if (PutBytes(data, count) != count) throw int(kRasterWriteError);
}

size_t CCreatePrn::PutBytes(const void* data, size_t count) {
    return std::fwrite(data, 1, count, file_);
}

int CCreatePrn::WriteLine(const uint8_t* data, size_t count) {
    try {
        WriteBytes(data, count);
        return kRasterOk;
    } catch (int code) {
        return code;
    } catch (...) {
        return kRasterInternal;
    }
}

void CCreatePrn::WriteRasterCallback(const uint8_t* data, size_t length) {
    if (length == 0) return;
    try {
        WriteBytes(data, length);
    } catch (...) {
        // The thrown -1 is no result code, so the failure is kept in this field for the raster
        // methods to report.
        if (rasterWriteFailure_ == 0) rasterWriteFailure_ = kRasterWriteError;
        throw -1;
    }
}

// Close runs even after a failed step, so a later phase can open; the step's error takes
// precedence over the close error.
template <typename Steps>
int CCreatePrn::WithFile(const char* mode, Steps steps) {
    const int opened = Open(mode);
    if (opened != kRasterOk) return opened;
    int result = kRasterOk;
    try {
        steps();
    } catch (int code) {
        result = code;
    } catch (...) {
        result = kRasterInternal;
    }
    const int closed = Close();
    return result != kRasterOk ? result : closed;
}

int CCreatePrn::WriteHeader(const PrintHeaderRow* header) {
    return WithFile("wb", [&] {
        WritePreamble();
        WriteJobSetup(header);
    });
}

// Commits only a complete file. If a phase is still open, WithFile fails and the whole print file
// is dropped.
int CCreatePrn::WriteTrailer() {
    const int written = WithFile("ab", [&] {
        WritePageEnd();
        WriteJobEnd();
    });
    if (written != kRasterOk) {
        Abort();
        return written;
    }
    return Commit();
}

void CCreatePrn::WritePreamble() {
    Bytes out;
    printfile::AppendPreamble(out);
    WriteBytes(out);
}

void CCreatePrn::WriteJobSetup(const PrintHeaderRow*) {}

void CCreatePrn::WritePageEnd() {}

namespace {

constexpr printfile::RecordSpec kJobEndRecords[] = {
    {"IR", 2, {0, 2}, {}},
    {"JE", 1, {0}, {}},
    {"LD", 0, {}, {}},
};

}  // namespace

void CCreatePrn::WriteJobEnd() {
    Bytes out;
    printfile::AppendJobEnd(out, kJobEndRecords);
    WriteBytes(out);
}

}  // namespace joblayer

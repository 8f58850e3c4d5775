// Whole command sequences as raw spooler jobs. A job that was started never stays open in the spooler:
// a job whose bytes were all taken ends its page and its document; a job whose write failed or took
// only part of the bytes is cancelled, so that no part of a command sequence reaches the printer. The
// job id is passed back once the bytes were handed to the spooler, whether all of them were taken or not.

#include <utility>

#include "engine_core/xbapi_command.h"
#include "platform/never_destroyed.h"

namespace spooler = platform::spooler;

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kPrinterNotOpened = 4;
constexpr int32_t kGeneralFailure = 7;

RawJobWriter& Writer() {
    static platform::NeverDestroyed<RawJobWriter> writer;
    return writer.get();
}

}  // namespace

int32_t WriteRawJobBytes(spooler::Printer& printer, const void* data, size_t size, size_t& written) {
    if (Writer()) return Writer()(printer, data, size, written);
    return spooler::WritePrinter(printer, data, size, written);
}

void SetRawJobWriterForTesting(RawJobWriter writer) {
    Writer() = std::move(writer);
}

int32_t CXbapiCommand::SendRawJob(const char* printerName, const char* documentName, const uint8_t* bytes,
                                  size_t count, int32_t* job) {
    if (IsOffline()) {
        if (job != nullptr) *job = 0;
        return kDone;
    }
    spooler::Printer printer;
    if (printerName == nullptr || spooler::OpenPrinter(printerName, printer) != spooler::kSuccess)
        return kPrinterNotOpened;
    int32_t jobId = 0;
    if (spooler::StartDoc(printer, documentName != nullptr ? documentName : "", "", jobId) !=
            spooler::kSuccess ||
        jobId == 0) {
        printer.Close();
        return kGeneralFailure;
    }
    if (spooler::StartPage(printer) != spooler::kSuccess) {
        spooler::EndDoc(printer);
        printer.Close();
        return kGeneralFailure;
    }
    size_t written = 0;
    const int32_t writeResult = WriteRawJobBytes(printer, bytes, count, written);
    const bool whole = writeResult == spooler::kSuccess && written == count;
    if (!whole) spooler::CancelJob(printer, jobId);
    spooler::EndPage(printer);
    spooler::EndDoc(printer);  // after the cancel it only lets go of the document
    printer.Close();
    if (writeResult != spooler::kSuccess) return kGeneralFailure;
    if (job != nullptr) *job = jobId;
    return whole ? kDone : kGeneralFailure;
}

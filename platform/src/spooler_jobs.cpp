// Raw print jobs. The queue-file back-end does not print yet; the print road
// brings the jobs, written to the queue's port.

#include "platform/spooler.h"

namespace platform::spooler {

int32_t StartDocRaw(Printer& printer, std::string_view, int32_t& jobId) {
    jobId = 0;
    return printer.IsOpen() ? kNotImplemented : kInvalidHandle;
}

int32_t WritePrinter(Printer& printer, const void*, size_t, size_t& written) {
    written = 0;
    return printer.IsOpen() ? kNotImplemented : kInvalidHandle;
}

int32_t EndDoc(Printer& printer) {
    return printer.IsOpen() ? kNotImplemented : kInvalidHandle;
}

int32_t CancelJob(Printer& printer, int32_t) {
    return printer.IsOpen() ? kNotImplemented : kInvalidHandle;
}

}  // namespace platform::spooler

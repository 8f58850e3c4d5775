#include "spooler_records_fuzz.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "spooler_backends.h"

namespace {

bool IsOneLine(const std::string& value) {
    return value.find('\n') == std::string::npos;
}

}  // namespace

// The same bytes are read as a queue file and as a job record. What either takes
// is one line of the text: a queue is taken only with a driver, a job record only
// with a state.
int FuzzSpoolerRecords(const uint8_t* data, size_t size) {
    using namespace platform::spooler;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    PrinterInfo queue;
    const bool queueTaken = ParseQueue(text, queue);
    if (queueTaken == queue.driverName.empty()) std::abort();
    if (!IsOneLine(queue.driverName) || !IsOneLine(queue.portName)) std::abort();

    local::JobRecord record;
    const bool recordTaken = local::ParseJobRecord(text, 7, record);
    if (recordTaken == record.state.empty() || record.jobId != 7) std::abort();
    if (!IsOneLine(record.printerName) || !IsOneLine(record.documentName) || !IsOneLine(record.state))
        std::abort();
    return 0;
}

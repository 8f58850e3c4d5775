#pragma once
// The two spooler back-ends behind platform/spooler.h: the machine root's queue
// files and the CUPS server. Each offers the same set of calls.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "spooler_session.h"

namespace platform::spooler {

bool SamePrinterName(std::string_view a, std::string_view b);
// Control characters (line breaks among them) of a document name become spaces.
std::string CleanDocumentName(std::string_view name);

// The value of the first "key=value" line of a queue file or job record (a
// trailing carriage return dropped); empty when there is none.
std::string RecordValue(std::string_view text, std::string_view key);
// A queue file's text: false when it names no driver. The printer name comes from
// the file's name and is left as it is.
bool ParseQueue(std::string_view text, PrinterInfo& info);

namespace local {
struct JobRecord {
    int32_t jobId = 0;
    std::string printerName;
    std::string documentName;
    std::string state;
};
// A job record's text: false when it has no state.
bool ParseJobRecord(std::string_view text, int32_t jobId, JobRecord& record);

std::vector<PrinterInfo> Queues();
bool FindQueue(std::string_view printerName, PrinterInfo& info);
int32_t StartJob(const PrinterInfo& printer, std::string_view documentName, std::unique_ptr<JobSession>& job);
int32_t GetJob(const std::string& printerName, int32_t jobId, JobInfo& job);
int32_t CancelJob(const std::string& printerName, int32_t jobId);
int32_t GetOptions(const std::string& printerName, PrinterOptions& options);
bool HasActiveJobs(const std::string& printerName);
}  // namespace local

namespace cups {
// Empty when no CUPS server answers.
std::vector<PrinterInfo> Queues();
bool FindQueue(std::string_view printerName, PrinterInfo& info);
int32_t StartJob(const PrinterInfo& printer, std::string_view documentName, std::unique_ptr<JobSession>& job);
int32_t GetJob(const std::string& printerName, int32_t jobId, JobInfo& job);
int32_t CancelJob(const std::string& printerName, int32_t jobId);
int32_t GetOptions(const std::string& printerName, PrinterOptions& options);
bool HasActiveJobs(const std::string& printerName);
}  // namespace cups

}  // namespace platform::spooler

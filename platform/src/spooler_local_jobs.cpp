// Raw jobs of the machine root's queues: job records under the machine root and
// delivery to the queue's port while the document is written.

#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/atomic_file.h"
#include "spooler_backends.h"
#include "spooler_port.h"

namespace platform::spooler::local {
namespace {

namespace fs = std::filesystem;

// StartJob writes a record in this state. EndPrinting and Finish move it on only while it still
// reads printing, so the first of the other three states to be written stays.
constexpr std::string_view kPrinting = "printing";
constexpr std::string_view kCompleted = "completed";
constexpr std::string_view kCancelled = "cancelled";
constexpr std::string_view kFailed = "failed";

fs::path RecordFile(int32_t jobId) {
    return JobFolder() / (std::to_string(jobId) + ".job");
}

bool ReadRecord(int32_t jobId, JobRecord& record) {
    std::vector<uint8_t> bytes;
    if (jobId <= 0 || ReadWholeFile(RecordFile(jobId), bytes, 1 << 16) != 0) return false;
    return ParseJobRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), jobId,
                          record);
}

// RecordValue takes the first line with a key, so a line break inside the document name could put
// a false state line ahead of the real one. StartJob passes the name through CleanDocumentName for
// that reason.
bool WriteRecord(const JobRecord& record) {
    const std::string text = "job=" + std::to_string(record.jobId) + "\nprinter=" + record.printerName +
                             "\ndocument=" + record.documentName + "\ndatatype=RAW\nstate=" + record.state +
                             "\n";
    return WriteFileAtomically(RecordFile(record.jobId), text.data(), text.size()) == 0;
}

// The next job id of the machine, counted in one file that every process shares.
int32_t NextJobId() {
    const fs::path counter = JobFolder() / "next-id";
    FileLock lock(counter);
    if (!lock.held()) return 0;
    std::vector<uint8_t> bytes;
    long next = 1;
    if (ReadWholeFile(counter, bytes, 64) == 0)
        next = std::strtol(std::string(bytes.begin(), bytes.end()).c_str(), nullptr, 10);
    // An empty or unreadable number parses as 0 and restarts at 1. The highest id handed out is
    // INT32_MAX - 1, so next + 1 still fits an int32_t when it is read back.
    if (next < 1 || next >= INT32_MAX) next = 1;
    const std::string text = std::to_string(next + 1) + "\n";
    return WriteFileAtomically(counter, text.data(), text.size()) == 0 ? static_cast<int32_t>(next) : 0;
}

// Moves a printing job to state; false when it had left that state already.
bool EndPrinting(int32_t jobId, std::string_view state) {
    FileLock lock(RecordFile(jobId));
    JobRecord record;
    if (!lock.held() || !ReadRecord(jobId, record) || record.state != kPrinting) return false;
    record.state = state;
    return WriteRecord(record);
}

// A non-null port_ means the document is still open; Finish and Abort both empty it. The record
// file is how other handles and processes reach this job.
class LocalJob : public JobSession {
public:
    LocalJob(int32_t jobId, std::unique_ptr<PortWriter> port) : jobId_(jobId), port_(std::move(port)) {}
    ~LocalJob() override {
        // A document never ended is dropped.
        if (port_) {
            port_->Abort();
            EndPrinting(jobId_, kCancelled);
        }
    }
    int32_t jobId() const override { return jobId_; }

    int32_t Write(const void* data, size_t size, size_t& written) override {
        written = 0;
        // The record is read on each call, so a cancel made elsewhere takes effect at the next
        // Write.
        if (!port_ || DeletedMeanwhile()) return kPrintCancelled;
        if (const int32_t result = port_->Write(data, size); result != kSuccess) {
            Fail();
            return result;
        }
        written = size;
        return kSuccess;
    }

    int32_t Finish() override {
        if (!port_) return kPrintCancelled;
        // Held until the final state is written, so EndPrinting cannot record a cancel while the
        // port is completing the job.
        FileLock lock(RecordFile(jobId_));
        JobRecord record;
        if (!lock.held() || !ReadRecord(jobId_, record) || record.state != kPrinting) {
            Abort();
            return kPrintCancelled;
        }
        // Emptying port_ first keeps the destructor from aborting and cancelling a job that has
        // been finished.
        const int32_t result = std::exchange(port_, nullptr)->Finish();
        record.state = result == kSuccess ? kCompleted : kFailed;
        // A delivery error keeps its own code; kAccessDenied tells of a delivered job whose record
        // could not be updated.
        if (!WriteRecord(record) && result == kSuccess) return kAccessDenied;
        return result;
    }

    // Leaves the record alone; callers that need a new state set it themselves.
    void Abort() override {
        if (port_) std::exchange(port_, nullptr)->Abort();
    }

private:
    // Another handle or process may have deleted the job.
    bool DeletedMeanwhile() {
        JobRecord record;
        if (ReadRecord(jobId_, record) && record.state == kPrinting) return false;
        Abort();
        return true;
    }
    void Fail() {
        Abort();
        EndPrinting(jobId_, kFailed);
    }

    int32_t jobId_;
    std::unique_ptr<PortWriter> port_;
};

}  // namespace

// The id comes from the caller, not from the text's job line. The fields are filled even when the
// result is false.
bool ParseJobRecord(std::string_view text, int32_t jobId, JobRecord& record) {
    record.jobId = jobId;
    record.printerName = RecordValue(text, "printer");
    record.documentName = RecordValue(text, "document");
    record.state = RecordValue(text, "state");
    return !record.state.empty();
}

int32_t StartJob(const PrinterInfo& printer, std::string_view documentName,
                 std::unique_ptr<JobSession>& job) {
    std::error_code ec;
    fs::create_directories(JobFolder(), ec);
    JobRecord record{NextJobId(), printer.printerName, CleanDocumentName(documentName),
                     std::string(kPrinting)};
    if (ec || record.jobId == 0) return kAccessDenied;
    std::unique_ptr<PortWriter> port;
    // The port is opened before the record is written, so a port that fails leaves no record
    // behind, though its id is used up.
    if (const int32_t result = OpenPort(printer.portName, record.jobId, port); result != kSuccess)
        return result;
    if (!WriteRecord(record)) {
        port->Abort();
        return kAccessDenied;
    }
    job = std::make_unique<LocalJob>(record.jobId, std::move(port));
    return kSuccess;
}

int32_t GetJob(const std::string& printerName, int32_t jobId, JobInfo& job) {
    JobRecord record;
    // An ended job is answered like an unknown one, since it has left the queue.
    if (!ReadRecord(jobId, record) || record.state != kPrinting ||
        !SamePrinterName(record.printerName, printerName))
        return kInvalidParameter;
    job = JobInfo{jobId, record.printerName, record.documentName, "RAW", kJobStatusPrinting};
    return kSuccess;
}

int32_t CancelJob(const std::string& printerName, int32_t jobId) {
    JobRecord record;
    if (!ReadRecord(jobId, record) || !SamePrinterName(record.printerName, printerName))
        return kInvalidParameter;
    // Only the record changes here. The LocalJob that holds the port sees it at its next Write or
    // Finish and aborts the port.
    return EndPrinting(jobId, kCancelled) ? kSuccess : kInvalidParameter;
}

bool HasActiveJobs(const std::string& printerName) {
    std::error_code error;
    // With the error argument, a job folder that cannot be opened yields an empty range, hence no
    // active jobs.
    for (const fs::directory_entry& entry : fs::directory_iterator(JobFolder(), error)) {
        if (entry.path().extension() != ".job") continue;
        int32_t jobId = 0;
        const std::string stem = entry.path().stem().string();
        const auto [end, parsed] = std::from_chars(stem.data(), stem.data() + stem.size(), jobId);
        JobRecord record;
        // The whole stem must be a number: "12.job" is read as job 12, while "12a.job" stops at
        // the letter and is skipped.
        if (parsed == std::errc() && end == stem.data() + stem.size() && ReadRecord(jobId, record) &&
            record.state == kPrinting && SamePrinterName(record.printerName, printerName))
            return true;
    }
    return false;
}

}  // namespace platform::spooler::local

// The CUPS back-end of the spooler, through libcups: the queues of the server
// that libcups finds, raw jobs streamed to it, job status and cancel.

#include <cups/cups.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "spooler_backends.h"

// libcups's resolver of DNS-SD device URIs, the one its network back-ends use. It is exported by
// libcups without a public header; its options: 2 resolves to a fully qualified host name.
extern "C" const char* _httpResolveURI(const char* uri, char* resolvedUri, size_t resolvedSize, int options,
                                       int (*keepGoing)(void* context), void* context);

namespace platform::spooler::cups {
namespace {

constexpr int kConnectMilliseconds = 5000;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

Connection Connect() {
    // libcups keeps the server name per thread; read CUPS_SERVER and client.conf afresh.
    cupsSetServer(nullptr);
    return Connection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   kConnectMilliseconds, nullptr));
}

bool Succeeded(ipp_t* response) {
    return response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

std::string TextOf(ipp_attribute_t* attribute) {
    const char* text = ippGetString(attribute, 0, nullptr);
    return text != nullptr ? text : "";
}

std::string LastPathPart(const std::string& uri) {
    const size_t slash = uri.rfind('/');
    return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

void CancelOnServer(int32_t jobId) {
    if (Connection http = Connect()) cupsCancelJob2(http.get(), nullptr, jobId, 0);
}

// A document streamed to the server on its own connection. The server spools
// it and starts the job only once the document is complete.
class CupsJob : public JobSession {
public:
    CupsJob(Connection http, std::string printerName, int32_t jobId)
        : http_(std::move(http)), printerName_(std::move(printerName)), jobId_(jobId) {}
    ~CupsJob() override {
        if (http_) {
            // A document never ended is dropped: cancelled while its stream is still open, since a
            // server that saw the stream close first could take what came as the whole document.
            CancelOnServer(jobId_);
            http_.reset();
        }
    }
    int32_t jobId() const override { return jobId_; }

    int32_t Write(const void* data, size_t size, size_t& written) override {
        written = 0;
        if (!http_) return kPrintCancelled;
        if (cupsWriteRequestData(http_.get(), static_cast<const char*>(data), size) != HTTP_STATUS_CONTINUE) {
            // What came before the failure is no whole document: the job is cancelled, never finished.
            CancelOnServer(jobId_);
            http_.reset();
            return kWriteFault;
        }
        written = size;
        return kSuccess;
    }

    int32_t Finish() override {
        if (!http_) return kPrintCancelled;
        const ipp_status_t status = cupsFinishDocument(http_.get(), printerName_.c_str());
        http_.reset();
        return status <= IPP_STATUS_OK_EVENTS_COMPLETE ? kSuccess : kWriteFault;
    }

    void Abort() override { http_.reset(); }

private:
    Connection http_;
    std::string printerName_;
    int32_t jobId_;
};

}  // namespace

std::vector<PrinterInfo> Queues() {
    std::vector<PrinterInfo> printers;
    Connection http = Connect();
    if (!http) return printers;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kWanted[] = {"printer-name", "printer-make-and-model", "device-uri",
                                          "printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!Succeeded(response.get())) return printers;

    ipp_attribute_t* attribute = ippFirstAttribute(response.get());
    while (attribute != nullptr) {
        while (attribute != nullptr && ippGetGroupTag(attribute) != IPP_TAG_PRINTER)
            attribute = ippNextAttribute(response.get());
        if (attribute == nullptr) break;
        PrinterInfo info;
        bool stopped = false;
        bool accepting = true;
        for (; attribute != nullptr && ippGetGroupTag(attribute) == IPP_TAG_PRINTER;
             attribute = ippNextAttribute(response.get())) {
            const std::string name = ippGetName(attribute) != nullptr ? ippGetName(attribute) : "";
            if (name == "printer-name") info.printerName = TextOf(attribute);
            if (name == "printer-make-and-model") info.driverName = TextOf(attribute);
            if (name == "device-uri") info.portName = TextOf(attribute);
            if (name == "printer-state") stopped = ippGetInteger(attribute, 0) == IPP_PSTATE_STOPPED;
            if (name == "printer-is-accepting-jobs") accepting = ippGetBoolean(attribute, 0) != 0;
        }
        if (stopped || !accepting) info.attributes |= kPrinterAttributeWorkOffline;
        if (IsValidPrinterName(info.printerName)) printers.push_back(std::move(info));
    }
    return printers;
}

bool FindQueue(std::string_view printerName, PrinterInfo& info) {
    for (PrinterInfo& printer : Queues()) {
        if (SamePrinterName(printer.printerName, printerName)) {
            info = std::move(printer);
            return true;
        }
    }
    return false;
}

int32_t StartJob(const PrinterInfo& printer, std::string_view documentName,
                 std::unique_ptr<JobSession>& job) {
    Connection http = Connect();
    if (!http) return kNotReady;
    const std::string title = CleanDocumentName(documentName);
    const int jobId = cupsCreateJob(http.get(), printer.printerName.c_str(), title.c_str(), 0, nullptr);
    if (jobId <= 0) return kNotReady;
    if (cupsStartDocument(http.get(), printer.printerName.c_str(), jobId, title.c_str(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE) {
        http.reset();
        CancelOnServer(jobId);
        return kNotReady;
    }
    job = std::make_unique<CupsJob>(std::move(http), printer.printerName, jobId);
    return kSuccess;
}

int32_t GetJob(const std::string& printerName, int32_t jobId, JobInfo& job) {
    if (jobId <= 0) return kInvalidParameter;
    Connection http = Connect();
    if (!http) return kNotReady;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d",
                     static_cast<int>(jobId));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    // The job's owner sees its private attributes (its name among them).
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-name", "job-printer-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!Succeeded(response.get())) return kInvalidParameter;

    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* printerUri = ippFindAttribute(response.get(), "job-printer-uri", IPP_TAG_URI);
    if (state == nullptr || printerUri == nullptr ||
        !SamePrinterName(LastPathPart(TextOf(printerUri)), printerName))
        return kInvalidParameter;
    uint32_t status = 0;
    switch (ippGetInteger(state, 0)) {
        case IPP_JSTATE_PENDING:
            status = 0;
            break;
        case IPP_JSTATE_HELD:  // a job whose document is still coming is held until it is complete
            status = ippContainsString(ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD),
                                       "job-incoming")
                         ? 0
                         : kJobStatusPaused;
            break;
        case IPP_JSTATE_PROCESSING:
            status = kJobStatusPrinting;
            break;
        case IPP_JSTATE_STOPPED:
            status = kJobStatusPrinting | kJobStatusError;
            break;
        default:
            return kInvalidParameter;  // completed, cancelled or aborted: it has left the queue
    }
    job = JobInfo{jobId, printerName, TextOf(ippFindAttribute(response.get(), "job-name", IPP_TAG_ZERO)),
                  "RAW", status};
    return kSuccess;
}

int32_t CancelJob(const std::string& printerName, int32_t jobId) {
    JobInfo job;
    if (const int32_t found = GetJob(printerName, jobId, job); found != kSuccess) return found;
    Connection http = Connect();
    if (!http) return kNotReady;
    return cupsCancelJob2(http.get(), printerName.c_str(), jobId, 0) <= IPP_STATUS_OK_EVENTS_COMPLETE
               ? kSuccess
               : kInvalidParameter;
}

int32_t GetOptions(const std::string& printerName, PrinterOptions& options) {
    Connection http = Connect();
    if (!http) return kNotReady;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printerName.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!Succeeded(response.get())) return kInvalidPrinterName;
    constexpr std::string_view kDefault = "-default";
    for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
         attribute = ippNextAttribute(response.get())) {
        const char* name = ippGetName(attribute);
        if (name == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) continue;
        const std::string_view key(name);
        if (key.size() <= kDefault.size() || key.substr(key.size() - kDefault.size()) != kDefault) continue;
        char value[1024];
        ippAttributeString(attribute, value, sizeof value);
        options.emplace_back(std::string(key.substr(0, key.size() - kDefault.size())), value);
    }
    return kSuccess;
}

bool HasActiveJobs(const std::string& printerName) {
    Connection http = Connect();
    if (!http) return false;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http.get(), &jobs, printerName.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    // Only a job the server is sending or about to send keeps the printer: a held or stopped one
    // waits for the operator, who may well want the printer meanwhile. A job whose document is still
    // coming is held too, until it is complete: it counts, as it is about to be sent.
    bool active = false;
    for (int i = 0; i < count && !active; ++i) {
        JobInfo job;
        active = jobs[i].state == IPP_JSTATE_PENDING || jobs[i].state == IPP_JSTATE_PROCESSING ||
                 (jobs[i].state == IPP_JSTATE_HELD && GetJob(printerName, jobs[i].id, job) == kSuccess &&
                  (job.status & kJobStatusPaused) == 0);
    }
    cupsFreeJobs(count, jobs);
    return active;
}

}  // namespace platform::spooler::cups

namespace platform::spooler {

std::string ResolveDeviceUri(std::string_view uri, uint32_t timeLimitMs) {
    constexpr int kResolveFullyQualified = 2;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    const auto keepGoing = [](void* context) -> int {
        return Clock::now() < *static_cast<Clock::time_point*>(context);
    };
    const std::string wanted(uri);
    char resolved[1024] = {};
    const char* found = _httpResolveURI(wanted.c_str(), resolved, sizeof resolved, kResolveFullyQualified,
                                        keepGoing, &deadline);
    return found != nullptr ? std::string(found) : std::string();
}

}  // namespace platform::spooler

// Sending the print file to the printer's queue as a raw job.

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/spooler.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/print/print_road.h"

namespace workflow {
namespace {

// Forwards each port call to the platform spooler on the one handle, printer_, that Open fills. A
// result of 0 means success; other codes go back to the caller unchanged.
class PlatformSpooler : public SpoolerPort {
public:
    int32_t Open(std::string_view printerName) override {
        return platform::spooler::OpenPrinter(printerName, printer_);
    }
    // A raw document of one page: the page brackets the job's bytes as the
    // system's spooler expects them.
    int32_t StartDocRaw(std::string_view documentName, int32_t& jobId) override {
        // A failing StartDoc returns before a page is begun. The jobId it fills is what
        // SpoolPrintFile later hands to CancelJob.
        if (const int32_t result = platform::spooler::StartDoc(printer_, documentName, "RAW", jobId))
            return result;
        return platform::spooler::StartPage(printer_);
    }
    int32_t Write(const void* data, size_t size, size_t& written) override {
        return platform::spooler::WritePrinter(printer_, data, size, written);
    }
    int32_t EndDoc() override {
        // The page is closed before the document, the reverse of StartDocRaw.
        if (const int32_t result = platform::spooler::EndPage(printer_)) return result;
        return platform::spooler::EndDoc(printer_);
    }
    int32_t CancelJob(int32_t jobId) override { return platform::spooler::CancelJob(printer_, jobId); }
    void Close() override { printer_.Close(); }

private:
    platform::spooler::Printer printer_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes one piece whole, continuing where a partial write ended. A failed write,
// or one that makes no progress, fails the piece.
bool WritePiece(SpoolerPort& port, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t written = 0;
        // With 10 bytes to send and 4 written, the next call offers 6 bytes from data + 4. A count
        // of 0 would repeat forever, and one above the remainder would carry done past size and
        // pass as success.
        if (port.Write(data + done, size - done, written) != 0 || written == 0 || written > size - done)
            return false;
        done += written;
    }
    return true;
}

bool IsServiceMode(uint16_t mode) {
    return mode >= 3 && mode <= 6;
}

}  // namespace

std::unique_ptr<SpoolerPort> MakePlatformSpooler() {
    return std::make_unique<PlatformSpooler>();
}

Bool16 SpoolPrintFile(PrintContext& context) {
    PrintProgress& progress = *context.progress;
    WorkflowUi& ui = *context.chart.ui;
    progress.SetMessage(kTextSending);
    // Modes 3 to 6 touch neither the printer nor the print file: after the pause the result is
    // success unless PumpMessages reports a cancel.
    if (IsServiceMode(context.chart.operationMode)) {
        platform::CurrentClock().Sleep(kServicePauseMs);
        return progress.PumpMessages() ? kFalse : kTrue;
    }
    if (!context.host->IsPrinterInstalled()) {
        ui.ShowError(kTextPrinterGone);
        context.host->ClosePrinterGone();
        return kFalse;
    }

    const std::string path = context.tempFolder + kPrintFileName;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ui.ShowError(kTextPrintFileNotSent);
        return kFalse;
    }
    std::unique_ptr<SpoolerPort> ownPort;
    // A port given in the context is only borrowed; ownPort stays empty then and owns just the one
    // made here.
    SpoolerPort* port = context.spooler;
    if (port == nullptr) {
        ownPort = MakePlatformSpooler();
        port = ownPort.get();
    }
    if (port->Open(context.currentPrinter) != 0) {
        ui.ShowError(kTextPrintFileNotSent);
        return kFalse;
    }
    // Declared after a successful Open, so every later return closes the port. It is also declared
    // after ownPort and so is destroyed first, while the port still exists.
    struct PortCloser {
        SpoolerPort* port;
        ~PortCloser() { port->Close(); }
    } closer{port};

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kSpoolBufferBytes]);
    if (!buffer) {
        ui.ShowError(kTextNoTransferMemory);
        return kFalse;
    }
    // A cancel here needs no clean-up in the queue, as no job has been started.
    if (progress.PumpMessages()) return kFalse;

    int32_t jobId = 0;
    if (port->StartDocRaw(context.title, jobId) != 0) {
        ui.ShowError(kTextPrintFileNotSent);
        return kFalse;
    }

    bool cancelled = false;
    bool complete = false;
    for (;;) {
        if (progress.PumpMessages()) {
            cancelled = true;
            break;
        }
        std::memset(buffer.get(), 0, kSpoolBufferBytes);
        const size_t read = std::fread(buffer.get(), 1, kSpoolPieceBytes, file.get());
        // fread gives 0 both at the end of the file and on an error; ferror tells them apart. A
        // short read is sent as it is, and the next pass finds the end.
        if (read == 0) {
            complete = std::ferror(file.get()) == 0;
            break;
        }
        // Leaves complete false, so a failed write takes the same path as a cancel.
        if (!WritePiece(*port, buffer.get(), read)) break;
    }
    progress.EnableCancel(false);

    // A cancelled or broken transfer is deleted from the queue rather than ended:
    // the printer never gets a truncated job.
    if (cancelled || !complete) {
        port->CancelJob(jobId);
        return kFalse;
    }
    return port->EndDoc() == 0 ? kTrue : kFalse;
}

}  // namespace workflow

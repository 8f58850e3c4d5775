#pragma once
// The print road: for each chart the print date goes into the entry, the chart
// image is made, the model's rasterizer turns it into a print file and the file
// goes to the printer's queue as a raw job; the entry is then stored. A worker
// thread runs it behind the progress box while the user-interface thread keeps
// dispatching messages.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/calib_file.h"
#include "common/prnfile_info.h"
#include "common/types.h"
#include "models/model_info.h"
#include "workflow/manage/calib_entries.h"
#include "workflow/manage/manage_context.h"
#include "workflow/measure/measuring_road.h"
#include "workflow/print/owner_thread_calls.h"

namespace workflow {

// Texts of the print road.
inline constexpr int32_t kTextPrinting = 5002;
inline constexpr int32_t kTextSending = 5003;
inline constexpr int32_t kTextNoTransferMemory = 702;
inline constexpr int32_t kTextPrintFileNotSent = 718;
inline constexpr int32_t kTextPrinterGone = 732;

// Operation modes that print nothing (mode 4 still makes the print file).
inline constexpr uint16_t kOperationModeU2 = 4;
inline constexpr uint32_t kServicePauseMs = 5000;

// The transfer: pieces of at most this many bytes through a buffer one byte longer.
inline constexpr size_t kSpoolPieceBytes = 0x100000;
inline constexpr size_t kSpoolBufferBytes = kSpoolPieceBytes + 1;

// The exit code of a thread that still runs.
inline constexpr uint32_t kStillActive = 259;

// The registry value that keeps the temporary files of a run.
inline constexpr const char* kProductKey = "Software\\ORVEX\\ORVEX Tresselon";
inline constexpr const char* kNotDelTempValue = "NotDelTemp";

// The product name the job record carries.
inline constexpr const char* kProductName = "ORVEX Tresselon";

// Fixed names in the user's temporary folder.
inline constexpr const char* kTempChartName = "TempChart.tif";
inline constexpr const char* kPrintFileName = "Chart.prn";

// The settings-panel values the print thread reads, taken before it starts.
struct PrintSettings {
    int16_t paperSourceId = 0;
    int32_t paperCode = 0;
    int32_t autoCut = 0;
    std::string deviceDllName;
};

// The progress box with its Cancel button. The worker calls SetMessage,
// EnableCancel and PumpMessages; the user-interface thread the others.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    virtual void Start(int32_t textId, bool cancelAllowed) = 0;
    virtual void SetMessage(int32_t textId) = 0;
    virtual void EnableCancel(bool enable) = 0;
    // The cancel flag: true once Cancel was pressed.
    virtual bool PumpMessages() = 0;
    // Dispatches the user-interface thread's pending messages.
    virtual void DispatchPendingMessages() = 0;
    virtual void Finish() = 0;
};

// What the road needs of the printer engine and the main window.
class PrintHost {
public:
    virtual ~PrintHost() = default;
    virtual bool IsPrinterInstalled() = 0;
    // The printer is gone: the program closes without asking (initOk := 0, WM_CLOSE).
    virtual void ClosePrinterGone() = 0;
    virtual bool HasEngineControl() = 0;
    // The engine channel to the current printer: an engine code (0 open).
    virtual int32_t OpenPrinterChannel() = 0;
    virtual void CloseChannel() = 0;
    // Status record type 32 into the buffer; non-zero when copied.
    virtual int16_t GetType32Data(uint8_t* buffer, uint32_t size, int32_t withHeader) = 0;
    // Whether the printer is ready to print (the operator is told why not).
    virtual Bool16 CheckPrinterReady() = 0;
    virtual void ShowPrinterError(int32_t code) = 0;
};

// A raw job on a print queue. The platform spooler serves it; tests answer it.
class SpoolerPort {
public:
    virtual ~SpoolerPort() = default;
    virtual int32_t Open(std::string_view printerName) = 0;
    virtual int32_t StartDocRaw(std::string_view documentName, int32_t& jobId) = 0;
    virtual int32_t Write(const void* data, size_t size, size_t& written) = 0;
    virtual int32_t EndDoc() = 0;
    virtual int32_t CancelJob(int32_t jobId) = 0;
    virtual void Close() = 0;
};
std::unique_ptr<SpoolerPort> MakePlatformSpooler();

// The chart image of an entry (workflow::MakeChartImage in the program).
using ChartImageMaker = std::function<Bool16(const MeasureContext&, const LIST_DATA&, const std::string& dllName,
                                             CalibDateTime* advance, int32_t* top, int32_t* left)>;
// Runs the rasterizer library's MakePrnFileEx on the record: its result, or none
// when the library does not load or lacks the export.
using RasterizerRunner = std::function<std::optional<int32_t>(const std::filesystem::path&, PRNFILE_INFO&)>;
std::optional<int32_t> RunRasterizerLibrary(const std::filesystem::path& library, PRNFILE_INFO& record);

// Everything the road reads of the application and the main window.
struct PrintContext {
    MeasureContext chart;  // models, model, program folder, operation mode, precision mode, ui
    std::string title;     // the application title: the job's document name
    std::string currentPrinter;
    std::string currentDriver;
    std::string tempFolder;  // the user's temporary folder, ending with '/'
    PrintSettings settings;
    PrintHost* host = nullptr;
    PrintProgress* progress = nullptr;
    SpoolerPort* spooler = nullptr;  // null: the platform spooler
    ChartImageMaker makeChartImage;  // empty: workflow::MakeChartImage
    RasterizerRunner runRasterizer;  // empty: RunRasterizerLibrary
    // Fills the working entry from the settings panel and, when the panel asks
    // for every print mode, the calibration index ids to print (user-interface thread).
    std::function<void(LIST_DATA& entry, std::vector<int32_t>& indexIds)> fillEntry;
    // The entries of the current printer; a new calibration is added to them.
    const ManageContext* manage = nullptr;
    CalibEntries* entries = nullptr;
    // Removes the list's placeholder row once a new entry replaced it (the wizard's
    // print step of a new calibration); empty elsewhere.
    std::function<void()> removeNewRow;
    // While the print worker runs: the user-interface thread, which owns the entries and
    // the list and runs the worker's changes to them (set by PrintCharts).
    OwnerThreadCalls* ownerCalls = nullptr;
};

// The print-thread record: the working entry and the calibration indexes to print.
struct PrintThreadRecord {
    PrintContext* context = nullptr;
    int32_t entryId = -1;  // negative: a new calibration
    LIST_DATA entry{};
    std::vector<int32_t> indexIds;  // empty: the entry's own index only
};

// The whole print run behind the progress box. TRUE when every chart was printed.
Bool16 PrintCharts(PrintContext& context, int32_t entryId);
// 1 when every chart was printed, else 0.
uint32_t PrintThreadProc(PrintThreadRecord& record);
// One chart: print date, chart image and print file. offset is the running time
// offset the chart images add their printing time to.
Bool16 PrintChart(PrintContext& context, LIST_DATA& entry, int32_t chartNumber, CalibDateTime* offset);
// Sends the print file to the current printer as a raw job.
Bool16 SpoolPrintFile(PrintContext& context);
Bool16 StoreEntryAfterPrint(PrintContext& context, int32_t entryId, const LIST_DATA& entry);
// Deletes the run's temporary files unless the registry keeps them.
void DeleteTempFiles(const PrintContext& context);
// Operation mode C: the printer's type-32 data into "<temp><driver>.dat".
Bool16 SavePrinterData(PrintContext& context);

// The job record of an entry's chart (the margins come from the chart image).
void FillJobRecord(const PrintContext& context, const LIST_DATA& entry, int32_t topMargin, int32_t leftMargin,
                   PRNFILE_INFO& record);

// Service mode T: the chart image of every device and calibration index of the model.
// entry holds what the settings panel filled in.
Bool16 MakeAllCharts(PrintContext& context, LIST_DATA entry);
// Runs MakeAllCharts on a worker behind the progress box without Cancel.
Bool16 OnMakeAllCharts(PrintContext& context);

// Runs body on a worker thread while the user-interface thread dispatches messages
// every 10 ms of the platform clock until the worker's exit code is set; returns it.
// The calling thread also runs the calls the worker hands to ownerCalls.
uint32_t RunWorkerAndWait(PrintProgress& progress, const std::function<uint32_t()>& body,
                          OwnerThreadCalls* ownerCalls = nullptr);

}  // namespace workflow

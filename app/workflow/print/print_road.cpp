// The print run: print thread, one chart, storing the entry, the temporary files
// and the printer data of operation mode C.

#include "workflow/print/print_road.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/strings.h"
#include "models/model_table.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "plugin/result_codes.h"
#include "state/local_time_span.h"
#include "workflow/chart/chart_image.h"
#include "workflow/host/plain_name.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/calib_list.h"
#include "workflow/print/user_temp_folder.h"

namespace workflow {
namespace {

const ChartImageMaker kMakeChartImage = MakeChartImage;

// Modes 3 to 6 also keep their temporary files, see DeleteTempFiles.
bool IsServiceMode(uint16_t mode) { return mode >= 3 && mode <= 6; }

// Operation modes that make no chart and no print file.
bool MakesNoPrintFile(uint16_t mode) { return IsServiceMode(mode) && mode != kOperationModeU2; }

// Year, month and day of a count of days since 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day) {
    // Moves day 0 to 1 March of year 0. Years then begin in March, so the leap day is the last day
    // of a year and needs no special case. Day 0 of 1970 becomes 719468.
    days += 719468;
    // An era is 400 years or 146097 days. The adjustment makes the division round down for
    // negative days, so dayOfEra is never negative.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March, so 10 and 11 are January and February of the next calendar year. Day 0
    // gives era 4, year 369 and day 306, hence month index 10: 1 January, and the year is 369 +
    // 1600 + 1 = 1970.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Counts days and smaller units only; the year and month of a span are ignored.
int64_t SpanSeconds(const CalibDateTime& span) {
    return ((static_cast<int64_t>(span.day) * 24 + span.hour) * 60 + span.minute) * 60 + span.second;
}

// Now, plus the running offset once it reaches a second; every field -1 when the
// date cannot be held.
CalibDateTime PrintDate(const CalibDateTime* offset) {
    const platform::LocalTime now = platform::CurrentClock().Local();
    int64_t seconds = LocalSeconds(now.year, now.month, now.day, now.hour, now.minute, now.second);
    if (offset != nullptr && SpanSeconds(*offset) >= 1) seconds += SpanSeconds(*offset);
    // Rounds down for times before 1970: -1 second gives day -1 and 86399 seconds into it.
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t inDay = seconds - days * 86400;
    int64_t year, month, day;
    CivilFromDays(days, year, month, day);
    if (year < 1601 || year > 30827) return {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    return {static_cast<uint16_t>(year),         static_cast<uint16_t>(month),
            static_cast<uint16_t>(day),          static_cast<uint16_t>(inDay / 3600),
            static_cast<uint16_t>(inDay / 60 % 60), static_cast<uint16_t>(inDay % 60)};
}

// Empty when the driver name is not a plain file name; SavePrinterData and DeleteTempFiles both
// test for that.
std::string PrinterDataPath(const PrintContext& context) {
    if (!IsPlainName(context.currentDriver)) return {};
    return context.tempFolder + context.currentDriver + ".dat";
}

// Only a value of exactly 1 keeps the files. A missing key or an unreadable value means they are
// deleted.
bool KeepTempFiles() {
    platform::registry::Key key;
    if (platform::registry::OpenKey(platform::registry::Root::LocalMachine, kProductKey,
                                    platform::registry::Access::Read, key) != platform::registry::kSuccess)
        return false;
    uint32_t value = 0;
    return key.QueryDword(kNotDelTempValue, value) == platform::registry::kSuccess && value == 1;
}

}  // namespace

// nullopt says that the library or its function could not be found, which is different from any
// code the rasterizer itself returns.
std::optional<int32_t> RunRasterizerLibrary(const std::filesystem::path& library, PRNFILE_INFO& record) {
    platform::Module module;
    if (!module.Load(library)) return std::nullopt;
    using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);
    const auto makePrnFile = module.Function<MakePrnFileExFn>("MakePrnFileEx");
    if (makePrnFile == nullptr) return std::nullopt;
    return makePrnFile(&record);
}

// Runs body on a new thread while the calling thread keeps messages and owner calls moving.
// kStillActive marks a worker that has not finished. An exception leaving body would end the
// program, as it would leave the thread's function.
uint32_t RunWorkerAndWait(PrintProgress& progress, const std::function<uint32_t()>& body,
                          OwnerThreadCalls* ownerCalls) {
    std::atomic<uint32_t> exitCode{kStillActive};
    std::thread worker([&] {
        const uint32_t result = body();
        // A result equal to the marker is stored as 0, otherwise the loop below would never see
        // the worker finish.
        exitCode.store(result == kStillActive ? 0 : result);
    });
    while (exitCode.load() == kStillActive) {
        progress.DispatchPendingMessages();
        // A worker inside OwnerThreadCalls::Run sleeps until this line serves it; without it both
        // threads would wait for each other.
        if (ownerCalls != nullptr) ownerCalls->RunPending();
        platform::CurrentClock().Sleep(10);
    }
    worker.join();
    return exitCode.load();
}

// Works on the calling thread, which is also the one that runs the worker's owner calls. The
// worker gets its own copy of the entry, and the stored entry changes only through
// StoreEntryAfterPrint.
Bool16 PrintCharts(PrintContext& context, int32_t entryId) {
    PrintProgress& progress = *context.progress;
    progress.Start(kTextPrinting, true);
    context.tempFolder = UserTempFolder();
    if (context.tempFolder.empty()) {
        context.chart.ui->ShowError(kTextFileWriteFailed);
        progress.Finish();
        return kFalse;
    }

    PrintThreadRecord record;
    record.context = &context;
    record.entryId = entryId;
    std::memset(&record.entry, 0, sizeof record.entry);
    // A negative or out-of-range id starts from the zeroed entry; fillEntry, when set, then
    // completes either kind.
    if (entryId >= 0 && context.entries != nullptr && static_cast<size_t>(entryId) < context.entries->size())
        record.entry = *(*context.entries)[static_cast<size_t>(entryId)];
    if (context.fillEntry) context.fillEntry(record.entry, record.indexIds);

    OwnerThreadCalls ownerCalls;
    context.ownerCalls = &ownerCalls;
    const uint32_t exitCode = RunWorkerAndWait(progress, [&] { return PrintThreadProc(record); }, &ownerCalls);
    // ownerCalls is a local object, so the context must not keep its address after the worker has
    // ended.
    context.ownerCalls = nullptr;
    progress.Finish();
    return exitCode != 0 ? kTrue : kFalse;
}

uint32_t PrintThreadProc(PrintThreadRecord& record) {
    PrintContext& context = *record.context;
    PrintProgress& progress = *context.progress;
    // The steps sit in a lambda so that each early return, including a cancel, still reaches
    // DeleteTempFiles.
    const auto run = [&]() -> bool {
        if (progress.PumpMessages()) return false;
        if (!SavePrinterData(context)) return false;
        // One offset serves the whole run: each chart's print date is the current time plus this
        // offset, and the chart maker receives a pointer through which it can change it.
        CalibDateTime offset{};
        // With no index list a single chart is printed for the index already in the entry.
        const size_t count = record.indexIds.empty() ? 1 : record.indexIds.size();
        for (size_t i = 0; i < count; ++i) {
            if (progress.PumpMessages()) return false;
            progress.SetMessage(kTextPrinting);
            progress.EnableCancel(true);
            if (!record.indexIds.empty()) record.entry.info.calibIndexId = record.indexIds[i];
            if (!PrintChart(context, record.entry, static_cast<int32_t>(i), &offset)) return false;
            // Asked once per run, after the first chart is made and before anything is spooled.
            if (i == 0 && !context.host->CheckPrinterReady()) return false;
            if (progress.PumpMessages()) return false;
            if (!SpoolPrintFile(context)) return false;
            // Each chart is stored right after it is spooled, so a later cancel or failure keeps
            // the charts already stored.
            if (!StoreEntryAfterPrint(context, record.entryId, record.entry)) return false;
        }
        return true;
    };
    const uint32_t result = run() ? 1 : 0;
    DeleteTempFiles(context);
    return result;
}

// Makes the chart image and then the print file, but does not send it; PrintThreadProc spools it
// after success. The print date is set first because the image maker receives the entry.
Bool16 PrintChart(PrintContext& context, LIST_DATA& entry, int32_t /*chartNumber*/, CalibDateTime* offset) {
    const CalibDateTime date = PrintDate(offset);
    (context.chart.precisionCheckMode ? entry.info.precisionPrintDate : entry.info.printDate) = date;

    if (MakesNoPrintFile(context.chart.operationMode)) {
        platform::CurrentClock().Sleep(kServicePauseMs);
        return kTrue;
    }
    WorkflowUi& ui = *context.chart.ui;
    if (!context.host->IsPrinterInstalled()) {
        ui.ShowError(kTextPrinterGone);
        context.host->ClosePrinterGone();
        return kFalse;
    }

    int32_t topMargin = 0;
    int32_t leftMargin = 0;
    const ChartImageMaker& makeChartImage = context.makeChartImage ? context.makeChartImage : kMakeChartImage;
    if (!makeChartImage(context.chart, entry, context.settings.deviceDllName, offset, &topMargin, &leftMargin) ||
        context.progress->PumpMessages())
        return kFalse;

    // The rasterizer comes from the program's own plug-in folder, never from
    // wherever the current directory happens to be.
    const std::string rasterizer = context.chart.models->GetRasterizerName(context.chart.model);
    std::optional<int32_t> result;
    PRNFILE_INFO record;
    FillJobRecord(context, entry, topMargin, leftMargin, record);
    // A rasterizer name that is not plain is never loaded: result stays empty and the operator is
    // told that a required file is missing.
    if (IsPlainName(rasterizer)) {
        const auto library = context.chart.programFolder / "PlugIns" / "HTSV" / (rasterizer + ".so");
        result = context.runRasterizer ? context.runRasterizer(library, record)
                                       : RunRasterizerLibrary(library, record);
    }
    if (!result) {
        ui.ShowError(kTextRequiredFile);
        return kFalse;
    }
    // The chart is printed, but without the entry's calibration: the operator must know before
    // measuring it.
    if (*result == kRasterPrintedUncalibrated) {
        // Counts as success, so the chart is still spooled after the warning.
        ui.ShowWarning(kTextNotCalibFile);
        return kTrue;
    }
    if (*result != 0) {
        // A plug-in that refuses a damaged calibration file says that a required file is missing: the
        // operator is told that the entry's file is at fault, not the installation.
        if (*result == kRasterMissing && (record.flags & kPrnFlagCalibFile) != 0 &&
            !IsCalibFileComplete(record.calibPath)) {
            ui.ShowError(kTextNotCalibFile);
        } else {
            ui.ShowPlugInError(*result);
        }
        return kFalse;
    }
    return kTrue;
}

namespace {

// A negative id adds a new entry, any other replaces the stored one. Runs on the owner thread
// whenever ownerCalls is set.
Bool16 StoreEntryOnOwnerThread(PrintContext& context, int32_t entryId, const LIST_DATA& entry) {
    if (context.entries == nullptr || context.manage == nullptr) return kFalse;
    if (entryId < 0) {
        CalibWriteFailure failure;
        if (AddNewEntry(*context.manage, *context.entries, std::make_unique<LIST_DATA>(entry), &failure) != 0) {
            // The folder that cannot take the entry is named with the cause; no free file name has been
            // told already.
            if (failure.error == 0) {
                context.chart.ui->ShowError(kTextFileWriteFailed);
            } else if (failure.error != EEXIST) {
                context.chart.ui->ShowFileError(kTextFileWriteFailed, failure.where.string(), failure.error);
            }
            return kFalse;
        }
        // The placeholder row goes only after the new entry is in the list; on a failed add it
        // stays.
        if (context.removeNewRow) context.removeNewRow();
        return kTrue;
    }
    if (static_cast<size_t>(entryId) >= context.entries->size()) return kFalse;
    LIST_DATA& stored = *(*context.entries)[static_cast<size_t>(entryId)];
    stored = entry;
    // Set after the assignment, which would otherwise overwrite both fields with the worker's
    // copy.
    stored.dirty = 1;
    stored.info.state = context.chart.precisionCheckMode ? kCalibStatePrecisionPrinted : kCalibStatePrinted;
    return kTrue;
}

}  // namespace

Bool16 StoreEntryAfterPrint(PrintContext& context, int32_t entryId, const LIST_DATA& entry) {
    // The entries belong to the user-interface thread, whose timers walk and change them while
    // the worker runs: the change is made there.
    if (context.ownerCalls != nullptr) {
        Bool16 stored = kFalse;
        // Run blocks until the change is made, so capturing stored and entry by reference is
        // sound.
        context.ownerCalls->Run([&] { stored = StoreEntryOnOwnerThread(context, entryId, entry); });
        return stored;
    }
    return StoreEntryOnOwnerThread(context, entryId, entry);
}

void DeleteTempFiles(const PrintContext& context) {
    // The empty folder check matters: the bare file names would otherwise be looked up in the
    // current directory. The folder string must end in a separator, as names are appended
    // directly.
    if (IsServiceMode(context.chart.operationMode) || KeepTempFiles() || context.tempFolder.empty()) return;
    // Files that were never made or cannot be removed are passed over silently.
    std::error_code ignored;
    std::filesystem::remove(context.tempFolder + kTempChartName, ignored);
    std::filesystem::remove(context.tempFolder + kPrintFileName, ignored);
    const std::string dataPath = PrinterDataPath(context);
    if (!dataPath.empty()) std::filesystem::remove(dataPath, ignored);
}

// Needed only in mode C: reads the printer's data through the host and writes it to the .dat file
// the job record names. Other modes succeed at once.
Bool16 SavePrinterData(PrintContext& context) {
    if (context.chart.operationMode != kOperationModeC) return kTrue;
    PrintHost& host = *context.host;
    if (!host.HasEngineControl()) {
        host.ShowPrinterError(1);
        return kFalse;
    }
    if (const int32_t code = host.OpenPrinterChannel(); code != 0) {
        host.ShowPrinterError(code);
        return kFalse;
    }
    // The clamp also turns a negative count into 0 before it becomes an unsigned size.
    const auto size = static_cast<uint32_t>(
        std::clamp<int16_t>(context.chart.models->GetColorIDNum(context.chart.model), 0, 255));
    std::vector<uint8_t> data(size);
    const int16_t copied = host.GetType32Data(data.data(), size, 1);
    // Closed before the result is tested, so a failed read does not leave the channel open.
    host.CloseChannel();
    if (copied == 0) {
        host.ShowPrinterError(7);
        return kFalse;
    }
    const std::string path = PrinterDataPath(context);
    // All size bytes are written, even if fewer were copied; the rest are the zeros the vector
    // started with.
    if (path.empty() || platform::WriteFileAtomically(path, data.data(), data.size()) != 0) {
        context.chart.ui->ShowError(kTextFileWriteFailed);
        return kFalse;
    }
    return kTrue;
}

// Makes an image for every pair of device and calibration index of the model, without printing.
// The entry is taken by value because its device name and index are rewritten in each round. The
// first failure stops the whole run.
Bool16 MakeAllCharts(PrintContext& context, LIST_DATA entry) {
    const models::CModelTable& models = *context.chart.models;
    const uint16_t model = context.chart.model;
    const std::vector<int32_t> ids = models.GetCalibIndexIds(model);
    entry.info.state = -1;
    entry.info.applied = 0;
    for (const models::DEVICE_INFO& device : models.Model(model).devices) {
        std::memset(entry.info.deviceName, 0, sizeof entry.info.deviceName);
        StrNCpyS(entry.info.deviceName, sizeof entry.info.deviceName, device.name.c_str(),
                 sizeof entry.info.deviceName - 1);
        const std::string dllName = models.GetDeviceDllName(model, device.name.c_str());
        for (int32_t id : ids) {
            entry.info.calibIndexId = id;
            const ChartImageMaker& makeChartImage =
                context.makeChartImage ? context.makeChartImage : kMakeChartImage;
            // No offset and no margins are wanted here, as these charts go to no print job.
            if (!makeChartImage(context.chart, entry, dllName, nullptr, nullptr, nullptr))
                return kFalse;
        }
    }
    return kTrue;
}

Bool16 OnMakeAllCharts(PrintContext& context) {
    context.progress->Start(kTextPrinting, false);
    LIST_DATA entry;
    std::memset(&entry, 0, sizeof entry);
    std::vector<int32_t> unusedIds;
    if (context.fillEntry) context.fillEntry(entry, unusedIds);
    // No owner calls are passed because this worker changes no stored entries. The worker is
    // joined before the call returns, so capturing the local entry by reference is valid.
    const uint32_t exitCode =
        RunWorkerAndWait(*context.progress, [&] { return MakeAllCharts(context, entry) ? 1u : 0u; });
    context.progress->Finish();
    return exitCode != 0 ? kTrue : kFalse;
}

}  // namespace workflow

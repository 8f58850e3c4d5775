// The calculation road: RunCalculation on the user-interface thread, the
// computation and the storing of its result on a worker thread.

#include "workflow/calc/calculation_road.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "platform/clock.h"
#include "workflow/calc/curve_types.h"
#include "workflow/calc/gencal.h"
#include "workflow/calibfile/calib_comment.h"
#include "workflow/host/plain_name.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/measure/measurement_file.h"

namespace workflow {
namespace {

inline constexpr uint32_t kThreadFalse = 0;
inline constexpr uint32_t kThreadTrue = 1;
inline constexpr int32_t kFileWriteFailed = -6;
inline constexpr uint32_t kPollMilliseconds = 10;

std::string TextOf(const char* field, size_t size) {
    // A field filled to its last byte has no terminator, so the length is bounded by the field
    // size.
    return std::string(field, strnlen(field, size));
}

// The centre dialog's flow: the operator names the file in the chosen folder.
// False when the operator cancels.
bool ChooseCalibFile(const CALC_THREAD_ARGS& args, const MEASURE_DATA& data) {
    const CalculationContext& context = *args.context;
    LIST_DATA& entry = *args.entry;
    // On entry the path field holds only the chosen folder. It becomes the full file path at the
    // end, and a cancel leaves it as it was.
    const std::string folder = TextOf(entry.path, sizeof entry.path);
    const DefaultCalibFileName proposal = MakeDefaultCalibFileName(
        context.models->GetShortPrinterName(args.model),
        context.getText ? context.getText(kTextCalibFileNamePart) : "", entry.info.serial, folder.size());
    std::string name = proposal.name;
    std::string path;
    // A name that is not plain, a path that does not fit with its terminator, or a refusal to
    // replace an existing file brings the name box up again with the name last typed.
    for (;;) {
        const std::optional<std::string> chosen = context.ui->EditFileName(name, proposal.limit);
        if (!chosen) return false;
        name = *chosen;
        // The name must stay a name inside the chosen folder.
        if (!IsPlainName(name)) continue;
        path = folder + "/" + name;
        if (path.size() >= sizeof entry.path) continue;
        if (!IsFileExist(path.c_str()) || context.ui->Ask(kAskReplaceFile)) break;
    }
    if (context.operationMode == kOperationModeC) {
        // The measurements go beside the calibration under the same name, so "a.clb" gets "a.txt".
        const std::string text = std::filesystem::path(path).replace_extension("txt").string();
        WriteMeasurementFile(text.c_str(), MeasurementInfoOf(entry), data.measuredValues);
    }
    StrCpyS(entry.path, sizeof entry.path, path.c_str());
    return true;
}

}  // namespace

// Joins printer name, text, serial, date and time; the time is padded, so 7:05 becomes "0705". The
// limit keeps folder, slash and name within 255 characters: a folder of 20 leaves 234, one of 3 is
// capped at 250, and one longer than 254 leaves 0.
DefaultCalibFileName MakeDefaultCalibFileName(const std::string& shortPrinterName, const std::string& text78,
                                              const char* serial, size_t folderLength) {
    const platform::LocalTime now = platform::CurrentClock().Local();
    char date[16], time[16];
    SPrintfS(date, sizeof date, "%04u%02u%02u", now.year, now.month, now.day);
    SPrintfS(time, sizeof time, "%02u%02u", now.hour, now.minute);
    std::string name = shortPrinterName + "_" + text78 + serial + "_" + date + "_" + time + ".clb";
    const int32_t limit =
        std::max<int32_t>(0, std::min<int32_t>(254 - static_cast<int32_t>(folderLength), 250));
    if (name.size() > static_cast<size_t>(limit)) name.resize(limit);
    return {name, limit};
}

// Runs on the worker thread: compute, ask about a poor match, export the tables, ask for comment
// and file name, then write. Nothing is written until all the questions are answered. The boxes it
// asks for depend on RunCalculation handling messages meanwhile.
uint32_t CalculationThreadProc(CALC_THREAD_ARGS* args) {
    const CalculationContext& context = *args->context;
    LIST_DATA& entry = *args->entry;
    const MEASURE_DATA& data = *args->data;

    int32_t inkCodes[kCalibMaxTables] = {};
    context.models->GetInkCodes(args->model, inkCodes);
    models::CALIB_INDEX index;
    context.models->GetCalibIndex(args->model, entry.info.calibIndexId, index, true);
    double thresholds[4] = {};
    context.models->GetCorrectThresholds(args->model, index.mediaId, thresholds);

    CGencal gencal;
    const int32_t result =
        gencal.Run(args->inkCountCode, inkCodes, kSamplesPerLevel, entry.info.patchCount, data.deviceValues,
                   data.targetValues, data.deviceValues, data.measuredValues, thresholds);
    if (result != kGencalOk) {
        context.ui->ShowCalculationError(result);
        return kThreadFalse;
    }
    // A poor average match, or a target colour the ink cannot reach however much
    // of it is printed, is the operator's call.
    const bool poorMatch =
        gencal.GetMatchError() > kMatchErrorLimit || gencal.GetReachShortfall() > kMatchErrorLimit;
    // The question comes up only for a poor match; a good one goes straight on.
    if (poorMatch && !context.ui->Ask(kAskKeepPoorMatch)) return kThreadFalse;

    CALIB_LUT_HEADER header{};
    if (int32_t code = gencal.GetHeader(&header); code != kGencalOk) {
        context.ui->ShowCalculationError(code);
        return kThreadFalse;
    }
    std::vector<uint16_t> tables(static_cast<size_t>(gencal.GetChannelCount()) * kCalibTableEntries, 0);
    // ExportTables is given the size in bytes, not the number of entries.
    if (int32_t code = gencal.ExportTables(tables.data(), tables.size() * sizeof(uint16_t));
        code != kGencalOk) {
        context.ui->ShowCalculationError(code);
        return kThreadFalse;
    }

    // A file that cannot be written leaves the entry as it was, so that a retry starts from its
    // old comment and path.
    const LIST_DATA before = entry;
    StoreComment(entry.info, context.ui->EditComment(TextOf(entry.info.comment, sizeof entry.info.comment)));
    if (args->centreFlag && !ChooseCalibFile(*args, data)) return kThreadFalse;

    CalibWriteFailure failure;
    // The failure record is a local, so it is hooked into a copy of the target; the shared context
    // must not keep a pointer to it.
    CalibFileTarget files = context.files;
    files.failure = &failure;
    if (!WriteCalibrationFile(args->centreFlag ? kTrue : kFalse, &entry, &header, data.measuredValues,
                              tables.data(), files)) {
        entry = before;
        // No free file name has been told already.
        if (failure.error == 0) {
            // No system error was recorded, so the general write failure is shown; otherwise the
            // box names the path and the error.
            context.ui->ShowCalculationError(kFileWriteFailed);
        } else if (failure.error != EEXIST) {
            context.ui->ShowFileError(kTextFileWriteFailed, failure.where.string(), failure.error);
        }
        return kThreadFalse;
    }
    return kThreadTrue;
}

// Takes over data and frees it on every path, so the caller must not touch it afterwards. Returns
// true only if the result was computed, accepted and stored.
Bool16 RunCalculation(const CalculationContext& context, LIST_DATA& entry, uint16_t model,
                      int32_t inkCountCode, int32_t channelCount, MEASURE_DATA* data, Bool16 centreFlag) {
    if (!context.ui->Ask(kAskStartCalculation)) {
        FreeMeasureResult(data);
        entry.info.calibDate = {};
        return kFalse;
    }
    context.ui->OpenProgress(kTextCalculating);
    // The worker gets its own copy, sized by patch count and channel count. Null data takes the
    // same way out as a failed copy.
    MEASURE_DATA* copy =
        data != nullptr ? CopyMeasureData(*data, entry.info.patchCount, channelCount) : nullptr;
    FreeMeasureResult(data);
    if (copy == nullptr) {
        context.ui->CloseProgress();
        context.ui->ShowCalculationError(kGencalOutOfMemory);
        return kFalse;
    }

    // Set before the worker starts, because the entry it writes to the file carries this state. A
    // failed run sets it back below.
    entry.info.state = kCalibStateCalibrated;
    // The arguments point to locals and to the caller's objects, which is sound only because the
    // worker is joined before this function returns.
    CALC_THREAD_ARGS args{
        &context, model, &entry, copy, inkCountCode, channelCount, static_cast<uint16_t>(centreFlag ? 1 : 0)};
    // The window stays alive behind the progress box: pending messages are handled
    // every 10 ms until the worker has ended.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    uint32_t exitCode = kThreadFalse;
    std::thread worker([&] {
        const uint32_t code = CalculationThreadProc(&args);
        // The exit code is set under the lock together with finished, so the waiting thread cannot
        // see the end without the code.
        std::lock_guard lock(mutex);
        exitCode = code;
        finished = true;
        ended.notify_all();
    });
    for (;;) {
        // Called without the lock held. Waiting for the worker without handling messages could
        // hang both threads, since the worker may itself be waiting for an answer from the
        // operator.
        context.ui->DispatchPendingMessages();
        std::unique_lock lock(mutex);
        // The predicate ends the wait at once when the worker is done; a timeout returns false and
        // leads to another round of messages.
        if (ended.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds), [&] { return finished; }))
            break;
    }
    // The worker may still be inside notify_all when finished is seen, so it must have ended
    // before mutex and condition go out of scope.
    worker.join();
    FreeMeasureResult(copy);
    context.ui->CloseProgress();

    // Only the low 16 bits of the exit code count.
    if ((exitCode & 0xFFFF) != 0) return kTrue;
    entry.info.calibDate = {};
    entry.info.state = kCalibStateDry;
    return kFalse;
}

Bool16 MeasureAndCalculate(const MeasureContext& measure, MeasureState& state,
                           const CalculationContext& context, LIST_DATA& entry,
                           const std::string& deviceDllName, uint16_t model, Bool16 centreFlag) {
    int32_t inkCountCode = 0;
    int32_t channelCount = 0;
    MEASURE_DATA* data = nullptr;
    if (!Measure(measure, state, entry, deviceDllName, inkCountCode, channelCount, data, centreFlag))
        return kFalse;
    const platform::LocalTime now = platform::CurrentClock().Local();
    // The date is set ahead of the calculation so that the stored entry carries it; RunCalculation
    // clears it again if the operator declines or the worker fails.
    entry.info.calibDate = {now.year, now.month, now.day, now.hour, now.minute, now.second};
    return RunCalculation(context, entry, model, inkCountCode, channelCount, data, centreFlag);
}

}  // namespace workflow

// The chart-description road and the measuring road.

#include "workflow/measure/measuring_road.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/strings.h"
#include "models/model_table.h"
#include "workflow/calc/compute_correction.h"
#include "workflow/host/plain_name.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/measure/measurement_file.h"
#include "workflow/measure/measuring_plugin.h"

namespace workflow {
namespace {

// Sent to the plug-in for the chart when the current printer has no serial.
inline constexpr const char* kUnknownSerial = "0000000000";

// A zeroed block with what the program writes before the open operation.
void StartBlock(const MeasureContext& context, const LIST_DATA& entry, XCR_PARAM& block) {
    std::memset(&block, 0, sizeof block);
    block.owner = context.owner;
    block.hostCallback = context.hostCallback;
    block.blockSize = kXcrBlockSize;
    StrNCpyS(block.printerModel, sizeof block.printerModel, entry.info.driverName,
             sizeof entry.info.driverName);
}

// The calibration indexes of the chart request; returns the entry's index record.
models::CALIB_INDEX WriteCalibIndexes(const MeasureContext& context, const LIST_DATA& entry,
                                      bool paperSourceOnly, XCR_PARAM& block) {
    models::CALIB_INDEX index;
    context.models->GetCalibIndex(context.model, entry.info.calibIndexId, index, paperSourceOnly);
    const uint16_t baseMedia = context.models->GetBaseMediaId(context.model, index.mediaId);
    // Looks for the index that has the same resolution, mode value and black ink as the entry's
    // own, but belongs to the base paper of its medium.
    const int32_t baseIndex =
        context.models->FindCalibIndex(context.model, baseMedia, index.horizontalResolution,
                                       index.verticalResolution, index.modeValue3, index.blackInk);
    // Both indexes are passed as text padded to six digits, so 123 becomes "000123".
    SPrintfS(block.baseCalibIndex, sizeof block.baseCalibIndex, "%06d", baseIndex);
    block.blackInkFlag = index.blackInk == 1 ? 1 : 0;
    SPrintfS(block.calibIndex, sizeof block.calibIndex, "%06d", entry.info.calibIndexId);
    block.errorDetail = 0;
    return index;
}

void WriteServiceMeasurementFile(const MeasureContext& context, const LIST_DATA& entry,
                                 const std::string& deviceDllName, const MEASURE_DATA& data) {
    const std::filesystem::path path =
        MeasurementFilePath(context.serviceDataRoot, context.models->GetShortPrinterName(context.model),
                            deviceDllName, entry.info.calibIndexId, context.precisionCheckMode);
    // An empty path means that no acceptable file name could be formed, and then nothing is
    // written or removed.
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // A diagnostic: its result is not used. The new file replaces the old one whole; when it cannot be
    // written, the old one (another measurement's) does not stay under this measurement's name.
    if (WriteMeasurementFile(path.c_str(), MeasurementInfoOf(entry), data.measuredValues) != kTrue)
        std::filesystem::remove(path, ignored);
}

}  // namespace

// Example: "P1", "dev.dll", index 123 and a precision check give "P1_dev_000123_C.txt"; without
// the check the last letter is T. Both name parts must be plain names so that the file stays in
// its folder. An empty path is returned when they are not, or when formatting fails.
std::filesystem::path MeasurementFilePath(const std::filesystem::path& serviceDataRoot,
                                          const std::string& shortPrinterName,
                                          const std::string& deviceDllName, int32_t calibIndexId,
                                          bool precisionCheck) {
    const std::string base = PluginBaseName(deviceDllName);
    if (!IsPlainName(shortPrinterName) || !IsPlainName(base)) return {};
    char name[kMaxPath];
    if (SPrintfS(name, sizeof name, "%s_%s_%06d_%s.txt", shortPrinterName.c_str(), base.c_str(), calibIndexId,
                 precisionCheck ? "C" : "T") < 0)
        return {};
    return serviceDataRoot / "OTRX Data" / "OTRX Measure" / name;
}

// Runs the plug-in through open, chart and close. On kTrue chart.items is either null or a malloc
// block that the caller must release with free. On kFalse the chart must not be used, since it may
// still refer to memory of the plug-in.
Bool16 MakeChartRecord(const MeasureContext& context, const LIST_DATA& entry,
                       const std::string& deviceDllName, XCR_PARAM& block, CHART_TIFF_INFO& chart) {
    MeasuringPlugin plugin;
    if (!plugin.Bind(context.programFolder, deviceDllName)) {
        context.ui->ShowError(kTextRequiredFile);
        return kFalse;
    }
    // Once the plug-in is bound, each failure leaves through here, so the close operation is
    // called then as well.
    auto fail = [&](int32_t code) {
        context.ui->ShowPlugInError(code);
        plugin.Call(kXcrClose, block);
        return kFalse;
    };

    StartBlock(context, entry, block);
    if (int32_t result = plugin.Call(kXcrOpen, block); result != kXcrSuccess) return fail(result);

    // The chart is cleared before its address goes into the block, so fields the plug-in does not
    // fill read as zero.
    std::memset(&chart, 0, sizeof chart);
    WriteCalibIndexes(context, entry, false, block);
    block.chartInfo = &chart;
    // One byte less than the field is copied at most, which leaves the zero from StartBlock as the
    // end of the text.
    StrNCpyS(block.printerSerial, sizeof block.printerSerial,
             context.currentSerial.empty() ? kUnknownSerial : context.currentSerial.c_str(),
             sizeof block.printerSerial - 1);
    block.checkChartFlag = context.precisionCheckMode && !context.centreView ? 1 : 0;
    if (int32_t result = plugin.Call(kXcrMakeChart, block); result != kXcrSuccess) return fail(result);

    // The item list stays the plug-in's until it closes: keep a copy.
    const uint8_t* items = chart.items;
    // The plug-in's pointer is taken out of the chart first, so that it cannot outlive the close
    // operation when there is nothing to copy.
    chart.items = nullptr;
    if (items != nullptr && chart.itemBytes > 0) {
        chart.items = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(chart.itemBytes)));
        if (chart.items == nullptr) return fail(kXcrOutOfMemory);
        std::memcpy(chart.items, items, static_cast<size_t>(chart.itemBytes));
    } else {
        chart.itemBytes = 0;  // a count without a list cannot be copied
    }
    plugin.Call(kXcrClose, block);
    return kTrue;
}

// Opens the plug-in, has it describe the chart, allocates arrays of that size and lets it fill
// them. The data pointer is set only on kTrue, and the caller then owns the record and releases it
// with FreeMeasureResult. The ink count code and channel count are set earlier and may have
// changed even when kFalse is returned.
Bool16 Measure(const MeasureContext& context, MeasureState& state, LIST_DATA& entry,
               const std::string& deviceDllName, int32_t& inkCountCode, int32_t& channelCount,
               MEASURE_DATA*& data, Bool16 centreFlag) {
    MeasuringPlugin plugin;
    if (!plugin.Bind(context.programFolder, deviceDllName)) {
        context.ui->ShowError(kTextRequiredFile);
        return kFalse;
    }
    XCR_PARAM block;
    auto fail = [&](int32_t code) {
        // The error detail is read before the close operation, which gets the same block and could
        // change it.
        context.ui->ShowMeasureError(code, block.errorDetail);
        plugin.Call(kXcrClose, block);
        return kFalse;
    };

    StartBlock(context, entry, block);
    if (int32_t result = plugin.Call(kXcrOpen, block); result != kXcrSuccess) return fail(result);
    state.instrumentGeneration = block.instrumentGeneration;

    const models::CALIB_INDEX index = WriteCalibIndexes(context, entry, true, block);
    // The serial comes from the entry, not from the current printer as in MakeChartRecord.
    std::memcpy(block.printerSerial, entry.info.serial, sizeof block.printerSerial);
    block.checkChartFlag = !centreFlag && context.precisionCheckMode ? 1 : 0;
    block.chartInfo = nullptr;
    if (int32_t result = plugin.Call(kXcrMakeChart, block); result != kXcrSuccess) return fail(result);
    state.paperDiffColor = context.models->GetPaperDiffColor(context.model, index.mediaId, block.backColor);

    inkCountCode = block.inkCountCode;
    channelCount = GetChannelCount(block.inkCountCode);
    // The size is known only after the chart operation has set the patch count and ink code. A
    // negative count also yields null here and is therefore reported as out of memory.
    MEASURE_DATA* measured = AllocateMeasureData(block.patchCount, channelCount);
    if (measured == nullptr) return fail(kXcrOutOfMemory);
    block.deviceValues = measured->deviceValues;
    block.targetValues = measured->targetValues;
    block.measuredValues = measured->measuredValues;

    // Starting with the "call again" value gets the loop going; the plug-in then keeps it running
    // by returning that value until it finishes or fails.
    int32_t result = kXcrCallAgain;
    {
        platform::CurrentDirectoryScope inPluginFolder(plugin.folder());
        while (result == kXcrCallAgain) {
            // Cleared before each call, so that a detail shown after a failure belongs to the last
            // call.
            block.errorDetail = 0;
            result = plugin.Call(kXcrMeasure, block);
        }
    }
    if (result != kXcrSuccess) {
        // The block still points to the arrays, so the plug-in is closed first and the memory
        // freed afterwards.
        const Bool16 failed = fail(result);
        FreeMeasureResult(measured);
        return failed;
    }

    plugin.Call(kXcrClose, block);
    // A precision check leaves the entry's filter as recorded. The block belongs to this function,
    // so its fields can still be read after the close.
    if (block.checkChartFlag != 1) entry.info.filter = block.filter;
    entry.info.reserved = 0;
    entry.info.patchCount = block.patchCount;
    // The service file is written in these two operation modes only, and after the entry has its
    // new filter and patch count, because both go into the file.
    if (context.operationMode == kOperationModeD || context.operationMode == kOperationModeM)
        WriteServiceMeasurementFile(context, entry, deviceDllName, *measured);
    data = measured;
    return kTrue;
}

}  // namespace workflow

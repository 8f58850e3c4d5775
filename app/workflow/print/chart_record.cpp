// Completing the chart record: output path and the label items.

#include "workflow/print/chart_record.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/strings.h"
#include "models/model_table.h"
#include "workflow/host/plain_name.h"
#include "workflow/measure/measuring_plugin.h"

namespace workflow {
namespace {

// Items are packed at byte offsets that need not be aligned, so values are copied out with memcpy
// instead of being read through a cast pointer.
int16_t I16At(const uint8_t* bytes, size_t offset) {
    int16_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}
int32_t I32At(const uint8_t* bytes, size_t offset) {
    int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}
void PutI16(uint8_t* bytes, size_t offset, int16_t value) { std::memcpy(bytes + offset, &value, sizeof value); }
void PutI32(uint8_t* bytes, size_t offset, int32_t value) { std::memcpy(bytes + offset, &value, sizeof value); }

// The start of every item of a list, in chain order; none when a next-offset
// leaves the list or does not move forward, or an item's header does not fit.
std::optional<std::vector<size_t>> ItemStarts(const uint8_t* items, size_t bytes) {
    std::vector<size_t> starts;
    // An empty list is valid and gives an empty vector, which callers must tell apart from the
    // nullopt of a damaged one.
    if (bytes == 0) return starts;
    size_t at = 0;
    for (;;) {
        // at is always below bytes here, so the subtraction cannot wrap around.
        if (bytes - at < kItemHeaderBytes) return std::nullopt;
        starts.push_back(at);
        const int32_t next = I32At(items, at + kItemNextOffset);
        if (next == 0) return starts;
        // Offsets count from the start of the list, not from the current item. Requiring each to
        // be larger than the last also guarantees that the loop ends.
        if (next < 0 || static_cast<size_t>(next) <= at || static_cast<size_t>(next) >= bytes) return std::nullopt;
        at = static_cast<size_t>(next);
    }
}

// Picks the first entry of the item's resolution table that names both resolutions.
// False when the table reaches beyond the item.
bool ChooseResolutionEntry(uint8_t* item, size_t itemBytes, int16_t hRes, int16_t vRes) {
    // The fixed part must fit before the count can be read.
    if (itemBytes < kResolutionEntriesOffset) return false;
    const int16_t count = I16At(item, kResolutionCountOffset);
    // Dividing the remaining space by the entry size avoids a product that might overflow, and
    // rejects a count that promises more entries than the item holds.
    if (count < 0 || (itemBytes - kResolutionEntriesOffset) / kResolutionEntryBytes < static_cast<size_t>(count))
        return false;
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* entry = item + kResolutionEntriesOffset + i * kResolutionEntryBytes;
        if (I16At(entry, 0) == hRes && I16At(entry, 2) == vRes) {
            // The index of the entry is stored, not its content. Without a match the item keeps
            // the choice it came with and the call still succeeds.
            PutI16(item, kResolutionChoiceOffset, i);
            break;
        }
    }
    return true;
}

}  // namespace

// Returns an empty path when a name is not plain or the result does not fit, which the caller
// treats as failure. Names P and D with index 42 give P_D_000042.tif. The plain name check keeps
// the parts from leading out of the chart folder.
std::filesystem::path ServiceChartPath(const std::filesystem::path& serviceDataRoot,
                                       const std::string& shortPrinterName, const std::string& deviceDllName,
                                       int32_t calibIndexId) {
    const std::string base = PluginBaseName(deviceDllName);
    if (!IsPlainName(shortPrinterName) || !IsPlainName(base)) return {};
    char name[kMaxPath];
    if (SPrintfS(name, sizeof name, "%s_%s_%06d.tif", shortPrinterName.c_str(), base.c_str(), calibIndexId) < 0)
        return {};
    return serviceDataRoot / "OTRX Data" / "OTRX Chart" / name;
}

// Sets the output path and appends the label items to the chart's own. All checks and the
// allocation come first, so on kFalse the chart is unchanged. The merged list is a malloc block
// that chart owns afterwards, and the old chart->items must come from malloc too because it is
// freed here. labels is only read.
Bool16 CompleteChartRecord(const MeasureContext& context, const std::string& tempFolder, const CALIB_INFO& info,
                           CHART_TIFF_INFO* chart, const CHART_TIFF_INFO* labels,
                           const std::string& deviceDllName) {
    if (chart == nullptr || labels == nullptr) return kFalse;

    const std::string output =
        context.operationMode == kOperationModeT
            ? ServiceChartPath(context.serviceDataRoot, context.models->GetShortPrinterName(context.model),
                               deviceDllName, info.calibIndexId)
                  .string()
            : tempFolder + "TempChart.tif";
    // A path as long as the array is refused as well, since the terminator needs the last byte.
    if (output.empty() || output.size() >= sizeof chart->outputPath) return kFalse;

    const bool hasLabels = labels->items != nullptr && labels->itemBytes > 0;
    uint8_t* merged = nullptr;
    size_t total = 0;
    if (hasLabels) {
        // A null or empty chart list counts as 0 bytes; the merged list then consists of the
        // labels alone.
        const size_t chartBytes = chart->items != nullptr && chart->itemBytes > 0 ? chart->itemBytes : 0;
        const auto labelBytes = static_cast<size_t>(labels->itemBytes);
        const auto chartStarts = ItemStarts(chart->items, chartBytes);
        const auto labelStarts = ItemStarts(labels->items, labelBytes);
        total = chartBytes + labelBytes;
        // Both itemBytes and the next-offsets are 32-bit signed, so the joined list has to stay
        // within that range.
        if (!chartStarts || !labelStarts || total > INT32_MAX) return kFalse;

        merged = static_cast<uint8_t*>(std::malloc(total));
        if (merged == nullptr) return kFalse;
        if (chartBytes > 0) std::memcpy(merged, chart->items, chartBytes);
        std::memcpy(merged + chartBytes, labels->items, labelBytes);

        models::CALIB_INDEX index;
        context.models->GetCalibIndex(context.model, info.calibIndexId, index, false);
        // Only the chart's items get a resolution choice, and the work is done in the merged copy
        // so that a failure leaves the original list intact.
        for (size_t i = 0; i < chartStarts->size(); ++i) {
            const size_t start = (*chartStarts)[i];
            // An item reaches up to the next item's start, and the last one up to the end of the
            // chart's bytes. This is the space its table may use.
            const size_t end = i + 1 < chartStarts->size() ? (*chartStarts)[i + 1] : chartBytes;
            if (I16At(merged, start + kItemTypeOffset) != kItemTypeByResolution) continue;
            if (!ChooseResolutionEntry(merged + start, end - start, index.horizontalResolution,
                                       index.verticalResolution)) {
                std::free(merged);
                return kFalse;
            }
        }
        // The last chart item is linked to the first label, and the label offsets move by the
        // chart's size. With 100 chart bytes and labels at 0 and 40, the last chart item gets 100
        // and the first label's 40 becomes 140. The final 0 stays, as it ends the chain. With no
        // chart items the label offsets are already right.
        if (!chartStarts->empty()) {
            PutI32(merged, chartStarts->back() + kItemNextOffset, static_cast<int32_t>(chartBytes));
            for (size_t start : *labelStarts) {
                const size_t at = chartBytes + start + kItemNextOffset;
                const int32_t next = I32At(merged, at);
                if (next != 0) PutI32(merged, at, next + static_cast<int32_t>(chartBytes));
            }
        }
    }

    // Nothing can fail from here on, so the chart may now be changed.
    StrCpyS(chart->outputPath, sizeof chart->outputPath, output.c_str());
    if (hasLabels) {
        chart->scaleX = 1;
        chart->scaleY = 1;
        chart->growFlag = 1;
        std::free(chart->items);
        chart->items = merged;
        chart->itemBytes = static_cast<int32_t>(total);
    }
    return kTrue;
}

// The callbacks capture copies of the contexts and of the folder name, so they do not depend on
// these arguments staying alive.
ChartRoadServices MakeChartRoadServices(const MeasureContext& context, const ChartLabelContext& label,
                                        const std::string& tempFolder,
                                        std::function<int(uint16_t, uint16_t, int)> printingTime) {
    ChartRoadServices services;
    services.printingTime = std::move(printingTime);
    services.chartLabel = [label](const CALIB_INFO& info) {
        std::string text;
        MakeChartLabel(label, text, info);
        return text;
    };
    services.completeChartRecord = [context, tempFolder](const CALIB_INFO& info, CHART_TIFF_INFO& chart,
                                                         const CHART_TIFF_INFO& labels,
                                                         const std::string& deviceDllName) {
        return CompleteChartRecord(context, tempFolder, info, &chart, &labels, deviceDllName);
    };
    return services;
}

}  // namespace workflow

// The chart-image road: chart record, labels, completion and rendering.

#include "workflow/chart/chart_image.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/chart_items.h"
#include "models/model_table.h"
#include "workflow/chart/make_tiff_file.h"
#include "workflow/host/workflow_ui.h"

namespace workflow {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// A span filled with this value fails the checks of ChartTimeSpanSeconds, so further advances keep
// it invalid.
constexpr uint16_t kInvalidSpanField = 0xFFFF;
constexpr int16_t kLabelFontSize = 10;
constexpr int kLabelTextSample = 3;  // the label is drawn in the fourth sample
constexpr int32_t kLabelTextValue = 255;

// Hands a built list to a record as a std::malloc'ed copy.
bool StoreItems(const std::vector<uint8_t>& list, CHART_TIFF_INFO& record) {
    // The record is emptied before anything can fail, so FreeItems may be called on it whatever
    // the result.
    record.items = nullptr;
    record.itemBytes = 0;
    if (list.empty()) return true;
    record.items = static_cast<uint8_t*>(std::malloc(list.size()));
    if (record.items == nullptr) return false;
    std::memcpy(record.items, list.data(), list.size());
    record.itemBytes = static_cast<int32_t>(list.size());
    return true;
}

// Pairs with the std::malloc in StoreItems. Clearing the pointer makes a second call harmless.
void FreeItems(CHART_TIFF_INFO& record) {
    std::free(record.items);
    record.items = nullptr;
    record.itemBytes = 0;
}

}  // namespace

// The date type serves as a duration here: day is a count of days, and year and month must be zero
// because they have no fixed length in seconds. Returns -1 for a span that breaks these rules.
int64_t ChartTimeSpanSeconds(const CalibDateTime& span) {
    if (span.year != 0 || span.month != 0 || span.hour >= 24 || span.minute >= 60 || span.second >= 60)
        return -1;
    return span.day * kSecondsPerDay + span.hour * 3600 + span.minute * 60 + span.second;
}

void AdvanceChartTimeSpan(CalibDateTime& span, int64_t seconds) {
    const int64_t start = ChartTimeSpanSeconds(span);
    const int64_t total = start + seconds;
    // The day count stops at 65534, so a valid span can't be mistaken for the 0xFFFF marker. For a
    // valid result, 23:59:30 plus 45 seconds is 86415 seconds, which becomes day 1, 00:00:15.
    if (start < 0 || total < 0 || total / kSecondsPerDay > UINT16_MAX - 1) {
        span = CalibDateTime{kInvalidSpanField, kInvalidSpanField, kInvalidSpanField,
                             kInvalidSpanField, kInvalidSpanField, kInvalidSpanField};
        return;
    }
    span = CalibDateTime{0,
                         0,
                         static_cast<uint16_t>(total / kSecondsPerDay),
                         static_cast<uint16_t>(total % kSecondsPerDay / 3600),
                         static_cast<uint16_t>(total % 3600 / 60),
                         static_cast<uint16_t>(total % 60)};
}

int32_t ChartCodeToPlugInError(int code) {
    if (code == kChartOutOfMemory) return kXcrOutOfMemory;
    if (code == kChartDiskFull) return -2;
    return kXcrInternal;
}

Bool16 AddChartLabels(const MeasureContext& context, const CALIB_INFO& info, const XCR_PARAM& block,
                      CHART_TIFF_INFO& labels) {
    std::vector<uint8_t> list;
    // Items are remembered by byte offset, not by pointer, because appending can move the vector's
    // storage. Each offset is taken just before its item is appended, and LinkChartItems gets them
    // once the list is complete.
    std::vector<size_t> starts;

    ChartPicture logo;
    logo.unit = kChartUnitMillimetres;
    logo.x = block.logoX;
    logo.y = block.logoY;
    logo.path = (context.programFolder / "Resources" / "OXTRLogo.tif").string();
    starts.push_back(list.size());
    AppendChartItem(list, logo);

    if (context.operationMode != kOperationModeT) {
        ChartText label;
        label.fontSize = kLabelFontSize;
        label.startUnit = kChartUnitMillimetres;
        label.startX = block.textLeft;
        label.startY = block.textTop;
        label.boxUnit = kChartUnitMillimetres;
        label.boxWidth = block.textRight - block.textLeft;
        label.boxHeight = block.textBottom - block.textTop;
        label.valueCount = static_cast<uint16_t>(GetChannelCount(block.inkCountCode));
        label.colour[kLabelTextSample] = kLabelTextValue;
        // The label text comes from an optional callback; without it the text item is still added,
        // with its default text.
        if (context.chartRoad != nullptr && context.chartRoad->chartLabel)
            label.text = context.chartRoad->chartLabel(info);
        starts.push_back(list.size());
        AppendChartItem(list, label);
    }
    LinkChartItems(list, starts);
    if (!StoreItems(list, labels)) {
        context.ui->ShowPlugInError(kXcrOutOfMemory);
        return kFalse;
    }
    return kTrue;
}

// The chart record comes first, since it fills the block that gives the labels their positions and
// the margins their values. The margins and the advanced time are set before the chart is
// completed and saved, so a later failure leaves them changed.
Bool16 MakeChartImage(const MeasureContext& context, const LIST_DATA& entry, const std::string& deviceDllName,
                      CalibDateTime* advance, int32_t* topMargin, int32_t* leftMargin) {
    const ChartRoadServices* road = context.chartRoad;
    if (road == nullptr || !road->completeChartRecord) {
        context.ui->ShowPlugInError(kXcrInternal);
        return kFalse;
    }
    XCR_PARAM block;
    CHART_TIFF_INFO chart;
    CHART_TIFF_INFO labels;
    // The records must be zeroed before the guard below exists: it frees both item lists on every
    // return, including one taken before any list was stored.
    std::memset(&block, 0, sizeof block);
    std::memset(&chart, 0, sizeof chart);
    std::memset(&labels, 0, sizeof labels);
    struct ListsFreed {
        CHART_TIFF_INFO& chart;
        CHART_TIFF_INFO& labels;
        ~ListsFreed() {
            FreeItems(chart);
            FreeItems(labels);
        }
    } freed{chart, labels};

    if (!MakeChartRecord(context, entry, deviceDllName, block, chart)) return kFalse;
    if (!AddChartLabels(context, entry.info, block, labels)) return kFalse;
    if (topMargin != nullptr) *topMargin = block.topMargin;
    if (leftMargin != nullptr) *leftMargin = block.leftMargin;

    // Without a printingTime callback zero seconds are added, which still turns an invalid span
    // into the marker value.
    if (advance != nullptr) {
        models::CALIB_INDEX index;
        context.models->GetCalibIndex(context.model, entry.info.calibIndexId, index, false);
        const int seconds =
            road->printingTime
                ? road->printingTime(static_cast<uint16_t>(index.horizontalResolution),
                                     static_cast<uint16_t>(index.verticalResolution), block.printSize)
                : 0;
        AdvanceChartTimeSpan(*advance, seconds);
    }

    if (context.operationMode == kOperationModeT) {
        std::error_code ignored;  // a folder that cannot be made fails the save below
        std::filesystem::create_directories(context.serviceDataRoot / "OTRX Data" / "OTRX Chart", ignored);
    }
    // Make receives only chart, so anything from labels that is to be printed must have reached
    // chart by the end of this call.
    if (!road->completeChartRecord(entry.info, chart, labels, deviceDllName)) return kFalse;

    if (const int code = COTRXMakeTiff().Make(chart); code != kChartOk) {
        context.ui->ShowPlugInError(ChartCodeToPlugInError(code));
        return kFalse;
    }
    return kTrue;
}

}  // namespace workflow

// The job record handed to the rasterizer.

#include <cstring>

#include "common/strings.h"
#include "models/model_table.h"
#include "workflow/print/print_road.h"

namespace workflow {

// The resolutions, media and black ink come from the calibration index of the entry, the paper
// settings from the context, and the margins from the chart image made just before.
void FillJobRecord(const PrintContext& context, const LIST_DATA& entry, int32_t topMargin, int32_t leftMargin,
                   PRNFILE_INFO& record) {
    const models::CModelTable& models = *context.chart.models;
    const uint16_t model = context.chart.model;
    models::CALIB_INDEX index;
    models.GetCalibIndex(model, entry.info.calibIndexId, index, true);

    // Clearing first gives every field not set below a zero value. calibPath in particular stays
    // empty unless one of the two calibration branches fills it.
    std::memset(&record, 0, sizeof record);
    SPrintfS(record.inputPath, sizeof record.inputPath, "%s%s", context.tempFolder.c_str(), kTempChartName);
    SPrintfS(record.prnFilePath, sizeof record.prnFilePath, "%s%s", context.tempFolder.c_str(), kPrintFileName);
    // For 1440 by 720, expand becomes 720 / 180 = 4 and hConversion becomes 1440 / 720 - 1 = 1.
    record.hResolution = index.horizontalResolution;
    record.vResolution = index.verticalResolution;
    record.mediaId = models.GetDriverMediaId(model, index.mediaId, context.settings.paperSourceId);
    record.blackInk = index.blackInk;
    record.expand = static_cast<uint32_t>(index.verticalResolution / 180);
    // An index without a vertical resolution has no conversion to give.
    record.hConversion = index.verticalResolution != 0 ? index.horizontalResolution / index.verticalResolution - 1 : 0;
    // The user's cutter setting counts only on a model that has an automatic cutter.
    record.autoCut = models.GetAutoCutter(model) != 0 ? context.settings.autoCut : 0;
    record.paperCode = context.settings.paperCode;
    record.topMargin = topMargin;
    record.leftMargin = leftMargin;
    record.biDirectional = 0;

    uint32_t flags = 0;
    if (models.GetNozzleCheck(model) != 0) flags |= kPrnFlagNozzlePattern;
    // A precision check prints through the entry's own calibration file and takes priority over
    // mode C. Mode C instead points to the .dat file that SavePrinterData wrote, so the name built
    // here must match the one from PrinterDataPath.
    if (context.chart.precisionCheckMode) {
        flags |= kPrnFlagCalibFile;
        StrNCpyS(record.calibPath, sizeof record.calibPath, entry.path, sizeof entry.path);
    } else if (context.chart.operationMode == kOperationModeC) {
        flags |= kPrnFlagPrinterData;
        SPrintfS(record.calibPath, sizeof record.calibPath, "%s%s.dat", context.tempFolder.c_str(),
                 context.currentDriver.c_str());
    }
    if (index.rowSelector == 1) flags |= kPrnFlagModeRow1;
    record.flags = flags;
    record.version = kPrnVersionCurrent;
    record.mediaKey = index.mediaId;
    StrCpyS(record.productName, sizeof record.productName, kProductName);
}

}  // namespace workflow

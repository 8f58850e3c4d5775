#pragma once
// Completing the measuring plug-in's chart record before it is rendered: where the
// image goes, and the program's label items chained after the plug-in's items.

#include <string>

#include "common/calib_file.h"
#include "common/chart_tiff_info.h"
#include "common/types.h"
#include "workflow/chart/chart_image.h"
#include "workflow/measure/measuring_road.h"
#include "workflow/print/chart_label.h"

namespace workflow {

// Fixed fields of the serialised item list: every item starts with its type and the
// offset of the next item from the start of the list (0 for the last).
inline constexpr size_t kItemTypeOffset = 0;
inline constexpr size_t kItemNextOffset = 2;
inline constexpr size_t kItemHeaderBytes = 6;
// A type-2 item chooses one of its entries by the print resolution.
inline constexpr int16_t kItemTypeByResolution = 2;
inline constexpr size_t kResolutionChoiceOffset = 6;  // i16: the chosen entry
inline constexpr size_t kResolutionCountOffset = 8;   // i16: number of entries
inline constexpr size_t kResolutionEntriesOffset = 10;
inline constexpr size_t kResolutionEntryBytes = 170;  // begins with RESX, RESY (i16 each)

// The chart image's path in the service mode T:
// "<root>/OTRX Data/OTRX Chart/<short name>_<plug-in base name>_<index>.tif";
// empty when a name part would leave the folder.
std::filesystem::path ServiceChartPath(const std::filesystem::path& serviceDataRoot,
                                       const std::string& shortPrinterName, const std::string& deviceDllName,
                                       int32_t calibIndexId);

// Sets the output path (tempFolder + "TempChart.tif", or the service path in mode
// T) and, when the label record has items, appends them to the chart's items
// (a new std::malloc buffer; the old one is freed with std::free), turns on
// scaling and growing, and picks in every type-2 item the entry of the index's
// resolutions. FALSE when a record is missing, the item list does not hold
// together or a path does not fit; the chart record is then unchanged.
Bool16 CompleteChartRecord(const MeasureContext& context, const std::string& tempFolder, const CALIB_INFO& info,
                           CHART_TIFF_INFO* chart, const CHART_TIFF_INFO* labels,
                           const std::string& deviceDllName);

// The chart road's services for a print run: the label text of MakeChartLabel, the
// completion above into the run's temporary folder, and the application's
// printing time. `context` is copied; its chartRoad is not used.
ChartRoadServices MakeChartRoadServices(const MeasureContext& context, const ChartLabelContext& label,
                                        const std::string& tempFolder,
                                        std::function<int(uint16_t, uint16_t, int)> printingTime);

}  // namespace workflow

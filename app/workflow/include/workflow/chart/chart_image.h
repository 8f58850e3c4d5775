#pragma once
// Making one chart image: the measuring plug-in's chart record with the program's
// logo and label text added, rendered by the TIFF compositor into the record's
// output path, which the rasterizer then turns into the print file.

#include <cstdint>
#include <functional>
#include <string>

#include "common/calib_file.h"
#include "common/chart_tiff_info.h"
#include "common/types.h"
#include "common/xcr_param.h"
#include "workflow/measure/measuring_road.h"

namespace workflow {

// What the chart road takes from the print road and the application; the
// measuring context carries it (MeasureContext::chartRoad).
struct ChartRoadServices {
    // Printing time in seconds of a chart at (horizontal, vertical) resolution and
    // print size, 0 when unknown (the application's printing-time table).
    std::function<int(uint16_t, uint16_t, int)> printingTime;
    // The label text of the chart of an entry.
    std::function<std::string(const CALIB_INFO&)> chartLabel;
    // Sets the chart record's output path and appends the label record's items to
    // the chart's list. Item lists are std::malloc'ed; a replaced chart list is
    // freed by the completion.
    std::function<Bool16(const CALIB_INFO&, CHART_TIFF_INFO& chart, const CHART_TIFF_INFO& labels,
                         const std::string& deviceDllName)>
        completeChartRecord;
};

// The running time offset of a print run, kept in a CalibDateTime as a span:
// whole days in `day`, then hour, minute and second; year and month stay 0. A span
// that cannot be kept is marked invalid by 0xFFFF in every field.
int64_t ChartTimeSpanSeconds(const CalibDateTime& span);  // -1 when invalid
void AdvanceChartTimeSpan(CalibDateTime& span, int64_t seconds);

// Makes the chart image of an entry. With `advance`, the chart's printing time is
// added to it (whole minutes and seconds); the parameter block's top and left
// margins go to the outputs that are not null. False when the chart record, the
// labels or the rendering fail (the operator has been told).
Bool16 MakeChartImage(const MeasureContext& context, const LIST_DATA& entry, const std::string& deviceDllName,
                      CalibDateTime* advance, int32_t* topMargin, int32_t* leftMargin);

// Fills the label record with the logo and (except in operation mode T) the label
// text item. False, after telling the operator, when memory runs out.
Bool16 AddChartLabels(const MeasureContext& context, const CALIB_INFO& info, const XCR_PARAM& block,
                      CHART_TIFF_INFO& labels);

// Plug-in codes under which a compositor code is shown: -9 (out of memory) for
// 22, -2 (disk full) for 21, -10 for any other.
int32_t ChartCodeToPlugInError(int code);

}  // namespace workflow

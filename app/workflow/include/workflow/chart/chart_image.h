#pragma once
// Making one chart image: the measuring plug-in's chart record with the program's
// logo and label text added, rendered by the TIFF compositor into the record's
// output path, which the rasterizer then turns into the print file.

#include <cstdint>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"
#include "workflow/measure/measuring_road.h"

namespace workflow {

// Makes the chart image of an entry. With `advance`, the chart's printing time is
// added to it (whole minutes and seconds); the parameter block's top and left
// margins go to the outputs that are not null. False when the chart record, the
// labels or the rendering fail (the operator has been told).
Bool16 MakeChartImage(const MeasureContext& context, const LIST_DATA& entry, const std::string& deviceDllName,
                      CalibDateTime* advance, int32_t* topMargin, int32_t* leftMargin);

}  // namespace workflow

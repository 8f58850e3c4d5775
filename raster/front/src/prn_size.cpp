#include "prn_size.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "plugin/job_limits.h"
#include "plugin/plugin_shell.h"
#include "result_codes.h"
#include "tiff/tiff_handle.h"

namespace {

// The share of a resolution pair's dots expected to carry data.
constexpr plugin::SizeEstimateRow kFillTable[] = {
    {720, 720, 70},
    {1440, 720, 70},
    {1440, 1440, 60},
    {2880, 1440, 40},
};

// The page length goes out in 1/360 inch as a 32-bit number, 7 more in one command.
constexpr double kMostPageUnits = std::numeric_limits<int32_t>::max() - 7;

struct ChartTags {
    uint32_t width = 0;
    uint32_t length = 0;
    float xResolution = 0;
    float yResolution = 0;
    uint16_t unit = 0;
};

int ReadChartTags(const char* path, ChartTags* tags) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* tiff = TIFFOpen(path, "r");
    if (tiff == nullptr) return kRasterMissing;
    int result = kRasterOk;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tags->width) != 1 ||
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tags->length) != 1 ||
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &tags->xResolution) != 1) {
        result = kRasterReadError;
    } else if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &tags->yResolution) != 1) {
        result = kRasterNoVerticalResolution;
    } else if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &tags->unit) != 1) {
        result = kRasterReadError;
    }
    TIFFClose(tiff);
    if (result == kRasterOk && !TiffDirectoryHasTag(path, TIFFTAG_XRESOLUTION)) result = kRasterReadError;
    if (result == kRasterOk && !TiffDirectoryHasTag(path, TIFFTAG_YRESOLUTION))
        result = kRasterNoVerticalResolution;
    return result;
}

// Whole dots (or lines) of a length in inches at a resolution.
double WholeDots(uint32_t dpi, float inches) {
    return std::trunc(static_cast<double>(dpi) * static_cast<double>(inches));
}

// An inch resolution is used as a whole number of dots per inch; one that a
// 32-bit number cannot hold (or no number at all) sizes no page.
bool FitsWholeDpi(float resolution) {
    return std::isfinite(resolution) && resolution < 4294967296.0f;
}

// Dots across and lines of the raster the rasterizer prints: every chart pixel
// is expanded by the job's factor in both directions and converted
// horizontally by the conversion code.
double RasterDots(const ChartTags& tags, const PRNFILE_INFO& info) {
    const double conversion = info.hConversion >= 0 ? info.hConversion + 1.0 : 1.0;
    return static_cast<double>(tags.width) * info.expand * conversion;
}
double RasterLines(const ChartTags& tags, const PRNFILE_INFO& info) {
    return static_cast<double>(tags.length) * info.expand;
}

}  // namespace

void SetFreeSpaceQueryForTesting(std::function<std::optional<uint64_t>(const std::string& folder)> query) {
    plugin::SetFreeSpaceQueryForTesting(std::move(query));
}

int EstimatePrnSize(const PRNFILE_INFO* info, uint64_t* bytes, float* heightInches, float* widthInches) {
    if (info == nullptr || bytes == nullptr || heightInches == nullptr || widthInches == nullptr) {
        return kRasterInvalid;
    }
    ChartTags tags;
    const int read = ReadChartTags(info->inputPath, &tags);
    if (read != kRasterOk) return read;
    if (!(tags.xResolution > 0) || !(tags.yResolution > 0) || tags.width < 1 || tags.length < 1) {
        return kRasterInvalid;
    }

    if (tags.unit == RESUNIT_CENTIMETER) {
        *widthInches = static_cast<float>(tags.width / (tags.xResolution * 2.54));
        *heightInches = static_cast<float>(tags.length / (tags.yResolution * 2.54));
    } else {
        if (!FitsWholeDpi(tags.xResolution) || !FitsWholeDpi(tags.yResolution)) return kRasterInvalid;
        const auto xDpi = static_cast<uint32_t>(tags.xResolution);
        const auto yDpi = static_cast<uint32_t>(tags.yResolution);
        // A resolution below 1 dpi truncates to 0 and would divide by zero.
        if (xDpi == 0 || yDpi == 0) return kRasterInvalid;
        *widthInches = static_cast<float>(tags.width) / static_cast<float>(xDpi);
        *heightInches = static_cast<float>(tags.length) / static_cast<float>(yDpi);
    }

    // A chart wider than any paper, or longer than the page set-up's 32-bit length in 1/360 inch,
    // prints on no page: the job is invalid, whatever the disk holds.
    if (!(*widthInches <= plugin::kWidestPaperInches) || !(*heightInches * 360.0 <= kMostPageUnits)) {
        return kRasterInvalid;
    }

    const auto hDpi = static_cast<uint32_t>(info->hResolution);
    const auto vDpi = static_cast<uint32_t>(info->vResolution);
    const std::optional<int> percent = plugin::EstimatePercent(kFillTable, hDpi, vDpi);
    if (!percent) return kRasterInvalid;

    // The page at the job's resolution, and the raster the expansion and
    // conversion factors make of the chart's pixels: a record whose factors do
    // not match its chart can ask for far more than its page, so the larger of
    // the two is what the volume must hold.
    const double pageDots = WholeDots(hDpi, *widthInches) * WholeDots(vDpi, *heightInches);
    const double rasterDots = RasterDots(tags, *info) * RasterLines(tags, *info);
    *bytes = plugin::EstimateBytes(std::max(pageDots, rasterDots), *percent);
    return kRasterOk;
}

int EstimatePrnSize(const PRNFILE_INFO* info, uint64_t* bytes) {
    float heightInches = 0;
    float widthInches = 0;
    return EstimatePrnSize(info, bytes, &heightInches, &widthInches);
}

int CheckDiskSpace(const char* path, uint64_t bytes) {
    // A volume that cannot be asked is an invalid job here.
    return plugin::CheckDiskSpace(path, bytes, kRasterInvalid);
}


/*
 * Opens a TIFF and accepts it only when its tags describe the chart layout the caller can read.
 * ReadTiffInfo opens the file and CheckLayout walks the tags, filling a local TiffInfo that
 * reaches the caller only after the last check. The result tells the cases apart:
 * kRasterQueryFailed for a file that does not open, kRasterReadError for a tag that cannot be
 * read, kRasterInvalid for a value that is not accepted.
 */
#include <memory>

#include "joblayer/data_input.h"
#include "plugin/result_codes.h"
#include "tiff/tiff_handle.h"

namespace joblayer {

namespace {

bool AcceptedResolution(float value) {
    // Exact comparison works because these whole numbers have exact float values; 719.9 is
    // refused.
    return value == 90.0f || value == 180.0f || value == 360.0f || value == 720.0f;
}

int CheckLayout(const char* path, TIFF* tiff, TiffInfo* out, uint16_t samplesPerPixel) {
    TiffInfo info;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &info.width) != 1 ||
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &info.height) != 1 ||
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &info.xResolution) != 1 ||
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &info.yResolution) != 1) {
        return kRasterReadError;
    }
    if (!AcceptedResolution(info.xResolution) || !AcceptedResolution(info.yResolution)) {
        // libtiff keeps one flag for both resolutions and reports a missing one as 0: the
        // directory itself tells a missing tag from a wrong value.
        const bool missing = !TiffDirectoryHasTag(path, TIFFTAG_XRESOLUTION) ||
                             !TiffDirectoryHasTag(path, TIFFTAG_YRESOLUTION);
        return missing ? kRasterReadError : kRasterInvalid;
    }
    // Only a horizontal excess is refused: 720 x 360 gives 2 and passes, 720 x 180 gives 4 and
    // fails, 180 x 720 gives 0.25 and passes.
    if (info.xResolution / info.yResolution > 2.0f) return kRasterInvalid;
    uint16_t unit = 0, compression = 0, bits = 0, samples = 0, photometric = 0, planar = 0, extraCount = 0;
    uint16_t* extra = nullptr;
    uint64_t* offsets = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) != 1) return kRasterReadError;
    if (unit != RESUNIT_INCH) return kRasterInvalid;
    info.resolutionUnit = unit;
    if (TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression) != 1) return kRasterReadError;
    if (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW) return kRasterInvalid;
    if (TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits) != 1) return kRasterReadError;
    if (bits != 8) return kRasterInvalid;
    if (TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1) return kRasterReadError;
    if (samples != samplesPerPixel) return kRasterInvalid;
    info.samplesPerPixel = samples;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 1) return kRasterReadError;
    // Separated data has four base inks, so 8 samples need 4 extra ones. The subtraction is done
    // in int: a count below 4 turns negative and matches nothing.
    if (extraCount != samplesPerPixel - 4) return kRasterInvalid;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return kRasterReadError;
    if (photometric != PHOTOMETRIC_SEPARATED) return kRasterInvalid;
    if (TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar) != 1) return kRasterReadError;
    if (planar != PLANARCONFIG_CONTIG) return kRasterInvalid;
    // Only the presence of the offsets is checked; the array belongs to libtiff and must not be
    // freed here.
    if (TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) != 1 || offsets == nullptr)
        return kRasterReadError;
    // A null out is allowed for a caller that wants only the verdict.
    if (out != nullptr) *out = info;
    return kRasterOk;
}

}  // namespace

int ReadTiffInfo(const char* path, TiffInfo* info, uint16_t samplesPerPixel) {
    if (path == nullptr || path[0] == '\0') return kRasterInvalid;
    try {
        // Declared before the handle so that it is destroyed after TIFFClose has run.
        TiffMessages messages;
        std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(OpenTiffQuietly(path, "r", &messages), &TIFFClose);
        if (!tiff) return kRasterQueryFailed;
        return CheckLayout(path, tiff.get(), info, samplesPerPixel);
    } catch (...) {
        return kRasterInternal;
    }
}

}  // namespace joblayer

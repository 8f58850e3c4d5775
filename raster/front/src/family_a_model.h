#pragma once
// What one family-A plug-in is made of: the front end is the same for every model; a model gives its
// media and resolution tables, the names of its halftone resources, its argument keys and keywords, the
// form of its size estimate, its print-file writer and what its rasterizer does differently.

#include <cstdio>
#include <cstdint>
#include <memory>
#include <span>

#include "common/prnfile_info.h"
#include "qhr_main.h"

// One row of a media and resolution table: the row matches a job by media id (or by media key in a key
// table) and both resolutions, and gives the rasterizer's media code, output type, bits per colour and
// micro-dot setting.
struct MediaModeRow {
    int32_t mediaId;
    int32_t hDpi;
    int32_t vDpi;
    int32_t media;
    int32_t outputType;
    int32_t bits;
    const char* microDot;
};

// The halftone resources by black ink (index 0 or 1): a sub-folder of the resource folder (empty for
// the folder itself) and the file-name stem.
struct ResourceNaming {
    const char* folder[2];
    const char* fname[2];
};

// The print-file writer of a model: the job header before the raster data, the trailer after them.
class FamilyAWriter {
public:
    virtual ~FamilyAWriter() = default;
    // The page size in inches, for the writers that set a page format in the header.
    virtual void SetPageSize(float widthInches, float heightInches) {
        (void)widthInches;
        (void)heightInches;
    }
    // Writes the header to the job's print-file stream; 0 or a result code.
    virtual int WriteHeader(const PRNFILE_INFO* info, FILE* printFile) = 0;
    // Appends the trailer to the same stream; 0 or a result code.
    virtual int WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) = 0;
};

struct FamilyAModel {
    std::span<const MediaModeRow> modes;
    // Rows matched by the record's media key instead of its media id, tried before the modes.
    std::span<const MediaModeRow> keyModes;
    ResourceNaming resources;
    // Whether the argument list carries p_path and extension_param after sv_mode (18 keys, not 16).
    bool paperPathKeys;
    // Whether the size estimate gives the page size too (set on the writer before the header).
    bool estimatePageSize;
    std::unique_ptr<FamilyAWriter> (*makeWriter)();
    // The keyword set, page format, print output and close guard of the rasterizer.
    QhrVariant rasterizer;
    // The sub-folder of the resource folder handed to the print output; null for none.
    const char* interleaveFolder;
};

// The first model, whose behaviour every other one varies.
const FamilyAModel& HalftoneA1Model();

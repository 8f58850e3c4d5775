#pragma once
// The job framing of a print file: the header written before the raster data and
// the trailer appended after them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "family_a_model.h"

// Writes all bytes; 0, kRasterDiskFull or kRasterWriteError on a short write,
// kRasterInvalid for a null data pointer or stream.
int WritePrnData(const void* data, size_t length, FILE* stream);

// The writer of HalftoneA1.
class CCreatePrnFile : public FamilyAWriter {
public:
    // Page size in 1/360 inch from the chart's size in inches.
    void SetPageSize(float widthInches, float heightInches) override;
    // Writes the job header to the print file's stream; 0 or a result code (kRasterCannotOpen
    // without a stream). Bytes still buffered in the stream are the stream owner's to flush.
    int WriteHeader(const PRNFILE_INFO* info, FILE* printFile) override;
    // Appends the trailer (with the nozzle pattern when the job asks for it).
    int WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) override;

    // The steps of the two writers; each throws its result code.
    int MakeJobName(const PRNFILE_INFO* info);
    void WritePageSetup(const PRNFILE_INFO* info, FILE* stream);
    void AppendNozzlePattern(const PRNFILE_INFO* info, FILE* stream, const char* resourceFolder);
    // Reads NozzlePattern.prn into data, cut after the last CR that precedes a form feed.
    int LoadNozzlePattern(std::vector<uint8_t>* data, const char* resourceFolder);
    void FreeData();

    uint32_t pageLength() const { return pageLength_; }
    uint32_t pageWidth() const { return pageWidth_; }

private:
    friend void WriteRemoteSetup(const CCreatePrnFile& job, const PRNFILE_INFO* info, FILE* stream);

    uint32_t pageLength_ = 0;         // 1/360 inch
    uint32_t pageWidth_ = 0;          // 1/360 inch
    std::vector<uint8_t> jobStart_;   // JS record
    std::vector<uint8_t> jobHeader_;  // JH record
    uint8_t miCode_ = 0;
    uint8_t phCode_ = 0;
    uint8_t inkCode_ = 0;
    uint8_t paperPath_[2] = {0, 0};
    std::vector<uint8_t> nozzlePattern_;
};

// The remote-mode set-up of the header (media, ink, paper path).
void WriteRemoteSetup(const CCreatePrnFile& job, const PRNFILE_INFO* info, FILE* stream);

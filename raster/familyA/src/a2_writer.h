#pragma once
// The print-file writer of HalftoneA2: one remote-mode block with the job's media, ink and paper settings
// and the page set-up in the header, and a trailer that asks the printer for its own nozzle check.

#include <cstdint>
#include <cstdio>

#include "family_a_model.h"
#include "printfile/framing.h"

namespace family_a::a2 {

class CCreatePrnFile : public FamilyAWriter {
public:
    // Page size in 1/360 inch from the chart's size in inches.
    void SetPageSize(float widthInches, float heightInches) override;
    // Writes the header to the job's print-file stream; 0 or a result code (kRasterCannotOpen without a
    // stream). The job's settings are checked before anything is written.
    int WriteHeader(const PRNFILE_INFO* info, FILE* printFile) override;
    // Appends the trailer; the resource folder is not used.
    int WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) override;

    // The job name and the remote-mode values of the job: 0, kRasterInternal or kRasterInvalid.
    int MakeJobName(const PRNFILE_INFO* info);
    // The page set-up after the remote-mode block; throws its result code.
    void WritePageSetup(const PRNFILE_INFO* info, FILE* stream);

    uint32_t pageLength() const { return pageLength_; }
    uint32_t pageWidth() const { return pageWidth_; }
    uint8_t snValue() const { return snValue_; }
    uint8_t phValue() const { return phValue_; }

private:
    friend void WriteRemoteSetup(const CCreatePrnFile& job, const PRNFILE_INFO* info, FILE* stream);

    uint32_t pageLength_ = 0;  // 1/360 inch
    uint32_t pageWidth_ = 0;   // 1/360 inch
    printfile::Bytes jobStart_;
    uint8_t snValue_ = 0;
    uint8_t paperByte_ = 0;
    uint8_t autoCut_ = 0;
    uint8_t inkCode_ = 0;
    uint8_t phValue_ = 0;
};

// The remote-mode records of the header and the block's exit; throws its result code.
void WriteRemoteSetup(const CCreatePrnFile& job, const PRNFILE_INFO* info, FILE* stream);
// The printer's nozzle check in place of a stored pattern: a feed of half an inch unless the paper is
// code 3, then a remote-mode block holding the request; throws its result code.
void WriteNozzleCheckRequest(const PRNFILE_INFO* info, FILE* stream);

}  // namespace family_a::a2

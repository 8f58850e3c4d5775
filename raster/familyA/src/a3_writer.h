#pragma once
// The print-file writer of HalftoneA3 and HalftoneA4: two remote-mode blocks with time records and the
// printer set-up in the header (the rasterizer writes the page format), and a trailer that prints the
// stored nozzle pattern on a page format of its own and ends the job in two remote-mode blocks.

#include <cstdint>
#include <cstdio>

#include "family_a_model.h"
#include "printfile/framing.h"

namespace family_a::a3 {

// The nozzle pattern's page length at 720 and at 1440 dpi: the one value in which the models differ.
struct PatternPageLengths {
    uint32_t at720;
    uint32_t at1440;
};

class CCreatePrnFile : public FamilyAWriter {
public:
    explicit CCreatePrnFile(PatternPageLengths pageLengths) : pageLengths_(pageLengths) {}

    // Writes the header to the job's print-file stream; 0 or a result code (kRasterCannotOpen without a
    // stream). The job's settings are taken before anything is written.
    int WriteHeader(const PRNFILE_INFO* info, FILE* printFile) override;
    // Appends the trailer; with flag bit 0 the nozzle pattern of the resource folder is read first.
    int WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) override;

    // The job name and the remote-mode values of the job: 0 or kRasterInternal.
    int MakeJobName(const PRNFILE_INFO* info);
    // "TI" with the local time of the platform clock; throws its result code.
    static void WriteTimeStamp(FILE* stream);
    // The nozzle pattern's page length: v_res itself on roll paper (259), else the model's length at 720
    // or 1440 dpi, else 0.
    uint32_t PatternPageLength(const PRNFILE_INFO& info) const;

    uint8_t usValue() const { return usValue_; }
    uint8_t exValue() const { return exValue_; }

private:
    PatternPageLengths pageLengths_;
    printfile::Bytes jobStart_;
    printfile::Bytes jobHeader_;
    uint8_t paper_[2] = {0, 0};
    uint8_t exValue_ = 0;
    uint8_t usValue_ = 0;
    uint8_t media_ = 0;
    uint8_t unit_[3] = {0, 0, 0};
};

}  // namespace family_a::a3

#pragma once
// The family-E print-file writer: the family-D writer with one remote-mode job set-up block built
// from the print-header row (ink, paper, PH and EX values), the shorter printer set-up, paper code 3
// as the one printed without margins, the mode number of the print-mode row's column 13 and the
// library's generation E.

#include <cstdint>
#include <filesystem>

#include "familyD/front/create_prn_brn.h"

namespace familyE {

class CCreatePrnBrnt : public familyD::CCreatePrnBrn {
public:
    CCreatePrnBrnt(const PRNFILE_INFO* info, std::filesystem::path resourceFolder);

    // The job set-up block; throws kRasterInvalid for a black ink other than 0 and 1, a paper code
    // outside the paper-code table or a missing print-header row.
    printfile::Bytes BuildJobSetup(const joblayer::PrintHeaderRow* header) const;

protected:
    void WriteJobSetup(const joblayer::PrintHeaderRow* header) override;
};

}  // namespace familyE

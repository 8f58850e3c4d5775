#pragma once
// The writer of HalftoneC1: the job set-up of the family-C printer (job names, product name, system
// text, media, paper and PH values), its own interleave start, and the page end that asks the printer
// for its nozzle check.

#include <cstdint>

#include "create_prn_tolv.h"

namespace joblayer {

class CCreatePrnQirf : public CCreatePrnTolv {
public:
    CCreatePrnQirf(const PRNFILE_INFO* info, uint16_t remote);

    // Starts the interleave engine with family C's set-up and the black ink's raster colour.
    int StartRaster(const HalftoneParam* param, const PrintModeRow* mode, float widthInches,
                    float lengthInches) override;

    // The remote-mode job set-up; throws kRasterInvalid for an auto cut or black ink other than 0 or 1,
    // or a media and paper code without a PH value.
    printfile::Bytes BuildJobSetup() const;

    // The PH value of a media on a paper code, -1 when the table has no row for it.
    static int PhValue(int32_t mediaId, int32_t paperCode);

protected:
    void WriteJobSetup(const PrintHeaderRow* header) override;
    const SvStartProfile& StartProfile() const override;
    void SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const override;

private:
    uint16_t remote_;
};

}  // namespace joblayer

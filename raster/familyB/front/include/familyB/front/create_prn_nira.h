#pragma once
// The family-B print-file writer: a remote-mode job set-up of its own (a record table), the raster
// hand-off of the newer job layer for ten ink channels, a page end that asks the printer for its own
// nozzle check, and a job end without the IR record. Flags 0x40, 0x80 and 0x100 drop parts of the
// framing for jobs that are appended to another print file.

#include <cstdint>

#include "joblayer/create_prn.h"

namespace familyB {

// What sets one family-B writer apart from another.
struct NiraVariant {
    bool userSettingRecord;  // the "US" record between PP and the first AC
};
inline constexpr NiraVariant kNiraB1{false};
inline constexpr NiraVariant kNiraB2{true};

class CCreatePrnNira : public joblayer::CCreatePrnVesK {
public:
    CCreatePrnNira(const PRNFILE_INFO* info, NiraVariant variant);

    // The job set-up block; throws kRasterInvalid for an auto cut or black ink other than 0 or 1, or a
    // paper code outside the PP table.
    printfile::Bytes BuildJobSetup(const joblayer::PrintHeaderRow& header) const;

protected:
    void WritePreamble() override;
    void WriteJobSetup(const joblayer::PrintHeaderRow* header) override;
    void WritePageEnd() override;
    void WriteJobEnd() override;
    const SvStartProfile& StartProfile() const override;
    // The page length counts the top margin and a fixed allowance below the image, each in whole
    // 1/360 inch.
    void SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const override;
    int Channels() const override { return 10; }

private:
    NiraVariant variant_;
};

}  // namespace familyB

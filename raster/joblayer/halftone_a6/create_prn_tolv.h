#pragma once
// The writer of HalftoneA6: a job set-up with the workstation's host name, the system text and the
// product name, a page set-up without top feed, and a page end that asks the printer for its own
// nozzle check.

#include <cstdint>
#include <string>

#include "joblayer/create_prn.h"

namespace joblayer {

class CCreatePrnTolv : public CCreatePrnVesK {
public:
    CCreatePrnTolv(const PRNFILE_INFO* info, uint16_t remote);

    // The job set-up block; throws kRasterInvalid for an auto cut or black ink other than 0 or 1, or a
    // media without a PH value.
    printfile::Bytes BuildJobSetup() const;

    // The media code of the SN B0 record, and the PH value of a media id (-1 when it has none).
    static uint8_t MediaCode(int32_t mediaId, int32_t paperCode);
    static int PhValue(int32_t mediaId);

protected:
    void WriteJobSetup(const PrintHeaderRow* header) override;
    void WritePageEnd() override;
    const SvStartProfile& StartProfile() const override;
    void SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const override;

private:
    uint16_t remote_;
};

// The system text of the HD record: "WinNT<major>.<minor>" when the system is of that family, cut to the
// buffer; false (and an empty buffer) otherwise. The text is always terminated inside the buffer.
bool GetOsVersionText(char* buffer, size_t size);

}  // namespace joblayer

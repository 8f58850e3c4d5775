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

// Text padded with blanks (or cut) to a field's width.
printfile::Bytes BlankPaddedField(const std::string& text, size_t width);

// How an HD record shows a system text that cannot be made: 00 00 and blanks, or blanks alone.
enum class SystemTextUnavailable { zeroesAndBlanks, blanks };
// The two HD records: the job's product name in 40 characters, then the system text in 10, both
// padded with blanks.
void AppendProductAndSystemRecords(printfile::Bytes& out, const PRNFILE_INFO& info,
                                   SystemTextUnavailable unavailable);

// The system text of the HD record: "WinNT<major>.<minor>" when the system is of that family, cut to the
// buffer; false (and an empty buffer) otherwise. The text is always terminated inside the buffer.
bool GetOsVersionText(char* buffer, size_t size);

}  // namespace joblayer

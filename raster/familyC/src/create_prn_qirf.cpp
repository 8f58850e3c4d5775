/*
 * Builds the remote-mode job block and adapts the raster start for this printer. BuildJobSetup
 * checks the job fields, then joins the job records, the product and system records and the record
 * table, whose variable bytes come from a short array of job values. WriteJobSetup sends the
 * result only for a non-zero remote value. The page and raster starts run the base class first and
 * then add to what it has done.
 */
#include "create_prn_qirf.h"

#include "plugin/result_codes.h"
#include "svout/commands.h"
#include "svout/start.h"

namespace joblayer {

using printfile::Bytes;

namespace {

// The numbers count from 1, while the values array in BuildJobSetup starts at index 0: kMedia
// belongs to its first entry and kPh to its sixth. The two orders have to change together, or job
// values land in the wrong records.
enum JobValue : uint8_t { kMedia = 1, kPaperP, kPaperQ, kAutoCut, kInk, kPh };

// The records after the two HD records, up to the remote-mode exit.
constexpr printfile::RecordSpec kQirfJobSetup[] = {
    {"MI", 4, {0, 1, 0, 0}, {0, 0, kMedia, 0}},
    {"SN", 3, {0, 0x01, 0}, {}},
    {"SN", 3, {0, 0x08, 0}, {}},
    {"SN", 3, {0, 0x02, 0}, {}},
    {"SN", 3, {0, 0x03, 0}, {}},
    {"SN", 3, {0, 0x04, 0}, {}},
    {"SN", 3, {0, 0x82, 0}, {}},
    {"SN", 3, {0, 0x05, 0}, {}},
    {"SN", 3, {0, 0x80, 0}, {}},
    {"SN", 3, {0, 0x81, 0}, {}},
    {"SN", 3, {0, 0x84, 0}, {}},
    {"FP", 3, {0, 0, 0}, {}},
    {"PP", 3, {0}, {0, kPaperP, kPaperQ}},
    {"AC", 2, {0}, {0, kAutoCut}},
    {"AC", 2, {0, 0x40}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x05, 0}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x14, 0}, {}},
    {"DR", 4, {0, 0x40, 0, 0}, {}},
    {"DR", 4, {0, 0x01, 0, 0}, {}},
    {"IK", 2, {0}, {0, kInk}},
    {"PH", 2, {0}, {0, kPh}},
    {"IR", 2, {0, 3}, {}},
};

// The PH value by media id and paper code; paper code 0 stands for any paper.
struct MediaPh {
    int32_t mediaId;
    int32_t paperCode;
    uint8_t ph;
};
constexpr MediaPh kMediaPhTable[] = {
    {15, 0, 2},  {137, 0, 3}, {138, 0, 3}, {139, 0, 3}, {140, 0, 2}, {141, 0, 2}, {11, 0, 3}, {12, 0, 3},
    {13, 0, 3},  {142, 0, 3}, {143, 0, 2}, {25, 0, 5},  {16, 0, 3},  {39, 2, 5},  {39, 3, 3},
};

// The room below the image for the end-of-page feed of 0.6 inch, in 1/360 inch.
constexpr int32_t kPageEndFeedAllowance = 216;

}  // namespace

CCreatePrnQirf::CCreatePrnQirf(const PRNFILE_INFO* info, uint16_t remote)
    : CCreatePrnTolv(info, remote), remote_(remote) {}

int CCreatePrnQirf::PhValue(int32_t mediaId, int32_t paperCode) {
    // The first matching row wins, so a row with paper code 0 would hide later rows of the same
    // media. Media 39 has no such row: paper 2 gives 5, paper 3 gives 3, and any other paper falls
    // through to -1.
    for (const MediaPh& row : kMediaPhTable) {
        if (row.mediaId == mediaId && (row.paperCode == 0 || row.paperCode == paperCode)) return row.ph;
    }
    return -1;
}

Bytes CCreatePrnQirf::BuildJobSetup() const {
    const PRNFILE_INFO& info = *info_;
    if (info.autoCut != 0 && info.autoCut != 1) throw int(kRasterInvalid);
    if (info.blackInk != 0 && info.blackInk != 1) throw int(kRasterInvalid);
    const int ph = PhValue(info.mediaId, info.paperCode);
    if (ph < 0) throw int(kRasterInvalid);
    const auto paper = static_cast<uint32_t>(info.paperCode);
    // The paper code goes low byte first, so 0x0102 is sent as 2, 1. The media id fits its byte
    // because PhValue has already refused ids outside its table, whose largest is 143.
    const uint8_t values[] = {uint8_t(info.mediaId),
                              uint8_t(paper),
                              uint8_t(paper >> 8),
                              uint8_t(info.autoCut),
                              uint8_t(info.blackInk == 0 ? '1' : 'Q'),
                              uint8_t(ph)};

    const std::string jobName = printfile::JobName(info.hResolution, info.vResolution);
    Bytes out;
    printfile::AppendRemoteEnter(out);
    for (const Bytes& record : {printfile::JobStartRecord(jobName), printfile::JobHeaderRecord(jobName),
                                printfile::JobUserRecord()}) {
        out.insert(out.end(), record.begin(), record.end());
    }

    AppendProductAndSystemRecords(out, info, SystemTextUnavailable::blanks);
    printfile::AppendRecordTable(out, kQirfJobSetup, values);
    printfile::AppendRemoteExit(out);
    printfile::Append(out, {printfile::ESC, '@'});
    return out;
}

void CCreatePrnQirf::WriteJobSetup(const PrintHeaderRow*) {
    // With a remote value of 0 the block is not even built, so the field checks in BuildJobSetup
    // do not run either.
    if (remote_ != 0) WriteBytes(BuildJobSetup());
}

const SvStartProfile& CCreatePrnQirf::StartProfile() const {
    return kSvStartQirf;
}

void CCreatePrnQirf::SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const {
    CCreatePrnTolv::SetStartPage(request, widthInches, lengthInches);
    // The allowance is added to the length the base call leaves in the request, so that call has
    // to come first. Paper code 3 gets no allowance even with the flag set.
    if ((info_->flags & kPrnFlagNozzlePattern) != 0 && info_->paperCode != 3) {
        request.page_length += kPageEndFeedAllowance;
    }
}

int CCreatePrnQirf::StartRaster(const HalftoneParam* param, const PrintModeRow* mode, float widthInches,
                                float lengthInches) {
    const int result = CCreatePrnTolv::StartRaster(param, mode, widthInches, lengthInches);
    // The ink colour is set only after a successful start. Here a value other than 1 counts as 0
    // and does not throw.
    if (result == kRasterOk) svout_set_black_ink(info_->blackInk == 1 ? 1 : 0);
    return result;
}

}  // namespace joblayer

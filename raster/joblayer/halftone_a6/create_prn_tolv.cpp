/*
 * Builds the parts of the print file in which this writer differs from CCreatePrnVesK, by
 * overriding its virtual methods. BuildJobSetup checks the job, reduces it to six byte values and
 * has a record table place them among fixed bytes; WriteJobSetup then sends the finished block in
 * one piece. WritePageEnd closes the page as the job's flags ask, and SetStartPage fills in the
 * page size. Media data come from two small tables searched by id, and the job itself is only
 * read, through info_.
 */
#include "create_prn_tolv.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "nozzle_check_request.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "svout/start.h"

namespace joblayer {

using printfile::Bytes;

namespace {

// Positions in the values array of BuildJobSetup, counted from 1 because a 0 in a record's second
// list marks a byte without a job value. Enum and array must keep the same order: kInk is 5 and
// stands for values[4].
enum JobValue : uint8_t { kMediaCode = 1, kPaperP, kPaperQ, kAutoCut, kInk, kPh };

// The records between the two HD records and the remote-mode exit.
constexpr printfile::RecordSpec kTolvJobSetup[] = {
    {"SN", 3, {0, 0xB0}, {0, 0, kMediaCode}},
    {"SN", 3, {0, 0x01, 0}, {}},
    {"SN", 3, {0, 0x08, 0}, {}},
    {"SN", 3, {0, 0x02, 0}, {}},
    {"SN", 3, {0, 0x03, 0}, {}},
    {"SN", 3, {0, 0x04, 0}, {}},
    {"SN", 3, {0, 0x82, 0x47}, {}},
    {"SN", 3, {0, 0x05, 0x33}, {}},
    {"SN", 3, {0, 0x80, 0}, {}},
    {"SN", 3, {0, 0x81, 0}, {}},
    {"SN", 3, {0, 0x09, 0}, {}},
    {"SN", 3, {0, 0x84, 0}, {}},
    {"SN", 3, {0, 0x85, 0}, {}},
    {"FP", 3, {0, 0, 0}, {}},
    {"PP", 3, {0}, {0, kPaperP, kPaperQ}},
    {"AC", 2, {0}, {0, kAutoCut}},
    {"AC", 2, {0, 0x40}, {}},
    {"DR", 4, {0, 0x40, 0, 0}, {}},
    {"DR", 4, {0, 0x01, 0, 0}, {}},
    {"IK", 2, {0}, {0, kInk}},
    {"EX", 6, {0, 0, 0, 0, 0x05, 0}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x14, 0}, {}},
    {"PH", 2, {0}, {0, kPh}},
    {"IR", 2, {0, 3}, {}},
};

struct MediaPh {
    int32_t mediaId;
    uint8_t ph;
};
// A medium missing here is refused by BuildJobSetup even when it has a print mode, so these ids
// must cover those of kMedia in profile_a6.cpp.
constexpr MediaPh kPhValues[] = {
    {2, 2},  {12, 2}, {38, 3}, {16, 3}, {72, 3}, {39, 3}, {17, 3}, {73, 3}, {80, 3}, {71, 3},
    {74, 2}, {75, 2}, {4, 3},  {13, 3}, {5, 3},  {14, 3}, {6, 3},  {15, 3}, {56, 3}, {76, 3},
    {77, 3}, {78, 2}, {79, 2}, {10, 5}, {63, 5}, {7, 3},  {61, 3}, {55, 5}, {52, 3},
};

// Media sent under another code on a paper: {media id, paper code, code}.
struct MediaOnPaper {
    int32_t mediaId;
    int32_t paperCode;
    uint8_t code;
};
// Media 12 on paper 1 goes out as 2, and media 2 on paper 3 as 12; a pair that is not listed keeps
// its own id.
constexpr MediaOnPaper kMediaCodes[] = {{2, 3, 12}, {12, 1, 2}, {12, 2, 2}};

constexpr size_t kProductField = 40;
constexpr size_t kSystemField = 10;
// The feed before the nozzle check, in tenths of an inch.
constexpr int kNozzleCheckFeedTenths = 6;
// The page length's allowance below the image: 6 mm in 1/360 inch, 85.04 raised to a whole number.
constexpr int32_t kPageLengthAllowance = 86;

}  // namespace

// The field starts out all blanks, so a short text needs no further padding and an empty one gives
// a blank field; a longer text loses its end without notice.
Bytes BlankPaddedField(const std::string& text, size_t width) {
    Bytes field(width, ' ');
    std::memcpy(field.data(), text.data(), std::min(text.size(), width));
    return field;
}

void AppendProductAndSystemRecords(Bytes& out, const PRNFILE_INFO& info, SystemTextUnavailable unavailable) {
    Bytes product{0, 1};
    // strnlen stops at the array's size, so a product name that fills it without a terminator is
    // still read within bounds.
    const Bytes productName = BlankPaddedField(
        std::string(info.productName, strnlen(info.productName, kPrnProductNameSize)), kProductField);
    product.insert(product.end(), productName.begin(), productName.end());
    printfile::AppendRecord(out, "HD", product);

    // Each branch below adds ten bytes, which keeps the record body at twelve: 2 + 10 with a text
    // or blanks alone, 2 + 2 + 8 with zeroes and blanks.
    Bytes system{0, 2};
    char text[kSystemField + 1];
    if (GetOsVersionText(text, sizeof text)) {
        const Bytes field = BlankPaddedField(text, kSystemField);
        system.insert(system.end(), field.begin(), field.end());
    } else if (unavailable == SystemTextUnavailable::zeroesAndBlanks) {
        printfile::Append(system, {0, 0});
        system.insert(system.end(), kSystemField - 2, ' ');
    } else {
        system.insert(system.end(), kSystemField, ' ');
    }
    printfile::AppendRecord(out, "HD", system);
}

bool GetOsVersionText(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return false;
    std::memset(buffer, 0, size);
    const std::optional<std::string> text = platform::OsVersionText();
    if (!text) return false;
    // Cut to the buffer and always terminated, so that no reader runs past it.
    const size_t length = std::min(text->size(), size - 1);
    // The terminator is a zero left by the memset above: with a size of 11, at most 10 characters
    // are copied and the last byte stays 0.
    std::memcpy(buffer, text->data(), length);
    return true;
}

// The base gets an empty nozzle pattern path, since WritePageEnd asks for the nozzle check with a
// command instead.
CCreatePrnTolv::CCreatePrnTolv(const PRNFILE_INFO* info, uint16_t remote)
    : CCreatePrnVesK(info, {}, remote), remote_(remote) {}

uint8_t CCreatePrnTolv::MediaCode(int32_t mediaId, int32_t paperCode) {
    for (const MediaOnPaper& row : kMediaCodes) {
        if (row.mediaId == mediaId && row.paperCode == paperCode) return row.code;
    }
    // Only the low byte of an unlisted id is kept.
    return static_cast<uint8_t>(mediaId);
}

int CCreatePrnTolv::PhValue(int32_t mediaId) {
    for (const MediaPh& row : kPhValues) {
        if (row.mediaId == mediaId) return row.ph;
    }
    return -1;
}

Bytes CCreatePrnTolv::BuildJobSetup() const {
    const PRNFILE_INFO& info = *info_;
    // The checks come before the first byte is built, so a refused job yields an exception and no
    // partial block.
    if (info.autoCut != 0 && info.autoCut != 1) throw int(kRasterInvalid);
    if (info.blackInk != 0 && info.blackInk != 1) throw int(kRasterInvalid);
    const int ph = PhValue(info.mediaId);
    if (ph < 0) throw int(kRasterInvalid);
    const auto paper = static_cast<uint32_t>(info.paperCode);
    // The paper code is split low byte first and anything above 16 bits is dropped: 0x0102 gives
    // 02, then 01. The ink goes out as a character, '1' for 0 and 'Q' for 1.
    const uint8_t values[] = {MediaCode(info.mediaId, info.paperCode),
                              uint8_t(paper),
                              uint8_t(paper >> 8),
                              uint8_t(info.autoCut),
                              uint8_t(info.blackInk == 0 ? '1' : 'Q'),
                              uint8_t(ph)};

    const std::string jobName = printfile::JobName(info.hResolution, info.vResolution);
    Bytes out;
    printfile::AppendRemoteEnter(out);
    const Bytes start = printfile::JobStartRecord(jobName);
    out.insert(out.end(), start.begin(), start.end());

    Bytes host(6, 0);
    printfile::Append(host, platform::HostName());
    printfile::AppendRecord(out, "JH", host);
    const Bytes user = printfile::JobUserRecord();
    out.insert(out.end(), user.begin(), user.end());

    AppendProductAndSystemRecords(out, info, SystemTextUnavailable::zeroesAndBlanks);

    printfile::AppendRecordTable(out, kTolvJobSetup, values);
    printfile::AppendRemoteExit(out);
    printfile::Append(out, {printfile::ESC, '@'});
    return out;
}

void CCreatePrnTolv::WriteJobSetup(const PrintHeaderRow*) {
    // A remote value of 0 leaves out the whole block, and with it the checks on cut, ink and
    // media. The header row is not used, so it may be null.
    if (remote_ != 0) WriteBytes(BuildJobSetup());
}

void CCreatePrnTolv::WritePageEnd() {
    Bytes out;
    if ((info_->flags & kPrnFlagNozzlePattern) != 0) {
        AppendNozzleCheckRequest(out, info_->paperCode, info_->vResolution, kNozzleCheckFeedTenths);
    }
    // The nozzle check request has to precede the form feed to land on the same page; the closing
    // ESC @ is written whatever the flags say.
    if ((info_->flags & kPrnFlagNoFormFeed) == 0) printfile::Append(out, {printfile::FF});
    printfile::Append(out, {printfile::ESC, '@'});
    WriteBytes(out);
}

const SvStartProfile& CCreatePrnTolv::StartProfile() const {
    return kSvStartTolv;
}

void CCreatePrnTolv::SetStartPage(SvStartRequest& request, float, float lengthInches) const {
    request.paper_width = 0;
    request.top_offset = 0;
    // The range test is made on the double, before the cast, because converting an out-of-range
    // value to int32_t is undefined. A length of 1/30 inch gives 12 + 86 = 98; a negative, NaN or
    // too large length falls back to 86 alone.
    const double length = std::trunc(360.0 * lengthInches);
    request.page_length =
        length >= 0 && length < std::numeric_limits<int32_t>::max() - kPageLengthAllowance
            ? static_cast<int32_t>(length) + kPageLengthAllowance
            : kPageLengthAllowance;
}

}  // namespace joblayer

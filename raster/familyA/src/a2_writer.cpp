/*
 * Writes the beginning and end of a print file. MakeJobName turns the job's paper, media, ink and
 * cut settings into stored bytes or refuses the job; WriteHeader sends those bytes in one
 * remote-mode block and follows it with the page format. SetPageSize has to come before the
 * header, because the page length sent there starts from the value it stores. WriteTrailer adds
 * the nozzle check if asked for, the form feed unless suppressed, and the job-end records. The
 * free functions and WritePageSetup report bad arguments by throwing a result code as an int,
 * while MakeJobName returns it.
 */
#include "a2_writer.h"

#include <cmath>
#include <iterator>

#include "nozzle_check_request.h"
#include "prn_stream.h"
#include "result_codes.h"

namespace family_a::a2 {

namespace {

using printfile::Append;
using printfile::AppendU32;
using printfile::Bytes;
using printfile::ESC;
using printfile::FF;

// A media sent on a paper under another key: {media id, paper byte, key}.
struct MediaKey {
    int32_t mediaId;
    uint8_t paperByte;
    uint8_t key;
};
// Media 2 on paper 3 is sent as key 12, and media 12 on paper 1 or 2 as key 2. Each pair of media
// and paper stands here once, so at most one row applies to a job.
constexpr MediaKey kMediaKeys[] = {{2, 3, 12}, {12, 1, 2}, {12, 2, 2}};

// The keys the printer knows, with their SN and PH values.
struct KeyRow {
    uint8_t key;
    uint8_t sn;
    uint8_t ph;
};
// MakeJobName refuses a job whose key has no row here. Keep the keys unique, because its search
// runs to the end and would take the last of two equal rows.
constexpr KeyRow kKeys[] = {
    {2, 2, 2},    {12, 12, 2},  {38, 38, 3}, {16, 16, 3}, {40, 40, 3}, {18, 18, 3}, {4, 4, 3},   {13, 13, 3},
    {56, 56, 3},  {5, 5, 3},    {14, 14, 3}, {6, 6, 1},   {15, 15, 1}, {39, 39, 3}, {17, 17, 3}, {50, 50, 2},
    {51, 51, 2},  {41, 41, 3},  {19, 19, 3}, {23, 23, 2}, {24, 24, 2}, {10, 10, 5}, {63, 63, 5}, {55, 55, 5},
    {52, 52, 3},  {67, 67, 2},  {68, 68, 2}, {71, 71, 3}, {74, 74, 2}, {75, 75, 2}, {72, 72, 3}, {73, 73, 3},
};
static_assert(std::size(kKeys) == 32);

// Paper codes 0 to 3 and their paper bytes; a code past the table is refused.
constexpr uint8_t kPaperBytes[] = {0, 1, 2, 3};

// Numbering starts at 1 because a 0 in a record's last list marks a byte that stays fixed. The
// order must match the values array in WriteRemoteSetup.
enum SetupValue : uint8_t { kSn = 1, kInk, kAutoCut, kPh, kPaper };
constexpr printfile::RecordSpec kRemoteSetup[] = {
    {"IR", 2, {0, 3}, {}},
    {"SN", 3, {0, 0xB0}, {0, 0, kSn}},
    {"SN", 3, {0, 0x01, 0}, {}},
    {"SN", 3, {0, 0x08, 0}, {}},
    {"SN", 3, {0, 0x02, 0}, {}},
    {"SN", 3, {0, 0x03, 0}, {}},
    {"SN", 3, {0, 0x04, 0}, {}},
    {"SN", 3, {0, 0x05, 0x33}, {}},
    {"SN", 3, {0, 0x09, 0}, {}},
    {"SN", 3, {0, 0x82, 0x47}, {}},
    {"SN", 3, {0, 0x84, 0}, {}},
    {"SN", 3, {0, 0x85, 0}, {}},
    {"SN", 3, {0, 0x80, 0}, {}},
    {"SN", 3, {0, 0x81, 0}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x05, 0}, {}},
    {"FP", 3, {0, 0, 0}, {}},
    {"DR", 4, {0, 0x40, 0, 0}, {}},
    {"DR", 4, {0, 0x01, 0, 0}, {}},
    {"IK", 2, {0}, {0, kInk}},
    {"EX", 6, {0, 0, 0, 0, 0x14, 0}, {}},
    {"AC", 2, {0}, {0, kAutoCut}},
    {"AC", 2, {0, 0x40}, {}},
    {"PH", 2, {0}, {0, kPh}},
    {"PP", 3, {0, 0, 0}, {0, kPaper, 0}},
};

constexpr printfile::RecordSpec kJobEnd[] = {
    {"IR", 2, {0, 2}, {}},
    {"LD", 0, {}, {}},
    {"JE", 1, {0}, {}},
};

// The distance of the nozzle check from the page, in tenths of an inch.
constexpr int kNozzleCheckFeedTenths = 5;
// The page length's allowance below the image, 6 mm in 1/360 inch.
constexpr uint32_t kPageLengthAllowance = 86;

}  // namespace

// Fractions of a unit are dropped: 11.69 inches gives 4208.
void CCreatePrnFile::SetPageSize(float widthInches, float heightInches) {
    pageWidth_ = static_cast<uint32_t>(std::trunc(widthInches * 360));
    pageLength_ = static_cast<uint32_t>(std::trunc(heightInches * 360));
}

int CCreatePrnFile::MakeJobName(const PRNFILE_INFO* info) {
    if (info == nullptr) return kRasterInternal;
    jobStart_ = printfile::JobStartRecord(printfile::JobName(info->hResolution, info->vResolution));

    // Both bounds are tested before the code is used as an index into kPaperBytes.
    if (info->paperCode < 0 || info->paperCode >= static_cast<int32_t>(std::size(kPaperBytes))) {
        return kRasterInvalid;
    }
    paperByte_ = kPaperBytes[info->paperCode];
    // The media id is its own key unless a row matches both media and paper. Rows are compared
    // with the job's media id, not with the changed key, so one replacement cannot lead to
    // another. Media 12 on paper 1 becomes key 2 and gets SN 2 and PH 2; on paper 0 it stays 12.
    int32_t key = info->mediaId;
    for (const MediaKey& row : kMediaKeys) {
        if (row.mediaId == info->mediaId && row.paperByte == paperByte_) key = row.key;
    }
    const KeyRow* found = nullptr;
    for (const KeyRow& row : kKeys) {
        if (row.key == key) found = &row;
    }
    if (found == nullptr) return kRasterInvalid;
    if (info->autoCut != 0 && info->autoCut != 1) return kRasterInvalid;
    if (info->blackInk != 0 && info->blackInk != 1) return kRasterInvalid;
    // These fields change only once all checks have passed. A refused job may already have
    // replaced jobStart_ and paperByte_.
    snValue_ = found->sn;
    phValue_ = found->ph;
    autoCut_ = static_cast<uint8_t>(info->autoCut);
    inkCode_ = info->blackInk == 0 ? '1' : 'Q';
    return kRasterOk;
}

void WriteRemoteSetup(const CCreatePrnFile& job, const PRNFILE_INFO* info, FILE* stream) {
    if (info == nullptr || stream == nullptr) throw int(kRasterInternal);
    // Same order as SetupValue, beginning with kSn; a swap here would put a valid byte into the
    // wrong record.
    const uint8_t values[] = {job.snValue_, job.inkCode_, job.autoCut_, job.phValue_, job.paperByte_};
    Bytes out;
    printfile::AppendRecordTable(out, kRemoteSetup, values);
    printfile::AppendRemoteExit(out);
    Write(out, stream);
}

void CCreatePrnFile::WritePageSetup(const PRNFILE_INFO* info, FILE* stream) {
    if (info == nullptr || stream == nullptr) throw int(kRasterInternal);
    // Both resolutions are divisors below, so zero must be refused first.
    if (info->hResolution <= 0 || info->vResolution <= 0) throw int(kRasterInvalid);
    // The allowance is added to the stored length, so a second call without a new SetPageSize
    // would add it again. A page of 4208 units is sent as 4294.
    pageLength_ += kPageLengthAllowance;
    // The width goes out as 0 whatever SetPageSize computed, and pageWidth() returns 0 from here
    // on.
    pageWidth_ = 0;
    Bytes out;
    // The units are fractions of 1/2880 inch, vertical before horizontal: 1440 x 720 dpi gives 4
    // and 2. The last two bytes are 2880 itself, low byte first.
    AppendGraphicsUnitDirection(out, {8, uint8_t(2880 / info->vResolution), uint8_t(2880 / info->hResolution), 0x40, 0x0B},
                                info->biDirectional);
    Append(out, {ESC, '(', 'C', 4, 0});
    AppendU32(out, pageLength_);
    Append(out, {ESC, '(', 'c', 8, 0});
    AppendU32(out, 0);
    AppendU32(out, pageLength_);
    Append(out, {ESC, '(', 'S', 8, 0});
    AppendU32(out, pageWidth_);
    AppendU32(out, pageLength_);
    Write(out, stream);
}

int CCreatePrnFile::WriteHeader(const PRNFILE_INFO* info, FILE* printFile) {
    return WriteNewPrintFile(*this, info, printFile, [&](FILE* stream) {
        Bytes out;
        AppendHeaderBlockStart(out, true);
        out.insert(out.end(), jobStart_.begin(), jobStart_.end());
        const Bytes user = printfile::JobUserRecord();
        out.insert(out.end(), user.begin(), user.end());
        Write(out, stream);
        // Continues the block begun above and closes it with the remote exit, so nothing but
        // remote-mode records may be written in between. The page set-up has to wait until the
        // block is closed.
        WriteRemoteSetup(*this, info, stream);
        WritePageSetup(info, stream);
    });
}

void WriteNozzleCheckRequest(const PRNFILE_INFO* info, FILE* stream) {
    if (info == nullptr || stream == nullptr) throw int(kRasterInternal);
    Bytes out;
    AppendNozzleCheckRequest(out, info->paperCode, info->vResolution, kNozzleCheckFeedTenths);
    Write(out, stream);
}

int CCreatePrnFile::WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) {
    (void)resourceFolder;
    if (info == nullptr) return kRasterInternal;
    return WithStream(printFile, [&](FILE* stream) {
        // The request goes out ahead of the form feed, while the page is still open.
        if ((info->flags & kPrnFlagNozzlePattern) != 0) WriteNozzleCheckRequest(info, stream);
        Bytes out;
        if ((info->flags & kPrnFlagNoFormFeed) == 0) Append(out, {FF});
        printfile::AppendJobEnd(out, kJobEnd);
        Write(out, stream);
    });
}

}  // namespace family_a::a2

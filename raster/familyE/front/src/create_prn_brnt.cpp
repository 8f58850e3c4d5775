/*
 * Turns a job record and its print-header row into the block of remote-mode records that sets up
 * the print job. BuildJobSetup checks its input, gathers the variable bytes in one small array and
 * lets two record tables place them among fixed bytes. The job start and job header records go
 * between the two tables, as they carry the job name and have no fixed length. WriteJobSetup
 * writes the block only once it is complete, so a refused job throws before any of its bytes go
 * out.
 */
#include "familyE/front/create_prn_brnt.h"

#include <string>

#include "plugin/result_codes.h"

namespace familyE {

using printfile::Bytes;

namespace {

// The two PP bytes of each paper code the printer knows.
constexpr uint8_t kPaperCodes[][2] = {{0, 0}, {1, 255}, {0, 0}, {3, 1}, {2, 2}};
constexpr int32_t kNoMarginPaper = 3;

// Values of the job set-up block, each taken by its index + 1 in the record tables below.
enum JobValue : uint8_t {
    // Counting starts at 1 because 0 in a record's index list means that the fixed byte stays.
    kInk = 1,
    kMedia,
    kUserSetting,
    kPaper0,
    kPaper1,
    kHeaderValue,
    kExtra,
    kValueCount = kExtra
};

constexpr printfile::RecordSpec kInkAndColour[] = {
    {"IK", 2, {0, 0}, {0, kInk}},
    {"NC", 2, {0, 0}, {}},
};
// The second list of each record names the value for each payload byte. For paper code 1, PP
// becomes 0, 1, 255.
constexpr printfile::RecordSpec kDisplayToExtra[] = {
    {"SN", 1, {0}, {}},
    {"PP", 3, {0}, {0, kPaper0, kPaper1}},
    {"MI", 4, {0, 1, 0, 0}, {0, 0, kMedia, 0}},
    {"DP", 2, {0, 0}, {}},
    {"US", 3, {0, 0, 0}, {0, 0, kUserSetting}},
    {"US", 3, {0, 0x01, 0}, {}},
    {"US", 3, {0, 0x02, 0x01}, {}},
    {"PH", 2, {0, 0}, {0, kHeaderValue}},
    {"EX", 6, {0, 0, 0, 0, 0x05, 0}, {0, 0, 0, 0, 0, kExtra}},
};

}  // namespace

CCreatePrnBrnt::CCreatePrnBrnt(const PRNFILE_INFO* info, std::filesystem::path resourceFolder)
    : CCreatePrnBrn(info, std::move(resourceFolder), 1, familyD::kBrnE1) {}

Bytes CCreatePrnBrnt::BuildJobSetup(const joblayer::PrintHeaderRow* header) const {
    const PRNFILE_INFO& info = *info_;
    if (header == nullptr || info.paperCode < 0 ||
        info.paperCode >= static_cast<int32_t>(std::size(kPaperCodes)))
        throw static_cast<int>(kRasterInvalid);
    if (info.blackInk != 0 && info.blackInk != 1) throw static_cast<int>(kRasterInvalid);
    uint8_t values[kValueCount] = {};
    // Keeps the low byte only: a header column of 258 (0x0102) is sent as 2.
    auto set = [&](JobValue slot, uint32_t value) { values[slot - 1] = static_cast<uint8_t>(value); };
    // The range check above must come first, as the paper code is used directly as an index. The
    // pair 3, 1 belongs to paper code 3 alone and also sets the last EX byte.
    const uint8_t p0 = kPaperCodes[info.paperCode][0], p1 = kPaperCodes[info.paperCode][1];
    set(kInk, info.blackInk == 0 ? '1' : 'Q');
    set(kMedia, static_cast<uint32_t>(info.mediaId));
    set(kUserSetting, info.paperCode == kNoMarginPaper            ? 0
                      : (info.flags & kPrnFlagNozzlePattern) != 0 ? 2
                                                                  : 0);
    set(kPaper0, p0);
    set(kPaper1, p1);
    set(kHeaderValue, header->column[16]);
    set(kExtra, p0 == 3 && p1 == 1 ? 1 : 0);

    Bytes out;
    const std::string jobName = printfile::JobName(info.hResolution, info.vResolution);
    printfile::Append(out, {printfile::ESC, '@'});
    printfile::AppendRemoteEnter(out);
    printfile::AppendTimeRecord(out);
    printfile::AppendRecordTable(out, kInkAndColour, values);
    for (const Bytes& record : {printfile::JobStartRecord(jobName), printfile::JobHeaderRecord(jobName)})
        out.insert(out.end(), record.begin(), record.end());
    printfile::AppendRecordTable(out, kDisplayToExtra, values);
    printfile::AppendRemoteExit(out);
    return out;
}

void CCreatePrnBrnt::WriteJobSetup(const joblayer::PrintHeaderRow* header) {
    WriteBytes(BuildJobSetup(header));
}

}  // namespace familyE

/*
 * Writes the bytes that frame a ten-channel raster: preamble, remote-mode job set-up, page end and
 * job end, as overrides of the job layer's writer. The set-up is driven by constant record tables
 * whose rows mix fixed bytes with slot numbers; BuildJobSetup checks the job, fills one value
 * array and runs the tables over it in print order. Flag bits in the shared job info decide at
 * each step what is left out. The page sizes for the raster start are worked out apart, in
 * SetStartPage.
 */
#include "familyB/front/create_prn_nira.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "nozzle_check_request.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "svout/start.h"

namespace familyB {

using printfile::Bytes;

namespace {

// Drops the preamble and the whole job set-up, but not the page end or the job end, which have
// flags of their own.
constexpr uint32_t kFlagNoFraming = 0x40;
constexpr uint32_t kFlagNoJobEnd = 0x80;
// Drops the preamble and the three job records that open the set-up; the rest of the set-up still
// goes out.
constexpr uint32_t kFlagNoJobRecords = 0x100;

// Values of the job set-up records, each taken by its index + 1 in the record tables below.
enum JobValue : uint8_t {
    // Slots start at 1 because a 0 in a table's slot list leaves the fixed byte in place.
    kMedia = 1,
    kColumn2,
    kColumn7,
    kColumn5,
    kColumn11,
    kColumn6,
    kColumn12,
    kColumn14,
    kPaperP,
    kPaperQ,
    kAutoCut,
    kDryLow,
    kDryHigh,
    kInk,
    kColumn16,
    // Equal to the last slot, 15, so it sizes the value array exactly; a slot added after
    // kColumn16 must move it.
    kJobValueCount = kColumn16,
};

// A row holds name, parameter count, fixed bytes and slots. With column 7 at 5, the second SN row
// carries 00 08 05.
constexpr printfile::RecordSpec kMediaAndSettings[] = {
    {"MI", 4, {0, 1, 0, 0}, {0, 0, kMedia, 0}},
    {"SN", 3, {0, 0x01}, {0, 0, kColumn2}},
    {"SN", 3, {0, 0x08}, {0, 0, kColumn7}},
    {"SN", 3, {0, 0x04}, {0, 0, kColumn5}},
    {"SN", 3, {0, 0x82}, {0, 0, kColumn11}},
    {"SN", 3, {0, 0x05}, {0, 0, kColumn6}},
    {"SN", 3, {0, 0x84}, {0, 0, kColumn12}},
    {"SN", 3, {0, 0x89}, {0, 0, kColumn14}},
    {"FP", 3, {0, 0, 0}, {}},
    {"PP", 3, {0}, {0, kPaperP, kPaperQ}},
};
// A table of its own so that BuildJobSetup can put it between the other two or skip it.
constexpr printfile::RecordSpec kUserSetting[] = {{"US", 3, {0, 0, 0}, {}}};
constexpr printfile::RecordSpec kCutDryInk[] = {
    {"AC", 2, {0}, {0, kAutoCut}},
    {"AC", 2, {0, 0x40}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x05, 0}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x14, 0}, {}},
    {"DR", 4, {0, 0x40}, {0, 0, kDryLow, kDryHigh}},
    {"DR", 4, {0, 0x01, 0, 0}, {}},
    {"IK", 2, {0}, {0, kInk}},
    {"PH", 2, {0}, {0, kColumn16}},
};
constexpr printfile::RecordSpec kJobEnd[] = {
    {"LD", 0, {}, {}},
    {"JE", 1, {0}, {}},
};

// The PP bytes of the paper codes the printer knows.
constexpr uint8_t kPaperBytes[4][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};

// Fixed widths keep the set-up's length independent of the product name and system text.
constexpr size_t kProductField = 40;
constexpr size_t kSystemField = 10;
// The feed before the nozzle check, in tenths of an inch.
constexpr int kNozzleCheckFeedTenths = 6;

// An HD record: its kind and the text padded with blanks (or cut) to the field's width.
void AppendTextRecord(Bytes& out, uint8_t kind, const std::string& text, size_t width) {
    // The blanks go in first, so the copy need only cover the text: "ab" at width 10 gives 0,
    // kind, a, b and eight blanks.
    Bytes parameters{0, kind};
    parameters.resize(2 + width, ' ');
    std::memcpy(parameters.data() + 2, text.data(), std::min(text.size(), width));
    printfile::AppendRecord(out, "HD", parameters);
}

// The allowance of the paper width and page length, in 1/360 inch.
constexpr int64_t kPageAllowance = 85;
// Millimetres per inch as the printer's tables hold it, in single precision.
constexpr float kMillimetresPerInch = 25.4f;

// Whole 1/360 inch of a length in inches, truncated; out-of-range lengths count as 0.
int64_t Inch360(float inches) {
    // The range is tested before the cast, which would be undefined for a value too large; NaN
    // fails the test too and gives 0. 8.27 inches is 2977.2, so 2977.
    const double value = std::trunc(360.0 * static_cast<double>(inches));
    return value >= 0 && value < std::numeric_limits<int32_t>::max() ? static_cast<int64_t>(value) : 0;
}

// Whole dots of a margin in millimetres at a resolution, truncated; a negative margin counts as 0.
int64_t MillimetresToDots(int32_t millimetres, int32_t resolution) {
    if (millimetres <= 0 || resolution <= 0) return 0;
    // Multiplied as doubles, so a large margin can't overflow 32 bits. 3 mm at 720 is 2160 / 25.4
    // = 85.04, so 85 dots.
    const double product = static_cast<double>(millimetres) * static_cast<double>(resolution);
    return static_cast<int64_t>(std::trunc(product / static_cast<double>(kMillimetresPerInch)));
}

// A sum of page values held to what the page commands can carry.
int32_t Sum(std::initializer_list<int64_t> values) {
    // Added in 64 bits and capped only at the top, which relies on the callers passing no negative
    // values.
    int64_t sum = 0;
    for (int64_t value : values) sum += value;
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

}  // namespace

CCreatePrnNira::CCreatePrnNira(const PRNFILE_INFO* info, NiraVariant variant)
    : CCreatePrnVesK(info, {}, 1), variant_(variant) {}

Bytes CCreatePrnNira::BuildJobSetup(const joblayer::PrintHeaderRow& header) const {
    const PRNFILE_INFO& info = *info_;
    if (info.autoCut != 0 && info.autoCut != 1) throw int(kRasterInvalid);
    if (info.blackInk != 0 && info.blackInk != 1) throw int(kRasterInvalid);
    // The code indexes kPaperBytes below, so this check also keeps that read inside its four rows.
    if (info.paperCode < 0 || info.paperCode > 3) throw int(kRasterInvalid);
    uint8_t values[kJobValueCount] = {};
    // Keeps the low byte only. The drying value relies on this: 0x0123 in column 17 is stored as
    // 0x23 in kDryLow and 0x01 in kDryHigh.
    auto set = [&](JobValue slot, uint32_t value) { values[slot - 1] = static_cast<uint8_t>(value); };
    set(kMedia, static_cast<uint32_t>(info.mediaId));
    set(kColumn2, header.column[2]);
    set(kColumn7, header.column[7]);
    set(kColumn5, header.column[5]);
    set(kColumn11, header.column[11]);
    set(kColumn6, header.column[6]);
    set(kColumn12, header.column[12]);
    set(kColumn14, header.column[14]);
    set(kPaperP, kPaperBytes[info.paperCode][0]);
    set(kPaperQ, kPaperBytes[info.paperCode][1]);
    set(kAutoCut, static_cast<uint32_t>(info.autoCut));
    set(kDryLow, header.column[17]);
    set(kDryHigh, header.column[17] >> 8u);
    set(kInk, info.blackInk == 0 ? '1' : 'Q');
    set(kColumn16, header.column[16]);

    Bytes out;
    // Every record below must lie between this and AppendRemoteExit; the ESC @ follows only once
    // remote mode is left.
    printfile::AppendRemoteEnter(out);
    if ((info.flags & kFlagNoJobRecords) == 0) {
        const std::string jobName = printfile::JobName(info.hResolution, info.vResolution);
        for (const Bytes& record : {printfile::JobStartRecord(jobName), printfile::JobHeaderRecord(jobName),
                                    printfile::JobUserRecord()}) {
            out.insert(out.end(), record.begin(), record.end());
        }
    }
    // strnlen stops at the field's size, so a name that fills it without a terminator is not read
    // past its end.
    AppendTextRecord(out, 1, std::string(info.productName, strnlen(info.productName, kPrnProductNameSize)),
                     kProductField);
    // An unknown system version becomes ten blanks, and the record keeps its length.
    AppendTextRecord(out, 2, platform::OsVersionText().value_or(std::string()), kSystemField);
    printfile::AppendRecordTable(out, kMediaAndSettings, values);
    if (variant_.userSettingRecord) printfile::AppendRecordTable(out, kUserSetting, values);
    printfile::AppendRecordTable(out, kCutDryInk, values);
    printfile::AppendRemoteExit(out);
    printfile::Append(out, {printfile::ESC, '@'});
    return out;
}

void CCreatePrnNira::WritePreamble() {
    if ((info_->flags & (kFlagNoFraming | kFlagNoJobRecords)) == 0) CCreatePrn::WritePreamble();
}

void CCreatePrnNira::WriteJobSetup(const joblayer::PrintHeaderRow* header) {
    // Tested before the header, so a job without framing may pass a null one.
    if ((info_->flags & kFlagNoFraming) != 0) return;
    if (header == nullptr) throw int(kRasterInvalid);
    WriteBytes(BuildJobSetup(*header));
}

// A plain page ends in FF, ESC @. With the nozzle check it is the request, CR, LF, FF, ESC @;
// without the form feed CR and LF go too, but ESC @ stays.
void CCreatePrnNira::WritePageEnd() {
    const bool nozzleCheck = (info_->flags & kPrnFlagNozzlePattern) != 0;
    Bytes out;
    if (nozzleCheck) AppendNozzleCheckRequest(out, info_->paperCode, info_->vResolution, kNozzleCheckFeedTenths);
    if ((info_->flags & kPrnFlagNoFormFeed) == 0) {
        if (nozzleCheck) printfile::Append(out, {printfile::CR, printfile::LF});
        printfile::Append(out, {printfile::FF});
    }
    printfile::Append(out, {printfile::ESC, '@'});
    WriteBytes(out);
}

void CCreatePrnNira::WriteJobEnd() {
    if ((info_->flags & kFlagNoJobEnd) != 0) return;
    Bytes out;
    printfile::AppendJobEnd(out, kJobEnd);
    WriteBytes(out);
}

const SvStartProfile& CCreatePrnNira::StartProfile() const {
    return kSvStartNira;
}

void CCreatePrnNira::SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const {
    request.paper_width = Sum({kPageAllowance, Inch360(widthInches)});
    // The same margin is counted in two units: 3 mm at 720 is 85 dots here, but 42 units of 1/360
    // inch in the page length. An 11.69 inch image then gives 4208 + 42 + 85 = 4335.
    request.top_offset = MillimetresToDots(info_->topMargin, info_->vResolution);
    request.page_length =
        Sum({Inch360(lengthInches), MillimetresToDots(info_->topMargin, 360), kPageAllowance});
}

}  // namespace familyB

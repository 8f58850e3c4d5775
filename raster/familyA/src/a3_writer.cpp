/*
 * Builds the header and trailer of a print file as byte buffers, each sent with a single write.
 * MakeJobName first derives the job records, paper bytes, media byte and resolution units that
 * WriteHeader copies out. The header holds two remote-mode blocks and then the graphics set-up.
 * The trailer can place a stored nozzle pattern on its own page format before the form feed and
 * the closing blocks.
 */
#include "a3_writer.h"

#include <vector>

#include "prn_stream.h"
#include "result_codes.h"

namespace family_a::a3 {

namespace {

using printfile::Append;
using printfile::AppendU32;
using printfile::Bytes;
using printfile::ESC;
using printfile::FF;

// 259 is 0x0103, so its low byte is 3 and its high byte 1; MakeJobName tests for those two bytes.
constexpr int32_t kRollPaper = 259;
constexpr char kNozzlePatternFile[] = "NozzlePattern.prn";
// The page format around the nozzle pattern reaches this far past its page length.
constexpr uint32_t kPatternPageExtra = 10;

// Starts at 1 because 0 marks a fixed byte in the record table. The values array in WriteHeader
// must keep this order.
enum SetupValue : uint8_t { kMedia = 1, kUs, kEx, kPaper0, kPaper1 };
// The second remote-mode block after its time record.
constexpr printfile::RecordSpec kJobSettings[] = {
    {"DP", 2, {0, 0}, {}},
    {"IR", 2, {0, 3}, {}},
    {"SN", 1, {0}, {}},
    {"MI", 4, {0, 1, 0, 0}, {0, 0, kMedia, 0}},
    {"US", 3, {0, 0}, {0, 0, kUs}},
    {"US", 3, {0, 1, 0}, {}},
    {"US", 3, {0, 2, 1}, {}},
    {"DR", 4, {0, 0, 0, 0}, {}},
    {"EX", 6, {0, 0, 0, 0, 5}, {0, 0, 0, 0, 0, kEx}},
    {"FP", 3, {0, 0, 0}, {}},
    {"PP", 3, {0}, {0, kPaper0, kPaper1}},
};

constexpr printfile::RecordSpec kLoadEnd[] = {
    {"IR", 2, {0, 2}, {}},
    {"LD", 0, {}, {}},
};
constexpr printfile::RecordSpec kJobEnd[] = {
    {"LD", 0, {}, {}},
    {"JE", 1, {0}, {}},
};

}  // namespace

int CCreatePrnFile::MakeJobName(const PRNFILE_INFO* info) {
    if (info == nullptr) return kRasterInternal;
    // Refused before any field changes, since both resolutions are divisors for the units below.
    if (info->hResolution <= 0 || info->vResolution <= 0) return kRasterInvalid;
    const std::string name = printfile::JobName(info->hResolution, info->vResolution);
    jobStart_ = printfile::JobStartRecord(name);
    jobHeader_ = printfile::JobHeaderRecord(name);
    const auto paperCode = static_cast<uint32_t>(info->paperCode);
    // The paper code is split low byte first. Code 3 gives 3 and 0, so it does not count as roll
    // paper, while 259 gives 3 and 1.
    paper_[0] = uint8_t(paperCode);
    paper_[1] = uint8_t(paperCode >> 8);
    const bool roll = paper_[0] == 0x03 && paper_[1] == 0x01;
    exValue_ = roll ? 1 : 0;
    // The value is 2 only when the nozzle pattern is requested on paper other than the roll; a
    // roll job sends 0 even with the flag set.
    usValue_ = (info->flags & kPrnFlagNozzlePattern) != 0 && info->paperCode != kRollPaper ? 2 : 0;
    media_ = uint8_t(info->mediaId);
    // Counts of 1/2880 inch, with the vertical unit stored twice: 1440 x 720 dpi gives 4, 4, 2.
    unit_[0] = uint8_t(2880 / info->vResolution);
    unit_[1] = uint8_t(2880 / info->vResolution);
    unit_[2] = uint8_t(2880 / info->hResolution);
    return kRasterOk;
}

// Sends a time record by itself. WriteHeader does not call this but appends such a record to its
// own buffer, once in each block.
void CCreatePrnFile::WriteTimeStamp(FILE* stream) {
    if (stream == nullptr) throw int(kRasterInvalid);
    Bytes out;
    printfile::AppendTimeRecord(out);
    Write(out, stream);
}

int CCreatePrnFile::WriteHeader(const PRNFILE_INFO* info, FILE* printFile) {
    return WriteNewPrintFile(*this, info, printFile, [&](FILE* stream) {
        Bytes out;
        AppendHeaderBlockStart(out, false);
        printfile::AppendTimeRecord(out);
        out.insert(out.end(), jobStart_.begin(), jobStart_.end());
        out.insert(out.end(), jobHeader_.begin(), jobHeader_.end());
        printfile::AppendRecord(out, "SN", std::vector<uint8_t>{0});
        printfile::AppendRemoteExit(out);

        // The first block has been closed by its remote exit, so the second needs a start of its
        // own.
        AppendHeaderBlockStart(out, false);
        printfile::AppendRecord(out, "PM", std::vector<uint8_t>{0, 0});
        printfile::AppendTimeRecord(out);
        // Same order as SetupValue, beginning with kMedia.
        const uint8_t values[] = {media_, usValue_, exValue_, paper_[0], paper_[1]};
        printfile::AppendRecordTable(out, kJobSettings, values);
        printfile::AppendRemoteExit(out);

        AppendGraphicsUnitDirection(out, {unit_[0], unit_[1], unit_[2], 0x40, 0x0B}, info->biDirectional);
        Append(out, {ESC, '(', 'i', 1, 0, 0});
        Append(out, {ESC, 0x19, '1'});
        Append(out, {ESC, '(', 'e', 2, 0, 0, 0x12});
        Append(out, {ESC, '(', 'K', 2, 0, 0, 2});
        Write(out, stream);
    });
}

// Roll paper gets one inch, because the length is counted in lines of the vertical resolution. The
// roll test comes first, so the model's lengths apply only to other paper.
uint32_t CCreatePrnFile::PatternPageLength(const PRNFILE_INFO& info) const {
    if (info.paperCode == kRollPaper) return static_cast<uint32_t>(info.vResolution);
    if (info.vResolution == 720) return pageLengths_.at720;
    if (info.vResolution == 1440) return pageLengths_.at1440;
    return 0;
}

int CCreatePrnFile::WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) {
    if (info == nullptr) return kRasterInternal;
    const bool pattern = (info->flags & kPrnFlagNozzlePattern) != 0;
    Bytes nozzlePattern;
    // The pattern is loaded before the stream is used, so a failed load returns its code with no
    // part of the trailer written. A null folder is refused only here; without the pattern it is
    // not needed.
    if (pattern) {
        if (resourceFolder == nullptr) return kRasterInvalid;
        const int loaded =
            printfile::LoadNozzlePattern(std::filesystem::path(resourceFolder) / kNozzlePatternFile, &nozzlePattern);
        if (loaded != kRasterOk) return loaded;
    }
    return WithStream(printFile, [&](FILE* stream) {
        Bytes out;
        if (pattern) {
            const uint32_t length = PatternPageLength(*info);
            Append(out, {ESC, '(', 'c', 8, 0});
            AppendU32(out, 0);
            // On roll paper at 720 dpi the format is 730 long, while the command just before the
            // pattern carries the plain 720.
            AppendU32(out, length + kPatternPageExtra);
            Append(out, {ESC, '(', 'C', 4, 0});
            AppendU32(out, length + kPatternPageExtra);
            Append(out, {ESC, '(', 'S', 8, 0});
            AppendU32(out, 0);
            AppendU32(out, length + kPatternPageExtra);
            Append(out, {ESC, '(', 'v', 4, 0});
            AppendU32(out, length);
            out.insert(out.end(), nozzlePattern.begin(), nozzlePattern.end());
        }
        if ((info->flags & kPrnFlagNoFormFeed) == 0) Append(out, {FF});
        // Two separate blocks, in this order: the first holds IR and LD, the second LD again and
        // then JE, which ends the job.
        printfile::AppendJobEnd(out, kLoadEnd);
        printfile::AppendJobEnd(out, kJobEnd);
        Write(out, stream);
    });
}

}  // namespace family_a::a3

/*
 * Writes the printer commands that surround the raster data: a header with job names, remote-mode
 * set-up and page geometry, and a trailer with an optional nozzle pattern, form feed and job end.
 * The header steps use state stored beforehand: the page size from SetPageSize, and the job
 * records and media, ink and paper codes from MakeJobName. Each step gathers its bytes in a buffer
 * and then writes them to the stream. WriteRemoteSetup, WritePageSetup and AppendNozzlePattern
 * report failure by throwing an int result code, while MakeJobName and LoadNozzlePattern return
 * it.
 */
#include "create_prn_file.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>

#include "printfile/framing.h"
#include "prn_stream.h"
#include "result_codes.h"

namespace {

using printfile::Append;
using printfile::AppendU32;
using printfile::Bytes;
using printfile::ESC;
using printfile::FF;

constexpr char kNozzlePatternFile[] = "NozzlePattern.prn";

struct MediaCodes {
    int mediaId;
    uint8_t mi;  // MI remote record
    uint8_t ph;  // PH remote record
};

// A media id that is not listed makes MakeJobName return kRasterInvalid, so a new media needs a
// row here.
constexpr MediaCodes kMediaCodes[] = {
    {11, 11, 3}, {12, 12, 3}, {13, 13, 3}, {38, 38, 3}, {26, 26, 2},
    {15, 15, 2}, {25, 25, 5}, {39, 39, 5}, {16, 16, 3},
};

// The remote-mode set-up of the header; its variable bytes are the media's MI code, the ink, the
// media's PH code and the two bytes of the paper path.
enum SetupValue : uint8_t { kMi = 1, kInk, kPh, kPaper0, kPaper1 };
// The last list of a record gives 1-based positions in the values array of WriteRemoteSetup, and 0
// keeps the fixed byte. The enum must therefore follow the order of that array. For media 11, the
// MI payload becomes 0, 1, 0, 11.
constexpr printfile::RecordSpec kRemoteSetup[] = {
    {"MI", 4, {0, 1, 0, 0}, {0, 0, 0, kMi}},
    {"IR", 2, {0, 3}, {}},
    {"SN", 3, {0, 0x01, 0}, {}},
    {"SN", 3, {0, 0x08, 0}, {}},
    {"SN", 3, {0, 0x02, 0}, {}},
    {"SN", 3, {0, 0x03, 0}, {}},
    {"SN", 3, {0, 0x04, 0}, {}},
    {"SN", 3, {0, 0x82, 0x47}, {}},
    {"US", 3, {0, 0, 2}, {}},
    {"FP", 3, {0, 0, 0}, {}},
    {"DR", 4, {0, 0x40, 0, 0}, {}},
    {"DR", 4, {0, 0x01, 0, 0}, {}},
    {"IK", 2, {0}, {0, kInk}},
    {"PH", 2, {0}, {0, kPh}},
    {"PP", 3, {0}, {0, kPaper0, kPaper1}},
};

// The records of this plug-in's job end.
constexpr printfile::RecordSpec kJobEnd[] = {
    {"IR", 2, {0, 2}, {}},
    {"LD", 0, {}, {}},
    {"JE", 1, {0}, {}},
};

void EnterRemote(Bytes& out) {
    printfile::AppendRemoteEnter(out);
}
void LeaveRemote(Bytes& out) {
    printfile::AppendRemoteExit(out);
}
void KjlPreamble(Bytes& out) {
    printfile::AppendJobLanguageStart(out);
}

using family_a::WithStream;
using family_a::Write;

}  // namespace

int WritePrnData(const void* data, size_t length, FILE* stream) {
    if (data == nullptr || stream == nullptr) return kRasterInvalid;
    // errno is read directly after the short write, before another call can change it. A length of
    // zero counts as success.
    return std::fwrite(data, 1, length, stream) == length ? kRasterOk : WriteFailureResult(errno);
}

// Fractions of a unit are dropped, not rounded: 8.27 inches times 360 is 2977.2 and gives 2977.
void CCreatePrnFile::SetPageSize(float widthInches, float heightInches) {
    pageWidth_ = static_cast<uint32_t>(std::trunc(widthInches * 360));
    pageLength_ = static_cast<uint32_t>(std::trunc(heightInches * 360));
}

int CCreatePrnFile::MakeJobName(const PRNFILE_INFO* info) {
    if (info == nullptr) return kRasterInternal;
    const std::string name = printfile::JobName(info->hResolution, info->vResolution);
    jobStart_ = printfile::JobStartRecord(name);
    jobHeader_ = printfile::JobHeaderRecord(name);

    const MediaCodes* media = nullptr;
    for (const MediaCodes& row : kMediaCodes) {
        if (row.mediaId == info->mediaId) {
            media = &row;
            break;
        }
    }
    if (media == nullptr) return kRasterInvalid;
    miCode_ = media->mi;
    phCode_ = media->ph;

    // The paper code is sent low byte first, so 259 (0x0103) becomes 0x03, 0x01.
    const auto paperCode = static_cast<uint32_t>(info->paperCode);
    paperPath_[0] = uint8_t(paperCode);
    paperPath_[1] = uint8_t(paperCode >> 8);

    if (info->blackInk == 0) {
        inkCode_ = '1';
    } else if (info->blackInk == 1) {
        inkCode_ = 'Q';
    } else {
        return kRasterInvalid;
    }
    return kRasterOk;
}

void WriteRemoteSetup(const CCreatePrnFile& job, const PRNFILE_INFO* info, FILE* stream) {
    if (info == nullptr || stream == nullptr) throw int(kRasterInternal);
    // The order must match SetupValue, where kMi = 1 refers to the first entry.
    const uint8_t values[] = {job.miCode_, job.inkCode_, job.phCode_, job.paperPath_[0], job.paperPath_[1]};
    Bytes out;
    Append(out, {ESC, '@', ESC, '@'});
    EnterRemote(out);
    printfile::AppendRecordTable(out, kRemoteSetup, values);
    LeaveRemote(out);
    Write(out, stream);
}

void CCreatePrnFile::WritePageSetup(const PRNFILE_INFO* info, FILE* stream) {
    if (info == nullptr || stream == nullptr) throw int(kRasterInternal);
    // Both resolutions are divisors below, so zero has to be refused before that.
    if (info->hResolution <= 0 || info->vResolution <= 0) throw int(kRasterInvalid);
    // The units are sent as fractions of 2880, the number that 0x40, 0x0B spells low byte first. A
    // resolution of 720 gives 4 and 1440 gives 2.
    const auto v = uint8_t(2880 / info->vResolution);
    const auto h = uint8_t(2880 / info->hResolution);
    const uint32_t length = pageLength_;
    // The stored width itself grows, so pageWidth() reports the larger figure afterwards.
    // SetPageSize has to run again before another page set-up, or the 86 is added twice.
    pageWidth_ += 86;

    Bytes out;
    family_a::AppendGraphicsUnitDirection(out, {8, v, h, 0x40, 0x0B}, info->biDirectional);
    Append(out, {ESC, '(', 'C', 4, 0});
    AppendU32(out, length);
    Append(out, {ESC, '(', 'c', 8, 0});
    // The top edge lies 7 units above the page origin, sent as the 32-bit two's complement
    // 0xFFFFFFF9. The bottom edge lies 7 units below the page length, so a length of 3960 gives
    // 3967.
    AppendU32(out, static_cast<uint32_t>(-7));
    AppendU32(out, length + 7);
    Append(out, {ESC, '(', 'S', 8, 0});
    AppendU32(out, pageWidth_);
    AppendU32(out, length);
    Write(out, stream);
}

// The job name records go out first, in the order JS, JH, JU. After the remote-mode exit the job
// language is started a second time, and only then follow the remote set-up and the page set-up.
int CCreatePrnFile::WriteHeader(const PRNFILE_INFO* info, FILE* printFile) {
    return family_a::WriteNewPrintFile(*this, info, printFile, [&](FILE* stream) {
        Bytes out;
        family_a::AppendHeaderBlockStart(out, true);
        out.insert(out.end(), jobStart_.begin(), jobStart_.end());
        out.insert(out.end(), jobHeader_.begin(), jobHeader_.end());
        const Bytes user = printfile::JobUserRecord();
        out.insert(out.end(), user.begin(), user.end());
        Write(out, stream);

        // The printer tolerates a lost remote-mode exit here, so its result is not checked.
        Bytes leave;
        LeaveRemote(leave);
        WritePrnData(leave.data(), leave.size(), stream);

        Bytes again;
        Append(again, {0, 0, 0});
        KjlPreamble(again);
        Write(again, stream);
        WriteRemoteSetup(*this, info, stream);
        WritePageSetup(info, stream);
    });
}

int CCreatePrnFile::WriteTrailer(const PRNFILE_INFO* info, const char* resourceFolder, FILE* printFile) {
    if (info == nullptr) return kRasterInternal;
    return WithStream(printFile, [&](FILE* stream) {
        // The pattern has to come before the form feed, because its own was cut off when it was
        // loaded and the one below prints its page.
        if ((info->flags & kPrnFlagNozzlePattern) != 0) AppendNozzlePattern(info, stream, resourceFolder);
        Bytes out;
        if ((info->flags & kPrnFlagNoFormFeed) == 0) Append(out, {FF});
        printfile::AppendJobEnd(out, kJobEnd);
        Write(out, stream);
    });
}

int CCreatePrnFile::LoadNozzlePattern(std::vector<uint8_t>* data, const char* resourceFolder) {
    if (data == nullptr || resourceFolder == nullptr) return kRasterInvalid;
    // The pattern ends its page itself with CR FF; the cut keeps the CR and drops the FF and what
    // follows, since the trailer ends the page.
    return printfile::LoadNozzlePattern(std::filesystem::path(resourceFolder) / kNozzlePatternFile, data);
}

void CCreatePrnFile::AppendNozzlePattern(const PRNFILE_INFO* info, FILE* stream, const char* resourceFolder) {
    if (info == nullptr || stream == nullptr) throw int(kRasterInternal);
    const int loaded = LoadNozzlePattern(&nozzlePattern_, resourceFolder);
    // Passes the load result on as an int, like the other steps. An empty pattern is no error and
    // writes nothing.
    if (loaded != kRasterOk) throw loaded;
    if (!nozzlePattern_.empty()) Write(nozzlePattern_, stream);
    FreeData();
}

void CCreatePrnFile::FreeData() {
    nozzlePattern_.clear();
    // clear() alone would keep the capacity; this asks for the memory to be given back.
    nozzlePattern_.shrink_to_fit();
}

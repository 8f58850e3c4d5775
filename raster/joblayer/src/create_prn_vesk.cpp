/*
 * Writes a print file whose raster goes through the svout engine. StartRaster opens the file for
 * appending, describes the job to svout and takes a first line buffer; WriteLine fills that buffer
 * and exchanges it for the next; EndRaster ends svout and then closes the file. The engine's
 * output returns through a callback into the open stream, which must therefore outlast it, and a
 * failed write is remembered in rasterWriteFailure_. The flag rasterOpen_ says that an svout_end
 * is still owed. With remote_ 0 the preamble, job set-up and job end are left out, but the page
 * end is still written.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "joblayer/create_prn.h"
#include "plugin/result_codes.h"
#include "svout/start.h"
#include "svout/weave_tables.h"

namespace joblayer {

using printfile::Bytes;

namespace {

// Values of the job set-up records, each taken by its index + 1 in the record table below.
enum JobValue : uint8_t {
    // Slots count from 1 because a 0 in the record table means that the byte has no slot.
    // kJobValueCount sizes the value array, so it must equal the last slot.
    kMedia = 1,
    kColumn2,
    kColumn7,
    kColumn3,
    kColumn4,
    kColumn5,
    kColumn11,
    kPaperP,
    kPaperQ,
    kDryLow,
    kDryHigh,
    kInk,
    kColumn16,
    kColumn13,
    kJobValueCount = kColumn13,
};

// Each row holds the record's letters, its byte count, its fixed bytes and the slot for each byte.
// MI thus carries 0, 1, the media id and 0.
constexpr printfile::RecordSpec kVesKJobSetup[] = {
    {"MI", 4, {0, 1, 0, 0}, {0, 0, kMedia, 0}},
    {"SN", 3, {0, 0x01}, {0, 0, kColumn2}},
    {"SN", 3, {0, 0x08}, {0, 0, kColumn7}},
    {"SN", 3, {0, 0x02}, {0, 0, kColumn3}},
    {"SN", 3, {0, 0x03}, {0, 0, kColumn4}},
    {"SN", 3, {0, 0x04}, {0, 0, kColumn5}},
    {"SN", 3, {0, 0x82}, {0, 0, kColumn11}},
    {"SN", 3, {0, 0x86, 0}, {}},
    {"SN", 3, {0, 0x87, 0}, {}},
    {"FP", 3, {0, 0, 0}, {}},
    {"PP", 3, {0}, {0, kPaperP, kPaperQ}},
    {"US", 3, {0, 0, 2}, {}},
    {"DR", 4, {0, 0x40}, {0, 0, kDryLow, kDryHigh}},
    {"DR", 4, {0, 0x01, 0, 0}, {}},
    {"IK", 2, {0}, {0, kInk}},
    {"PH", 2, {0}, {0, kColumn16}},
    {"IR", 2, {0, 3}, {}},
    {"DP", 2, {0}, {0, kColumn13}},
};

// The PP bytes of the paper codes this writer knows.
constexpr uint8_t kPaperBytes[4][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}};

// Cuts toward zero, so 3062.2 gives 3062. The negated test also catches NaN, which like a value
// outside the int32_t range gives 0 instead of an undefined cast.
int32_t Truncated(double value) {
    const double t = std::trunc(value);
    if (!(t > std::numeric_limits<int32_t>::min() && t < std::numeric_limits<int32_t>::max())) return 0;
    return static_cast<int32_t>(t);
}

}  // namespace

CCreatePrnVesK::CCreatePrnVesK(const PRNFILE_INFO* info, std::filesystem::path nozzlePattern, uint16_t remote)
    : CCreatePrn(info), nozzlePattern_(std::move(nozzlePattern)), remote_(remote) {}

CCreatePrnVesK::~CCreatePrnVesK() {
    // The callback given to svout holds this object, so the engine must end while the members and
    // the base's stream still exist.
    if (rasterOpen_) svout_end();
}

Bytes CCreatePrnVesK::BuildJobSetup(const PrintHeaderRow& header) const {
    const PRNFILE_INFO& info = *info_;
    uint8_t values[kJobValueCount] = {};
    // Each value keeps only its low byte, which is why column 17 takes two slots: 0x0123 is sent
    // as 0x23, then 0x01.
    auto set = [&](JobValue slot, uint32_t value) { values[slot - 1] = static_cast<uint8_t>(value); };
    set(kMedia, static_cast<uint32_t>(info.mediaId));
    set(kColumn2, header.column[2]);
    set(kColumn7, header.column[7]);
    set(kColumn3, header.column[3]);
    set(kColumn4, header.column[4]);
    set(kColumn5, header.column[5]);
    set(kColumn11, header.column[11]);
    set(kColumn16, header.column[16]);
    set(kColumn13, header.column[13]);
    set(kDryLow, header.column[17]);
    set(kDryHigh, header.column[17] >> 8u);
    // The paper code indexes kPaperBytes, so its range is checked first; code 2, for example,
    // gives the bytes 2 and 1.
    if (info.paperCode < 0 || info.paperCode > 3) throw int(kRasterInvalid);
    set(kPaperP, kPaperBytes[info.paperCode][0]);
    set(kPaperQ, kPaperBytes[info.paperCode][1]);
    if (info.blackInk != 0 && info.blackInk != 1) throw int(kRasterInvalid);
    set(kInk, info.blackInk == 0 ? '1' : 'Q');

    const std::string jobName = printfile::JobName(info.hResolution, info.vResolution);
    Bytes out;
    // The job records and the table must stand between remote enter and exit; the ESC @ that
    // follows is the printer's reset command.
    printfile::AppendRemoteEnter(out);
    for (const Bytes& record : {printfile::JobStartRecord(jobName), printfile::JobHeaderRecord(jobName),
                                printfile::JobUserRecord()}) {
        out.insert(out.end(), record.begin(), record.end());
    }
    printfile::AppendRecordTable(out, kVesKJobSetup, values);
    printfile::AppendRemoteExit(out);
    printfile::Append(out, {printfile::ESC, '@'});
    return out;
}

void CCreatePrnVesK::WritePreamble() {
    if (remote_ != 0) CCreatePrn::WritePreamble();
}

// A header row is needed only when remote_ is not 0. The thrown code becomes WriteHeader's result
// through WithFile.
void CCreatePrnVesK::WriteJobSetup(const PrintHeaderRow* header) {
    if (remote_ == 0) return;
    if (header == nullptr) throw int(kRasterInvalid);
    WriteBytes(BuildJobSetup(*header));
}

void CCreatePrnVesK::WriteJobEnd() {
    if (remote_ != 0) CCreatePrn::WriteJobEnd();
}

int CCreatePrnVesK::ReadNozzlePattern(Bytes* data) const {
    if (data == nullptr) return kRasterInvalid;
    try {
        return printfile::LoadNozzlePattern(nozzlePattern_, data);
    } catch (...) {
        // Leaves no partly read pattern behind for the caller.
        data->clear();
        return kRasterInternal;
    }
}

void CCreatePrnVesK::AppendNozzlePattern() {
    if ((info_->flags & kPrnFlagNozzlePattern) == 0) return;
    Bytes pattern;
    const int read = ReadNozzlePattern(&pattern);
    if (read != kRasterOk) throw read;
    // WriteBytes refuses an empty block, so an empty pattern is skipped rather than failing the
    // trailer.
    if (!pattern.empty()) WriteBytes(pattern);
}

// The nozzle pattern goes ahead of the form feed so that it lands on the same page. CR LF is added
// only when both a pattern was requested and a form feed follows.
void CCreatePrnVesK::WritePageEnd() {
    AppendNozzlePattern();
    Bytes out;
    if ((info_->flags & kPrnFlagNoFormFeed) == 0) {
        if ((info_->flags & kPrnFlagNozzlePattern) != 0)
            printfile::Append(out, {printfile::CR, printfile::LF});
        printfile::Append(out, {printfile::FF});
    }
    printfile::Append(out, {printfile::ESC, '@'});
    WriteBytes(out);
}

int CCreatePrnVesK::StartRaster(const HalftoneParam* param, const PrintModeRow* mode, float widthInches,
                                float lengthInches) {
    if (param == nullptr || mode == nullptr || rasterOpen_) return kRasterInvalid;
    const PRNFILE_INFO& info = *info_;
    const int code = mode->bitsPerDot == 1 ? 213 : 233;
    const SvHead* printer = svout_find_prt(svout_printers(), "velm");
    const SvTypeRow* type = printer != nullptr ? svout_find_type(printer->types, "velm") : nullptr;
    if (type == nullptr || svout_check_res(type, info.vResolution) == 0) return kRasterInvalid;

    // A print line width already set takes precedence over the halftone engine's line capacity.
    lineWidth_ = printLineWidth_ > 0 ? printLineWidth_ : param->lineCapacity;
    if (lineWidth_ <= 0) return kRasterInvalid;
    // Bytes of one channel's line, rounded up: 1001 dots take 126 bytes at 1 bit per dot, and 251
    // at the 2 bits used for any other setting.
    planeBytes_ = (static_cast<size_t>(lineWidth_) * (mode->bitsPerDot == 1 ? 1 : 2) + 7) / 8;
    const int opened = Open("ab");
    if (opened != kRasterOk) return opened;

    // Cleared before svout_start, since the engine may call the write callback during the start
    // and the result below reads this field.
    rasterWriteFailure_ = 0;
    const double mm = 25.4;
    SvStartRequest request;
    request.width = lineWidth_;
    request.h_res = info.hResolution;
    request.v_res = info.vResolution;
    request.channels = Channels();
    request.sv_code = code;
    request.write = [this](const uint8_t* data, size_t length) { WriteRasterCallback(data, length); };
    request.dot_size = mode->dotSize;
    // Margins are in millimetres: 3 mm at 1440 dots per inch is 170.08, so 170 dots.
    request.start = Truncated(info.leftMargin * static_cast<double>(info.hResolution) / mm);
    request.overlap_mode = type->overlap_mode;
    SetStartPage(request, widthInches, lengthInches);
    request.bi_d = info.biDirectional;
    request.repeat = param->secondOutput + 1;
    request.weave_argument = mode->interleaveOption;
    int result = kRasterOk;
    if (svout_start(StartProfile(), request) != 1) {
        result = rasterWriteFailure_ != 0 ? rasterWriteFailure_ : kRasterInternal;
    } else {
        rasterOpen_ = true;
        lineBuffer_ = svout_get_line();
        if (lineBuffer_ == nullptr) result = kRasterNoMemory;
    }
    // Undoes a failed start. svout_end is called only if the engine did start, and before Close,
    // because its callback needs the open stream. The first error is returned, not that of Close.
    if (result != kRasterOk) {
        if (rasterOpen_) svout_end();
        rasterOpen_ = false;
        lineBuffer_ = nullptr;
        Close();
    }
    return result;
}

const SvStartProfile& CCreatePrnVesK::StartProfile() const {
    return kSvStartVesK;
}

// Paper width and page length are in 1/360 inch, but the top offset is in dots of the vertical
// resolution. With 11 inches, a 3 mm top margin and 720 dots per inch, the length is 4002 and the
// offset 85.
void CCreatePrnVesK::SetStartPage(SvStartRequest& request, float widthInches, float lengthInches) const {
    const double mm = 25.4;
    request.paper_width = Truncated(85 + 360.0 * widthInches);
    request.top_offset = Truncated(info_->topMargin * static_cast<double>(info_->vResolution) / mm);
    request.page_length = Truncated(360.0 * lengthInches + info_->topMargin * 360.0 / mm);
}

int CCreatePrnVesK::WriteLine(const uint8_t* data, size_t count) {
    // The buffer is null before a start and after a failed put, so nothing is copied then.
    if (lineBuffer_ == nullptr) return kRasterNoMemory;
    if (data == nullptr) return kRasterInvalid;
    // The link's planes may be longer than the engine's (a line padded for the halftone engine);
    // each plane keeps the print line's bytes.
    const auto channels = static_cast<size_t>(Channels());
    // With 1040 bytes in 8 channels each source plane has 130; if planeBytes_ is 126, the last 4
    // are dropped. A source plane of 120 would instead be followed by 6 zero bytes, so no dots of
    // an earlier line remain.
    const size_t sourcePlane = count / channels;
    const size_t copied = sourcePlane < planeBytes_ ? sourcePlane : planeBytes_;
    for (size_t c = 0; c < channels; ++c) {
        std::memcpy(lineBuffer_ + c * planeBytes_, data + c * sourcePlane, copied);
        if (copied < planeBytes_)
            std::memset(lineBuffer_ + c * planeBytes_ + copied, 0, planeBytes_ - copied);
    }
    // The filled buffer passes to svout and must not be touched again; the returned one takes the
    // next line.
    lineBuffer_ = svout_put_line(lineBuffer_, lineWidth_);
    if (lineBuffer_ != nullptr) return kRasterOk;
    // A failed write is the write's failure; only a queue without a free buffer is out of memory.
    return rasterWriteFailure_ != 0 ? rasterWriteFailure_ : kRasterNoMemory;
}

// The engine ends before the base clears the stream, because its callback writes there.
void CCreatePrnVesK::Abort() {
    if (rasterOpen_) svout_end();
    rasterOpen_ = false;
    lineBuffer_ = nullptr;
    CCreatePrn::Abort();
}

int CCreatePrnVesK::EndRaster() {
    int result = kRasterOk;
    if (rasterOpen_) {
        // Must come before Close: the engine can still write its remaining data through the
        // callback.
        if (svout_end() != 1) result = rasterWriteFailure_ != 0 ? rasterWriteFailure_ : kRasterWriteError;
        rasterOpen_ = false;
        lineBuffer_ = nullptr;
    }
    // Reports a write that failed earlier even when svout_end itself succeeded.
    if (result == kRasterOk && rasterWriteFailure_ != 0) result = rasterWriteFailure_;
    // Without an open file the result is kRasterInternal, unless an earlier error is already set.
    const int closed = isOpen() ? Close() : kRasterInternal;
    return result != kRasterOk ? result : closed;
}

}  // namespace joblayer

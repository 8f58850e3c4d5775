/*
 * Writes a print job as a printer byte stream: header blocks, printer set-up, raster passes, page
 * end and job end. The header goes first; StartRaster then sizes the page, starts the raster
 * library's job and writes the set-up, WriteLine feeds rows to the library, and EndRaster adds the
 * bottom margin and ends the job. The library sends its passes back through the Write callback,
 * which stores the first write failure for the calling method to return. job_, pageOpen_ and
 * drawFailed_ record how far the page got and decide how it is ended. The callbacks hold pointers
 * into the writer, so it must stay at one address while a job is open.
 */
#include "familyD/front/create_prn_brn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "plugin/result_codes.h"

namespace familyD {

using printfile::Bytes;

namespace {

// A row handed to the library holds this many planes one after another, so band_ is this times
// bytesPerRow_.
constexpr int kPlanes = 8;
// The ink id of each plane of an output row.
constexpr uint8_t kPlaneInkIds[kPlanes] = {1, 2, 3, 0, 4, 5, 7, 11};
// A page's rows are numbered in 16 bits.
constexpr int64_t kMostPageRows = 0x7FFF;

// Values of the second header block, each taken by its index + 1 in the record table below.
enum JobValue : uint8_t { kMedia = 1, kUserSetting, kExtra, kPaper0, kPaper1, kJobValueCount = kPaper1 };

// Each record gives its name, parameter count, fixed bytes and value slots. A slot of 0 keeps the
// fixed byte, and a slot of n takes values[n - 1]. With media 11, MI goes out with the length 4, 0
// and the parameters 0, 1, 11, 0.
constexpr printfile::RecordSpec kMediaToPaper[] = {
    {"MI", 4, {0, 1, 0, 0}, {0, 0, kMedia, 0}},
    {"US", 3, {0, 0, 0}, {0, 0, kUserSetting}},
    {"US", 3, {0, 0x01, 0}, {}},
    {"US", 3, {0, 0x02, 0x01}, {}},
    {"EX", 6, {0, 0, 0, 0, 0x05, 0}, {0, 0, 0, 0, 0, kExtra}},
    {"FP", 3, {0, 0, 0}, {}},
    {"DR", 4, {0, 0, 0, 0}, {}},
    {"PP", 3, {0}, {0, kPaper0, kPaper1}},
};
constexpr printfile::RecordSpec kPrinterMode[] = {{"PM", 2, {0, 0}, {}}};
constexpr printfile::RecordSpec kDisplay[] = {
    {"DP", 2, {0, 0}, {}},
    {"SN", 1, {0}, {}},
};
constexpr printfile::RecordSpec kLoadEnd[] = {{"LD", 0, {}, {}}};
constexpr printfile::RecordSpec kLoadAndJobEnd[] = {
    {"LD", 0, {}, {}},
    {"JE", 1, {0}, {}},
};

void AppendReset(Bytes& out) {
    printfile::Append(out, {printfile::ESC, '@'});
}

// ESC ( <name> with a 16-bit parameter length, then the parameters.
void AppendCommand(Bytes& out, char name, std::initializer_list<uint8_t> parameters) {
    printfile::Append(out, {printfile::ESC, '(', static_cast<uint8_t>(name)});
    printfile::AppendU16(out, static_cast<uint32_t>(parameters.size()));
    printfile::Append(out, parameters);
}

// The length counts bytes, four for each value, so two margins announce 8. A negative value goes
// out as its two's complement bits.
void AppendCommand32(Bytes& out, char name, std::initializer_list<int32_t> values) {
    printfile::Append(out, {printfile::ESC, '(', static_cast<uint8_t>(name)});
    printfile::AppendU16(out, static_cast<uint32_t>(4 * values.size()));
    for (int32_t value : values) printfile::AppendU32(out, static_cast<uint32_t>(value));
}

void AppendPageLength(Bytes& out, const BrnPageValues& page) {
    AppendCommand32(out, 'C', {page.pageLength});
}
void AppendMargins(Bytes& out, const BrnPageValues& page) {
    AppendCommand32(out, 'c', {page.top, page.bottom});
}
void AppendPaperSize(Bytes& out, const BrnPageValues& page) {
    AppendCommand32(out, 'S', {page.width, page.paperLength});
}

// Top and bottom margin rows of a page by its rows per inch; none at other resolutions.
void MarginRows(int32_t vRes, int* top, int* bottom) {
    *top = *bottom = 0;
    // The rows scale with the resolution, so the margins keep one height on paper: 210 rows at 360
    // and 420 at 720 are the same length.
    if (vRes == 360) *top = 210, *bottom = 355;
    if (vRes == 720) *top = 420, *bottom = 710;
    if (vRes == 1440) *top = 840, *bottom = 1420;
}

// The f and g rows of the page values by rows per inch.
void PageAllowances(int32_t vRes, int64_t* f, int64_t* g) {
    *f = *g = 0;
    // Each allowance is a fifth of the margin MarginRows gives at the same resolution: 210 / 5 =
    // 42 and 355 / 5 = 71. Keep the two tables in step.
    if (vRes == 360) *f = 42, *g = 71;
    if (vRes == 720) *f = 84, *g = 142;
    if (vRes == 1440) *f = 168, *g = 284;
}

// Page values are worked out in 64 bits and held at the 32-bit limits here, so an extreme job
// saturates instead of wrapping round.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Whole dots of a length in millimetres at a resolution, truncated.
int64_t MillimetresToDots(int32_t millimetres, int32_t resolution) {
    // Two millimetres at 1440 dots per inch are 113.4 dots and give 113. Truncation is towards
    // zero for negative lengths too.
    return static_cast<int64_t>(std::trunc(static_cast<double>(millimetres) * resolution / 25.4));
}

// The bound is tested before the byte is read, so an all-zero run returns count itself and an
// empty one returns 0.
int32_t CountLeadingZeros(const uint8_t* data, int32_t count) {
    int32_t n = 0;
    while (n < count && data[n] == 0) ++n;
    return n;
}

int32_t CountTrailingZeros(const uint8_t* data, int32_t count) {
    int32_t n = 0;
    while (n < count && data[count - 1 - n] == 0) ++n;
    return n;
}

}  // namespace

// Folds the library's codes into the plugin's results by range. A code in none of the lists, such
// as 8, 80 or 344, comes out as kRasterInternal, so a new library code needs an entry here to be
// reported more precisely.
int QomaErrorToResult(int32_t code) {
    if (code == 0) return kRasterOk;
    if ((code >= 1 && code <= 7) || (code >= 9 && code <= 16) || (code >= 20 && code <= 22) || code == 114 ||
        code == 243 || code == 317 || code == 318)
        return kRasterInvalid;
    if ((code >= 31 && code <= 33) || code == 35 || code == 36 || code == 101 || code == 102 ||
        (code >= 112 && code <= 113) || code == 115 || code == 122 || (code >= 132 && code <= 139) || code == 141 ||
        code == 142 || code == 151 || (code >= 161 && code <= 165) || (code >= 171 && code <= 174) ||
        (code >= 201 && code <= 203) || code == 301 || code == 302 || (code >= 401 && code <= 404))
        return kRasterNoMemory;
    if ((code >= 70 && code <= 72) || code == 111 || code == 121 || code == 131 || code == 242) return kRasterMissing;
    if (code >= 331 && code <= 343) return kRasterWriteError;
    return kRasterInternal;
}

CCreatePrnBrn::CCreatePrnBrn(const PRNFILE_INFO* info, std::filesystem::path resourceFolder, uint16_t remote,
                             BrnVariant variant)
    : CCreatePrn(info), resourceFolder_(std::move(resourceFolder)), remote_(remote), variant_(variant) {}

// Covers a writer destroyed without EndRaster or Abort. The library's callbacks point at members
// of this object, so the job has to end before those members go.
CCreatePrnBrn::~CCreatePrnBrn() {
    EndLibraryJob();
}

// Chooses the library call that matches how far the page got. Clearing job_ afterwards makes a
// second call do nothing, so EndRaster, Abort and the destructor can follow one another.
void CCreatePrnBrn::EndLibraryJob() {
    if (job_ == nullptr) return;
    // A page refused a row: the page must be ended before the job can be freed. An open page is
    // dropped without writing its passes; a job that failed or holds no page is freed as it is.
    if (drawFailed_) {
        QOMA_EndPage(job_);
        QOMA_EndJob(job_);
    } else if (pageOpen_) {
        QOMA_AbortJob(job_);
    } else {
        QOMA_EndJob(job_);
    }
    job_ = nullptr;
    pageOpen_ = drawFailed_ = false;
}

// The library job ends first, because ending a refused page may still call Write, which goes
// through this object's output.
void CCreatePrnBrn::Abort() {
    EndLibraryJob();
    CCreatePrn::Abort();
}

// With remote_ at 0 the preamble, the job set-up and the job end are all left out, so the three
// methods must test it alike.
void CCreatePrnBrn::WritePreamble() {
    if (remote_ == 0) return;
    Bytes out{0, 0, 0};
    printfile::AppendJobLanguageStart(out);
    AppendReset(out);
    WriteBytes(out);
}

Bytes CCreatePrnBrn::BuildJobSetup() const {
    const PRNFILE_INFO& info = *info_;
    const auto paper = static_cast<uint32_t>(info.paperCode);
    // Held at slot - 1, because 0 in the record table means that no value is taken.
    uint8_t values[kJobValueCount] = {};
    auto set = [&](JobValue slot, uint32_t value) { values[slot - 1] = static_cast<uint8_t>(value); };
    // The paper code travels as two bytes, low one first: 259 is 0x103 and gives p0 = 3 and p1 =
    // 1, the pair that sets kExtra to 1. The user setting is 2 when the nozzle pattern is asked
    // for on paper with margins, and 0 otherwise.
    const uint8_t p0 = static_cast<uint8_t>(paper), p1 = static_cast<uint8_t>(paper >> 8);
    set(kMedia, static_cast<uint32_t>(info.mediaId));
    set(kUserSetting, info.paperCode == variant_.noMarginPaper ? 0 : (info.flags & kPrnFlagNozzlePattern) != 0 ? 2 : 0);
    set(kExtra, p0 == 3 && p1 == 1 ? 1 : 0);
    set(kPaper0, p0);
    set(kPaper1, p1);

    Bytes out;
    // The name carries both resolutions and appears in two records, so the length of the set-up
    // changes with the digits of the resolution.
    const std::string jobName = printfile::JobName(info.hResolution, info.vResolution);
    AppendReset(out);
    printfile::AppendRemoteEnter(out);
    printfile::AppendTimeRecord(out);
    for (const Bytes& record : {printfile::JobStartRecord(jobName), printfile::JobHeaderRecord(jobName)})
        out.insert(out.end(), record.begin(), record.end());
    printfile::AppendRemoteExit(out);
    // The preamble again between the two blocks.
    printfile::Append(out, {0, 0, 0});
    printfile::AppendJobLanguageStart(out);
    AppendReset(out);
    AppendReset(out);
    printfile::AppendRemoteEnter(out);
    // The records follow a fixed order: printer mode, time, display, then media to paper. All
    // three tables share one value array, though just the last of them has slots that read it.
    printfile::AppendRecordTable(out, kPrinterMode, values);
    printfile::AppendTimeRecord(out);
    printfile::AppendRecordTable(out, kDisplay, values);
    printfile::AppendRecordTable(out, kMediaToPaper, values);
    printfile::AppendRemoteExit(out);
    return out;
}

void CCreatePrnBrn::WriteJobSetup(const joblayer::PrintHeaderRow*) {
    if (remote_ == 0) return;
    WriteBytes(BuildJobSetup());
}

// Fills params_ for the library calls in StartRaster. The margins have to be settled first,
// because the geometry counts them as page rows: 1000 image rows at 720 give 420 + 1000 + 710 =
// 2130.
void CCreatePrnBrn::SetupQomaParams(const joblayer::PrintModeRow& mode, int64_t pageRows, int32_t bytesPerRow) {
    const PRNFILE_INFO& info = *info_;
    MarginRows(info.vResolution, &topMargin_, &bottomMargin_);
    int32_t variant = 3;
    if ((info.flags & kPrnFlagNozzlePattern) != 0 && info.paperCode != variant_.noMarginPaper) {
        if (variant_.patternMarginsDivided) {
            // At 720 this turns 420 and 710 into 84 and 142, the same rows PageAllowances gives,
            // which SetupPageFormat takes off the page length again.
            topMargin_ /= 5;
            bottomMargin_ /= 5;
        }
        variant = 2;
    }
    // The profile variant decides which column of the mode row names the library's mode.
    params_.mode = {variant_.modeFromColumn13 ? mode.modeNumber : mode.selector, variant};
    params_.geometry = {bytesPerRow, static_cast<int32_t>(bottomMargin_ + topMargin_ + pageRows), kPlanes, 0};
    params_.options = {0, 0, params_.perPlane, 0};
    FillQomaCallbacks();
    // The left margin is whole millimetres; the library takes dots.
    params_.leftOffset = Clamp32(MillimetresToDots(info.leftMargin, info.hResolution));
    std::memcpy(params_.inkIds, kPlaneInkIds, sizeof kPlaneInkIds);
}

// The lambdas capture nothing, so they convert to plain function pointers, and any state has to
// arrive through the context pointers set here.
void CCreatePrnBrn::FillQomaCallbacks() {
    QomaCallbacks& c = params_.callbacks;
    // malloc may return null for zero bytes, so one byte is asked for and null keeps the single
    // meaning of no memory.
    c.Alloc = [](uint32_t size) { return std::malloc(size == 0 ? 1 : size); };
    // realloc with size 0 may free the block, so the size is raised to 1 and the block stays owned
    // by the library.
    c.Realloc = [](void* block, uint32_t size) { return std::realloc(block, size == 0 ? 1 : size); };
    c.Free = [](void* block) { std::free(block); };
    c.MemCopy = [](void* d, const void* s, uint32_t n) { std::memcpy(d, s, n); };
    c.MemMove = [](void* d, const void* s, uint32_t n) { std::memmove(d, s, n); };
    c.MemSet = [](void* d, int32_t v, uint32_t n) { std::memset(d, v, n); };
    c.CountLeadingZeros = CountLeadingZeros;
    c.CountTrailingZeros = CountTrailingZeros;
    // Exceptions stop here instead of unwinding through the library's frames. The result code
    // thrown by WriteBytes is stored and false is returned; the method that called the library
    // then prefers the stored code to the library's own.
    c.Write = [](void* context, const void* data, int32_t count, int32_t) {
        auto* self = static_cast<CCreatePrnBrn*>(context);
        if (count <= 0) return true;
        try {
            self->WriteBytes(data, static_cast<size_t>(count));
            return true;
        } catch (int code) {
            // The first failure is kept, since later ones are likely to be its consequences.
            if (self->rasterWriteFailure_ == 0) self->rasterWriteFailure_ = code;
        } catch (...) {
            if (self->rasterWriteFailure_ == 0) self->rasterWriteFailure_ = kRasterWriteError;
        }
        return false;
    };
    c.WriteContext = this;
    // Returns a whole resource file in a malloc block that the library hands back through
    // FreeResource. Null means failure, and size is written just on success.
    c.LoadResource = [](void* context, uint32_t number, uint32_t* size) -> const uint8_t* {
        if (context == nullptr || size == nullptr) return nullptr;
        const auto* resources = static_cast<QomaResourceContext*>(context);
        char name[24];
        // The number is in lower-case hexadecimal: 26 gives the prefix followed by 1a.bin. The
        // buffer holds 23 characters, and up to 12 go to the number and extension, which leaves 11
        // for the prefix.
        std::snprintf(name, sizeof name, "%s%x.bin", resources->prefix, number);
        const std::filesystem::path path = resources->folder / name;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) return nullptr;
        std::vector<uint8_t> bytes;
        uint8_t chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
        // apart. The size must also fit the 32-bit result.
        const bool failed = std::ferror(file) != 0 || bytes.size() > UINT32_MAX;
        std::fclose(file);
        if (failed) return nullptr;
        // An empty file gives a real block with size 0, which the caller can tell from the null of
        // a failure.
        auto* block = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (block == nullptr) return nullptr;
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        *size = static_cast<uint32_t>(bytes.size());
        return block;
    };
    // resources_ is a member because the library is given its address and may load resources in
    // later calls.
    resources_.folder = resourceFolder_ / "SV";
    resources_.prefix = variant_.svPrefix;
    c.ResourceContext = &resources_;
    c.FreeResource = [](void*, const uint8_t* block) { std::free(const_cast<uint8_t*>(block)); };
    c.Log = nullptr;
}

// Works out the values PrinterSetup sends. pageRows already includes both margins, and
// params_.headSize must have been filled by the library's job start.
void CCreatePrnBrn::SetupPageFormat(int32_t pageRows, float widthInches) {
    const PRNFILE_INFO& info = *info_;
    int64_t f = 0, g = 0;
    PageAllowances(info.vResolution, &f, &g);
    const int64_t rows = pageRows;
    const bool pattern = (info.flags & kPrnFlagNozzlePattern) != 0;
    // A top margin of 3 mm at 720 gives floor(85.04) = 85, plus the allowance of 84, less the
    // head's top. A large head value can make the result negative.
    page_.top = Clamp32(static_cast<int64_t>(std::floor(static_cast<double>(info.topMargin) * info.vResolution / 25.4)) +
                        f - params_.headSize.top);
    page_.bottom = Clamp32(params_.headSize.bottom + f + rows);
    // A plain page adds the allowance twice. A pattern page takes both allowances off: with
    // divided margins and 10 image rows at 720, 236 - 142 - 84 leaves the 10 rows.
    int64_t length = pattern && info.paperCode != variant_.noMarginPaper ? rows - g - f : rows + 2 * f;
    // Room for the nozzle pattern, on paper without margins too: 720 * 2.511 gives 1807 rows and
    // 1440 gives 3615.
    if (pattern) length += static_cast<int64_t>(std::trunc(info.vResolution * 2.511));
    page_.pageLength = page_.paperLength = Clamp32(length);
    // The width is in rows per inch, not in horizontal dots, so it shares the unit of the lengths
    // sent with it.
    page_.width = Clamp32(static_cast<int64_t>(std::trunc(static_cast<double>(info.vResolution) * widthInches)));
}

// Builds the set-up from page_, so SetupPageFormat has to run first.
Bytes CCreatePrnBrn::PrinterSetup() const {
    const PRNFILE_INFO& info = *info_;
    // A horizontal resolution of 2880 is announced as 5760, which makes its unit 1 instead of 2.
    const int32_t vRes = info.vResolution, hRes = info.hResolution == 2880 ? 5760 : info.hResolution;
    // Units are counts of 1/5760 inch: 720 gives 8 and 1440 gives 4. A resolution of 0 gives 0
    // instead of dividing by zero.
    const auto vUnit = static_cast<uint8_t>(vRes > 0 ? 5760 / vRes : 0);
    const auto hUnit = static_cast<uint8_t>(hRes > 0 ? 5760 / hRes : 0);
    Bytes out;
    AppendReset(out);
    AppendCommand(out, 'G', {1});
    AppendCommand(out, 'U', {vUnit, vUnit, hUnit, 0x80, 0x16});
    // The sense is inverted: the command's 1 asks for printing in one direction, so it is sent
    // when biDirectional is 0.
    printfile::Append(out, {printfile::ESC, 'U', static_cast<uint8_t>(info.biDirectional == 0 ? 1 : 0)});
    AppendCommand(out, 'i', {0});
    // The K command is sent once in either form: here in the short one, after the page values in
    // the long one.
    if (variant_.shortPrinterSetup) AppendCommand(out, 'K', {0, 2});
    else printfile::Append(out, {printfile::ESC, 0x19, '1'});
    AppendPageLength(out, page_);
    AppendMargins(out, page_);
    AppendPaperSize(out, page_);
    if (!variant_.shortPrinterSetup) AppendCommand(out, 'K', {0, 2});
    return out;
}

int CCreatePrnBrn::StartRaster(const HalftoneParam* param, const joblayer::PrintModeRow* mode, float widthInches,
                               float lengthInches) {
    // One writer runs one library job at a time; a second start before the first has ended is
    // refused.
    if (mode == nullptr || param == nullptr || job_ != nullptr) return kRasterInvalid;
    const PRNFILE_INFO& info = *info_;
    // The page rows are the rows the driver draws: vertical expansion x image height.
    int64_t pageRows = imageRows_;
    // Without a row count the length in inches stands in, and its truncated product can fall a row
    // short.
    if (pageRows <= 0) pageRows = static_cast<int64_t>(static_cast<long double>(info.vResolution) * lengthInches);
    // Rounds up to whole bytes: 64 dots of 2 bits are 16 bytes. The 64-bit product keeps large
    // lines from overflowing before the check below, which also leaves room for all planes in 32
    // bits.
    const int64_t bytesPerRow = (static_cast<int64_t>(param->lineCapacity) * param->outputBits + 7) / 8;
    if (param->lineCapacity <= 0 || bytesPerRow <= 0 || bytesPerRow > std::numeric_limits<int32_t>::max() / kPlanes)
        return kRasterInvalid;
    bytesPerRow_ = static_cast<int32_t>(bytesPerRow);
    params_ = QomaParams{};
    SetupQomaParams(*mode, pageRows, bytesPerRow_);
    // Tested once the margins are known. At 720 without a pattern they take 1130 rows, so 31637
    // image rows are the most that pass.
    if (topMargin_ + pageRows + bottomMargin_ > kMostPageRows) return kRasterInvalid;
    try {
        band_.assign(static_cast<size_t>(kPlanes) * bytesPerRow_, 0);
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
    // Append mode keeps the header that is already in the file.
    const int opened = Open("ab");
    if (opened != kRasterOk) return opened;
    int code = Qoma_GetMemorySizeOf(variant_.generation, &params_.mode, &params_.geometry, &params_.options,
                                    params_.sizes, &params_.callbacks);
    if (code == 0)
        code = Qoma_StartJobOf(variant_.generation, &job_, &params_.mode, &params_.geometry, &params_.options,
                               &params_.headSize, &params_.callbacks);
    if (code != 0) return QomaErrorToResult(code);
    // The library fills headSize when the job starts, so the page values cannot be worked out
    // earlier.
    SetupPageFormat(params_.geometry.pageRows, widthInches);
    try {
        // The set-up has to be in the file before the library can write any pass. If this throws,
        // the job stays open without a page and EndLibraryJob ends it later.
        WriteBytes(PrinterSetup());
    } catch (int thrown) {
        return thrown;
    }
    code = QOMA_StartPage(job_, params_.leftOffset, params_.inkIds);
    if (code != 0) {
        // A refused page start leaves a failed job; a write inside it reports its own failure.
        return rasterWriteFailure_ != 0 ? rasterWriteFailure_ : QomaErrorToResult(code);
    }
    // Set after the page has really started, because EndLibraryJob aborts an open page but plainly
    // ends a job without one.
    pageOpen_ = true;
    nextRow_ = 0;
    return kRasterOk;
}

// Passes one row to the library under the next page row number, margins included. A refused row is
// not counted and sets drawFailed_, which changes how the job must be ended.
int CCreatePrnBrn::DrawRow(const uint8_t* rows) {
    const uint8_t* lines[1] = {rows};
    const QomaLineBlock block{lines, bytesPerRow_, 1, static_cast<int32_t>(nextRow_)};
    const int32_t code = QOMA_DrawData(job_, &block);
    if (code != 0) {
        drawFailed_ = true;
        return rasterWriteFailure_ != 0 ? rasterWriteFailure_ : QomaErrorToResult(code);
    }
    ++nextRow_;
    return kRasterOk;
}

// Clears band_ and draws it count times; a count of 0 draws nothing. Whatever image row band_ held
// is lost.
int CCreatePrnBrn::DrawBlankRows(int count) {
    std::fill(band_.begin(), band_.end(), 0);
    for (int i = 0; i < count; ++i) {
        const int result = DrawRow(band_.data());
        if (result != kRasterOk) return result;
    }
    return kRasterOk;
}

// Takes one row of all planes. The size must match exactly: 64 dots of 2 bits need 8 * 16 = 128
// bytes.
int CCreatePrnBrn::WriteLine(const uint8_t* data, size_t count) {
    if (job_ == nullptr || !pageOpen_ || band_.empty()) return kRasterNoMemory;
    if (data == nullptr || count != band_.size()) return kRasterInternal;
    // The top margin is drawn with the first image row. nextRow_ has moved on after that row, so
    // the margin is not repeated.
    if (nextRow_ == 0) {
        const int blank = DrawBlankRows(topMargin_);
        if (blank != kRasterOk) return blank;
    }
    // Copied after the margin, because DrawBlankRows clears the same buffer.
    std::memcpy(band_.data(), data, count);
    return DrawRow(band_.data());
}

// Brings the page to the row count announced in the geometry, then ends the page, the job and the
// file.
int CCreatePrnBrn::EndRaster() {
    if (job_ == nullptr) return kRasterInternal;
    // WriteLine has already returned the cause of a refused row, so a general code is enough here.
    int result = drawFailed_ ? kRasterInternal : kRasterOk;
    // A page that received no image row still has its top margin.
    if (result == kRasterOk && nextRow_ == 0) result = DrawBlankRows(topMargin_);
    if (result == kRasterOk) result = DrawBlankRows(bottomMargin_);
    if (result == kRasterOk) {
        // The remaining passes are written now: a failure here fails the job.
        const int32_t code = QOMA_EndPage(job_);
        pageOpen_ = false;
        if (code != 0) result = rasterWriteFailure_ != 0 ? rasterWriteFailure_ : QomaErrorToResult(code);
        // The job is freed whether or not the page end succeeded.
        QOMA_EndJob(job_);
        job_ = nullptr;
    } else {
        EndLibraryJob();
    }
    // The file is closed after a failure too, but the earlier failure is the one returned.
    const int closed = Close();
    return result != kRasterOk ? result : closed;
}

// Sends the nozzle pattern if asked for, then the form feed and a reset. A pattern that cannot be
// loaded is thrown as a result code, before anything of the page end is written.
void CCreatePrnBrn::WritePageEnd() {
    const PRNFILE_INFO& info = *info_;
    Bytes out;
    if ((info.flags & kPrnFlagNozzlePattern) != 0) {
        Bytes pattern;
        const int loaded = printfile::LoadNozzlePattern(resourceFolder_ / "NozzlePattern.prn", &pattern);
        if (loaded != kRasterOk) throw loaded;
        // Paper without margins gets one inch of rows, other paper the variant's figure for 720 or
        // 1440, and any other resolution keeps 0.
        int32_t a = 0;
        if (info.paperCode == variant_.noMarginPaper) a = info.vResolution;
        else if (info.vResolution == 720) a = variant_.pageEnd720;
        else if (info.vResolution == 1440) a = variant_.pageEnd1440;
        // Replaces the page's own values with a short format for the pattern, ten rows longer than
        // the v value: 640 gives 650. Top and width become 0.
        page_ = {a + 10, 0, a + 10, 0, a + 10};
        AppendMargins(out, page_);
        AppendPageLength(out, page_);
        AppendPaperSize(out, page_);
        AppendCommand32(out, 'v', {a});
        out.insert(out.end(), pattern.begin(), pattern.end());
    }
    // The flag drops the form feed alone; the reset is still sent.
    if ((info.flags & kPrnFlagNoFormFeed) == 0) printfile::Append(out, {printfile::FF});
    AppendReset(out);
    WriteBytes(out);
}

void CCreatePrnBrn::WriteJobEnd() {
    if (remote_ == 0) return;
    Bytes out;
    AppendReset(out);
    printfile::AppendRemoteEnter(out);
    // These records have no value slots, so an empty value list is enough.
    printfile::AppendRecordTable(out, kLoadEnd, {});
    printfile::AppendRemoteExit(out);
    AppendReset(out);
    printfile::AppendRemoteEnter(out);
    printfile::AppendRecordTable(out, kLoadAndJobEnd, {});
    printfile::AppendRemoteExit(out);
    WriteBytes(out);
}

}  // namespace familyD

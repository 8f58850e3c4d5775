#include "command.h"

#include <cstdlib>
#include <cstring>

#include "result_codes.h"

namespace {

struct MediaMode {
    int mediaId;
    int hDpi;
    int vDpi;
    int media;
    int outputType;
    int bits;
    const char* microDot;
};

constexpr MediaMode kMediaModes[] = {
    {11, 1440, 720, 142, 9, 2, "size16"},  {11, 2880, 1440, 142, 9, 1, "size18"},
    {12, 1440, 720, 142, 9, 2, "size16"},  {12, 2880, 1440, 142, 9, 1, "size18"},
    {13, 1440, 720, 142, 9, 2, "size16"},  {13, 2880, 1440, 142, 9, 1, "size18"},
    {38, 2880, 1440, 158, 9, 1, "size18"}, {26, 1440, 720, 150, 9, 2, "size16"},
    {26, 2880, 1440, 150, 9, 1, "size18"}, {15, 720, 720, 144, 9, 2, "size17"},
    {15, 1440, 720, 144, 9, 2, "size16"},  {15, 2880, 1440, 144, 9, 1, "size18"},
    {25, 1440, 720, 144, 9, 2, "size16"},  {25, 2880, 1440, 144, 9, 1, "size18"},
    {39, 1440, 720, 153, 9, 2, "size16"},  {39, 2880, 1440, 153, 9, 1, "size18"},
    {16, 1440, 720, 107, 9, 2, "size16"},  {16, 2880, 1440, 107, 9, 1, "size18"},
};

constexpr const char* kKeys[] = {
    "h_res",     "v_res",        "media",      "expand",      "o_type", "output_bit_per_color",
    "micro_dot", "h_conversion", "top_margin", "left_margin", "rc_dir", "rc_fname",
    "rc_ext",    "bi_d",         "sv_mode"};
static_assert(std::size(kKeys) == CCommand::kValueCount);

constexpr const char* kFixedTail[] = {"fast720",
                                      "0",
                                      "ht_type",
                                      "1",
                                      "bk_ink",
                                      "-",
                                      "input_cmyk",
                                      "0",
                                      "dbl_gamma",
                                      "normal",
                                      "cnv4n",
                                      "15263478",
                                      "f_module",
                                      "2",
                                      "vdotrate",
                                      "-",
                                      "sv_prt",
                                      "velm",
                                      "sv_type",
                                      "velm",
                                      "disp_tbl",
                                      "0",
                                      "count_dot_file_out",
                                      "0",
                                      "gamma",
                                      "180",
                                      "bright",
                                      "0",
                                      "cont",
                                      "0",
                                      "satu",
                                      "0",
                                      "r_st",
                                      "0",
                                      "g_st",
                                      "0",
                                      "b_st",
                                      "0"};
static_assert(std::size(kFixedTail) == 38);

// Argument slots: the chart, the key/value pairs and "out", the print file, the
// fixed tail, an optional calibration pair and the closing null.
constexpr int kPairsFirst = 1;
constexpr int kPrintFileArg = 32;
constexpr int kTailFirst = 33;
constexpr int kCalibArg = 71;
constexpr int kArgCount = 73;

}  // namespace

char* LongToStr(long value, char* buffer, int radix) {
    if (buffer == nullptr) return nullptr;
    if (radix < 2 || radix > 36) radix = 10;
    char digits[72];
    int used = 0;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        const int digit = static_cast<int>(magnitude % radix);
        digits[used++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= radix;
    } while (magnitude != 0);
    int out = 0;
    if (value < 0 && radix == 10) buffer[out++] = '-';
    while (used > 0) buffer[out++] = digits[--used];
    buffer[out] = '\0';
    return buffer;
}

int CCommand::FindMode(const PRNFILE_INFO* info) {
    if (info == nullptr) return -1;
    for (int row = 0; row < static_cast<int>(std::size(kMediaModes)); ++row) {
        const MediaMode& mode = kMediaModes[row];
        if (mode.mediaId == info->mediaId && mode.hDpi == info->hResolution &&
            mode.vDpi == info->vResolution) {
            return row;
        }
    }
    return -1;
}

int CCommand::SetValues(int row, const PRNFILE_INFO* info, const char* resourceFolder) {
    if (row < 0 || row >= static_cast<int>(std::size(kMediaModes)) || info == nullptr ||
        resourceFolder == nullptr) {
        return kRasterInternal;
    }
    if (info->blackInk != 0 && info->blackInk != 1) return kRasterInvalid;
    const MediaMode& mode = kMediaModes[row];
    char number[1024];
    auto decimal = [&](long value) { return std::string(LongToStr(value, number, 10)); };
    values_ = {decimal(info->hResolution),
               decimal(info->vResolution),
               decimal(mode.media),
               decimal(static_cast<long>(info->expand)),
               decimal(mode.outputType),
               decimal(mode.bits),
               mode.microDot,
               decimal(info->hConversion),
               decimal(info->topMargin),
               decimal(info->leftMargin),
               resourceFolder,
               "Ves",
               "bin",
               decimal(info->biDirectional),
               mode.bits == 1 ? "213" : "233"};
    return kRasterOk;
}

int CCommand::CopyArg(int index, const char* text, int failure) {
    argv_[index] = strdup(text);
    return argv_[index] == nullptr ? failure : kRasterOk;
}

int CCommand::MakeArgs(const PRNFILE_INFO* info, const char* resourceFolder) {
    FreeArgs();
    if (info == nullptr || resourceFolder == nullptr) return kRasterInvalid;
    const int row = FindMode(info);
    if (row < 0) return kRasterInvalid;
    int result = SetValues(row, info, resourceFolder);
    if (result != kRasterOk) return result;

    // The parameter reader stops at the first null entry, so the count is the
    // same with or without the calibration pair.
    argc_ = kArgCount;
    if ((result = CopyArg(0, info->inputPath, kRasterNoMemory)) != kRasterOk) return result;
    for (int i = 0; i < kValueCount; ++i) {
        if ((result = CopyArg(kPairsFirst + 2 * i, kKeys[i], kRasterNoMemory)) != kRasterOk) return result;
        if ((result = CopyArg(kPairsFirst + 2 * i + 1, values_[i].c_str(), kRasterNoMemory)) != kRasterOk) {
            return result;
        }
    }
    if ((result = CopyArg(kPrintFileArg - 1, "out", kRasterNoMemory)) != kRasterOk) return result;
    if ((result = CopyArg(kPrintFileArg, info->prnFilePath, kRasterInvalid)) != kRasterOk) return result;
    for (int i = 0; i < static_cast<int>(std::size(kFixedTail)); ++i) {
        if ((result = CopyArg(kTailFirst + i, kFixedTail[i], kRasterInvalid)) != kRasterOk) return result;
    }
    if (info->version >= kPrnVersionCalibFlags) {
        const char* key = (info->flags & kPrnFlagCalibFile) != 0     ? "cordavin_data"
                          : (info->flags & kPrnFlagPrinterData) != 0 ? "kvd_calib"
                                                                     : nullptr;
        if (key != nullptr) {
            if ((result = CopyArg(kCalibArg, key, kRasterInvalid)) != kRasterOk) return result;
            if ((result = CopyArg(kCalibArg + 1, info->calibPath, kRasterInvalid)) != kRasterOk)
                return result;
        }
    }
    return kRasterOk;
}

void CCommand::FreeArgs() {
    for (char*& arg : argv_) {
        std::free(arg);
        arg = nullptr;
    }
    argc_ = 0;
}

/*
 * Builds the argument list that the embedded rasterizer reads from a job record and a model's
 * tables. MakeArgs finds the row for the job's media and resolutions, has SetValues turn row and
 * job into text in values_, then copies keys, values, file names and the fixed tail into argv_
 * through CopyArg. The strings in argv_ are heap copies owned by the object, and FreeArgs releases
 * them before a new list is built and on destruction. Pointers taken from argv() therefore last
 * until the next MakeArgs or FreeArgs.
 */
#include "command.h"

#include <cstdlib>
#include <cstring>

#include "result_codes.h"

namespace {

// The keys in list order; the last two only in models with the paper-path keys.
constexpr const char* kKeys[] = {
    "h_res",       "v_res",        "media",      "expand",      "o_type", "output_bit_per_color",
    "micro_dot",   "h_conversion", "top_margin", "left_margin", "rc_dir", "rc_fname",
    "rc_ext",      "bi_d",         "sv_mode",    "p_path",      "extension_param"};
// Keys and values are paired by index alone, so kKeys[i] must name what SetValues stores in
// values_[i]. Adding a key means changing both lists and kValueCount together.
static_assert(std::size(kKeys) == CCommand::kValueCount);
constexpr int kBaseKeyCount = 15;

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

// Argument slots: the chart, the key/value pairs and "out", the print file, the fixed tail, an optional
// calibration pair and the closing null.
constexpr int kPairsFirst = 1;
constexpr int kTailLength = static_cast<int>(std::size(kFixedTail));

}  // namespace

// Digits come out lowest first, so they are collected in a scratch array and copied to the buffer
// in reverse. A radix outside 2 to 36 falls back to 10, and a null buffer gives null.
char* LongToStr(long value, char* buffer, int radix) {
    if (buffer == nullptr) return nullptr;
    if (radix < 2 || radix > 36) radix = 10;
    // The longest result is a 64-bit number in radix 2, which needs 64 digits.
    char digits[72];
    int used = 0;
    // The negation is done in unsigned arithmetic because the most negative long has no positive
    // counterpart, and negating it as a signed value would overflow.
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs at least once, so zero gives "0" and not an empty string.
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

namespace {

// The first match wins, so a later row with the same id and resolutions is not reached. The id is
// compared with the row's mediaId column in both tables; for the key table that column holds the
// media key.
int FindRow(std::span<const MediaModeRow> rows, int32_t id, const PRNFILE_INFO& info) {
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const MediaModeRow& mode = rows[row];
        if (mode.mediaId == id && mode.hDpi == info.hResolution && mode.vDpi == info.vResolution) return row;
    }
    return -1;
}

}  // namespace

int PaperPathOfCode(int32_t paperCode) {
    switch (paperCode) {
        case 3:
            return 2;
        case 259:
            return 3;
        case 0xFF01:
            return 1;
        default:
            return -1;
    }
}

int CCommand::FindMode(const PRNFILE_INFO* info, const FamilyAModel& model) {
    return info == nullptr ? -1 : FindRow(model.modes, info->mediaId, *info);
}

int CCommand::FindKeyMode(const PRNFILE_INFO* info, const FamilyAModel& model) {
    return info == nullptr ? -1 : FindRow(model.keyModes, info->mediaKey, *info);
}

// Gives 17 with the paper-path keys and 15 without. The arguments after the pairs move by four
// slots between the two, so their positions must be worked out from this count.
int CCommand::KeyCount() const {
    return model_.paperPathKeys ? kValueCount : kBaseKeyCount;
}

// The index refers to model_.modes. A row found by FindKeyMode belongs to another table and has to
// go through the overload that takes the row itself.
int CCommand::SetValues(int row, const PRNFILE_INFO* info, const char* resourceFolder) {
    if (row < 0 || row >= static_cast<int>(model_.modes.size())) return kRasterInternal;
    return SetValues(model_.modes[row], info, resourceFolder);
}

int CCommand::SetValues(const MediaModeRow& mode, const PRNFILE_INFO* info, const char* resourceFolder) {
    if (info == nullptr || resourceFolder == nullptr) return kRasterInternal;
    // blackInk is used below as an index into the two-entry choice of resource folder and file
    // name, so other values are refused first.
    if (info->blackInk != 0 && info->blackInk != 1) return kRasterInvalid;
    int paperPath = 0;
    // An unknown paper code fails the job only in models that send the path keys. In the others
    // paperPath stays 0 and is left out of the list, since KeyCount stops before it.
    if (model_.paperPathKeys && (paperPath = PaperPathOfCode(info->paperCode)) < 0) return kRasterInvalid;
    const int ink = info->blackInk;
    std::string folder = resourceFolder;
    if (*model_.resources.folder[ink] != '\0') folder += std::string("/") + model_.resources.folder[ink];
    char number[1024];
    // The calls share one buffer, so each result is copied into a string before the next call
    // overwrites it.
    auto decimal = [&](long value) { return std::string(LongToStr(value, number, 10)); };
    // The order is that of kKeys. Both last entries are filled in for all models, and KeyCount
    // decides whether they are sent.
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
               folder,
               model_.resources.fname[ink],
               "bin",
               decimal(info->biDirectional),
               mode.bits == 1 ? "213" : "233",
               decimal(paperPath),
               decimal(static_cast<long>(info->flags))};
    return kRasterOk;
}

// The slot must be empty beforehand, because the old pointer is overwritten without being freed.
// The caller chooses which code a failed copy returns.
int CCommand::CopyArg(int index, const char* text, int failure) {
    argv_[index] = strdup(text);
    return argv_[index] == nullptr ? failure : kRasterOk;
}

int CCommand::MakeArgs(const PRNFILE_INFO* info, const char* resourceFolder) {
    FreeArgs();
    if (info == nullptr || resourceFolder == nullptr) return kRasterInvalid;
    int result = kRasterInvalid;
    // A row for the media key takes precedence, and the media table is searched only when there is
    // none. If neither matches, the result stays kRasterInvalid.
    if (const int key = FindKeyMode(info, model_); key >= 0) {
        result = SetValues(model_.keyModes[key], info, resourceFolder);
    } else if (const int row = FindMode(info, model_); row >= 0) {
        result = SetValues(row, info, resourceFolder);
    }
    if (result != kRasterOk) return result;

    // With 17 keys the print file lands in slot 36, the tail in 37 to 74 and the calibration pair
    // in 75 and 76. That leaves slot 77, the last of kListSize, as the closing null. With 15 keys
    // these positions are 32, 33 to 70, and 71 and 72.
    const int keys = KeyCount();
    const int printFileArg = kPairsFirst + 2 * keys + 1;
    const int tailFirst = printFileArg + 1;
    const int calibArg = tailFirst + kTailLength;
    // The parameter reader stops at the first null entry, so the count is the
    // same with or without the calibration pair.
    argc_ = calibArg + 2;
    if ((result = CopyArg(0, info->inputPath, kRasterNoMemory)) != kRasterOk) return result;
    for (int i = 0; i < keys; ++i) {
        if ((result = CopyArg(kPairsFirst + 2 * i, kKeys[i], kRasterNoMemory)) != kRasterOk) return result;
        if ((result = CopyArg(kPairsFirst + 2 * i + 1, values_[i].c_str(), kRasterNoMemory)) != kRasterOk) {
            return result;
        }
    }
    if ((result = CopyArg(printFileArg - 1, "out", kRasterNoMemory)) != kRasterOk) return result;
    if ((result = CopyArg(printFileArg, info->prnFilePath, kRasterInvalid)) != kRasterOk) return result;
    for (int i = 0; i < kTailLength; ++i) {
        if ((result = CopyArg(tailFirst + i, kFixedTail[i], kRasterInvalid)) != kRasterOk) return result;
    }
    if (info->version >= kPrnVersionCalibFlags) {
        // The calibration file wins when both flags are set. With neither, the two slots keep the
        // null that FreeArgs put there.
        const char* key = (info->flags & kPrnFlagCalibFile) != 0     ? "cordavin_data"
                          : (info->flags & kPrnFlagPrinterData) != 0 ? "kvd_calib"
                                                                     : nullptr;
        if (key != nullptr) {
            if ((result = CopyArg(calibArg, key, kRasterInvalid)) != kRasterOk) return result;
            if ((result = CopyArg(calibArg + 1, info->calibPath, kRasterInvalid)) != kRasterOk) return result;
        }
    }
    return kRasterOk;
}

// Goes through the whole array and not just argc_ entries, so a list abandoned half way is
// released too. Clearing the pointers lets it run again without freeing anything twice.
void CCommand::FreeArgs() {
    for (char*& arg : argv_) {
        std::free(arg);
        arg = nullptr;
    }
    argc_ = 0;
}

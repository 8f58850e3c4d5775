/*
 * Turns keyword and value words, from a parameter file or from argv, into settings in the color,
 * page and para records. ChgPara takes a key, finds its id, takes the next word as the value and
 * goes on until the source ends or a pair is refused. ApplyInSet maps the id back to the base
 * numbering and hands it to Apply, whose switch stores the number or calls a handler. A refusal
 * travels back as false and ends the run, but pairs applied before it stay in the records.
 */
#include "para_keywords.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "para_parsers.h"

namespace {

struct Keyword {
    const char* name;
    int id;
};

// The ids are those of the base set and must match the case labels in Apply; rows that share an id
// are aliases. The last id is 82, so a new one has to stay clear of kUnknownParaId, which is 83.
constexpr Keyword kKeywords[] = {
    {"bright", 0},
    {"cont", 1},
    {"satu", 2},
    {"r_st", 3},
    {"g_st", 4},
    {"b_st", 5},
    {"media_type", 6},
    {"media", 6},
    {"cm_sub_type", 7},
    {"cm_sub", 7},
    {"os_cmm_type", 8},
    {"intent", 9},
    {"intent2", 10},
    {"bk_ink", 11},
    {"ht_type", 12},
    {"halftone_sub_type", 13},
    {"hst", 13},
    {"ht_sub", 13},
    {"input_cmyk", 14},
    {"o_type", 15},
    {"h_resolution", 16},
    {"h_res", 16},
    {"v_resolution", 17},
    {"v_res", 17},
    {"resolution", 18},
    {"res", 18},
    {"dpi7236", 19},
    {"fast720", 20},
    {"h_conversion", 21},
    {"h_conv", 21},
    {"v_conversion", 22},
    {"v_conv", 22},
    {"h_size_max", 23},
    {"v_size_max", 24},
    {"v_size", 24},
    {"out_bit_ofs", 25},
    {"expand", 26},
    {"ex", 26},
    {"x_ex", 27},
    {"y_ex", 28},
    {"dpi_cnv", 29},
    {"res_cnv", 29},
    {"ink_1", 30},
    {"ink_2", 31},
    {"ink_t", 32},
    {"disp_tbl", 33},
    {"left_margin", 34},
    {"left", 34},
    {"top_margin", 35},
    {"top", 35},
    {"margin", 36},
    {"sv_mode", 37},
    {"sv", 37},
    {"micro_dot", 38},
    {"micro", 38},
    {"overlap_mode", 39},
    {"ov_mode", 39},
    {"overlap", 39},
    {"sv_type", 40},
    {"sv_prt", 41},
    {"bi_d", 42},
    {"count_dot_mode", 43},
    {"countdot2", 44},
    {"cntdt2out", 45},
    {"out", 46},
    {"parafile", 47},
    {"def", 47},
    {"spc_chk", 48},
    {"count_dot_file_out", 49},
    {"cntd_fout", 49},
    {"rc_dir", 50},
    {"rc_fname", 51},
    {"rc_ext", 52},
    {"f_module", 53},
    {"dbl_gamma", 54},
    {"cnv46", 55},
    {"cnv4n", 56},
    {"ink_id", 57},
    {"gamma", 58},
    {"tone_curve", 59},
    {"pelo_rgb", 60},
    {"caltag", 61},
    {"caltbl", 62},
    {"custom_lut", 63},
    {"memerr", 64},
    {"mfnlog", 65},
    {"output_bit_per_color", 66},
    {"output_bit", 66},
    {"vdotrate", 67},
    {"s_rc", 68},
    {"edge", 69},
    {"duty_factor", 70},
    {"command_line", 71},
    {"kvdcolor", 72},
    {"ht_repeat_num", 73},
    {"org_image_buff", 74},
    {"img_buf", 74},
    {"dmmy_exec", 75},
    {"iw_id", 76},
    {"clear_off", 77},
    {"border_info", 78},
    {"ht_ht_type_x", 79},
    {"svt_tiff_cnv", 80},
    {"cordavin_data", 81},
    {"kvd_calib", 82},
};
// A row added or removed here has to be matched in kKeywordCount, or the build stops.
static_assert(std::size(kKeywords) == kKeywordCount);

// A handler's verdict: true applied, false refused (its message already printed).
using Verdict = bool;

bool Is(const char* value, const char* text) {
    return std::strcmp(value, text) == 0;
}
bool IsNoCase(const char* value, const char* text) {
    return strcasecmp(value, text) == 0;
}
// The cast is needed because isdigit takes no negative value other than EOF, and a plain char can
// be negative. An empty value gives false.
bool StartsWithDigit(const char* value) {
    return std::isdigit(static_cast<unsigned char>(value[0])) != 0;
}
// Signs, blanks and an empty value are refused, so after a true result LeadingInt reads the text
// to its end.
bool AllDigits(const char* value) {
    if (*value == '\0') return false;
    for (; *value != '\0'; ++value) {
        if (!std::isdigit(static_cast<unsigned char>(*value))) return false;
    }
    return true;
}

// The format must hold exactly one %s for the value. Returning false lets a handler give its
// message and its verdict in one return statement.
Verdict Fail(const char* format, const char* value) {
    std::fprintf(stderr, format, value);
    std::fputc('\n', stderr);
    return false;
}
Verdict Say(const char* message) {
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    return false;
}
Verdict FailN(const char* format, int value) {
    std::fprintf(stderr, format, value);
    std::fputc('\n', stderr);
    return false;
}

// A longer value is shortened to limit bytes without a message; strnlen also stops at the
// terminator.
std::string Cut(const char* value, size_t limit) {
    return std::string(value, strnlen(value, limit));
}

// Two whole numbers joined by one of the separators, the whole value.
bool NumberPair(const char* value, const char* separators, int* first, int* second) {
    int count = 0;
    int numbers[2];
    // A third number is read but not stored and makes count 3. So "720x360" passes, while "1x2x3"
    // fails on the count and "720x" on the null result.
    const char* rest = get_int_list(value, separators, 2, &count, numbers);
    // The outputs are written after this test, so callers may pass record fields directly: a
    // refused value leaves them as they were.
    if (rest == nullptr || *rest != '\0' || count != 2) return false;
    *first = numbers[0];
    *second = numbers[1];
    return true;
}

// A value that starts with a digit is stored as its number. Other values must match a name in the
// same case; long and short names share a kind, so "gp" and "glossypaper" both store 5.
Verdict Media(const char* value, int n, ColorRecord& color) {
    struct Name {
        const char* text;
        int kind;
    };
    static constexpr Name kNames[] = {{"pl", 0},        {"plain", 0},      {"fine", 1}, {"sf", 2},
                                      {"superfine", 2}, {"ohp", 3},        {"gf", 4},   {"glossyfilm", 4},
                                      {"gp", 5},        {"glossypaper", 5}};
    if (StartsWithDigit(value)) {
        color.mediaKind = n;
        return true;
    }
    for (const Name& name : kNames) {
        if (Is(value, name.text)) {
            color.mediaKind = name.kind;
            return true;
        }
    }
    return Fail("Error!! media parameter '%s' error", value);
}

Verdict BlackInk(const char* value, int n, ParaSetCL& para) {
    // The dash is tested before the numbers because LeadingInt reads it as 0, which would select
    // mode 1.
    if (Is(value, "-")) {
        para.blackInkMode = 0;
    } else if (n == 0) {
        para.blackInkMode = 1;
    } else if (n == 25) {
        para.blackInkMode = 2;
    } else if (n == 50) {
        para.blackInkMode = 3;
    } else {
        return FailN("Error!! BlackInk  == %d != (- or 0 or 25 or 50)", n);
    }
    return true;
}

// The position of a name in the table is the number stored: "cmyk" gives 1 and "ccmmykdy" gives 4.
// Reordering the names would change what the words select.
Verdict OutputType(const char* value, int n, PageRecord& page) {
    static constexpr const char* kNames[] = {"mono", "cmyk", "cmy", "ccmmyk", "ccmmykdy"};
    if (StartsWithDigit(value)) {
        page.outputType = n;
        return true;
    }
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i) {
        if (Is(value, kNames[i])) {
            page.outputType = i;
            return true;
        }
    }
    return Fail("Error!! output_type parameter '%s' error", value);
}

// One number sets both axes, a pair sets them apart: "360" gives 360 and 360, "720x360" gives hRes
// 720 and vRes 360.
Verdict Resolution(const char* value, PageRecord& page) {
    if (AllDigits(value)) {
        page.hRes = page.vRes = LeadingInt(value);
        return true;
    }
    if (NumberPair(value, ",x", &page.hRes, &page.vRes)) return true;
    return Fail("expand parameter '%s' error", value);
}

Verdict Expand(const char* value, ParaSetCL& para) {
    // This word writes resCnvMode, the field ResCnv also sets, so a later res_cnv replaces the 4.
    // expandX and expandY keep their values.
    if (Is(value, "a4")) {
        para.resCnvMode = 4;
        return true;
    }
    int x = 0;
    int y = 0;
    if (AllDigits(value)) {
        x = y = LeadingInt(value);
    } else if (!NumberPair(value, ",x", &x, &y)) {
        return Fail("expand parameter '%s' error", value);
    }
    // The numbers are held in locals up to here, so a zero on either axis is refused with the
    // earlier factors still in place.
    if (x == 0 || y == 0) {
        return Say("Error expand == 0");
    }
    para.expandX = x;
    para.expandY = y;
    return true;
}

// A prefix picks the mode and the digits after it the value: "sdpi360" gives mode 2 with 360,
// "tst5" gives mode 3 with 5. AllDigits is false for empty text, so a bare "sdpi" is refused.
// Modes 0 and 1 leave resCnvValue unchanged.
Verdict ResCnv(const char* value, ParaSetCL& para) {
    if (Is(value, "no") || Is(value, "-")) {
        para.resCnvMode = 0;
    } else if (IsNoCase(value, "tiffonly")) {
        para.resCnvMode = 1;
    } else if (strncasecmp(value, "sdpi", 4) == 0 && AllDigits(value + 4)) {
        para.resCnvMode = 2;
        para.resCnvValue = LeadingInt(value + 4);
    } else if (strncasecmp(value, "tst", 3) == 0 && AllDigits(value + 3)) {
        para.resCnvMode = 3;
        para.resCnvValue = LeadingInt(value + 3);
    } else {
        return Fail("Error!!  res_cnv == %s", value);
    }
    return true;
}

// Takes one number or four and fills the form not used with -1: "50" stores ink1 50 and a list of
// -1, "10,20,30,40" stores ink1 -1 and the list.
Verdict Ink1(const char* value, ParaSetCL& para) {
    int count = 0;
    int numbers[5];
    const char* rest = get_int_list(value, ",:", 4, &count, numbers);
    // A well-formed list of the wrong length passes this test and reaches the count message at the
    // end, as "1,2" does with count 2.
    if (rest == nullptr || *rest != '\0') return Fail("ink_1 parameter '%s' error", value);
    if (count == 1) {
        if (numbers[0] < 1 || numbers[0] > 100) {
            return Fail("Error: ink_1 must be above 0 and at most 100; '%s' is an error", value);
        }
        para.ink1 = numbers[0];
        para.ink1List = {-1, -1, -1, -1};
        return true;
    }
    if (count == 4) {
        para.ink1 = -1;
        std::copy(numbers, numbers + 4, para.ink1List.begin());
        return true;
    }
    return Fail("ink_1 parameter '%s' parameter count error", value);
}

// Unlike Ink1, the three-number form also sets the single field: "5,6,7" stores ink2 5 and the
// list 5, 6, 7. A list of -1 marks the one-number form, since get_int_list yields no negative
// numbers.
Verdict Ink2(const char* value, ParaSetCL& para) {
    int count = 0;
    int numbers[4];
    const char* rest = get_int_list(value, ",:", 3, &count, numbers);
    if (rest == nullptr || *rest != '\0') return false;
    if (count == 1) {
        para.ink2 = numbers[0];
        para.ink2List = {-1, -1, -1};
        return true;
    }
    if (count == 3) {
        para.ink2 = numbers[0];
        std::copy(numbers, numbers + 3, para.ink2List.begin());
        return true;
    }
    return Fail("ink_2 parameter '%s' parameter count error", value);
}

// A number switches centering off; "a4xc" switches it on and keeps the stored leftMargin. The last
// such word decides.
Verdict LeftMargin(const char* value, int n, ParaSetCL& para) {
    if (StartsWithDigit(value)) {
        para.leftMargin = n;
        para.centerX = false;
    } else if (IsNoCase(value, "a4xc")) {
        para.centerX = true;
    } else {
        return Fail("'Left Margein' paramater error. '%s'", value);
    }
    return true;
}

// A pair carries the margin and the paper length: "10:200" stores topMargin 10, paperLength 200
// and topMode 1. The other two forms set topMode back to 0 and leave paperLength as it is.
Verdict TopMargin(const char* value, int n, ParaSetCL& para) {
    int top = 0;
    int length = 0;
    if (NumberPair(value, ":", &top, &length)) {
        para.topMargin = top;
        para.paperLength = length;
        para.topMode = 1;
    } else if (AllDigits(value)) {
        para.topMargin = n;
        para.topMode = 0;
        para.centerY = false;
    } else if (IsNoCase(value, "a4yc")) {
        para.centerY = true;
        para.topMode = 0;
    } else {
        return Fail("'Top Margein' paramater error. '%s'", value);
    }
    return true;
}

// NumberPair can be given the fields themselves because it writes them only once the whole value
// is accepted. "10x20" stores leftMargin 10 and topMargin 20 and ends centering on both axes.
Verdict Margin(const char* value, ParaSetCL& para) {
    if (IsNoCase(value, "a4c")) {
        para.centerX = para.centerY = true;
    } else if (NumberPair(value, ",x", &para.leftMargin, &para.topMargin)) {
        para.centerX = para.centerY = false;
    } else {
        return Fail("margin paramater error. '%s'", value);
    }
    return true;
}

Verdict MicroDot(const char* value, int n, ParaSetCL& para) {
    if (strncasecmp(value, "siz", 3) == 0) {
        // The character after "siz" is skipped whatever it is, so "siz=3" reads 3 and is stored as
        // 103. The test of value[3] keeps a bare "siz" from being read past its terminator; it
        // counts as size 0.
        const int size = value[3] != '\0' ? LeadingInt(value + 4) : 0;
        // The size is carried 100 above its number; one that cannot be is refused.
        if (size > INT_MAX - 100) return Fail("microdot parameter '%s' error", value);
        para.microDot = size + 100;
    } else if (StartsWithDigit(value)) {
        para.microDot = n;
    } else {
        return Fail("microdot parameter '%s' error", value);
    }
    return true;
}

Verdict BiD(const char* value, ParaSetCL& para) {
    if (IsNoCase(value, "on") || Is(value, "1")) {
        para.biD = 1;
    } else if (IsNoCase(value, "off") || Is(value, "0")) {
        para.biD = 0;
    } else {
        return Fail("bi_d parameter '%s' error", value);
    }
    return true;
}

// Nothing is stored here: "normal" is accepted as it stands, and "flat" is recognized but refused
// with a message of its own.
Verdict DblGamma(const char* value) {
    if (IsNoCase(value, "normal")) return true;
    if (Is(value, "flat")) {
        std::fputs("Error!! dbl_gamma 'flat' not support this qhr\nHT_ED_CHECK not defined\n", stderr);
        return false;
    }
    return Fail("Error!! dbl_gamma : '%s'. not normal or flat", value);
}

// The caller must bound the length, because the copy runs to the terminator. Cnv46 fixes it at 6,
// and Cnv4n compares it with the array's size.
Verdict OrderDigits(const char* value, char highest, ParaSetCL& para) {
    // All characters are checked before the first is stored, so a refused value leaves
    // channelOrder unchanged.
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p < '0' || *p > highest) {
            std::fprintf(stderr, "cnv46 parameter error: '%s' holds '%c', outside '0'-'%c'\n", value, *p,
                         highest);
            return false;
        }
    }
    for (size_t i = 0; value[i] != '\0'; ++i) para.channelOrder[i] = value[i] - '0';
    return true;
}

// Six digits from 0 to 4 are the order itself: "012340" stores those numbers with mode 0. The word
// "func" selects mode 1 and leaves the stored order alone.
Verdict Cnv46(const char* value, ParaSetCL& para) {
    if (IsNoCase(value, "func")) {
        para.channelOrderMode = 1;
        return true;
    }
    if (std::strlen(value) != 6) return Fail("%s length != 6", value);
    if (!OrderDigits(value, '4', para)) return false;
    para.channelOrderMode = 0;
    return true;
}

Verdict Cnv4n(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.channelOrderLength = 0;
        return true;
    }
    const size_t length = std::strlen(value);
    // An order may fill the array completely; one character more is refused before OrderDigits
    // writes anything.
    if (length > para.channelOrder.size()) {
        std::fprintf(stderr, "cnv4n takes at most %d characters; '%s' has %d\n",
                     static_cast<int>(para.channelOrder.size()), value, static_cast<int>(length));
        return false;
    }
    if (!OrderDigits(value, '8', para)) return false;
    // Cnv46 writes the same channelOrder, so a later order replaces an earlier one and the mode
    // tells which kind it is. Here "01238" stores five digits with length 5.
    para.channelOrderMode = 2;
    para.channelOrderLength = static_cast<int>(length);
    return true;
}

Verdict Gamma(const char* value, int n, ParaSetCL& para) {
    if (Is(value, "-")) {
        // A reset gamma holds no number, which stays distinct from a gamma of 0.
        para.gamma.reset();
        return true;
    }
    // LeadingInt returns 0 for "0" and also for text without a number, so the first character
    // decides: "0" is stored, "abc" is refused.
    if (n == 0 && value[0] != '0') return Fail("Error gamma = '%s'", value);
    para.gamma = n;
    return true;
}

Verdict ToneCurve(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.toneMode = 0;
        return true;
    }
    int mode = 0;
    int expected = 0;
    const char* numbers = nullptr;
    if (strncasecmp(value, "rgb:", 4) == 0) {
        mode = 1;
        expected = 3;
        numbers = value + 4;
    } else if (strncasecmp(value, "cmyk:", 5) == 0) {
        mode = 2;
        expected = 4;
        numbers = value + 5;
    } else {
        return Fail("Error!! ink_id ... '%s'", value);
    }
    int count = 0;
    int read[5];
    // The expected count is also the maximum, so an extra number shows up in count: a fourth one
    // after "rgb:" gives 4 instead of 3 and is refused, just as a short list is.
    const char* rest = get_int_list(numbers, ",", expected, &count, read);
    if (rest == nullptr || *rest != '\0' || count != expected) return Fail("Error!! ink_id ... '%s'", value);
    for (int i = 0; i < count; ++i) {
        // The list parser yields no negative numbers, so the upper bound is the one test needed
        // before narrowing to a byte.
        if (read[i] > 255) return Fail("Error!! ink_id ... '%s'", value);
        para.toneTable[i] = static_cast<uint8_t>(read[i]);
    }
    para.toneMode = mode;
    return true;
}

Verdict PeloRgb(const char* value, ParaSetCL& para) {
    std::vector<uint8_t> data;
    // The table's size is the limit because the copy below has no bound of its own.
    const int error = load_file(value, &data, para.toneTable.size());
    if (error == EFBIG) return Fail("Error!! pelo_rgb file '%s' is too large.", value);
    if (error != 0 || data.empty()) return Fail("Error!! pelo_rgb file '%s' can not read.", value);
    std::copy(data.begin(), data.end(), para.toneTable.begin());
    // ToneCurve uses the same mode and table for "rgb:", so each of the two keywords overwrites
    // what the other stored at the start of the table.
    para.toneMode = 1;
    return true;
}

// Words and numbers end up in the same two fields: "us" and "2" both store switch 1 and region 2.
// Region -1 goes with the values that name no region.
Verdict CustomLut(const char* value, int n, ParaSetCL& para) {
    struct Name {
        const char* text;
        int lutSwitch;
        int region;
    };
    static constexpr Name kNames[] = {{"-", -1, -1}, {"on", 1, -1}, {"offn", 0, -1},
                                      {"jp", 1, 1},  {"us", 1, 2},  {"euro", 1, 3}};
    for (const Name& name : kNames) {
        if (Is(value, name.text)) {
            para.customLutSwitch = name.lutSwitch;
            para.customLutRegion = name.region;
            return true;
        }
    }
    // A leading 0 has to be caught before the general digit case, which would turn the switch on
    // with region 0.
    if (value[0] == '0') {
        para.customLutSwitch = 0;
        para.customLutRegion = -1;
    } else if (StartsWithDigit(value)) {
        para.customLutSwitch = 1;
        para.customLutRegion = n;
    } else {
        return Fail("Error: custom_lut paramator error '%s' ", value);
    }
    return true;
}

Verdict OutputBits(int n, PageRecord& page, ParaSetCL& para) {
    if (n < 1 || n > 4) {
        std::fprintf(stderr,
                     "Error!! output_bit_per_color paramator error. parameter == %d\n"
                     "  1 <= output_bit_per_color <= 4\n",
                     n);
        return false;
    }
    // Both records hold this number and have to agree, so a change to one must be made to the
    // other.
    page.outputBits = para.outputBits = n;
    return true;
}

Verdict VdotRate(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.vdotFlag = 0;
        return true;
    }
    double weights[3];
    // Three weights are tried first, in the order small, middle, large: "1-2-4" is scaled by
    // set_vdot_rate to small 0.25 and middle 0.5.
    if (get_double_list('-', 3, value, weights) == 3) {
        if (set_vdot_rate(weights[0], weights[1], weights[2], &para) != 0) {
            return Fail("Error vdotrate paramater error. '%s'", value);
        }
    } else {
        double middle = 0;
        double small = 0;
        // The pair has the middle rate first and is stored unscaled, so "0.5,0.25" gives the same
        // rates as "1-2-4". Success is 1 here, while set_vdot_rate reports it as 0.
        if (get_double_pair(value, &middle, &small) != 1 || middle == 0 || small == 0) {
            return Fail("Error vdotrate paramater error. '%s'", value);
        }
        para.vdotMiddle = middle;
        para.vdotSmall = small;
    }
    para.vdotFlag = 1;
    return true;
}

// NumStrQ refuses trailing text such as "3a", which LeadingInt alone would read as 3. A zero must
// begin with '0', so "0" is stored and "+0" is refused.
Verdict Edge(const char* value, int n, PageRecord& page) {
    if (IsNoCase(value, "on")) {
        page.edge = 1;
    } else if (IsNoCase(value, "off")) {
        page.edge = 0;
    } else if (NumStrQ(value) != 0 && (n != 0 || value[0] == '0')) {
        page.edge = n;
    } else {
        return Fail("Error edge = '%s'", value);
    }
    return true;
}

Verdict DutyFactor(const char* value, int n, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.dutyFactor.reset();
        return true;
    }
    // Requiring a digit first rules out a sign, so neither form below can give a negative factor.
    if (!StartsWithDigit(value)) return Fail("Error duty_factor = '%s'", value);
    if (std::strchr(value, '%') != nullptr) {
        // The scale makes 100% equal 1024, and the 0.5 added before trunc rounds to the nearest:
        // "50%" gives 512, and "33%" gives 337.92, stored as 338.
        const double factor = std::trunc(std::strtod(value, nullptr) * 1024 / 100 + 0.5);
        // A percentage whose factor no int holds is refused, not wrapped.
        if (!(factor <= INT_MAX)) return Fail("Error duty_factor = '%s'", value);
        para.dutyFactor = static_cast<int>(factor);
    } else {
        // A plain number is taken as already scaled, so "512" equals "50%".
        para.dutyFactor = n;
    }
    return true;
}

Verdict IwId(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.iwId.reset();
        return true;
    }
    uint8_t bytes[8];
    // The limit matches the size of bytes. A negative count covers bad syntax, a number above 255
    // and a ninth entry; otherwise the vector gets exactly the bytes read.
    const int count = get_byte_list(value, bytes, ',', 8);
    if (count < 0) return Fail("Error iw_id = '%s'", value);
    para.iwId = std::vector<uint8_t>(bytes, bytes + count);
    return true;
}

// Whole strings are compared, so "01" is refused, and -1 keeps the dash apart from an explicit 0.
Verdict ClearOff(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.clearOff = -1;
    } else if (Is(value, "0")) {
        para.clearOff = 0;
    } else if (Is(value, "1")) {
        para.clearOff = 1;
    } else {
        return Fail("Error clear_off = '%s'", value);
    }
    return true;
}

Verdict HtTypeX(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.htHtTypeX.reset();
        return true;
    }
    // Steps over blanks and one sign to see whether a digit follows, because LeadingInt returns 0
    // for text without a number. A lone "-" was handled above, while "-5" is stored as -5.
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return Fail("Error ht_ht_type_x = '%s'", value);
    para.htHtTypeX = LeadingInt(value);
    return true;
}

Verdict SvtTiffCnv(const char* value, ParaSetCL& para) {
    if (Is(value, "-")) {
        para.tiffDumpCount = 0;
        return true;
    }
    unsigned channels[16];
    const int count = get_uint_list(value, 16, channels, ',');
    if (count <= 0) return Fail("Error svt_tiff_out = '%s'", value);
    // Channels are counted from 1 in the text and from 0 in the record: "1,3" is stored as 0 and
    // 2.
    for (int i = 0; i < count; ++i) para.tiffDumpChannels[i] = static_cast<int>(channels[i]) - 1;
    para.tiffDumpCount = count;
    return true;
}

Verdict PaperPath(const char* value, ParaSetCL& para) {
    // Kind 3 is a number without a sign, so "+1" is refused here, and "4" by the range test below.
    if (NumStrQ(value) != 3) {
        std::fprintf(stderr, "%s PaperPath is not Numeric\n", value);
        return false;
    }
    const int path = LeadingInt(value);
    if (path < 1 || path > 3) {
        std::fprintf(stderr, "PaperPath(%d) is not ASF, HAND, ROLL\n", path);
        return false;
    }
    para.paperPath = path;
    return true;
}

Verdict ExtensionParam(const char* value, ParaSetCL& para) {
    const int kind = NumStrQ(value);
    // Unsigned and negative numbers pass; a number with a plus sign is kind 1 and is refused.
    if (kind != 3 && kind != 2) {
        std::fprintf(stderr, "%s ExtensionParam is not Numeric\n", value);
        return false;
    }
    para.extensionParam = LeadingInt(value);
    return true;
}

// Expects an id of the base set; ApplyInSet does the conversion. True means the value was
// accepted, not that something was stored.
Verdict Apply(int id, const char* value, ColorRecord& color, PageRecord& page, ParaSetCL& para) {
    // Parsed once for all cases. Text without a number gives 0 and no error, so handlers that also
    // take words look at value itself.
    const int n = LeadingInt(value);
    switch (id) {
        case 0:
            color.brightness = n;
            return true;
        case 1:
            color.contrast = n;
            return true;
        case 2:
            color.saturation = n;
            return true;
        case 3:
            color.red = n;
            return true;
        case 4:
            color.green = n;
            return true;
        case 5:
            color.blue = n;
            return true;
        case 6:
            return Media(value, n, color);
        case 7:
            color.cmSubType = n;
            return true;
        case 8:
            color.cmKind = n;
            return true;
        case 9:
            para.intent = n;
            return true;
        case 10:
            para.intent2 = n;
            return true;
        case 11:
            return BlackInk(value, n, para);
        case 12:
            page.htType = n;
            return true;
        case 13:
            page.htSubType = n;
            return true;
        case 14: {
            // The word is another way to write mode 3 and goes through the same range test as a
            // number.
            const int mode = IsNoCase(value, "cmyk2rgb") ? 3 : n;
            if (mode < 0 || mode > 4) return FailN("Error !! input_cmyk == %d! (0 <= data <= 4) ", mode);
            para.inputCmyk = mode;
            page.inputLayout = 4;
            return true;
        }
        case 15:
            return OutputType(value, n, page);
        case 16:
            page.hRes = n;
            return true;
        case 17:
            page.vRes = n;
            return true;
        case 18:
            return Resolution(value, page);
        case 19:
            // Sets four page fields at once, which later keywords can still change one by one. A
            // value other than 1 is accepted and changes nothing.
            if (n == 1) {
                page.hRes = 720;
                page.vRes = 360;
                page.hConversion = 0;
                page.fast720 = 1;
            }
            return true;
        case 20:
            page.fast720 = n > 0 ? 1 : 0;
            return true;
        case 21:
            page.hConversion = n;
            return true;
        case 22:
            page.vConversion = n;
            return true;
        case 23:
            page.lineWidth = n;
            return true;
        case 24:
            if (n != 1 && n != 2) return Fail("wrong v_size(_max) '%s'. v_size must be 1 or 2.", value);
            para.linesPerCall = n;
            return true;
        case 25:
            if (n < 0 || n > 7) return FailN("output_bit_offset == %d  not 0 <= out_bit_offset <= 7", n);
            para.outBitOfs = n;
            return true;
        case 26:
            return Expand(value, para);
        case 27:
            // Zero is refused on a single axis as it is in Expand, so no keyword stores a zero
            // factor.
            if (n == 0) return Say("Error x_expand == 0");
            para.expandX = n;
            return true;
        case 28:
            if (n == 0) return Say("Error y_expand == 0");
            para.expandY = n;
            return true;
        case 29:
            return ResCnv(value, para);
        case 30:
            return Ink1(value, para);
        case 31:
            return Ink2(value, para);
        case 32:
            para.inkT = n;
            return true;
        case 33:
            para.dispTbl = n;
            return true;
        case 34:
            return LeftMargin(value, n, para);
        case 35:
            return TopMargin(value, n, para);
        case 36:
            return Margin(value, para);
        case 37:
            para.svMode = n;
            return true;
        case 38:
            return MicroDot(value, n, para);
        case 39:
            // Being in the table, the keyword is refused with a pointer to its replacement instead
            // of being reported as unknown.
            return Say("Error:'overlap_mode' is not support. \nPlease use 'sv_type'");
        case 40:
            para.svType = Cut(value, 15);
            return true;
        case 41:
            para.svPrt = Cut(value, 15);
            return true;
        case 42:
            return BiD(value, para);
        case 43:
            para.countDotMode = n;
            return true;
        case 44:
            para.countdot2 = n;
            return true;
        case 45:
            para.countDotName = Cut(value, ParaSetCL::kNameLimit);
            return true;
        case 46:
            para.outName = Cut(value, ParaSetCL::kNameLimit);
            return true;
        case 47:
            // This keeps the name and does not open the file.
            para.paraFile = Cut(value, ParaSetCL::kNameLimit);
            return true;
        case 48:
            para.spcChk = n;
            return true;
        case 49:
            para.countDotFileOut = n;
            return true;
        case 50:
            // Fail runs only when the setter returns false, so an accepted value prints nothing.
            return para.SetRcDir(value) || Fail("rc_dir '%s' is too long", value);
        case 51:
            para.SetRcFname(value);
            return true;
        case 52:
            para.SetRcExt(value);
            return true;
        case 53:
            if (n < 0 || n > 2) return FailN("f_module == %d  not 0 <= f_module <= 2", n);
            para.fModule = n;
            return true;
        case 54:
            return DblGamma(value);
        case 55:
            return Cnv46(value, para);
        case 56:
            return Cnv4n(value, para);
        case 57:
            if (Is(value, "-")) {
                para.inkId.reset();
                return true;
            }
            // Both failure results are refused: -1 for bad text and 0 for a table without room for
            // another group.
            return get_ink_id(value, &para) >= 1 || Fail("Error!! 'ink_id' parameger : '%s'.", value);
        case 58:
            return Gamma(value, n, para);
        case 59:
            return ToneCurve(value, para);
        case 60:
            return PeloRgb(value, para);
        case 61:
            para.calTag = Is(value, "-") ? "" : Cut(value, 255);
            return true;
        case 62:
            para.calTbl = Is(value, "-") ? "" : Cut(value, 255);
            return true;
        case 63:
            return CustomLut(value, n, para);
        case 64:
            // This setting goes to the engine memory reached through GetQhrStages, not into one of
            // the records.
            return set_memerr(value) || Fail("Error!! memerr ... '%s'", value);
        case 65:
            para.memLogName = Is(value, "-") ? "" : Cut(value, ParaSetCL::kNameLimit);
            return true;
        case 66:
            return OutputBits(n, page, para);
        case 67:
            return VdotRate(value, para);
        case 68: {
            // The result has three meanings: 0 selects the memory message, a negative number the
            // parameter message, and a positive one is success.
            const int listed = para.SetRcList(value);
            if (listed == 0) return Say("Error: Memory allocate error.");
            if (listed < 0) return Fail("Error: 's_rc' paramater error. '%s'", value);
            return true;
        }
        case 69:
            return Edge(value, n, page);
        case 70:
            return DutyFactor(value, n, para);
        case 71:
        case 72:
            // The value is dropped, but ChgPara has already taken it from the source, so the next
            // word is again read as a key.
            return true;
        case 73:
            para.repeatCount = n;
            return true;
        case 74:
            para.imgBuf = n;
            return true;
        case 75:
            para.dmmyExec = n;
            return true;
        case 76:
            return IwId(value, para);
        case 77:
            return ClearOff(value, para);
        case 78: {
            // The parser works on a copy, and the record changes in one assignment after it has
            // returned 0.
            BorderInfo border = para.border;
            if (get_border_info(value, &border) != 0) return Fail("Error border_info = '%s'", value);
            para.border = border;
            return true;
        }
        case 79:
            return HtTypeX(value, para);
        case 80:
            return SvtTiffCnv(value, para);
        case 81:
            if (Is(value, "-")) {
                para.calibData1.reset();
            } else {
                para.calibData1 = value;
            }
            return true;
        case 82:
            if (Is(value, "-")) {
                para.calibData2.reset();
            } else {
                para.calibData2 = value;
            }
            return true;
        default:
            // An id without a case ends here, such as kUnknownParaId, which ChgPara stops earlier.
            return false;
    }
}

}  // namespace

int find_para_id(const char* word) {
    for (const Keyword& keyword : kKeywords) {
        if (strcasecmp(word, keyword.name) == 0) return keyword.id;
    }
    return kUnknownParaId;
}

int find_para_id(const char* word, KeywordSet set) {
    if (set == KeywordSet::kBase) return find_para_id(word);
    if (strcasecmp(word, "p_path") == 0) return kPaperPathParaId;
    if (strcasecmp(word, "extension_param") == 0) return kExtensionParaId;
    const int id = find_para_id(word);
    // The set's own words take ids 46 and 47, so base ids from 46 up move by 2: "out" goes from 46
    // to 48. An unknown word goes from 83 to 85, which is kPaperPathUnknownParaId.
    return id >= kPaperPathParaId ? id + 2 : id;
}

namespace {

// Applies a keyword of the paper-path set: its two own ids, and every other as the base id it came from.
Verdict ApplyInSet(int id, const char* value, ColorRecord& color, PageRecord& page, ParaSetCL& para) {
    if (para.keywords == KeywordSet::kBase) return Apply(id, value, color, page, para);
    if (id == kPaperPathParaId) return PaperPath(value, para);
    if (id == kExtensionParaId) return ExtensionParam(value, para);
    // Undoes the shift made in find_para_id: 48 becomes 46 again, while ids below 46 were not
    // moved and pass unchanged.
    return Apply(id > kExtensionParaId ? id - 2 : id, value, color, page, para);
}

}  // namespace

int ChgPara(ParaChgCL& source, ColorRecord& color, PageRecord& page, ParaSetCL& para) {
    // The unknown id has to follow the set, because in the paper-path set 83 is a real keyword,
    // "cordavin_data" with base id 81.
    const int unknown = para.keywords == KeywordSet::kBase ? kUnknownParaId : kPaperPathUnknownParaId;
    while (const char* key = source.NextWord()) {
        const int id = find_para_id(key, para.keywords);
        if (id == unknown) {
            std::fprintf(stderr, "parameter error '%s'\n", key);
            return -1;
        }
        const char* value = source.NextWord();
        // A key at the end of the source with no value fails the call; a source without any words
        // gives 1.
        if (value == nullptr) return -1;
        if (!ApplyInSet(id, value, color, page, para)) return -1;
    }
    return 1;
}

bool read_para_file(const char* path, ColorRecord& color, PageRecord& page, ParaSetCL& para) {
    // The file is closed on each return after a successful open. words is declared later and so is
    // destroyed before the file is closed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), &std::fclose);
    if (!file) {
        std::fprintf(stderr, "%s can not open!\n", path);
        return false;
    }
    ParaFileCL words(file.get());
    if (ChgPara(words, color, page, para) != 1) {
        std::fprintf(stderr, "File %s error in line %d\n", path, words.line());
        return false;
    }
    return true;
}

// Runs the same loop as read_para_file on another word source, so both take the same keywords, in
// the set that para selects.
bool read_para_argv(char** argv, int argc, ColorRecord& color, PageRecord& page, ParaSetCL& para, int start) {
    ParaArCL words(argv, argc, start);
    if (ChgPara(words, color, page, para) != 1) {
        std::fputs("command line parameter error \n", stderr);
        return false;
    }
    return true;
}

/*
 * Turns the parsed parameters into a working input chain. make_input_source opens the TIFF,
 * pattern or constant source and hands it to the chain; make_input_chain then relies on that
 * source to pick the colour converters for the input and output types, and adds the scaling last.
 * For CMYK output it may call make_ink_limit, which looks up a curve pair in a resource table and
 * builds the limiter. Failures are mostly reported on stderr where they are found, so the return
 * values tell callers whether a message is still due.
 */
#include "input/make_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "input/converters.h"
#include "input/ink_limit.h"
#include "input/pattern_input.h"
#include "input/sources.h"

namespace {

constexpr int kMaxConstantValues = 12;

// A whole decimal number, or false.
bool ParseInt(const std::string& text, int* value) {
    // strtol would turn an empty text into 0 with its end at the terminator, which the test below
    // takes for a number.
    if (text.empty()) return false;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // Trailing characters make the text invalid, so "12x" fails. The range test matters where long
    // is wider than int, as the cast would otherwise cut the number.
    if (*end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

std::unique_ptr<InSrcCL> MakeTiffSource(ParaSetCL& para, int outputColors) {
    const char* path = para.inputNames[0].c_str();
    // The first name is tried as a set of channel files; only when that reports an error is it
    // opened as an ordinary TIFF. channelFileSource is set just in the first case, so later code
    // can tell the two apart.
    auto channelFiles = std::make_unique<TiffNCmykCL>(path, outputColors);
    if (!channelFiles->error()) {
        para.channelFileSource = true;
        return channelFiles;
    }
    return std::make_unique<TiffInputCL>(path);
}

std::unique_ptr<InSrcCL> MakePatternSource(ParaSetCL& para) {
    int width = 0;
    int height = 0;
    if (para.inputNames.size() < 3 || !ParseInt(para.inputNames[1], &width) ||
        !ParseInt(para.inputNames[2], &height)) {
        return nullptr;
    }
    if (width < 0 || height < 0) {
        std::fputs("the size given for the pattern file is 0 or less\n", stderr);
        return nullptr;
    }
    auto source = std::make_unique<PatInputCL>(para.inputNames[0].c_str(), width, height);
    return source;
}

std::unique_ptr<InSrcCL> MakeConstantSource(ParaSetCL& para, bool* reported) {
    const int names = static_cast<int>(para.inputNames.size());
    // The last two names are width and height and those before them are colour values: six names
    // give four colours and a size. A lone size, or less, leaves a count of 0 or below.
    const int count = names - 2;
    if (count <= 0) {
        *reported = true;  // fails without a message
        return nullptr;
    }
    if (count > kMaxConstantValues) {
        std::fprintf(stderr, "the colour count %d given as constants is too large\n", count);
        *reported = true;
        return nullptr;
    }
    // Zero-filled, so the extra channel added to a seven-colour constant reads a defined value.
    int values[kMaxConstantValues + 1] = {};
    for (int i = 0; i < count; ++i) {
        int value = 0;
        if (!ParseInt(para.inputNames[i], &value) || value > 255 || value < -255) {
            std::fprintf(stderr, "the constant colour value '%s' lies outside -255 to 255\n",
                         para.inputNames[i].c_str());
            *reported = true;
            return nullptr;
        }
        // A negative value is folded to no colour.
        values[i] = std::max(value, 0);
    }
    int width = 0;
    int height = 0;
    if (!ParseInt(para.inputNames[count], &width) || !ParseInt(para.inputNames[count + 1], &height)) {
        // Leaves *reported unset, so make_input_source prints its general message for a size that
        // is no number.
        return nullptr;
    }
    if (width < 0 || height < 0) {
        std::fputs("the size given for the constants is 0 or less\n", stderr);
        *reported = true;
        return nullptr;
    }
    const int channels = count == 7 ? 8 : count;  // the eighth value of seven is 0
    return std::make_unique<ConstInputNCL>(channels, values, width, height);
}

void Complain(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

bool HasCnv4n(const ParaSetCL& para) {
    return para.channelOrderMode == 2 && para.channelOrderLength > 0;
}

// The eight-digit (or other) cnv4n order, or a message when its length is wrong.
bool NeedCnv4n(const ParaSetCL& para, int length) {
    if (!HasCnv4n(para)) {
        Complain(
            "CMYK input cannot be used for monochrome, seven-colour or eight-colour output: use cnv4n (or a "
            "seven-colour image)");
        return false;
    }
    if (para.channelOrderLength != length) {
        std::fprintf(stderr, "cnv4n must have 1, 6 or 8 characters; it has %d\n", para.channelOrderLength);
        return false;
    }
    return true;
}

enum class Group { kMono, kSix, kSeven, kEight, kCmyk };

// Sorts the output types into groups that share their converters. Unlisted numbers such as 1, 2
// and 5 count as CMYK output; make_input_chain has already refused those above 10.
Group GroupOf(int outputType) {
    switch (outputType) {
        case 0:
            return Group::kMono;
        case 3:
        case 8:
            return Group::kSix;
        case 4:
        case 6:
        case 7:
            return Group::kSeven;
        case 9:
        case 10:
            return Group::kEight;
        default:
            return Group::kCmyk;
    }
}

void RefuseInput(Group group, int outputType, int inputType) {
    switch (group) {
        case Group::kMono:
            std::fprintf(stderr, "OUTPUT_MONO not support input_type 0x%x\n", inputType);
            break;
        case Group::kSix:
        case Group::kCmyk:
            std::fprintf(stderr, "OUTPUT_CMYK not support input_type %d\n", inputType);
            break;
        case Group::kSeven:
            std::fprintf(stderr, "OUTPUT_CcMmYKDY not support input_type %d\n", inputType);
            break;
        case Group::kEight:
            std::fprintf(stderr, "o_type %d not support input_type %d\n", outputType, inputType);
            break;
    }
}

// Positive on purpose of the test order in make_input_chain: a negative layout means a message is
// already out, this value means one must still be printed.
constexpr int kLayoutUndecided = 0x8FFF;

// Adds the converters of the output type and input type; the layout, or kLayoutUndecided
// (message printed) when refused. -1 when a failure has printed its own message.
int ChooseConverters(InputChainCL& chain, ParaSetCL& para, PageRecord& page, ColorRecord& color, int t,
                     std::pair<int, int>* inkPair) {
    const int o = page.outputType;
    const Group group = GroupOf(o);
    const int* order = para.channelOrder.data();
    const bool bits = t == kInputBitBlackZero || t == kInputBitWhiteZero;
    // RGB is passed on unchanged as layout 1 except for monochrome output, which needs it reduced
    // to one channel.
    if (t == kInputRgb) {
        if (group != Group::kMono) return 1;
        chain.AddConverter(std::make_unique<Rgb2Mono256CL>());
        return 0;
    }
    if (bits) {
        if (group == Group::kMono) {
            chain.AddConverter(std::make_unique<BitMap2Gray256CL>(0));
            return 0;
        }
        chain.AddConverter(std::make_unique<BitMap2Rgb24CL>(1));
        return 1;
    }
    if (t == kInputGrey) {
        if (group == Group::kMono) return 0;
        chain.AddConverter(std::make_unique<Mono256MinBlack2RgbCL>());
        return 1;
    }
    if (t == kInputCmyk) {
        switch (group) {
            case Group::kMono:
                if (!NeedCnv4n(para, 1)) return -1;
                chain.AddConverter(std::make_unique<OrderChangeCL>(4, 8, order, true));
                return 0;
            case Group::kSix:
                // Mode 1 selects its own four-to-six converter. A cnv4n order must have exactly
                // six entries, and without one the order already held in para.channelOrder is used
                // without a length check.
                if (para.channelOrderMode == 1) {
                    chain.AddConverter(std::make_unique<Fn4to6CL>());
                } else if (HasCnv4n(para)) {
                    if (!NeedCnv4n(para, 6)) return -1;
                    chain.AddConverter(std::make_unique<OrderChangeCL>(4, 6, order, true));
                } else {
                    chain.AddConverter(std::make_unique<OrderChangeCL>(4, 6, order, true));
                }
                return 6;
            case Group::kSeven:
                if (!NeedCnv4n(para, 8)) return -1;
                chain.AddConverter(std::make_unique<OrderChangeCL>(4, 8, order, true));
                return 8;
            case Group::kEight:
                if (!NeedCnv4n(para, 8)) return -1;
                chain.AddConverter(std::make_unique<OrderChangeCL>(8, 8, order, true));
                return 9;
            case Group::kCmyk:
                // Other values of inputCmyk that get here pass the CMYK data on without an ink
                // limit.
                if (para.inputCmyk == 1 || para.inputCmyk == 4) {
                    if (!make_ink_limit(page, para, chain, color, inkPair)) return -1;
                }
                return 4;
        }
    }
    // Six and eight channels have no conversion to another layout: they go through untouched when
    // the output group matches, and are refused otherwise.
    if (t == kInputSixChannel || t == kInputEightChannel) {
        const bool six = t == kInputSixChannel;
        if (group == Group::kSix && six) return 6;
        if (group == Group::kSeven && !six) return 8;
        if (group == Group::kEight && !six) return 9;
        RefuseInput(group, o, t);
        return -1;
    }
    // Reached by input types that no branch above handles, for example three files or an unknown
    // type.
    return kLayoutUndecided;
}

bool AddScaling(InputChainCL& chain, ParaSetCL& para, PageRecord& page) {
    const int mode = para.resCnvMode;
    // Mode 2 converts resolution only for sources that are not TIFF; a TIFF in mode 2 takes the
    // whole-number factors further down.
    if (mode == 3 || (mode == 2 && para.inputKind != kInputTiff)) {
        // The conversion value is the source's dpi: a zero one has no ratio.
        if (page.hRes <= 0 || para.resCnvValue <= 0) {
            std::fprintf(stderr, "res_cnv conversion value %d error\n", para.resCnvValue);
            return false;
        }
        // The same fraction serves both directions: 600 over a source value of 300 doubles the
        // pixels here and makes the 2/1 ratio below deliver each line twice.
        chain.AddConverter(std::make_unique<DpiXExpandCL>(page.hRes, para.resCnvValue));
        return chain.SetRatio(page.hRes, para.resCnvValue);
    }
    if (mode != 4) {
        // A factor of 1 needs no converter. The vertical factor is checked by SetRatio, which
        // refuses 0 and below.
        if (para.expandX > 1) chain.AddConverter(std::make_unique<XExpandCL>(para.expandX));
        if (!chain.SetRatio(para.expandY, 1)) {
            std::fprintf(stderr, "expand factor %d error\n", para.expandY);
            return false;
        }
        return true;
    }
    const InSrcCL& source = *chain.source();
    // An image without pixels or lines has no size to fit.
    int f = 0;
    if (source.width() > 0 && source.lines() > 0) {
        // Whole-number factors that keep the image inside the page, computed in 64 bits so the
        // products cannot overflow. With hRes and vRes 600 and a source of 1000 by 1000, fitX is
        // 458400 / 1000 / 100 = 4 and fitY is 614400 / 1000 / 100 = 6, and the smaller one, 4, is
        // used.
        const int64_t fitX = int64_t(page.hRes) * 764 / source.width() / 100;
        const int64_t fitY = int64_t(page.vRes) * 1024 / source.lines() / 100;
        f = static_cast<int>(std::clamp<int64_t>(std::min(fitX, fitY), 0, 1 << 16));
    }
    const int c = page.hConversion;
    int x = 0;
    // A positive conversion makes the horizontal factor smaller than the vertical one, so f is
    // first rounded down to a multiple of c + 1: f = 5 with c = 1 gives x = 2 and f = 4. Zero
    // keeps both equal, and c = -1 gives x = 2 * f.
    if (c > 0) {
        x = f / (c + 1);
        f = x * (c + 1);
    } else {
        x = (1 - c) * f;
    }
    // Catches an image too large for the page, where the fit is 0, and an f below c + 1, which the
    // rounding above turns into 0.
    if (x <= 0 || f <= 0) {
        std::fputs("the size for A4 printing is unsuitable\n", stderr);
        return false;
    }
    if (page.vConversion != 0) {
        std::fputs("parameber error: v_conversion != 0\n", stderr);
        return false;
    }
    chain.AddConverter(std::make_unique<XExpandCL>(x));
    chain.SetRatio(f, 1);
    // The computed factors replace the given ones, so that later readers of para see the scaling
    // really in use.
    para.expandX = x;
    para.expandY = f;
    return true;
}

// Splits at runs of blanks and tabs. No word is ever empty, which FindInkLimitPair relies on when
// a name lookup fails.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        const size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    return words;
}

// Counts from 0 and gives an empty string for an index outside the line. Compared with a table
// word, that matches nothing, so a bad index ends as "no row found" and not as a wrong row.
std::string WordAt(const std::string& line, int index) {
    const std::vector<std::string> words = Words(line);
    return index >= 0 && index < static_cast<int>(words.size()) ? words[index] : std::string();
}

// Counts from 1, unlike the plain w[] accesses beside its calls: position 5 is w[4]. A position of
// 0 must not be passed, as the subtraction would wrap.
bool WordIs(const std::vector<std::string>& words, size_t position, int value) {
    int number = 0;
    return position <= words.size() && ParseInt(words[position - 1], &number) && number == value;
}

}  // namespace

bool make_input_source(ParaSetCL& para, InputChainCL& chain, int outputColors) {
    std::unique_ptr<InSrcCL> source;
    bool reported = false;
    switch (para.inputKind) {
        case kInputTiff:
            if (!para.inputNames.empty()) source = MakeTiffSource(para, outputColors);
            break;
        case kInputPattern:
            source = MakePatternSource(para);
            if (source == nullptr) return false;
            break;
        case kInputConstant:
            source = MakeConstantSource(para, &reported);
            if (source == nullptr && reported) return false;
            break;
        default:
            std::fprintf(stderr, "internal error: input kind %d\n", para.inputKind);
            return false;
    }
    // Collects the cases without a message of their own: no input name, a size that is no number,
    // and a source that was built but reports an error. The chain is left untouched by them.
    if (source == nullptr || source->error()) {
        std::fputs("the source image of the halftone is given wrongly\n", stderr);
        return false;
    }
    chain.SetSource(std::move(source));
    return true;
}

// Returns 0 on success and 1 after a printed message. The chain must already own a source, and
// converters added before a failure stay in it.
int make_input_chain(InputChainCL& chain, ParaSetCL& para, PageRecord& page, ColorRecord& color,
                     std::pair<int, int>* inkPair) {
    int t = chain.source()->inputType();
    const int m = para.inputCmyk;
    if (t != kInputCmyk && (m == 1 || m == 3)) {
        std::fprintf(stderr, "input_cmyk == %d ERROR. Input data not CMYK\n", m);
        return 1;
    }
    // From here on the data counts as RGB, so the choice below follows the RGB branch and never
    // reaches the ink limit. The conversion has to be added first, because later converters expect
    // its three-byte pixels.
    if (m == 3) {
        chain.AddConverter(std::make_unique<CmykExtRgb>());
        t = kInputRgb;
    }
    if (page.outputType > 10) {
        std::fprintf(stderr, "Unkown output_type %d\n", page.outputType);
        return 1;
    }
    int layout = kLayoutUndecided;
    // An int thrown while the converters are being built is taken as a bad channel order and
    // becomes an ordinary failure.
    try {
        layout = ChooseConverters(chain, para, page, color, t, inkPair);
    } catch (int) {
        std::fputs("cnv4n names a channel the input does not have\n", stderr);
        return 1;
    }
    if (layout < 0) return 1;
    if (layout == kLayoutUndecided) {
        std::fputs("this combination of input and output is not supported\n", stderr);
        return 1;
    }
    page.inputLayout = layout;
    // Scaling goes last, so the colour converters work on the unexpanded line and XExpandCL sees
    // the final pixel size.
    return AddScaling(chain, para, page) ? 0 : 1;
}

bool LoadResourceText(const ParaSetCL& para, int number, std::string* text) {
    std::string path;
    for (const auto& [n, name] : para.rcList) {
        if (n == number) path = name;  // the latest entry wins
    }
    FILE* file = nullptr;
    if (!path.empty()) {
        file = std::fopen(path.c_str(), "rb");
        // A listed name is first opened as it stands, relative to the working directory, and only
        // then under rcDir. An absolute path gets no second try.
        if (file == nullptr && path[0] != '/') {
            path = para.rcDir + (para.rcDir.empty() || para.rcDir.back() == '/' ? "" : "/") + path;
            file = std::fopen(path.c_str(), "rb");
        }
    } else {
        char name[32];
        // Without an entry in the list the name is built from the number padded to three digits,
        // so resource 0 uses "000" between rcFname and the extension.
        std::snprintf(name, sizeof name, "%03d", number);
        path = para.rcDir + para.rcFname + name + "." + para.rcExt;
        file = std::fopen(path.c_str(), "rb");
    }
    if (file == nullptr) return false;
    text->clear();
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
    std::fclose(file);
    return true;
}

// Finds the row of the "//3" table that fits the page and colour settings and takes the curve pair
// from its last two needed columns. The names to compare are not in the settings but in three
// lines below the table, so those are read first and indexed by the settings.
bool FindInkLimitPair(const std::string& resource, const PageRecord& page, const ColorRecord& color,
                      std::pair<int, int>* pair) {
    std::vector<std::string> lines;
    std::istringstream in(resource);
    for (std::string line; std::getline(in, line);) {
        // getline leaves the carriage return of a CRLF file on the line, where it would stick to
        // the last word and make a number or name there fail to match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    size_t start = 0;
    while (start < lines.size() && lines[start].rfind("//3", 0) != 0) ++start;
    if (start >= lines.size()) return false;
    // The line after the marker is skipped, and rows run up to the next line that starts with a
    // slash.
    const size_t first = start + 2;
    size_t end = first;
    while (end < lines.size() && lines[end].rfind("/", 0) != 0) ++end;
    // The three name lines after the table must exist. This also stops a marker at the very end of
    // the text, where first already lies past the last line.
    if (end + 3 >= lines.size()) return false;
    const std::string htName = WordAt(lines[end + 1], page.htType);
    const std::string mediaName = WordAt(lines[end + 2], color.mediaKind);
    // Intent 2 takes its name from index 4; the other intents use their own number as the index.
    const std::string modeName = WordAt(lines[end + 3], color.intent == 2 ? 4 : color.intent);
    for (size_t i = first; i < end; ++i) {
        const std::vector<std::string> w = Words(lines[i]);
        // The pair sits in w[18] and w[19], so shorter rows cannot be used.
        if (w.size() < 20) continue;
        if (w[2] != htName || w[3] != mediaName || !WordIs(w, 5, page.hRes) || !WordIs(w, 6, page.vRes) ||
            w[6] != modeName || !WordIs(w, 8, color.cmSubType) || !WordIs(w, 9, page.outputBits)) {
            continue;
        }
        int a = 0;
        int b = 0;
        // A matching row whose pair is not numeric is passed over, and the search goes on; the
        // first complete match wins.
        if (!ParseInt(w[18], &a) || !ParseInt(w[19], &b)) continue;
        *pair = {a, b};
        return true;
    }
    return false;
}

bool make_ink_limit(PageRecord& page, ParaSetCL& para, InputChainCL& chain, ColorRecord& color,
                    std::pair<int, int>* inkPair) {
    const int bits = page.outputBits;
    std::pair<int, int> pair{0, 0};
    // Only these two depths need the resource table, and a missing table or row then fails the
    // whole setup. Other depths start from the pair 0, 0.
    if (bits == 2 || bits == 3) {
        std::string resource;
        if (!LoadResourceText(para, 0, &resource)) {
            std::fputs("resource 000 error\n", stderr);
            return false;
        }
        if (!FindInkLimitPair(resource, page, color, &pair)) {
            std::fputs("ink limit VD parameter error\n", stderr);
            return false;
        }
    }
    std::unique_ptr<CmykLimitCL> limit;
    if (para.inputCmyk == 1) {
        if (para.ink1 < 0) {
            std::fputs("ink_1 parameter number error\n", stderr);
            return false;
        }
        if (para.ink2 < 0) {
            std::fputs("ink_2 parameter number error\n", stderr);
            return false;
        }
        // With 2 bits the pair from the table is an input to the limiter. Otherwise its address is
        // handed over, so that the limiter can put its own pair there.
        if (bits == 2) {
            limit = std::make_unique<InkLimitVdCL>(pair.first, pair.second, para.ink1, para.inkT);
        } else {
            limit = std::make_unique<InkLimitCL>(para.ink1, para.inkT, page.htType, &pair);
        }
    } else {
        if (para.ink1List[0] < 0) {
            std::fputs("ink_1 parameter number error\n", stderr);
            return false;
        }
        if (para.ink2List[0] < 0) {
            std::fputs("ink_2 parameter number error\n", stderr);
            return false;
        }
        const InkLimit5Values values{para.ink1List, para.ink2List, para.inkT};
        if (bits == 2) {
            limit = std::make_unique<InkLimit5VdCL>(values, pair.first, pair.second);
        } else {
            limit = std::make_unique<InkLimit5CL>(values, &pair);
        }
    }
    // Copied only after the limiter is built, because its constructor may have changed the pair.
    if (inkPair != nullptr) *inkPair = pair;
    // A constant source has its colour limited once here, and the limiter is destroyed on return.
    // For images it joins the chain and runs on each line read.
    if (chain.source()->isConstant()) {
        chain.source()->LimitConst(*limit);
    } else {
        chain.AddConverter(std::move(limit));
    }
    return true;
}

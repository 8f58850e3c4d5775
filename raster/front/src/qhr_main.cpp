/*
 * Runs one rasterizer job from an argument list to a closed output. qhr_main fills the page,
 * colour and parameter records in a fixed order: defaults, then get_para, then check_para, which
 * derives the line width that make_output puts into its request. Input, halftone and output come
 * from the installed stages, and the records travel by reference, so a later step sees what an
 * earlier one wrote. RunStages then builds the halftone tables and starts the loop. A step's
 * failure ends the job with an integer result, whether the step returned it or threw it.
 */
#include "qhr_main.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "para_keywords.h"
#include "para_parsers.h"

namespace {

// The length test comes first, so the pointer arithmetic cannot step before the start of a text
// shorter than the suffix. Case is ignored: "A.TIF" ends with ".tif".
bool EndsWithNoCase(const char* text, const char* suffix) {
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

bool IsTiffName(const char* text) {
    return EndsWithNoCase(text, ".tif") || EndsWithNoCase(text, ".tiff");
}

bool IsNumber(const char* text) {
    return text != nullptr && NumStrQ(text) != 0;
}

void PrintUsage() {
    std::fprintf(stderr, "RGB:IntentData:independentZAVO:Ver %s  qhr:Ver %s\n    normal ht\n",
                 "api6-type2-ver-2.00", "ht_20040723a");
    std::fputs(
        "Usage 1: qhr <image.tif>\n      2: qhr <image.tif> <2bit.tif>\n      3: qhr <r> <g> <b> <x_size> "
        "<y_size>\n",
        stderr);
}

// The input names at the head of the list; their count, or -1 when they are wrong.
int ReadInputNames(char** argv, int argc, ParaSetCL& para) {
    // Indexes past the list give null, which IsNumber takes as no number, so the tests below may
    // look ahead without checking argc. The list starts with the input itself, not with a program
    // name.
    auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : nullptr; };
    if (arg(0) == nullptr) return -1;
    int names = 0;
    if (IsTiffName(arg(0))) {
        names = 1;
        para.inputKind = kInputTiff;
    } else if (EndsWithNoCase(arg(0), ".pat")) {
        // A pattern takes exactly two numbers after its name: "p.pat 100 200" gives three names,
        // while a third number refuses the list.
        if (!IsNumber(arg(1)) || !IsNumber(arg(2)) || IsNumber(arg(3))) return -1;
        names = 3;
        para.inputKind = kInputPattern;
    } else {
        int numbers = 0;
        while (IsNumber(arg(numbers))) ++numbers;
        // Three or more leading numbers are a constant input: "10 20 30 100 200" gives five names.
        // With fewer, names stays 0 and the input kind keeps the value it had before.
        if (numbers > 2) {
            names = numbers;
            para.inputKind = kInputConstant;
        }
    }
    if (arg(names) != nullptr && IsTiffName(arg(names))) {
        std::fputs("splitting the halftone output into a second TIFF is not supported\n", stderr);
        return -1;
    }
    para.inputNames.assign(argv, argv + names);
    return names;
}

// Two of the texts are printf formats: -2 needs a colour count and -1 a file name, so make_output
// must pass the matching argument. The others are printed as they stand.
const char* TiffCreationMessage(int result) {
    switch (result) {
        case -3:
            return "Tiffout Memory error.";
        case -2:
            return "TiffOut not Support %d color";
        case -1:
            return "TiffOut can not open file %s";
        default:
            return "Tiffout unkonwn Error";
    }
}

// Runs the stages after the output exists; thrown integers become results here.
int RunStages(QhrHalftone& halftone, QhrInput& input, QhrOutput& output, ColorRecord& color, PageRecord& page,
              ParaSetCL& para, char** argv, int argc) {
    if (para.fModule == 0) {
        color.intent = para.intent;
        halftone.SetupGrid(page, 0);
        if (para.intent2 > 0) {
            color.intent = para.intent2;
            halftone.SetupGrid(page, 1);
        }
    } else {
        // SetupCm is handed the colour record, so the intent has to be stored in it before each
        // call. Here an intent2 of 0 still builds table 1, whereas the grid branch above needs a
        // value over 0.
        color.intent = para.intent;
        int result = halftone.SetupCm(color, page, para, 0);
        if (result != 0) return result;
        if (para.intent2 >= 0) {
            color.intent = para.intent2;
            result = halftone.SetupCm(color, page, para, 1);
            if (result != 0) return result;
        }
    }
    if (para.dispTbl == 1 || para.dispTbl == 2) {
        // Modes 1 and 2 both dump table 0 and differ in the write flag, which is true for 2. A
        // nonzero result ends the job before the halftone loop.
        const int result = halftone.DumpLut(0, para.dispTbl == 2);
        if (result != 0) return result;
    } else if (para.dispTbl == 3) {
        halftone.DumpLutBinary(0);
    }
    if (para.htHtTypeX) halftone.SetHtTypeX(*para.htHtTypeX);
    return halftone.Run(input, output, para, argv, argc);
}

int MapThrown(int code) {
    // Negative codes fold into one result, so a thrown -1 or -7 ends as kQhrWriteFailed, while a
    // thrown 6 stays kQhrDiskFull.
    return code >= 0 ? code : kQhrWriteFailed;
}

}  // namespace

// The page is reset as a whole, but para keeps each field not named here, so a reused ParaSetCL
// carries its other values over. It has to run before get_para, whose readers overwrite these
// defaults.
void set_default_para(PageRecord& page, ParaSetCL& para) {
    page = PageRecord{};
    page.htType = 1;
    page.inputLayout = 1;
    page.hRes = 720;
    page.vRes = 720;
    page.outputBits = 1;
    para.outName = "spool.tmp";
    para.countDotName = "count.dot";
    para.paperLength = 7560;
    para.inputKind = kInputNone;
    para.channelOrder = {1, 0, 2, 0, 3, 4};
    para.repeatCount = 1;
}

bool get_para(ColorRecord& color, ParaSetCL& para, PageRecord& page, char** argv, int argc) {
    const int names = ReadInputNames(argv, argc, para);
    if (names < 0) {
        std::fputs("the source image of the halftone is given wrongly\n", stderr);
        PrintUsage();
        return false;
    }
    if (!read_para_argv(argv, argc, color, page, para, names)) return false;
    if (!para.paraFile.empty()) {
        // The file first, then the list again, so the list wins over the file.
        const std::string file = para.paraFile;
        // The name is passed from a copy because para itself is open to change while the file is
        // being read.
        if (!read_para_file(file.c_str(), color, page, para)) return false;
        if (!read_para_argv(argv, argc, color, page, para, names)) return false;
    }
    return true;
}

bool check_para(ParaSetCL& para, PageRecord& page, ColorRecord& color, QhrInput& input) {
    if (!GetQhrStages().Outputs().IsOutputType(page.outputType)) {
        std::fprintf(
            stderr,
            "******************** ERROR ********************\nOutput Type Error !! output_type == %d\n",
            page.outputType);
        return false;
    }
    // The source comes first because making it sets channelFileSource. The reset that depends on
    // this flag must in turn precede MakeChain, which gets the expansion and conversion factors
    // through para and page.
    if (!input.MakeSource(para, page)) return false;
    if (para.channelFileSource) {
        para.expandX = para.expandY = 1;
        page.hConversion = 0;
    }
    if (input.MakeChain(para, page, color) != 0) return false;

    const int width = input.PixelsPerLine();
    const int conversion = page.hConversion;
    // A conversion of 0 or more multiplies the width by itself plus one, and a negative one
    // divides it, dropping the remainder: 1000 pixels give 2000 dots at 1, 1000 at 0 and 500 at
    // -1.
    const int dots = conversion >= 0 ? width * (conversion + 1) : width / (1 - conversion);
    para.lineBits = dots + para.outBitOfs;
    page.lineWidth = dots;
    // Bits are rounded up to whole bytes: 1001 dots of one bit take 126. The offset outBitOfs
    // counts in lineBits but not here.
    para.lineBytes = page.outputType == 0 ? 0 : (dots * page.outputBits + 7) / 8;

    color.blackPercent = para.blackInkMode == 2 ? 25 : para.blackInkMode == 3 ? 50 : 0;

    // Both resolutions are divisors below, so a zero must stop here, even when just one direction
    // is centred.
    if (para.centerX || para.centerY) {
        if (page.hRes <= 0 || page.vRes <= 0) {
            std::fputs("centring needs positive resolutions\n", stderr);
            return false;
        }
    }
    if (para.centerX) {
        const double x = static_cast<double>(1440 / page.hRes) * dots * 141 / 8000;
        // Half of what the line leaves free of 205, cut to a whole number: 2880 dots at 720 give x
        // = 2 * 2880 * 141 / 8000 = 101.52 and a margin of 51. A line wider than 205 starts at 0.
        para.leftMargin = x > 205 ? 0 : static_cast<int>(std::trunc((205 - x) * 0.5));
    }
    para.outputLines = input.OutputLineCount() * (page.vConversion + 1);
    if (para.centerY) {
        const double x = static_cast<double>(para.outputLines) * (1440 / page.vRes) * 141 / 8000;
        if (277 < x) {
            para.topMargin = 0;
        } else {
            // Half of the free height, from which 8 is then taken off: 7200 lines at 720 give x =
            // 253.8, e = 11 and a top margin of 3. With 7600 lines x is 267.9 and e is 4, below 8,
            // so the margin is 0.
            const int e = static_cast<int>(std::trunc((277 - x) * 0.5));
            if (8 > e) {
                para.topMargin = 0;
            } else if (277 + 8 < e + static_cast<int>(std::trunc(x))) {
                para.topMargin = 277 - static_cast<int>(std::trunc(x + 1));
            } else {
                para.topMargin = e - 8;
            }
        }
    }
    if (page.outputBits > 1 && para.countDotMode != 1) {
        std::fputs("Error!! output_per_color == 2 count_dot_mode != 1\n", stderr);
        return false;
    }
    return true;
}

std::unique_ptr<QhrOutput> make_output(ParaSetCL& para, PageRecord& page) {
    ColorRecord color;
    // The empty variant has no makePrintOutput, so a plain name ends in the interleave output. The
    // colour record only fills the parameter list.
    return make_output(std::string(), para, page, color, QhrVariant{});
}

std::unique_ptr<QhrOutput> make_output(const std::string& interleaveFolder, ParaSetCL& para, PageRecord& page,
                                       ColorRecord& color, const QhrVariant& variant) {
    QhrOutputs& outputs = GetQhrStages().Outputs();
    std::string name = para.outName;
    QhrOutputRequest request{QhrOutputKind::kInterleave, name, page.outputBits, page.lineWidth};
    // Starts at the success value, so a maker that leaves it untouched is judged by its returned
    // pointer alone.
    int created = 1;

    if (IsTiffName(name.c_str())) {
        const size_t wide = name.find("%D");
        // "%d" is tested before "%D" and wins when a name holds both. A TIFF name with neither
        // mark becomes the one-bit output.
        if (name.find("%d") != std::string::npos) {
            request.kind = page.outputBits == 4 ? QhrOutputKind::kDot6Tiff : QhrOutputKind::kMcTiff;
        } else if (wide != std::string::npos) {
            // Only the request's name is rewritten; para.outName keeps the "%D".
            request.name.replace(wide, 2, "%d");
            request.kind = QhrOutputKind::kTiff2b;
            if (request.outputBits == 4) {
                request.outputBits = 2;
                // Each four-bit dot is requested as two two-bit dots: 1000 dots of 4 bits become
                // 2000 of 2, the same 4000 bits a line.
                request.dotsPerLine *= 2;
            } else if (request.outputBits > 2) {
                std::fputs("Tiffout error output_bit_per_color > 2\n", stderr);
                return nullptr;
            }
            const int colours = outputs.OutputColorCount(page.outputType);
            for (int i = 0; i < para.tiffDumpCount; ++i) {
                // Channels count from 0, so with four colours the highest one accepted is 3.
                if (para.tiffDumpChannels[i] >= colours) {
                    std::fprintf(
                        stderr,
                        "svt_tiff_cnv param error: a channel above the halftone output colour count %d "
                        "was given\n",
                        colours);
                    return nullptr;
                }
            }
        } else {
            request.kind = QhrOutputKind::kTiff;
            if (page.outputBits != 1) {
                std::fputs("Tiffout error output_bit_per_color != 1\n", stderr);
                return nullptr;
            }
        }
        auto output = outputs.MakeOutput(request, para, page, &created);
        if (output != nullptr && created == 1) return output;
        const char* message = TiffCreationMessage(created);
        if (created == -2) {
            std::fprintf(stderr, message, outputs.OutputColorCount(page.outputType));
        } else if (created == -1) {
            std::fprintf(stderr, message, request.name.c_str());
        } else {
            std::fputs(message, stderr);
        }
        std::fputc('\n', stderr);
        return nullptr;
    }
    // The order of the tests decides mixed names: "s:x.tif" was already taken as a TIFF above, and
    // "s:x.h2o" becomes a halftone dump with its prefix kept. A name such as "s:job" reaches the
    // spool case and is requested as "job".
    if (name == "null") {
        request.kind = QhrOutputKind::kNull;
    } else if (EndsWithNoCase(name.c_str(), ".h2o")) {
        request.kind = QhrOutputKind::kHalftone;
    } else if (name.rfind("s:", 0) == 0) {
        request.kind = QhrOutputKind::kSimpleSpool;
        request.name = name.substr(2);
    } else if (variant.makePrintOutput != nullptr) {
        return variant.makePrintOutput(interleaveFolder, para, page, color);
    }
    return outputs.MakeOutput(request, para, page, &created);
}

int qhr_main(int argc, char** argv) {
    return qhr_main(argc, argv, QhrVariant{}, std::string());
}

int qhr_main(int argc, char** argv, const QhrVariant& variant, const std::string& interleaveFolder) {
    QhrStages& stages = GetQhrStages();
    QhrEngineMemory& memory = stages.Memory();
    // The engine memory is released on every path, so nothing outlives the run.
    struct MemoryScope {
        QhrEngineMemory& memory;
        ~MemoryScope() { memory.Term(); }
    };

    try {
        ColorRecord color;
        PageRecord page;
        ParaSetCL para;
        std::unique_ptr<QhrInput> input = stages.MakeInput();
        memory.Init();
        // Its place among the declarations sets the order of release: halftone and output,
        // declared later, are destroyed before Term runs, and the input, declared earlier, after
        // it.
        MemoryScope memoryScope{memory};
        set_default_para(page, para);
        para.keywords = variant.keywords;
        para.closeUnguarded = variant.closeUnguarded;

        if (!get_para(color, para, page, argv, argc)) return kQhrSetupFailed;
        if (input == nullptr || !check_para(para, page, color, *input)) return kQhrSetupFailed;
        // Runs after check_para, so the writer gets the derived line size, and before make_output,
        // so a nonzero result ends the job with no output made.
        if (variant.writePageFormat != nullptr) {
            const int written = variant.writePageFormat(page, para);
            if (written != kQhrOk) return written;
        }
        if (memory.OpenLog(para.memLogName) != 0) return kQhrSetupFailed;
        std::unique_ptr<QhrHalftone> halftone = stages.MakeHalftone();
        if (halftone == nullptr) {
            std::fputs("the halftone wrapper could not be created\n", stderr);
            return kQhrRunFailed;
        }
        if (!input->AllocBuffer()) {
            std::fputs("Lack of memory for input_bufferP byte\n", stderr);
            return kQhrRunFailed;
        }
        std::unique_ptr<QhrOutput> output = make_output(interleaveFolder, para, page, color, variant);
        if (output == nullptr) return kQhrSetupFailed;

        int result = kQhrOk;
        // The inner try turns a throw into a result, so the output is still closed and Finish
        // still called after a failed run.
        try {
            result = RunStages(*halftone, *input, *output, color, page, para, argv, argc);
        } catch (int code) {
            result = MapThrown(code);
        } catch (...) {
            result = kQhrUnexpected;
        }
        output.reset();
        const int finished = halftone->Finish();
        // The run's own failure takes precedence; the status of Finish counts only after a run
        // that ended in kQhrOk.
        if (result == kQhrOk) result = finished;
        return result;
    } catch (int code) {
        return MapThrown(code);
    } catch (...) {
        return kQhrUnexpected;
    }
}

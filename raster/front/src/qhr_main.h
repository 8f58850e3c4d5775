#pragma once
// The embedded command-line rasterizer: reads its parameters, sets up the input,
// the halftone wrapper and the output through the installed stages, and runs the
// halftone loop.

#include "para_set.h"
#include "qhr_stages.h"

// Driver results of qhr_main.
enum QhrResult : int {
    kQhrOk = 0,
    kQhrSetupFailed = 1,  // parameters, input or output
    kQhrRunFailed = 2,    // line buffer, colour object or the halftone run
    kQhrUnexpected = 3,   // an exception of an unexpected kind
    kQhrResource = 4,     // a colour resource is missing or refused
    kQhrWriteFailed = 5,  // a negative integer was thrown
    kQhrDiskFull = 6,     // the volume of the output is full
    kQhrReadFailed = 7,   // an input line could not be read
    kQhrNoColourSetup = 255,
    kQhrColourOptions = 16384,
};

// What a family-A model changes in the rasterizer: its keyword set, a page format written before the
// first line, its own print-file output, and whether the output's close failure reaches the driver.
// Each is optional; the default is the base rasterizer.
using PageFormatWriter = int (*)(const PageRecord& page, const ParaSetCL& para);
using PrintOutputMaker = std::unique_ptr<QhrOutput> (*)(const std::string& interleaveFolder, ParaSetCL& para,
                                                        PageRecord& page, ColorRecord& color);
struct QhrVariant {
    KeywordSet keywords = KeywordSet::kBase;
    PageFormatWriter writePageFormat = nullptr;  // 0, or the rasterizer's result
    PrintOutputMaker makePrintOutput = nullptr;  // null: the interleave output
    bool closeUnguarded = false;
};

int qhr_main(int argc, char** argv);
// The rasterizer of a model; interleaveFolder goes to the model's print-file output.
int qhr_main(int argc, char** argv, const QhrVariant& variant, const std::string& interleaveFolder);

void set_default_para(PageRecord& page, ParaSetCL& para);
bool get_para(ColorRecord& color, ParaSetCL& para, PageRecord& page, char** argv, int argc);
bool check_para(ParaSetCL& para, PageRecord& page, ColorRecord& color, QhrInput& input);
std::unique_ptr<QhrOutput> make_output(ParaSetCL& para, PageRecord& page);
// The same with a model's own print-file output for a name that is no dump, "null" or spool.
std::unique_ptr<QhrOutput> make_output(const std::string& interleaveFolder, ParaSetCL& para, PageRecord& page,
                                       ColorRecord& color, const QhrVariant& variant);

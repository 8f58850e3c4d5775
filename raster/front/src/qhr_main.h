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

int qhr_main(int argc, char** argv);

void set_default_para(PageRecord& page, ParaSetCL& para);
bool get_para(ColorRecord& color, ParaSetCL& para, PageRecord& page, char** argv, int argc);
bool check_para(ParaSetCL& para, PageRecord& page, ColorRecord& color, QhrInput& input);
std::unique_ptr<QhrOutput> make_output(ParaSetCL& para, PageRecord& page);

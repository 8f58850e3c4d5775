#pragma once
// What the rasterizer of HalftoneA3 and HalftoneA4 does differently: it writes the page format itself
// before the first line, and its print output is CUSVCL.

#include <memory>
#include <string>

#include "qhr_main.h"

// Appends the page length, page format and paper size for the page in 1/v inch: 0, 1 for a vertical
// resolution without a margin (on cut sheets), 5 when the print file does not open or a write fails.
int WritePaperFormat(const PageRecord& page, const ParaSetCL& para);

// The CUSVCL output for the print file, or null after "Error in sv_init()".
std::unique_ptr<QhrOutput> MakeUsvOutput(const std::string& interleaveFolder, ParaSetCL& para, PageRecord& page,
                                         ColorRecord& color);

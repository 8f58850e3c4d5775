/*
 * Writes the page format of a job in units of its vertical resolution and creates the print output
 * that takes the raster. Roll paper and cut sheets differ: a cut sheet gets a top offset from a
 * table of margins, and its length may be padded. Both functions report failure to the caller, one
 * by result code and the other by a null pointer.
 */
#include "a3_rasterizer.h"

#include <cstdio>
#include <memory>

#include "cusvcl.h"
#include "output/spool.h"
#include "pipeline_stages.h"
#include "printfile/framing.h"

namespace {

constexpr int kRollPaperPath = 3;

// The top margin of a cut sheet by vertical resolution, in 1/v inch; 0 when there is none.
int MarginOf(int vRes) {
    switch (vRes) {
        case 180:
            return 200;
        case 360:
            return 400;
        case 720:
            return 800;
        case 1440:
            return 1600;
        default:
            return 0;
    }
}

}  // namespace

int WritePaperFormat(const PageRecord& page, const ParaSetCL& para) {
    // Held in 64 bits so that the products below cannot overflow.
    const int64_t v = page.vRes;
    // 0.1167 inch above the image, truncated (84 lines at 720 dpi).
    const auto above = static_cast<int32_t>(v * 1167 / 10000);
    int32_t length = above + para.outputLines;
    int32_t top = 0;
    // Roll paper keeps a top of 0, gets no pad and accepts resolutions that have no margin. On a
    // cut sheet such a resolution ends the call before anything is written.
    if (para.paperPath != kRollPaperPath) {
        const int margin = MarginOf(page.vRes);
        if (margin == 0) return kQhrSetupFailed;
        // Negative at each resolution in the table: at 720 dpi it is 84 - 800 = -716. The cast
        // further down sends it as a 32-bit two's complement value. With 8417 lines the length is
        // 8501, or 8592 with the pad of 91.
        top = above - margin;
        // The extended weave's pad of 0.127 inch.
        if ((para.extensionParam & 1) != 0) length += static_cast<int32_t>(v * 127 / 1000);
    }
    using printfile::Append;
    using printfile::AppendU32;
    using printfile::ESC;
    printfile::Bytes out;
    Append(out, {ESC, '(', 'C', 4, 0});
    AppendU32(out, static_cast<uint32_t>(length));
    Append(out, {ESC, '(', 'c', 8, 0});
    AppendU32(out, static_cast<uint32_t>(top));
    AppendU32(out, static_cast<uint32_t>(length));
    Append(out, {ESC, '(', 'S', 8, 0});
    AppendU32(out, static_cast<uint32_t>(page.lineWidth));
    AppendU32(out, static_cast<uint32_t>(length));

    FILE* stream = BoundPrintStream(para.outName.c_str());
    if (stream == nullptr) return kQhrWriteFailed;
    return std::fwrite(out.data(), 1, out.size(), stream) == out.size() ? kQhrOk : kQhrWriteFailed;
}

std::unique_ptr<QhrOutput> MakeUsvOutput(const std::string& interleaveFolder, ParaSetCL& para, PageRecord& page,
                                         ColorRecord& color) {
    auto output = std::make_unique<CUSVCL>(para, page, color.mediaKind, interleaveFolder.c_str());
    // Construction reports a failed set-up through ok(), so it must be checked before the object
    // is handed to PipelineOutput. On failure the unique_ptr destroys it.
    if (!output->ok()) {
        std::fputs("Error in sv_init()\n", stderr);
        return nullptr;
    }
    return std::make_unique<PipelineOutput>(std::move(output));
}

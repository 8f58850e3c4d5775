/*
 * Connects the driver's stage interfaces to the input chain and the output classes. The input side
 * passes its one chain to the source and chain builders. The output side turns a request into a
 * concrete writer, using the page's output type for the channel count and the parameter set for
 * line bytes and line count, and returns it wrapped, or null when it could not be made.
 */
#include "pipeline_stages.h"

#include <cstdio>
#include <new>

#include "input/make_input.h"
#include "output/output_type.h"
#include "output/simple_outputs.h"
#include "output/sv_out.h"
#include "output/tiff_outputs.h"

bool PipelineInput::MakeSource(ParaSetCL& para, const PageRecord& page) {
    OutputType type;
    // A type that Set refuses counts as 0 colours; the source builder is still called with that 0.
    const int colours = type.Set(page.outputType) ? type.Channels() : 0;
    return make_input_source(para, chain_, colours);
}

int PipelineInput::MakeChain(ParaSetCL& para, PageRecord& page, ColorRecord& color) {
    return make_input_chain(chain_, para, page, color, &inkPair_);
}

bool PipelineOutputs::IsOutputType(int outputType) const {
    return OutputType().Set(outputType);
}

int PipelineOutputs::OutputColorCount(int outputType) const {
    OutputType type;
    return type.Set(outputType) ? type.Channels() : 0;
}

namespace {

std::unique_ptr<TiffOutBase> MakeTiffOutput(const QhrOutputRequest& request, const ParaSetCL& para,
                                            const TiffOutGeometry& geometry) {
    switch (request.kind) {
        case QhrOutputKind::kTiff:
            return std::make_unique<TiffOutCL>(request.name.c_str(), geometry, para.outBitOfs);
        case QhrOutputKind::kMcTiff:
            return std::make_unique<McTiffOutCL>(request.name, geometry, request.outputBits, para.outBitOfs);
        case QhrOutputKind::kDot6Tiff:
            return std::make_unique<Dot6TiffOutCL>(request.name, geometry, request.outputBits,
                                                   para.outBitOfs);
        // MakeOutput calls this for four TIFF kinds only, so kTiff2b is the one that lands here.
        // The first tiffDumpCount entries of the 16-entry array are copied, so the count must lie
        // between 0 and 16.
        default: {
            const std::vector<int> list(para.tiffDumpChannels.begin(),
                                        para.tiffDumpChannels.begin() + para.tiffDumpCount);
            return std::make_unique<Tiff2bOut>(request.name, geometry, request.outputBits, list);
        }
    }
}

}  // namespace

std::unique_ptr<QhrOutput> PipelineOutputs::MakeOutput(const QhrOutputRequest& request, ParaSetCL& para,
                                                       PageRecord& page, int* creationResult) {
    const int channels = OutputColorCount(page.outputType);
    const int width = request.dotsPerLine;
    // A negative byte count would turn into a huge size_t, so it is held at 0 first.
    const size_t stride = static_cast<size_t>(std::max(para.lineBytes, 0));
    // The conversion code is one less than the lines per call: code 0 gives 1 line, code 1 gives
    // 2.
    const int linesPerCall = page.vConversion + 1;
    *creationResult = kTiffOutMade;
    std::unique_ptr<OutputCL> output;
    switch (request.kind) {
        case QhrOutputKind::kTiff:
        case QhrOutputKind::kMcTiff:
        case QhrOutputKind::kDot6Tiff:
        case QhrOutputKind::kTiff2b: {
            const TiffOutGeometry geometry{channels, width, para.outputLines, stride, linesPerCall};
            try {
                std::unique_ptr<TiffOutBase> tiff = MakeTiffOutput(request, para, geometry);
                *creationResult = tiff->result();
                // A writer can be constructed and still report a failure. It is then destroyed on
                // leaving the block, output stays null, and the caller finds the reason in
                // creationResult.
                if (*creationResult == kTiffOutMade) output = std::move(tiff);
            } catch (const TiffError&) {
                *creationResult = kTiffOutLayout;
            } catch (const std::bad_alloc&) {
                *creationResult = kTiffOutMemory;
            }
            break;
        }
        case QhrOutputKind::kNull:
            output = std::make_unique<NullOutCL>(request.outputBits, channels, width, linesPerCall);
            break;
        case QhrOutputKind::kHalftone: {
            auto dump = std::make_unique<HtOutCL>(request.name.c_str(), channels, width, stride, linesPerCall,
                                                  request.outputBits, page.hRes, page.vRes);
            if (dump->ok()) output = std::move(dump);
            break;
        }
        case QhrOutputKind::kSimpleSpool: {
            auto spool = std::make_unique<SSvCL>(request.name.c_str(), para, page, width, channels);
            if (spool->ok()) output = std::move(spool);
            break;
        }
        case QhrOutputKind::kInterleave:
            output = MakeSvOut(para, page, width, channels, request.name);
            break;
    }
    // The kinds outside TIFF leave creationResult at kTiffOutMade even when they fail, so the null
    // return is what tells the caller. The message is limited to the two kinds whose writer is
    // tested with ok().
    if (output == nullptr) {
        if (request.kind == QhrOutputKind::kHalftone || request.kind == QhrOutputKind::kSimpleSpool) {
            std::fprintf(stderr, "output file %s can not open\n", request.name.c_str());
        }
        return nullptr;
    }
    return std::make_unique<PipelineOutput>(std::move(output));
}

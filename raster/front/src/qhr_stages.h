#pragma once
// The stages the embedded rasterizer's driver runs: the engine's memory manager,
// the input pipeline, the halftone wrapper and the outputs. The driver sees them
// only through these interfaces; the plug-in installs its implementations.

#include <memory>
#include <string>

#include "para_set.h"

class InputChainCL;
class OutputCL;

class QhrEngineMemory {
public:
    virtual ~QhrEngineMemory() = default;
    virtual void Init() = 0;
    // Opens the memory log; an empty name opens none. 0 or an engine status.
    virtual int OpenLog(const std::string& name) = 0;
    virtual void Term() = 0;
    // Armed failures of memory operations (a debugging aid).
    virtual void ClearFailures() = 0;
    virtual bool ArmFailure(const std::string& operation, int callCount) = 0;
};

// The input line pipeline.
class QhrInput {
public:
    virtual ~QhrInput() = default;
    // Creates the line source for the parameter set's input kind; it marks a
    // channel-file source in para.channelFileSource.
    virtual bool MakeSource(ParaSetCL& para, const PageRecord& page) = 0;
    // Adds the converters; 0, or 1 on failure.
    virtual int MakeChain(ParaSetCL& para, PageRecord& page, ColorRecord& color) = 0;
    virtual int PixelsPerLine() const = 0;
    // Source lines times the pipeline's vertical ratio.
    virtual int OutputLineCount() const = 0;
    virtual bool AllocBuffer() = 0;
    // The pipeline the halftone loop pulls its lines from, when there is one.
    virtual InputChainCL* Chain() { return nullptr; }
};

// An output of the rasterizer; destroying it closes it.
class QhrOutput {
public:
    virtual ~QhrOutput() = default;
    // The output object the halftone loop hands its lines to, when there is one.
    virtual OutputCL* Lines() { return nullptr; }
};

enum class QhrOutputKind {
    kTiff,         // one bit per dot
    kMcTiff,       // multi-channel TIFF dump
    kDot6Tiff,     // four-bit TIFF dump
    kTiff2b,       // two-bit TIFF dump
    kNull,         // discards the data
    kHalftone,     // raw halftone dump
    kSimpleSpool,  // the "s:" print file
    kInterleave,   // the printer's raster commands, appended to the named file
};

struct QhrOutputRequest {
    QhrOutputKind kind;
    std::string name;
    int outputBits;
    int dotsPerLine;
};

class QhrOutputs {
public:
    virtual ~QhrOutputs() = default;
    virtual bool IsOutputType(int outputType) const = 0;
    virtual int OutputColorCount(int outputType) const = 0;
    // The output, or null. For the TIFF dumps creationResult receives the
    // creation result (1 made, -1 not opened, -2 colour count, -3 memory).
    virtual std::unique_ptr<QhrOutput> MakeOutput(const QhrOutputRequest& request, ParaSetCL& para,
                                                  PageRecord& page, int* creationResult) = 0;
};

// The wrapper of the halftone library.
class QhrHalftone {
public:
    virtual ~QhrHalftone() = default;
    virtual void SetupGrid(PageRecord& page, int table) = 0;
    // 0, 1, 2, 4 or 16384.
    virtual int SetupCm(ColorRecord& color, PageRecord& page, ParaSetCL& para, int table) = 0;
    virtual int DumpLut(int table, bool write) = 0;
    virtual int DumpLutBinary(int table) = 0;
    virtual void SetHtTypeX(int value) = 0;
    // 0, 2, 5 or 255.
    virtual int Run(QhrInput& input, QhrOutput& output, ParaSetCL& para, char** argv, int argc) = 0;
    // Releases the colour tables: 0 or the first release status.
    virtual int Finish() = 0;
};

class QhrStages {
public:
    virtual ~QhrStages() = default;
    virtual QhrEngineMemory& Memory() = 0;
    virtual QhrOutputs& Outputs() = 0;
    virtual std::unique_ptr<QhrInput> MakeInput() = 0;
    virtual std::unique_ptr<QhrHalftone> MakeHalftone() = 0;
};

// The stages in use. By default the real input pipeline and outputs, with a halftone
// wrapper that this build does not have yet (every job stops before halftoning).
QhrStages& GetQhrStages();
// Installs a stage set (not owned); null restores the default.
void SetQhrStages(QhrStages* stages);

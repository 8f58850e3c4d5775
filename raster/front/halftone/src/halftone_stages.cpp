/*
 * Adapts the halftone wrapper and the engine's memory functions to the driver's stage interfaces,
 * then layers them over the stage set in use. The adapters forward straight to one Oxht26 object
 * or to the Mem functions, changing argument forms and result senses where the two sides differ.
 * Requests for input and outputs go through to the underlying set.
 */
#include "halftone_stages.h"

#include "engine/dispatch.h"
#include "engine/ht_support.h"
#include "engine/mem.h"
#include "oxht.h"
#include "qhr_main.h"

namespace {

// The wrapper's results are the embedded rasterizer's.
static_assert(int(kOxhtDiskFull) == int(kQhrDiskFull) && int(kOxhtCloseFailed) == int(kQhrWriteFailed) &&
              int(kOxhtReadFailed) == int(kQhrReadFailed));

class OxhtHalftone final : public QhrHalftone {
public:
    void SetupGrid(PageRecord& page, int table) override { oxht_.SetupGrid(page, table); }
    int SetupCm(ColorRecord& color, PageRecord& page, ParaSetCL& para, int table) override {
        return oxht_.SetupCm(color, page, para, table);
    }
    int DumpLut(int table, bool write) override { return oxht_.DumpLut(table, write ? 1 : 0); }
    int DumpLutBinary(int table) override { return oxht_.DumpLutBinary(table); }
    void SetHtTypeX(int value) override { oxht_.SetHtTypeX(value); }
    int Run(QhrInput& input, QhrOutput& output, ParaSetCL& para, char** argv, int argc) override {
        return oxht_.Run(input.Chain(), output.Lines(), para, argv, argc);
    }
    int Finish() override { return oxht_.Finish(); }

private:
    Oxht26 oxht_;
};

class EngineMemoryStage final : public QhrEngineMemory {
public:
    void Init() override { MemInit(); }
    // The sense flips here: the engine's 1 becomes 0, and any other value becomes 1.
    int OpenLog(const std::string& name) override { return MemOpenLog(name.c_str()) == 1 ? 0 : 1; }
    void Term() override { MemTerm(); }
    void ClearFailures() override { MemSetUserError("clear", 0); }
    bool ArmFailure(const std::string& operation, int callCount) override {
        return MemSetUserError(operation.c_str(), callCount) == 1;
    }
};

class HalftoneStages final : public QhrStages {
public:
    explicit HalftoneStages(QhrStages& base) : base_(base) {}
    QhrEngineMemory& Memory() override { return EngineMemory(); }
    QhrOutputs& Outputs() override { return base_.Outputs(); }
    std::unique_ptr<QhrInput> MakeInput() override { return base_.MakeInput(); }
    std::unique_ptr<QhrHalftone> MakeHalftone() override { return MakeOxhtHalftone(); }

private:
    // Held by reference, so the underlying set must outlive this object.
    QhrStages& base_;
};

}  // namespace

std::unique_ptr<QhrHalftone> MakeOxhtHalftone() {
    return std::make_unique<OxhtHalftone>();
}

QhrEngineMemory& EngineMemory() {
    static EngineMemoryStage memory;
    return memory;
}

void InstallHalftoneStages() {
    InstallHalftoneKernels();
    // Built on the first call only, so the base is the set in use at that moment. A repeated call
    // cannot make the object its own base, which would send Outputs() and MakeInput() into endless
    // recursion.
    static HalftoneStages stages(GetQhrStages());
    SetQhrStages(&stages);
}

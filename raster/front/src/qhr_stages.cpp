#include "qhr_stages.h"

#include <cstdio>

namespace {

// Stands in for stages this build does not have: every job stops at the input.
class MissingMemory final : public QhrEngineMemory {
public:
    void Init() override {}
    int OpenLog(const std::string&) override { return 0; }
    void Term() override {}
    void ClearFailures() override {}
    bool ArmFailure(const std::string&, int) override { return false; }
};

class MissingInput final : public QhrInput {
public:
    bool MakeSource(ParaSetCL&) override {
        std::fputs("input pipeline not available in this build\n", stderr);
        return false;
    }
    int MakeChain(ParaSetCL&, PageRecord&, ColorRecord&) override { return 1; }
    int PixelsPerLine() const override { return 0; }
    int OutputLineCount() const override { return 0; }
    bool AllocBuffer() override { return false; }
};

class MissingOutputs final : public QhrOutputs {
public:
    // The input refuses the job first, with its own message.
    bool IsOutputType(int) const override { return true; }
    int OutputColorCount(int) const override { return 0; }
    std::unique_ptr<QhrOutput> MakeOutput(const QhrOutputRequest&, ParaSetCL&, PageRecord&, int*) override {
        return nullptr;
    }
};

class MissingStages final : public QhrStages {
public:
    QhrEngineMemory& Memory() override { return memory_; }
    QhrOutputs& Outputs() override { return outputs_; }
    std::unique_ptr<QhrInput> MakeInput() override { return std::make_unique<MissingInput>(); }
    std::unique_ptr<QhrHalftone> MakeHalftone() override { return nullptr; }

private:
    MissingMemory memory_;
    MissingOutputs outputs_;
};

MissingStages g_missingStages;
QhrStages* g_stages = &g_missingStages;

}  // namespace

QhrStages& GetQhrStages() {
    return *g_stages;
}

void SetQhrStages(QhrStages* stages) {
    g_stages = stages != nullptr ? stages : &g_missingStages;
}

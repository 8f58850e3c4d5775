/*
 * Keeps the process-wide stage set behind one pointer, which starts at a built-in default and
 * which SetQhrStages can swap. The default's MakeHalftone gives null, on which qhr_main stops with
 * kQhrRunFailed.
 */
#include "qhr_stages.h"

#include "pipeline_stages.h"

namespace {

// Stands in for the engine memory, which this build does not have yet.
class MissingMemory final : public QhrEngineMemory {
public:
    void Init() override {}
    int OpenLog(const std::string&) override { return 0; }
    void Term() override {}
    void ClearFailures() override {}
    bool ArmFailure(const std::string&, int) override { return false; }
};

class DefaultStages final : public QhrStages {
public:
    QhrEngineMemory& Memory() override { return memory_; }
    QhrOutputs& Outputs() override { return outputs_; }
    std::unique_ptr<QhrInput> MakeInput() override { return std::make_unique<PipelineInput>(); }
    std::unique_ptr<QhrHalftone> MakeHalftone() override { return nullptr; }

private:
    MissingMemory memory_;
    PipelineOutputs outputs_;
};

DefaultStages g_defaultStages;
QhrStages* g_stages = &g_defaultStages;

}  // namespace

QhrStages& GetQhrStages() {
    return *g_stages;
}

void SetQhrStages(QhrStages* stages) {
    // The caller must keep its set alive until another is installed; references fetched earlier
    // still point to the old one.
    g_stages = stages != nullptr ? stages : &g_defaultStages;
}

/*
 * Adapters that forward the driver's calls to one input chain and to the output writers.
 * PipelineInput holds the chain by value, so building, size queries and buffer allocation all act
 * on the same object. PipelineOutputs has no data members and hands each writer it makes to a new
 * PipelineOutput, which owns it.
 */
#pragma once
// The plug-in's own input pipeline and outputs behind the driver's stage interfaces.

#include <memory>
#include <utility>

#include "input/input_chain.h"
#include "output/output.h"
#include "qhr_stages.h"

class PipelineInput final : public QhrInput {
public:
    bool MakeSource(ParaSetCL& para, const PageRecord& page) override;
    int MakeChain(ParaSetCL& para, PageRecord& page, ColorRecord& color) override;
    int PixelsPerLine() const override { return chain_.pixelsPerLine(); }
    int OutputLineCount() const override { return chain_.OutputLineCount(); }
    bool AllocBuffer() override { return chain_.AllocBuffer(); }
    InputChainCL* Chain() override { return &chain_; }

    // The ink-density curve pair of the ink limit, (0, 0) without one.
    std::pair<int, int> inkPair() const { return inkPair_; }

private:
    InputChainCL chain_;
    // MakeChain passes this pair's address to the chain builder; before that call it reads (0, 0).
    std::pair<int, int> inkPair_{0, 0};
};

class PipelineOutput final : public QhrOutput {
public:
    explicit PipelineOutput(std::unique_ptr<OutputCL> output) : output_(std::move(output)) {}
    // The pointer is only lent: the writer is destroyed together with this object.
    OutputCL* Lines() override { return output_.get(); }

private:
    std::unique_ptr<OutputCL> output_;
};

class PipelineOutputs final : public QhrOutputs {
public:
    bool IsOutputType(int outputType) const override;
    int OutputColorCount(int outputType) const override;
    std::unique_ptr<QhrOutput> MakeOutput(const QhrOutputRequest& request, ParaSetCL& para, PageRecord& page,
                                          int* creationResult) override;
};

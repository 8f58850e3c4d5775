// The engine top layer over the authored method-2 resource set: a text-configured colour object of
// engine kind 7 and a method-2 object for eight and for ten inks at every ratio the drivers serve,
// and closing leaves no block behind.

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_top.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht2_drivers.h"
#include "familyB/ht2_object.h"
#include "familyB/library.h"

namespace {

int gKernelCalls = 0;

void CountingKernel(const familyB::Ht2KernelCall&) {
    ++gKernelCalls;
}

TEST(FamilyBMethod2EngineOpenTest, EveryRatioOpensForEightAndTenInks) {
    familyB::InstallLibrary();
    for (auto& set : familyB::gHt2Kernels.kernels) {
        for (auto& path : set) {
            for (auto& kernel : path) kernel = CountingKernel;
        }
    }
    SetResourcePattern(FAMILYB_METHOD2_RESOURCES, "Nir%03d.bin");
    const int token = 0;
    struct Case {
        int32_t hRes, vRes, bits, halftoneMode, ratioCode, dither;
    };
    const Case cases[] = {
        {720, 720, 2, 1, 0, 701},  {1440, 720, 2, 1, 1, 702}, {2880, 720, 2, 1, 2, 703}, {720, 1440, 2, 3, 3, 704},
        {720, 720, 1, 1, 0, 701},  {1440, 720, 1, 3, 1, 702},
    };
    for (const Case& c : cases) {
        for (const int32_t inks : {8, 10}) {
            SCOPED_TRACE(testing::Message() << c.hRes << " x " << c.vRes << ", " << c.bits << " bits, " << inks
                                            << " inks");
            MemInit();
            CmAdjustParam adjust{0, 0, 220, 0, 0, 0, 0, 0, 0};
            CmParam cm{};
            cm.intent = kCmIntentTextConfigured;
            cm.cmSubType = inks == 10 ? 0 : 1;
            cm.adjustment = &adjust;
            HalftoneParam param{};
            param.mode = c.halftoneMode;
            param.inputKind = inks == 10 ? 10 : 9;
            param.inkSetType = inks == 10 ? 16 : 9;
            param.hRes = c.hRes;
            param.vRes = c.vRes;
            param.outputBits = c.bits;
            param.lineCapacity = 720;
            const EngineParams params{0, &cm, 0, nullptr, 0, &param, 0, 0, &token};
            EngineContext* context = nullptr;
            ASSERT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtOk);
            ASSERT_NE(context, nullptr);
            const auto* output = static_cast<const familyB::CmIcOutput*>(CmGetOutput(context->colourA)->colourTable);
            EXPECT_EQ(output->columns, inks);
            EXPECT_EQ(output->phaseId, 720);
            // A band of 16-bit input from column 0 runs one kernel a plane: the method-2 object is
            // complete.
            const std::vector<uint8_t> line(2 * 10 * 64, 0x40);
            std::vector<uint8_t> out(10 * 64 * 2);
            const uint8_t* in[2] = {line.data(), line.data()};
            uint8_t* outs[2] = {out.data(), out.data() + 10 * 64};
            gKernelCalls = 0;
            EXPECT_EQ(EngineBand(context, in, outs, 64, 0, 64, 0, 2, 0, 0, 0), kHtOk);
            EXPECT_EQ(gKernelCalls, 8);
            EXPECT_EQ(EngineClose(context), kHtOk);
            EXPECT_EQ(MemLiveCount(), 0);
            MemTerm();
        }
    }
}

}  // namespace

// Method 2 in family D: the engine's own method-2 object, reached through family D's band entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "cm_ic_test_blocks.h"
#include "engine/cm_ic.h"
#include "engine/engine_top.h"
#include "engine/ht2_object.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fd_engine/ht1_object.h"

namespace familyd {
namespace {

constexpr int32_t kWidth = 16;

// A method-2 object of one bit a dot at the given resolutions, its dot table and matrix read; null
// when the set-up fails.
HalftoneObject* MethodTwo(int32_t hRes, int32_t vRes, CmIcTable* table) {
    table->firstResource = 600;
    table->ditherResource = -1;
    const int32_t codes[8] = {2, 1, 0, 3, 5, 4, 11, 7};
    std::copy(std::begin(codes), std::end(codes), table->channelCodes);
    std::fill(std::begin(table->calibration), std::end(table->calibration), -1);
    HalftoneParam param = cm_ic_test::Param();
    param.hRes = hRes;
    param.vRes = vRes;
    param.outputBits = 1;
    param.lineCapacity = kWidth;
    CmOutput output{kCmEngineTextConfigured, table};
    CmOutput* outputs[2] = {&output, nullptr};
    HalftoneObject* object = nullptr;
    int32_t next = 0;
    if (HalftoneNew(&param, outputs, 0, &next, &object) != kHtOk) return nullptr;
    for (const auto& block : {cm_ic_test::DotTableForm4Kind9(), cm_ic_test::DitherMatrix(8, 4)}) {
        if (next == -1 || HalftoneSetResource(object, block.data(), block.size(), &next) != kHtOk) next = 0;
    }
    if (next != -1) {
        HalftoneDelete(object);
        return nullptr;
    }
    return object;
}

int32_t gKernelCalls = 0;
int32_t CountingKernels(Ht2Object*) {
    ++gKernelCalls;
    return kHtOk;
}

TEST(FamilyDMethodTwo, OneBitAtFourToOneIsRefusedAndTouchesNoOutput) {
    InstallFamilyDEngine();
    // Kernel sets that only count their calls stand at both one-bit ratios, so that a refusal comes
    // from the band check and not from a missing set.
    const Ht2BandSet saved[2] = {Ht2GetBandSet(1, kHt2RatioHDouble), Ht2GetBandSet(1, kHt2RatioHQuad)};
    Ht2SetBandSet(1, kHt2RatioHDouble, CountingKernels);
    Ht2SetBandSet(1, kHt2RatioHQuad, CountingKernels);
    struct Case {
        int32_t hRes, vRes;
        int32_t status;
    };
    // Mode 1 at one bit a dot: ratio code 1 (2:1) has its kernel set, ratio code 2 (4:1) none.
    const Case cases[] = {{1440, 720, kHtOk}, {2880, 720, kHtBadArgument}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hRes << " x " << c.vRes);
        MemInit();
        auto table = std::make_unique<CmIcTable>();
        EngineContext context{};
        context.halftone = MethodTwo(c.hRes, c.vRes, table.get());
        ASSERT_NE(context.halftone, nullptr);
        const std::vector<uint8_t> line(8 * kWidth, 128);
        std::vector<uint8_t> out(8 * kWidth, 0xEE);
        const uint8_t* input[2] = {line.data(), line.data()};
        uint8_t* output[2] = {out.data(), out.data()};
        gKernelCalls = 0;
        EXPECT_EQ(EngineBand(&context, input, output, kWidth / 8, 0, kWidth, 0, 1, 0, 0, 0), c.status);
        EXPECT_EQ(gKernelCalls, c.status == kHtOk ? 1 : 0);
        if (c.status != kHtOk) {
            EXPECT_EQ(out, std::vector<uint8_t>(8 * kWidth, 0xEE));
        }
        EXPECT_EQ(HalftoneDelete(context.halftone), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
    }
    Ht2SetBandSet(1, kHt2RatioHDouble, saved[0]);
    Ht2SetBandSet(1, kHt2RatioHQuad, saved[1]);
}

}  // namespace
}  // namespace familyd

// The engine top layer over the family's authored ten-ink resource set: every print mode the family's
// plug-ins ship opens a colour object and a method-1 object, and closing leaves no block behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cm_table.h"
#include "engine/engine_top.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/library.h"
#include "temp_folder.h"

namespace {

// Resolution and dot depth of one mode, copied unchanged into hRes, vRes and outputBits of the
// halftone parameters.
struct PrintMode {
    int32_t hRes;
    int32_t vRes;
    int32_t bits;
};

TEST(FamilyBEngineOpenTest, EveryPrintModeOpensOverTheAuthoredResources) {
    familyB::InstallLibrary();
    SetResourcePattern(FAMILYB_RESOURCES, "Nir%03d.bin");
    const int token = 0;
    struct Case {
        PrintMode mode;
        int32_t halftoneMode;  // 1 diffusion, 3 screening
    };
    // Only 2880 x 1440 runs at one bit a dot, and only 720 x 720 is opened a second time with
    // screening.
    const Case cases[] = {{{720, 720, 2}, 1},  {{1440, 720, 2}, 1},  {{1440, 1440, 2}, 1},
                          {{720, 1440, 2}, 1}, {{2880, 1440, 1}, 1}, {{720, 720, 2}, 3}};
    for (const Case& c : cases) {
        const PrintMode& mode = c.mode;
        const int32_t halftoneMode = c.halftoneMode;
        {
            SCOPED_TRACE(testing::Message() << mode.hRes << " x " << mode.vRes << " mode " << halftoneMode);
            // Each mode gets its own MemInit and MemTerm pair, so the block count checked after
            // closing belongs to that mode alone.
            MemInit();
            CmParam cm{};
            HalftoneParam param{};
            param.mode = halftoneMode;
            param.inputKind = 1;
            param.inkSetType = 16;
            param.hRes = mode.hRes;
            param.vRes = mode.vRes;
            param.outputBits = mode.bits;
            param.lineCapacity = 720;
            // The parameters hold the addresses of cm, param and token, so these locals have to
            // outlive the open call.
            const EngineParams params{0, &cm, 0, nullptr, 0, &param, 0, 0, &token};
            EngineContext* context = nullptr;
            ASSERT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtOk);
            ASSERT_NE(context, nullptr);
            ASSERT_NE(context->colourA, nullptr);
            // The table is reached through an unchecked cast. Both values below hold in every
            // case: yoskVinfo stays 720 even at 2880 x 1440, so it doesn't follow the mode's
            // resolution.
            const auto* table = static_cast<const CmTable*>(CmGetOutput(context->colourA)->colourTable);
            EXPECT_EQ(table->channelCount, 10);
            EXPECT_EQ(table->yoskVinfo, 720);
            ASSERT_NE(context->halftone, nullptr);
            // A method-1 object of kind 7 or 8: set up and ready for bands.
            EXPECT_EQ(EngineBand(context, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, 0), kHtBadArgument);
            // Blocks must be live while the engine is open, otherwise the zero after EngineClose
            // would prove nothing.
            EXPECT_GT(MemLiveCount(), 0);
            EXPECT_EQ(EngineClose(context), kHtOk);
            EXPECT_EQ(MemLiveCount(), 0);
            MemTerm();
        }
    }
}

TEST(FamilyBEngineOpenTest, ResourceMissingInTheHalftoneChainLeavesNothingAllocated) {
    // The set without its channel-phase resource, the last of the method-1 chain.
    platform::test_support::TempFolder folder("familyb_resources");
    for (const auto& file : std::filesystem::directory_iterator(FAMILYB_RESOURCES)) {
        // 720 is here the resource number that the pattern Nir%03d.bin turns into a file name, not
        // a resolution.
        if (file.path().filename() != "Nir720.bin")
            std::filesystem::copy_file(file.path(), folder.path() / file.path().filename());
    }
    familyB::InstallLibrary();
    SetResourcePattern(folder.path().c_str(), "Nir%03d.bin");
    MemInit();
    const int token = 0;
    CmParam cm{};
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = 1;
    param.inkSetType = 16;
    param.hRes = param.vRes = 720;
    param.outputBits = 2;
    param.lineCapacity = 720;
    const EngineParams params{0, &cm, 0, nullptr, 0, &param, 0, 0, &token};
    // A non-null start value that is never dereferenced: the null check below passes only if the
    // failing EngineOpen itself clears the caller's pointer.
    EngineContext* context = reinterpret_cast<EngineContext*>(1);
    // The same parameters open in the first case of the test above, so the absent resource alone
    // accounts for this status.
    EXPECT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtUnknownMethod);
    EXPECT_EQ(context, nullptr);
    // With no context returned there is nothing to close, so the failed open has to free its own
    // blocks.
    EXPECT_EQ(MemLiveCount(), 0);
    MemTerm();
}

}  // namespace

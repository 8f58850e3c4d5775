// The status replies of the first and second generations, which read their own records of the status
// block (the sensor's verdict, the ink-type change), fed forged blocks: the committed corpus and
// deterministic mutations of it.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine_generations/status_reply_gq01.h"
#include "fuzz_corpus.h"

namespace {

int FuzzGenerationStatusReply(const uint8_t* data, size_t size) {
    CStatusReplyGQ01 first;
    first.SetData(data, size, 0);
    for (const uint32_t value : {0u, 1u, 2u, 5u, 6u, 128u, 0x1FFu}) first.HasType26Value(value);
    first.HasType26Value128();
    int16_t value6 = 0;
    first.GetType6Value(&value6);

    CStatusReplyGQ02 second;
    second.SetData(data, size, 0);
    second.IsStatus13();
    second.IsInkType1Present();
    for (const uint8_t threshold : {0, 10, 255}) {
        for (const uint8_t kind : {0, 1, 11}) second.CheckInkForInkTypeChange(threshold, kind);
        std::array<int16_t, 32> flags{};
        std::array<char, 32> kinds{};
        int32_t count = static_cast<int32_t>(flags.size());
        second.GetLowInks(&count, flags.data(), threshold, kinds.data());
        if (count < 0 || count > static_cast<int32_t>(flags.size())) std::abort();
        second.CountLowInksExcept(flags.data(), kinds.data(), 1, count);
    }
    return 0;
}

TEST(GenerationStatusReplyFuzz, CorpusAndMutationsReadInsideTheBlock) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 13, 15, 26, 0x80, 0xFF}, .shorts = {0, 1, 0xFF, 0xFFFF}}, true);
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(GENERATION_STATUS_CORPUS), 5000,
                                         20261218, mutator, FuzzGenerationStatusReply);
}

}  // namespace

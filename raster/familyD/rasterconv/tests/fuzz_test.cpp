#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "fuzz_targets.h"
#include "rasterconv/model.h"
#include "sv_fixture.h"

namespace {

using platform::test_support::InterestingValues;
using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

const InterestingValues kValues{{0, 1, 2, 3, 0x7F, 0x80, 0xFF},
                                {0, 1, 2, 0x7FFF, 0x8000, 0xFFFF},
                                {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu}};

// The committed inputs are whole resources that load, so the mutations start from every optional part.
TEST(SvResourceFuzz, CorpusInputsLoad) {
    const std::pair<const char*, uint32_t> folders[] = {{RASTERCONV_FUZZ_CORPUS "/model", 256},
                                                        {RASTERCONV_FUZZ_CORPUS "/ink", kTestInkTable},
                                                        {RASTERCONV_FUZZ_CORPUS "/weave", kTestWeave}};
    for (const auto& [folder, number] : folders) {
        for (const auto& input : LoadCorpus(folder)) {
            TestClient client;
            TestPrinter().Install(client);
            client.resources[number] = input;
            const QomaMode mode{kTestMode, 0};
            QomaModel* model = nullptr;
            ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), kQomaOk) << folder;
            Model_Delete(model);
        }
    }
}

TEST(SvResourceFuzz, ModelDefinition) {
    RunMutations(LoadCorpus(RASTERCONV_FUZZ_CORPUS "/model"), 2000, 1, Mutator(kValues),
                 FuzzSvModelDefinition);
}

TEST(SvResourceFuzz, InkTable) {
    RunMutations(LoadCorpus(RASTERCONV_FUZZ_CORPUS "/ink"), 1000, 2, Mutator(kValues), FuzzSvInkTable);
}

TEST(SvResourceFuzz, Weave) {
    RunMutations(LoadCorpus(RASTERCONV_FUZZ_CORPUS "/weave"), 3000, 3, Mutator(kValues, true), FuzzSvWeave);
}

TEST(SvResourceFuzz, WeaveE) {
    const auto corpus = LoadCorpus(RASTERCONV_FUZZ_CORPUS "/weave_e");
    for (const auto& input : corpus) {
        TestClient client;
        TestPrinterE().Install(client);
        client.resources[kTestWeave] = input;
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationE, &model), kQomaOk);
        Model_Delete(model);
    }
    RunMutations(corpus, 3000, 4, Mutator(kValues, true), FuzzSvWeaveE);
}

}  // namespace

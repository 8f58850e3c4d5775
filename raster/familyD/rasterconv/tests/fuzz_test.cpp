#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_corpus.h"
#include "fuzz_targets.h"
#include "rasterconv/model.h"
#include "sv_fixture.h"

namespace {

using platform::test_support::FuzzInput;
using platform::test_support::InterestingValues;
using platform::test_support::LoadCorpus;
using platform::test_support::LoadCorpusFile;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

const InterestingValues kValues{{0, 1, 2, 3, 0x7F, 0x80, 0xFF},
                                {0, 1, 2, 0x7FFF, 0x8000, 0xFFFF},
                                {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu}};

// The committed inputs are whole resources that load, so the mutations start from every optional part;
// the generation-E head and ink table include the shipped ones.
TEST(SvResourceFuzz, CorpusInputsLoad) {
    struct Folder {
        const char* path;
        uint32_t number;
        QomaGeneration generation;
    };
    const Folder folders[] = {
        {RASTERCONV_FUZZ_CORPUS "/model", kQomaModelDefinitionNumber, kQomaGenerationD},
        {RASTERCONV_FUZZ_CORPUS "/ink", kTestInkTable, kQomaGenerationD},
        {RASTERCONV_FUZZ_CORPUS "/weave", kTestWeave, kQomaGenerationD},
        {RASTERCONV_FUZZ_CORPUS "/model_e", kQomaModelDefinitionNumber, kQomaGenerationE},
        {RASTERCONV_FUZZ_CORPUS "/ink_e", kTestInkTable, kQomaGenerationE},
        {RASTERCONV_FUZZ_CORPUS "/weave_e", kTestWeave, kQomaGenerationE},
    };
    for (const Folder& folder : folders) {
        for (const auto& file : std::filesystem::directory_iterator(folder.path)) {
            // Inputs the long fuzz runs found are replayed by the entries; they need not load.
            if (file.path().filename().string().rfind("found-", 0) == 0) continue;
            TestClient client;
            InstallFuzzPrinter(folder.generation, client);
            client.resources[folder.number] = LoadCorpusFile(file.path());
            const QomaMode mode{kTestMode, 0};
            QomaModel* model = nullptr;
            ASSERT_EQ(Model_New(&mode, &client.callbacks, folder.generation, &model), kQomaOk) << folder.path;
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

// Forged weaves whose page plans hold thousands of run-in and closing passes. The closing table's row
// search once took minutes on such a plan; each is replayed once, not mutated, because even planned in
// logarithmic time every mutation of it would cost the replay a tenth of a second.
TEST(SvResourceFuzz, LongWeavePlans) {
    for (FuzzInput input : LoadCorpus(RASTERCONV_FUZZ_CORPUS "/weave_long"))
        EXPECT_EQ(platform::test_support::RunEntry(FuzzSvWeave, input), 0);
}

TEST(SvResourceFuzz, ModelDefinitionE) {
    RunMutations(LoadCorpus(RASTERCONV_FUZZ_CORPUS "/model_e"), 2000, 5, Mutator(kValues),
                 FuzzSvModelDefinitionE);
}

TEST(SvResourceFuzz, InkTableE) {
    RunMutations(LoadCorpus(RASTERCONV_FUZZ_CORPUS "/ink_e"), 1000, 6, Mutator(kValues), FuzzSvInkTableE);
}

TEST(SvResourceFuzz, WeaveE) {
    RunMutations(LoadCorpus(RASTERCONV_FUZZ_CORPUS "/weave_e"), 3000, 4, Mutator(kValues, true), FuzzSvWeaveE);
}

}  // namespace

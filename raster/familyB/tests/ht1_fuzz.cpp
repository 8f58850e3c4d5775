// The family-B resource readers (colour engine header table and tagged colour table, method-1 matrix
// and channel-phase resource) and the text-configured engine's reading of the job's calibration file
// (option 560) over their committed corpus and deterministic mutations.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cm_test_blocks.h"
#include "engine/cm_lut.h"
#include "engine/mem.h"
#include "familyB/cm_ic_engine.h"
#include "familyB/colour_profile.h"
#include "familyB/ht1_resources.h"
#include "fuzz_corpus.h"

namespace {

int FuzzHt1Matrix(const uint8_t* data, size_t size) {
    MemInit();
    for (const int channels : {1, 4, 8, 10}) {
        familyB::Ht1Matrix matrix{};
        familyB::Ht1LoadMatrix(&matrix, channels, data, size);
        HtFreeHandle(matrix.samples.handle);
    }
    return 0;
}

int FuzzHt1Phases(const uint8_t* data, size_t size) {
    for (const int channels : {4, 8, 10}) {
        familyB::Ht1Matrix matrix{};
        matrix.width = 64;
        matrix.height = 32;
        familyB::Ht1ReadPhases(&matrix, channels, data, size);
    }
    return 0;
}

// The family's colour engine for a job of the given ink set, fed the header table given (or a valid
// one) and then, when it gets that far, the colour table given.
void FeedColourEngine(int32_t inkSetType, const uint8_t* header, size_t headerSize, const uint8_t* table,
                      size_t tableSize) {
    CmLutInstallProfile(familyB::kColourProfile);
    CmParam cm{};
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = 1;
    param.inkSetType = inkSetType;
    param.hRes = param.vRes = 720;
    param.outputBits = 2;
    CmLutEngine* engine = nullptr;
    int32_t next = -1;
    if (CmLutNew(&cm, &param, 0, &next, &engine) == kHtOk &&
        CmLutSetResource(engine, header, headerSize, &next) == kHtOk && table && next == 100) {
        CmLutSetResource(engine, table, tableSize, &next);
    }
    CmLutDelete(engine);
    CmLutInstallProfile(kCmLutProfileDefault);
}

int FuzzColourHeader(const uint8_t* data, size_t size) {
    MemInit();
    FeedColourEngine(1, data, size, nullptr, 0);
    return 0;
}

int FuzzColourTable(const uint8_t* data, size_t size) {
    MemInit();
    const std::string header = cm_test::HeaderTable();
    for (const int32_t inkSetType : {0, 1, 16}) {
        FeedColourEngine(inkSetType, reinterpret_cast<const uint8_t*>(header.data()), header.size(), data,
                         size);
    }
    return 0;
}

// Option 560 mapped onto the curves of both ink-set sizes.
int FuzzCalibrationOption(const uint8_t* data, size_t size) {
    const CmOption option{kCmOptionCalibFile, data, size};
    const CmOptionList list{1, &option};
    for (const int32_t inkSetType : {1, 16}) {
        const auto engine = std::make_unique<familyB::CmIcEngine>();
        engine->options = &list;
        engine->param.inkSetType = inkSetType;
        familyB::CmIcReadOptions(engine.get());
    }
    return 0;
}

void RunTarget(const std::string& target, platform::test_support::FuzzEntry entry) {
    SCOPED_TRACE(target);
    const platform::test_support::Mutator mutator({.bytes = {0, 1, 2, 3, 0x7F, 0x80, 0xFF},
                                                   .shorts = {0, 1, 0x7FFF, 0xFFFF},
                                                   .words = {0, 1, 10, 0x7FFFFFFF, 0xFFFFFFFF}});
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYB_CORPUS) + "/" + target), 2000, 20261217,
        mutator, entry);
    MemInit();
}

TEST(FamilyBFuzz, ColourHeader) {
    RunTarget("colour_header", FuzzColourHeader);
}
TEST(FamilyBFuzz, ColourTable) {
    RunTarget("colour_table", FuzzColourTable);
}
TEST(FamilyBFuzz, Ht1Matrix) {
    RunTarget("ht1_matrix", FuzzHt1Matrix);
}
TEST(FamilyBFuzz, Ht1Phases) {
    RunTarget("ht1_phases", FuzzHt1Phases);
}
TEST(FamilyBFuzz, CalibrationOption) {
    RunTarget("calibration_file", FuzzCalibrationOption);
}

}  // namespace

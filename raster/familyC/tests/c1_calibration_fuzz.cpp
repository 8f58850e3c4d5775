// Fuzz entry of the family-C calibration readers: an input is the stage's index (991), its curve
// resource or a channel table, told apart by its first bytes, and runs through the lookup-table
// engine under the family's profile with fixed resources for the other two.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cm_test_blocks.h"
#include "engine/mem.h"
#include "familyC/colour_profile_c.h"
#include "fuzz_corpus.h"

namespace {

using cm_test::Bytes;

constexpr uint8_t kCurveSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};

// Four channels of ink kind 1, one cell each, in one row and two columns; device "M1" row 0.
Bytes PlainIndex() {
    Bytes b = {'H', 'L', '<', 'c', 0, 0, 0, 0, 1, 0, 4, 0};
    for (const Bytes& record : {Bytes{0, 1, 4, 1, 2}, Bytes{3, 1, 4, 1, 1, 0, 2, 1, 3, 2, 0, 3},
                                Bytes{4, 1, 0, 'M', '1', 0, 0}, Bytes{255}}) {
        cm_test::Put16(&b, static_cast<uint16_t>(record.size() + 2));
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

// The engine's status for the input, and whether the stage calibrated the colour table.
int32_t RunCalibration(const uint8_t* data, size_t size, int32_t* calibrated) {
    cm_test::LutEngineRig rig;
    rig.Start();
    CmLutInstallProfile(familyC::kCmLutProfileC);
    rig.resources_[610] = cm_test::KindZeroLevels();
    rig.resources_[991] = PlainIndex();
    rig.resources_[rig.kStageColumn] = cm_test::Curves(0.75);
    const Bytes input(data, data + size);
    if (size >= 4 && std::memcmp(data, "HL<c", 4) == 0)
        rig.resources_[991] = input;
    else if (size >= 8 && std::memcmp(data, kCurveSignature, 8) == 0)
        rig.resources_[rig.kStageColumn] = input;
    else
        rig.resources_[610] = input;
    rig.SetValues(8);  // enough for the corpus's two-column indexes
    const int32_t status = rig.Build();
    *calibrated = status == kHtOk ? CmLutGetTable(rig.engine_)->calibrated : 0;
    rig.Finish();
    return status;
}

}  // namespace

int FuzzC1Calibration(const uint8_t* data, size_t size) {
    int32_t calibrated = 0;
    RunCalibration(data, size, &calibrated);
    return 0;
}

namespace {

TEST(C1CalibrationFuzz, IndexCurvesAndChannelTables) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 0x7F, 0x80, 0xFE, 0xFF},
         .shorts = {0, 1, 2, 3, 7, 256, 0xFFFF},
         .words = {0, 1, 0xFFFFFFFF}},
        /*copyChunks=*/true);
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(C1_FUZZ_CORPUS) + "/c1_calibration"), 3000, 20261217,
        mutator, FuzzC1Calibration);
}

// Every corpus input is one the readers accept whole, so that mutations start from the stage's end.
TEST(C1CalibrationFuzz, CorpusInputsCalibrate) {
    for (const auto& input : platform::test_support::LoadCorpus(std::string(C1_FUZZ_CORPUS) + "/c1_calibration")) {
        int32_t calibrated = 0;
        EXPECT_EQ(RunCalibration(input.data(), input.size(), &calibrated), kHtOk);
        EXPECT_EQ(calibrated, 1);
    }
}

}  // namespace

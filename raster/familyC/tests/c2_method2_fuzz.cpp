// Fuzz entry of the family-C method-2 readers: an input is the level-table header (991), the level
// tables that follow it or an ic_data tag line, told apart by its first bytes. Header and tables run
// through an object set up to its level-table step, with the corpus's own for the other one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "c2_colour_output.h"
#include "cm_ic_test_blocks.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyC/ht2_object_c.h"
#include "fuzz_corpus.h"

namespace {

using cm_ic_test::Bytes;

constexpr uint8_t kTablesSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};

std::string CorpusFolder() {
    return std::string(C1_FUZZ_CORPUS) + "/c2_method2";
}

Bytes CorpusFile(const char* name) {
    return platform::test_support::LoadCorpusFile(CorpusFolder() + "/" + name);
}

// One object set up to its level-table step, shared by the runs: each run reads a header and tables
// into it as the last two resource steps do.
class LevelTableRig {
public:
    LevelTableRig() {
        MemInit();
        C2ColourOutput colour;
        colour.LevelTablesFollow(6, 64);
        int32_t next = 0;
        EXPECT_EQ(familyC::Ht2Create(cm_ic_test::Param(), colour.table, &next, &object_), kHtOk);
        for (const Bytes& block : {cm_ic_test::DotTableForm4Kind9(), cm_ic_test::DitherMatrix(8, 4)}) {
            EXPECT_EQ(Ht2SetResource(object_, block.data(), block.size(), &next), kHtOk);
        }
        EXPECT_EQ(next, kHt2CalibrationResource);
    }
    ~LevelTableRig() {
        EXPECT_EQ(familyC::Ht2Delete(object_), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    // The status of the header and tables, and whether a table was rebuilt.
    int32_t Run(const Bytes& header, const Bytes& tables, int32_t* calibrated) {
        object_->calib = {};
        object_->calibrated = 0;
        object_->calTableCount = 0;
        int32_t status = Ht2ReadCalibrationHeader(object_, header.data(), header.size());
        if (status == kHtOk) status = Ht2ReadCalibrationTables(object_, tables.data(), tables.size());
        if (status == kHtOk) status = Ht2CalibrateDotTables(object_);
        *calibrated = object_->calibrated;
        return status;
    }

private:
    Ht2Object* object_ = nullptr;
};

LevelTableRig* gRig = nullptr;

}  // namespace

int FuzzC2Method2(const uint8_t* data, size_t size) {
    const Bytes input(data, data + size);
    int32_t calibrated = 0;
    static const Bytes header = CorpusFile("header_991.bin");
    static const Bytes tables = CorpusFile("level_tables_form1.bin");
    if (gRig && size >= 4 && std::memcmp(data, "HL<c", 4) == 0) {
        gRig->Run(input, tables, &calibrated);
    } else if (gRig && size >= 8 && std::memcmp(data, kTablesSignature, 8) == 0) {
        gRig->Run(header, input, &calibrated);
    } else {
        int32_t value = 0;
        familyC::IcTagIntValue(std::string_view(reinterpret_cast<const char*>(data), size), "ink_num",
                               &value);
    }
    return 0;
}

namespace {

TEST(C2Method2Fuzz, LevelTableHeaderTablesAndTags) {
    const platform::test_support::Mutator mutator(
        {.bytes = {0, 1, 2, 3, 4, 5, 6, 9, 31, 32, 0x3E, 0x7F, 0x80, 0xFE, 0xFF},
         .shorts = {0, 1, 2, 3, 255, 256, 0xFFFF},
         .words = {0, 1, 0xFFFFFFFF}},
        /*copyChunks=*/true);
    LevelTableRig rig;
    gRig = &rig;
    platform::test_support::RunMutations(platform::test_support::LoadCorpus(CorpusFolder()), 3000, 20261217,
                                         mutator, FuzzC2Method2);
    gRig = nullptr;
}

// The corpus's header and tables are read whole and rebuild a table, so mutations start from the end.
TEST(C2Method2Fuzz, CorpusHeaderAndTablesCalibrate) {
    LevelTableRig rig;
    int32_t calibrated = 0;
    EXPECT_EQ(rig.Run(CorpusFile("header_991.bin"), CorpusFile("level_tables_form1.bin"), &calibrated),
              kHtOk);
    EXPECT_EQ(calibrated, 1);
}

}  // namespace

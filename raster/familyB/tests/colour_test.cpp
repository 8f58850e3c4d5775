#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cm_test_blocks.h"
#include "engine/cm_profile.h"
#include "familyB/colour_profile.h"

namespace {

using namespace cm_test;

constexpr int kStageOffset = 60;
// Option 514: four printer values of 9.
const Bytes kPrinterValues = {0, 5, 0, 9, 9, 9, 9};

class FamilyBColourTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        CmLutInstallProfile(familyB::kColourProfile);
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 1;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        shape_.encoding = {1, 0, 1, 0};
        SetHeader(HeaderTable(200, "Diffusion", -1, kStageOffset));
        resources_[610] = LevelTable();
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(CmLutDelete(engine_), kHtOk);
        }
        CmLutInstallProfile(kCmLutProfileDefault);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    void SetHeader(const std::string& text) { resources_[0] = Bytes(text.begin(), text.end()); }
    void AddOption(int32_t code, const void* data, size_t length) {
        options_.push_back({code, data, length});
        list_ = {static_cast<int32_t>(options_.size()), options_.data()};
        cm_.optionList = &list_;
    }
    // The whole sequence; a resource the engine asks for and the test did not give throws.
    int32_t Build() {
        if (engine_) CmLutDelete(engine_);
        engine_ = nullptr;
        resources_[100] = TaggedTable(shape_);
        const int32_t status = FeedLutEngine(&cm_, &param_, resources_, &engine_);
        table_ = CmLutGetTable(engine_);
        return status;
    }

    TableShape shape_;
    std::map<int, Bytes> resources_;
    CmParam cm_{};
    HalftoneParam param_{};
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmLutEngine* engine_ = nullptr;
    CmTable* table_ = nullptr;
};

TEST_F(FamilyBColourTest, HeaderVersionAndTableFormRules) {
    // Without a stage option the ink-conversion stage finds no rows and the engine completes.
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->scaleMode, 1);

    std::string old = HeaderTable(200, "Diffusion", -1, kStageOffset);
    old.replace(old.find("//510"), 5, "//400");
    SetHeader(old);
    EXPECT_EQ(Build(), kHtBadData);
    SetHeader(HeaderTable(200, "Diffusion", -1, kStageOffset));

    shape_.encoding.clear();  // the tag the family requires
    EXPECT_EQ(Build(), kHtBadData);
    shape_.encoding = {1, 0, 1, 0};

    Bytes fixedForm = TaggedTable(shape_);
    fixedForm[15] = '1';
    resources_[100] = fixedForm;
    CmLutDelete(engine_);
    int32_t next = -1;
    ASSERT_EQ(CmLutNew(&cm_, &param_, 0, &next, &engine_), kHtOk);
    ASSERT_EQ(CmLutSetResource(engine_, resources_[0].data(), resources_[0].size(), &next), kHtOk);
    EXPECT_EQ(CmLutSetResource(engine_, fixedForm.data(), fixedForm.size(), &next), kHtBadData);

    // The profile is taken when an engine is made: a stricter one refuses the version-510 table.
    CmLutProfile strict = familyB::kColourProfile;
    strict.minHeaderVersion = 511;
    CmLutInstallProfile(strict);
    EXPECT_EQ(Build(), kHtBadData);
}

TEST_F(FamilyBColourTest, CalibrationFileIsAppliedOnlyWhenItFitsItsBytes) {
    const int32_t identity255 = 255 * 256;
    struct Case {
        const char* name;
        int channels;
        void (*tamper)(Bytes* file);
        int calibrated;
    };
    const Case cases[] = {
        {"whole file", 4, [](Bytes*) {}, 1},
        {"bytes beyond the size field", 4, [](Bytes* f) { f->resize(f->size() + 40, 0); }, 1},
        {"13 channels", 13, [](Bytes*) {}, 0},
        {"shorter than its size field", 4, [](Bytes* f) { f->pop_back(); }, 0},
        {"a table beyond the size field", 4,
         [](Bytes* f) {
             const auto end = static_cast<uint32_t>(f->size());
             HtWriteLe32(f->data() + 32 + 8 * 3, end);  // the last table, after the size field's end
             f->resize(end + 512, 0);
         },
         0},
        {"not 12 channels of room", 4, [](Bytes* f) { HtWriteLe32(f->data() + 20, 13); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = CalibrationFile([](int) { return uint16_t{4080}; }, c.channels);
        c.tamper(&file);
        options_.clear();
        AddOption(kCmOptionCalibFile, file.data(), file.size());
        // Printer values would start the calibration stage, but a calibration file, applied or
        // refused, builds no stage: the test gives no stage resource to ask for.
        AddOption(kCmOptionPrinterCalib, kPrinterValues.data(), kPrinterValues.size());
        ASSERT_EQ(Build(), kHtOk);
        EXPECT_EQ(table_->calibrated, c.calibrated);
        for (int k : {0, 100, 255}) {
            // 4080 is level 255 in 1/16: every entry takes the old entry 255.
            EXPECT_EQ(table_->levelTable.entries[0].toneMap[k], c.calibrated ? identity255 : k * 256) << k;
        }
    }
}

TEST_F(FamilyBColourTest, StageAndMarkerOptionsThatDoNothing) {
    const uint8_t clear = 1;
    AddOption(kCmOptionClearOff, &clear, 1);
    // Option 514 whose values are all 0: no stage resource is read (none is given).
    const Bytes zeros = {0, 5, 0, 0, 0, 0, 0};
    AddOption(kCmOptionPrinterCalib, zeros.data(), zeros.size());
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->calibrated, 0);
    // No channel carries ink code 10, so the marked-channel clear changes no channel.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(table_->grid[c], CellValue(c, 0, 0, 0)) << c;
    const size_t last = CmGridBytes(*table_) - 4;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(table_->grid[last + c], CellValue(c, 255, 255, 255)) << c;

    // A colour table below 1000 with the stage offset -1 builds no stage, even with printer values
    // that would start the calibration stage.
    options_.clear();
    AddOption(kCmOptionPrinterCalib, kPrinterValues.data(), kPrinterValues.size());
    SetHeader(HeaderTable(200, "Diffusion", -1, -1));
    EXPECT_EQ(Build(), kHtOk);
}

TEST_F(FamilyBColourTest, InterpolationTakesTheCellThatEndsAtABreakpoint) {
    // Axis levels 0, 96, 255. Input 96 on axis 1 lies in the cell [0, 96]: its width 96 puts 97 on
    // axes 2 and 3 at 1 x 96 / 159 = 0, so every ink is the node (96, 96, 96)'s 159. The cell
    // [96, 255] would give 158 for the first three. Input 0 lies in the first cell with fraction 0.
    shape_.levels = {0, 96, 255};
    struct Layout {
        int code;
        Bytes pixels;
    };
    const Layout layouts[] = {
        {1, {96, 97, 97, 0, 0, 0}},
        {2, {97, 97, 96, 0, 0, 0}},
        {7, {96, 97, 97, 5, 0, 0, 0, 5}},
        {5, {5, 96, 97, 97, 5, 0, 0, 0}},  // a code without a layout of its own: colour at bytes 1-3
    };
    const uint8_t expected[8] = {159, 159, 159, 159, 255, 255, 255, 255};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.code);
        param_.inputKind = layout.code;
        ASSERT_EQ(Build(), kHtOk);
        uint8_t out[8] = {};
        ASSERT_EQ(CmLutInterpolate(engine_, 2, layout.pixels.data(), out), kHtOk);
        EXPECT_EQ(Bytes(out, out + 8), Bytes(expected, expected + 8));
    }
}

TEST_F(FamilyBColourTest, PrinterCalibrationStage) {
    // Patch table 991 (format 2, entry for ink set 1 at two bits), then the curve block at the stage
    // offset: factor 0.5 on amounts that rise with the level.
    resources_[610] = KindZeroLevels();
    AddOption(kCmOptionPrinterCalib, kPrinterValues.data(), kPrinterValues.size());
    struct Case {
        const char* name;
        void (*tamper)(std::map<int, Bytes>* resources);
        int32_t status;
        int calibrated;
    };
    const Case cases[] = {
        {"patch table and curves", [](std::map<int, Bytes>*) {}, kHtOk, 1},
        {"a curve block of form 2", [](std::map<int, Bytes>* r) { (*r)[kStageOffset][20] = 2; }, kHtBadData,
         0},
        {"no patch entry for the ink set",
         [](std::map<int, Bytes>* r) {
             (*r)[991][49] = 5;
             r->erase(kStageOffset);  // the curve block is never asked for
         },
         kHtOk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resources_[991] = Format2Index();
        resources_[kStageOffset] = Curves(0.5);
        c.tamper(&resources_);
        ASSERT_EQ(Build(), c.status);
        if (c.status != kHtOk) continue;
        EXPECT_EQ(table_->calibrated, c.calibrated);
        for (int e = 0; e < table_->levelTable.entryCount; ++e) {
            EXPECT_EQ(table_->levelTable.entries[e].toneMap[200], c.calibrated ? 100 * 256 : 200 * 256) << e;
        }
    }
}

TEST(FamilyBRegridTest, SplineEndsAtItsFifthKnot) {
    uint8_t breakpoints[17];
    for (int i = 0; i < 17; ++i) breakpoints[i] = static_cast<uint8_t>(i == 16 ? 255 : i * 16);
    // Knots: level 96 at point 32 x 6 / 17 = 11; with 224 at point 26 the last knot is
    // (26 + 95 x 3 / 100, 224 + 72 x 23 / 100) = (28, 240); points 29-31 are fixed.
    int32_t curve[64];
    ASSERT_EQ(CmMakeRegridCurve(breakpoints, 17, 32, curve, familyB::kColourProfile.regridEndKnots), kHtOk);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[11], 96);
    EXPECT_EQ(curve[28], 240);
    EXPECT_EQ(curve[29], 247);
    EXPECT_EQ(curve[30], 251);
    EXPECT_EQ(curve[31], 255);
    for (int k = 1; k < 32; ++k) EXPECT_GE(curve[k], curve[k - 1]) << k;
}

}  // namespace

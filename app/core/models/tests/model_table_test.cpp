/*
 * Loads model INI text into a CModelTable and checks both what the parser stores and what the
 * lookups answer. ModelParseTest cases write their own Printer.ini and model files and load a
 * table from them, so each proves one reading rule. ModelLookupTest builds one richer model in
 * SetUp and its tests query that table, sometimes editing rows through Model(0) to set fields the
 * INI text leaves empty. The files must be written before LoadModelTable runs, and text ids become
 * "T<id>" wherever a test passes a text function.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "models/model_table.h"

namespace models {
namespace {

using test_support::ModelFolderTest;
using Strings = std::vector<std::string>;

// Adds nothing to the fixture; it gives the parsing tests a suite name of their own.
class ModelParseTest : public ModelFolderTest {};

// Each case is one INI text and a check on the resulting model. Fields are read by position, so
// the cases fix what happens when a field is missing, empty, not a number or one too many.
TEST_F(ModelParseTest, PositionalListRules) {
    const struct {
        const char* ini;
        // An ASSERT that fails inside a check leaves that lambda and not the test, so the loop
        // goes on with the next case.
        std::function<void(const MODEL_INFO&)> check;
    } cases[] = {
        {"[Environment]\nTemparature1=25\n",
         [](const MODEL_INFO& m) {
             // A single value is taken as the upper limit, so "25" reads as the range 0 to 25. The
             // key is matched with the spelling used here.
             EXPECT_EQ(m.displayedTemperatureLow, 0);
             EXPECT_EQ(m.displayedTemperatureHigh, 25);
         }},
        {"[Environment]\nTemparature2=15,30\n",
         [](const MODEL_INFO& m) {
             EXPECT_EQ(m.acceptedTemperatureLow, 15);
             EXPECT_EQ(m.acceptedTemperatureHigh, 30);
         }},
        {"[Function]\nFuncFlag=1,0,0,1,0,12\n",
         [](const MODEL_INFO& m) {
             EXPECT_EQ(m.functionFlags, (std::array<int16_t, 6>{1, 0, 0, 1, 0, 12}));
         }},
        {"[Function]\nAutoCutter=1\n", [](const MODEL_INFO& m) { EXPECT_DOUBLE_EQ(m.confirmRange, 1.15); }},
        {"[Function]\nConfirmRange=\n", [](const MODEL_INFO& m) { EXPECT_DOUBLE_EQ(m.confirmRange, 1.15); }},
        {"[Function]\nConfirmRange=0\n", [](const MODEL_INFO& m) { EXPECT_DOUBLE_EQ(m.confirmRange, 0.0); }},
        {"[Function]\nConfirmRange=1.3\n",
         [](const MODEL_INFO& m) { EXPECT_DOUBLE_EQ(m.confirmRange, 1.3); }},
        {"[Ink]\nInkCode=0,1,2,,5\n",
         [](const MODEL_INFO& m) {
             // Reading stops at the empty fourth field: the 5 after it is not stored, and both
             // entries from there on stay 0.
             EXPECT_EQ(m.inkCodes[2], 2);
             EXPECT_EQ(m.inkCodes[3], 0);
             EXPECT_EQ(m.inkCodes[4], 0);
         }},
        {"[Ink]\nInkCode=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n",
         [](const MODEL_INFO& m) { EXPECT_EQ(m.inkCodes[15], 16); }},
        {"[Ink]\nHeadCL=12abc,7\nAutoCL=x,300\n",
         [](const MODEL_INFO& m) {
             // A number is read up to its first foreign character, so "12abc" gives 12. "x" gives
             // 0 without ending the list, and the 300 after it is still stored.
             EXPECT_EQ(m.headCleaningInkLimits, (std::array<int16_t, 2>{12, 7}));
             EXPECT_EQ(m.nozzleCheckInkLimits, (std::array<int16_t, 2>{0, 300}));
         }},
        {"[PAPER SOURCE]\nPaperSourceNum=1\nPaperSource1=4,Roll paper,1,77\n",
         [](const MODEL_INFO& m) {
             // The second field is text and is not kept as the name, yet it still takes up a
             // position, so the flag and the code come from fields three and four.
             ASSERT_EQ(m.paperSources.size(), 1u);
             EXPECT_EQ(m.paperSources[0].id, 4);
             EXPECT_EQ(m.paperSources[0].columnFlag, 1);
             EXPECT_EQ(m.paperSources[0].paperCode, 77);
             EXPECT_FALSE(m.paperSources[0].name.has_value());
         }},
        {"[MEDIA TYPE]\nMediaTypeNum=3\n[Media1]\nMediaID=11,12,15\n[Media2]\nMediaID=11,12,15,\n"
         "[Media3]\nMediaID=11,12,15,99\n",
         [](const MODEL_INFO& m) {
             // The third id counts when a comma follows it. "11,12,15" leaves mediaId at 0, while
             // "11,12,15," and "11,12,15,99" both give 15.
             ASSERT_EQ(m.media.size(), 3u);
             EXPECT_EQ(m.media[0].driverMediaId0, 11);
             EXPECT_EQ(m.media[0].driverMediaId1, 12);
             EXPECT_EQ(m.media[0].mediaId, 0);
             EXPECT_EQ(m.media[1].mediaId, 15);
             EXPECT_EQ(m.media[2].mediaId, 15);
         }},
        {"[MEDIA TYPE]\nMediaTypeNum=2\n[Media1]\nBaseMediaID=15\n[Media2]\nBaseMediaID=15,\n",
         [](const MODEL_INFO& m) {
             // The same comma rule holds for a lone value: "15" is dropped and "15," is read.
             EXPECT_EQ(m.media[0].baseMediaId, 0);
             EXPECT_EQ(m.media[1].baseMediaId, 15);
         }},
        {"[MEDIA TYPE]\nMediaTypeNum=1\n[Media1]\nModeNum=1\nMode1=5001,1440,720,3\nCorrectThreshold=3,4\n"
         "PaperDiffColor=2.5\n",
         [](const MODEL_INFO& m) {
             const MEDIA_INFO& media = m.media[0];
             // ASSERT and not EXPECT, because the next lines index modes[0].
             ASSERT_EQ(media.modes.size(), 1u);
             EXPECT_EQ(media.modes[0].textId, 5001);
             EXPECT_EQ(media.modes[0].name, "T5001");
             EXPECT_EQ(media.modes[0].value1, 1440);
             EXPECT_EQ(media.modes[0].value2, 720);
             EXPECT_EQ(media.modes[0].value3, 3);
             // Thresholds not given in the list stay 0.
             EXPECT_EQ(media.correctThresholds, (std::array<int16_t, 4>{3, 4, 0, 0}));
             EXPECT_DOUBLE_EQ(media.paperDiffColor, 2.5);
         }},
        {"[CalibIndex]\nCalibIndexNum=2\nCalibIndex1=100,15,9,1440,720,0,1,8,1\nCalibIndex2=101,70001,x,1\n",
         [](const MODEL_INFO& m) {
             ASSERT_EQ(m.calibIndexes.size(), 2u);
             const CALIB_INDEX& a = m.calibIndexes[0];
             EXPECT_EQ(a.id, 100);
             EXPECT_EQ(a.mediaId, 15);
             EXPECT_EQ(a.third, 9);
             EXPECT_EQ(a.horizontalResolution, 1440);
             EXPECT_EQ(a.verticalResolution, 720);
             EXPECT_EQ(a.modeValue3, 0);
             EXPECT_EQ(a.blackInk, 1);
             EXPECT_EQ(a.eighth, 8);
             EXPECT_EQ(a.rowSelector, 1);
             const CALIB_INDEX& b = m.calibIndexes[1];
             EXPECT_EQ(b.id, 101);
             // 70001 does not fit in 16 bits: 70001 - 65536 leaves 4465.
             EXPECT_EQ(b.mediaId, 70001 & 0xFFFF);  // the low 16 bits
             EXPECT_EQ(b.horizontalResolution, 0);  // read stopped at "x"
         }},
        {"[ApplyCalibIndex]\nApplyCalibIndexNum=1\nApplyCalibIndex1=100,200\n",
         [](const MODEL_INFO& m) {
             ASSERT_EQ(m.applyCalibIndexes.size(), 1u);
             EXPECT_EQ(m.applyCalibIndexes[0].appliedId, 200);
         }},
    };
    // Every pass writes both INI files again in the same folder, so a case sees none of the text
    // of the one before it.
    for (const auto& c : cases) {
        // Adds the INI text to failure messages, since all cases share the same source lines.
        SCOPED_TRACE(c.ini);
        CModelTable table = LoadOne(c.ini);
        ASSERT_EQ(table.modelCount(), 1);
        c.check(table.Model(0));
    }
}

// A driver listed in Printer.ini without an INI file of its own still becomes a model. Loading
// succeeds, the name comes from the list, and confirmRange gets 1.15 just as when the key is
// absent.
TEST_F(ModelParseTest, MissingModelFileGivesZerosAndDefaultConfirmRange) {
    WritePrinterIni({"ORVEX Absent"});
    CModelTable table(folder_, nullptr);
    ASSERT_EQ(table.LoadModelTable(), kTrue);
    const MODEL_INFO& m = table.Model(0);
    EXPECT_EQ(m.driverName, "ORVEX Absent");
    EXPECT_TRUE(m.engineName.empty());
    EXPECT_EQ(m.code, 0);
    EXPECT_TRUE(m.media.empty());
    EXPECT_DOUBLE_EQ(m.confirmRange, 1.15);
}

// GetModelIndex ignores case and answers 0 for an unknown name, which is also the index of the
// first model. A caller who must tell the two apart needs IsSupportedDriver, which compares case
// exactly.
TEST_F(ModelParseTest, DriverNamesSelectModels) {
    WritePrinterIni({"ORVEX First", "ORVEX Second"});
    Write("ORVEX Second.ini", "[Information]\nCode=77\n");
    CModelTable table(folder_, nullptr);
    ASSERT_EQ(table.LoadModelTable(), kTrue);
    ASSERT_EQ(table.modelCount(), 2);
    EXPECT_EQ(table.GetModelIndex("ORVEX Second"), 1);
    EXPECT_EQ(table.GetModelIndex("orvex SECOND"), 1);
    EXPECT_EQ(table.GetModelIndex("ORVEX Unknown"), 0);
    EXPECT_EQ(table.GetModelCode(1), 77);
    EXPECT_EQ(table.IsSupportedDriver("ORVEX Second"), kTrue);
    EXPECT_EQ(table.IsSupportedDriver("ORVEX second"), kFalse);
    EXPECT_EQ(table.IsSupportedDriver(""), kFalse);
}

// With no models, index 0 is already out of range. The lookups then answer their defaults: index
// 0, an empty engine name and a mask with all 16 bits set.
TEST_F(ModelParseTest, EmptyPrinterListGivesEmptyTableAndSafeLookups) {
    Write("Printer.ini", "PRINTER_NUM=0\n");
    CModelTable table(folder_, nullptr);
    EXPECT_EQ(table.LoadModelTable(), kTrue);
    EXPECT_EQ(table.modelCount(), 0);
    EXPECT_EQ(table.GetModelIndex("ORVEX Any"), 0);
    EXPECT_EQ(table.GetEngineName(0), "");
    EXPECT_EQ(table.GetMediaBlackInkMask(0), 0xFFFF);
}

TEST_F(ModelParseTest, DriverNameThatLeavesTheFolderNamesNoFile) {
    Write("Printer.ini", "PRINTER_NUM=1\nPRINTER1=../escape\n");
    // The file really exists beside the test folder and holds code 9, so a code of 0 below proves
    // that it was not read. The temporary stream closes at the end of the statement, before the
    // table loads.
    std::ofstream(folder_.parent_path() / "escape.ini") << "[Information]\nCode=9\n";
    CModelTable table(folder_, nullptr);
    ASSERT_EQ(table.LoadModelTable(), kTrue);
    EXPECT_EQ(table.GetModelCode(0), 0);
    EXPECT_TRUE(table.ModelFilePath("../escape").empty());
    // This file lies outside the fixture's own folder, so the test removes it itself.
    std::filesystem::remove(folder_.parent_path() / "escape.ini");
}

// Two media (one in two rows), two paper sources and calibration indexes for
// black ink 0 and 1.
constexpr const char* kLookupModel = R"([Function]
DrvUtlTabName=900
[PAPER SOURCE]
PaperSourceNum=2
PaperSource1=1,Sheet,0,10
PaperSource2=4,Roll,1,20
[MEDIA TYPE]
MediaTypeNum=3
[Media1]
MediaID=11,12,15,
SupportBKInk=2
ModeNum=2
Mode1=5001,720,720,0
Mode2=5002,1440,720,0
BaseMediaID=15,
CorrectThreshold=1,2,3,65535
PaperDiffColor=1.5
[Media2]
MediaID=25,26,25,
SupportBKInk=0
ModeNum=1
Mode1=5003,1440,720,0
BaseMediaID=15,
[Media3]
MediaID=16,16,16,
SupportBKInk=1
ModeNum=1
Mode1=5004,2880,1440,0
BaseMediaID=16,
[CalibIndex]
CalibIndexNum=4
CalibIndex1=100,15,0,720,720,0,0,0,0
CalibIndex2=101,15,0,1440,720,0,1,0,1
CalibIndex3=102,25,0,1440,720,0,0,0,0
CalibIndex4=103,16,0,2880,1440,0,1,0,0
[ApplyCalibIndex]
ApplyCalibIndexNum=2
ApplyCalibIndex1=101,100
ApplyCalibIndex2=101,999
)";

// Loads kLookupModel afresh for each test, so rows changed through Model(0) do not reach the next
// test.
class ModelLookupTest : public ModelFolderTest {
protected:
    void SetUp() override {
        ModelFolderTest::SetUp();
        WritePrinterIni({"ORVEX Test"});
        Write("ORVEX Test.ini", kLookupModel);
        // Text 900 is the tab name of the model and carries blanks and a tab around it, to show
        // that the lookup trims them.
        table_ = std::make_unique<CModelTable>(folder_, [](int32_t id) {
            return id == 900 ? std::string("  Utility \t") : "T" + std::to_string(id);
        });
        // A fatal failure in SetUp keeps the test body from running, so the tests can use table_
        // without checking it.
        ASSERT_EQ(table_->LoadModelTable(), kTrue);
    }
    std::unique_ptr<CModelTable> table_;
};

// A calibration index is found by media, both resolutions, mode value and black ink together.
// Changing just the ink from 1 to 0 turns the match 101 into 0, the answer for no match.
TEST_F(ModelLookupTest, CalibrationIndexes) {
    CModelTable& t = *table_;
    EXPECT_EQ(t.FindCalibIndex(0, 15, 1440, 720, 0, 1), 101);
    EXPECT_EQ(t.FindCalibIndex(0, 15, 1440, 720, 0, 0), 0);
    EXPECT_EQ(t.GetCalibIndexIds(0), (std::vector<int32_t>{100, 101, 102, 103}));
    EXPECT_EQ(t.GetCalibIndexCount(0), 4);
    // Two rows start with 101; the first one, giving 100, is the answer.
    EXPECT_EQ(t.GetApplyCalibIndex(0, 101), 100);
    EXPECT_EQ(t.GetApplyCalibIndex(0, 100), 0);

    CALIB_INDEX out;
    // A value no row has, to show that a refused lookup leaves the caller's record untouched.
    out.id = -5;
    // No paper source accepts media 15 yet.
    EXPECT_EQ(t.GetCalibIndex(0, 101, out, true), kFalse);
    EXPECT_EQ(out.id, -5);
    // Media 15 now has a paper source, so the same call succeeds.
    t.Model(0).media[0].paperSourceMask = 1;
    EXPECT_EQ(t.GetCalibIndex(0, 101, out, true), kTrue);
    EXPECT_EQ(out.rowSelector, 1);
}

// The paper source picks which of the two driver ids of a media is answered, through the column
// flag in its row.
TEST_F(ModelLookupTest, MediaLookups) {
    CModelTable& t = *table_;
    EXPECT_EQ(t.GetDriverMediaId(0, 15, 1), 11);  // column flag 0
    EXPECT_EQ(t.GetDriverMediaId(0, 15, 4), 12);  // column flag 1
    EXPECT_EQ(t.GetDriverMediaId(0, 15, 9), 11);  // unknown paper source: column 0
    EXPECT_EQ(t.GetDriverMediaId(0, 99, 1), 0);
    EXPECT_EQ(t.GetBaseMediaId(0, 25), 15);
    EXPECT_EQ(t.GetBaseMediaId(0, 99), 0);

    // -1 marks entries that were not written: an unknown media must leave the whole array as it
    // was.
    double thresholds[4] = {-1, -1, -1, -1};
    t.GetCorrectThresholds(0, 99, thresholds);
    EXPECT_EQ(thresholds[0], -1);
    t.GetCorrectThresholds(0, 15, thresholds);
    // 65535 is held in an int16_t as -1, so the lookup has to turn it back into an unsigned value
    // before widening it to double.
    EXPECT_EQ(thresholds[3], 65535.0);

    EXPECT_DOUBLE_EQ(t.GetPaperDiffColor(0, 15, 1), 1.5);
    EXPECT_DOUBLE_EQ(t.GetPaperDiffColor(0, 15, 2), 0.0);
    EXPECT_EQ(t.GetMediaName(0, 15), "");
    t.Model(0).media[0].name = "Glossy";
    EXPECT_EQ(t.GetMediaName(0, 15), "Glossy");
    EXPECT_EQ(t.GetModeName(0, 15, 1440, 720, 0), "T5002");
    EXPECT_EQ(t.GetModeName(0, 15, 2880, 1440, 0), "");
    EXPECT_EQ(t.GetDriverUtilityTabName(0), "Utility");
}

// Modes are listed for one black ink. Media 15 has calibration index 100 at 720x720 for ink 0 and
// 101 at 1440x720 for ink 1, so each ink lists a single mode.
TEST_F(ModelLookupTest, Lists) {
    CModelTable& t = *table_;
    Strings modes;
    t.GetModeList(0, 15, 0, modes);
    EXPECT_EQ(modes, (Strings{"T5001,720,720,0"}));
    modes.clear();
    t.GetModeList(0, 15, 1, modes);
    EXPECT_EQ(modes, (Strings{"T5002,1440,720,0"}));

    Strings bases;
    t.GetBaseMediaModes(0, bases);
    // Media 15 and 25 share base 15, which appears once with the first mode of its first row.
    EXPECT_EQ(bases, (Strings{"15,720,720,0", "16,2880,1440,0"}));

    // Source 1 keeps no name, so its line has an empty second field, which holds the later fields
    // in place.
    t.Model(0).paperSources[1].name = "Roll paper";
    Strings sources;
    t.GetPaperSourceList(0, sources);
    EXPECT_EQ(sources, (Strings{"1,,0,10", "4,Roll paper,1,20"}));
}

// SupportBKInk decides the lines: 2 lists both inks, 0 and 1 list just that ink, and an unknown
// media gives an empty list.
TEST_F(ModelLookupTest, BlackInkListsNameInkOneFirst) {
    const struct {
        uint16_t media;
        Strings expected;
    } cases[] = {
        {15, {"1,T504", "0,T503"}},
        {25, {"0,T503"}},
        {16, {"1,T504"}},
        {99, {}},
    };
    for (const auto& c : cases) {
        Strings list;
        table_->GetBlackInkList(0, c.media, list);
        EXPECT_EQ(list, c.expected) << c.media;
    }
}

// Support value 0 sets bit 0, value 1 sets bit 1 and value 2 sets none, so {0, 1} gives 1 | 2 = 3
// and {2, 2} gives 0. No media, or only the value 5, gives 0xFFFF. BkInkChange=1 gives 0 where the
// same media would otherwise give 3.
TEST_F(ModelParseTest, MediaBlackInkMask) {
    const struct {
        const char* change;
        std::vector<int> supports;
        uint16_t expected;
    } cases[] = {
        {"0", {0, 2}, 1},  {"0", {1, 2}, 2},   {"0", {0, 1}, 3}, {"0", {2, 2}, 0},
        {"0", {}, 0xFFFF}, {"0", {5}, 0xFFFF}, {"1", {0, 1}, 0},
    };
    for (const auto& c : cases) {
        std::string ini = std::string("[Function]\nBkInkChange=") + c.change +
                          "\n[MEDIA TYPE]\nMediaTypeNum=" + std::to_string(c.supports.size()) + "\n";
        for (size_t i = 0; i < c.supports.size(); ++i) {
            ini +=
                "[Media" + std::to_string(i + 1) + "]\nSupportBKInk=" + std::to_string(c.supports[i]) + "\n";
        }
        SCOPED_TRACE(ini);
        EXPECT_EQ(LoadOne(ini).GetMediaBlackInkMask(0), c.expected);
    }
}

TEST_F(ModelLookupTest, DeviceLookups) {
    CModelTable& t = *table_;
    MODEL_INFO& m = t.Model(0);
    // Both devices have the same name, so the lookups below show that the first match is used and
    // that case is ignored.
    m.devices.push_back({"Meter", "first.so", 1, std::vector<uint16_t>{15}});
    // std::nullopt stands for a media list not yet known, which refuses even media 15.
    m.devices.push_back({"Meter", "second.so", 0, std::nullopt});
    EXPECT_EQ(t.GetDeviceIndex("ORVEX Test", "meter"), 0);
    EXPECT_EQ(t.GetDeviceDllName(0, "METER"), "first.so");
    EXPECT_EQ(t.GetDeviceKind(0, "Other"), 0);
    EXPECT_EQ(t.IsDeviceMedia(0, 0, 25), kTrue);  // base media of 25 is 15
    EXPECT_EQ(t.IsDeviceMedia(0, 0, 16), kFalse);
    EXPECT_EQ(t.IsDeviceMedia(0, 1, 15), kFalse);  // media not known yet
}

TEST_F(ModelLookupTest, FunctionBitsAndInkLimits) {
    // Rewrites the INI file from SetUp and loads a second table; table_ keeps the model it loaded
    // before.
    CModelTable table = LoadOne("[Function]\nFuncFlag=1,0,0,1,0,12\n[Ink]\nHeadCL=300,20\n");
    // Each nonzero flag sets the bit of its position, whatever its value: positions 0, 3 and 5
    // give 1 + 8 + 32 = 0x29, with 12 counting as one bit.
    EXPECT_EQ(table.GetFunctionBits(0), 0x29u);
    uint8_t first = 0, second = 0;
    table.GetHeadCleaningInkLimits(0, first, second);
    // The limits come out as bytes, so 300 is cut to 44.
    EXPECT_EQ(first, 300 & 0xFF);
    EXPECT_EQ(second, 20);
}

}  // namespace
}  // namespace models

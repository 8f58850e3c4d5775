// The family-C calibration stage and channel tables: the lookup-table engine under the family's
// profile, fed a printer data block (option 514), an index resource 991 and a curve resource.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cm_test_blocks.h"
#include "engine/level_table.h"
#include "engine_test_support.h"
#include "familyC/colour_profile_c.h"

namespace {

using cm_test::Bytes;

struct Channel {
    uint8_t id;
    std::vector<uint8_t> cells;
};

// Index resource, format 1: geometry {values a patch group, rows, columns}, the channels of ink kind
// 1 with their cell positions, and a device entry for "M1" (none: no entry for the device).
Bytes Index(uint8_t valuesPerPatch, uint8_t rows, uint8_t columns, const std::vector<Channel>& channels,
            int deviceByte = 0x00) {
    Bytes b = {'H', 'L', '<', 'c', 0, 0, 0, 0};
    cm_test::Put16(&b, 1);
    Bytes channelRecord = {3, 1, static_cast<uint8_t>(channels.size()),
                           static_cast<uint8_t>(channels.empty() ? 1 : channels[0].cells.size())};
    for (const Channel& c : channels) {
        channelRecord.push_back(c.id);
        channelRecord.insert(channelRecord.end(), c.cells.begin(), c.cells.end());
    }
    std::vector<Bytes> records = {{0, 1, valuesPerPatch, rows, columns}, channelRecord};
    if (deviceByte >= 0)
        records.push_back({4, 1, 0, 'M', '1', 0, static_cast<uint8_t>(deviceByte)});
    else
        records.push_back({4, 1, 0, 'X', 0, 0});
    records.push_back({255});
    cm_test::Put16(&b, static_cast<uint16_t>(records.size()));
    for (const Bytes& record : records) {
        cm_test::Put16(&b, static_cast<uint16_t>(record.size() + 2));
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

// Curve resource, form 0: one column a channel, its 256 values from value(level).
Bytes Curves(const std::vector<uint16_t>& ids, const std::function<uint16_t(int)>& value) {
    Bytes b = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
    for (uint16_t v : {1, 0, 0, 1, 2}) cm_test::Put16(&b, v);
    b.insert(b.end(), {static_cast<uint8_t>(ids.size()), 1, 0});
    b.resize(32, 0);
    const size_t curves = 32 + 4 * ids.size();
    for (size_t c = 0; c < ids.size(); ++c) {
        cm_test::Put16(&b, ids[c]);
        cm_test::Put16(&b, static_cast<uint16_t>(curves));
    }
    for (int level = 0; level < 256; ++level) cm_test::Put16(&b, value(level));
    return b;
}

const std::vector<Channel> kFourInks = {{1, {0}}, {2, {1}}, {3, {2}}, {0, {3}}};

class CmCalStageCTest : public ::testing::Test, protected cm_test::LutEngineRig {
protected:
    void SetUp() override {
        Start();
        CmLutInstallProfile(familyC::kCmLutProfileC);
        resources_[610] = cm_test::KindZeroLevels();  // level j = (j, 0, 0), totals 100 200 400
        resources_[991] = Index(4, 1, 1, kFourInks);
        Uniform(128);
        SetPrinterValues({9, 9, 9, 9});
    }
    void TearDown() override { EXPECT_EQ(Finish(), kHtOk); }

    void Uniform(uint16_t value) {
        resources_[kStageColumn] = Curves({1, 2, 3, 0}, [value](int) { return value; });
    }
    void SetPrinterValues(const std::vector<uint8_t>& values) {
        printer_ = {0, static_cast<uint8_t>(values.size() + 1), 0};
        printer_.insert(printer_.end(), values.begin(), values.end());
        options_ = {{kCmOptionPrinterCalib, printer_.data(), printer_.size()}};
        list_ = {1, options_.data()};
        cm_.optionList = &list_;
    }
    const CmTable& Table() const { return *CmLutGetTable(engine_); }
    int32_t ToneMap(int entry, int level) const { return Table().levelTable.entries[entry].toneMap[level]; }
    bool ToneMapsIdentity() const {
        for (int e = 0; e < Table().levelTable.entryCount; ++e)
            for (int i = 0; i < 256; ++i)
                if (ToneMap(e, i) != i * 256) return false;
        return true;
    }
};

TEST_F(CmCalStageCTest, PrinterDataBlockLengths) {
    struct Case {
        const char* what;
        uint8_t countByte;
        size_t length;
        int32_t status;
    };
    const Case cases[] = {
        {"one value", 2, 3 + 1, kHtOk},
        {"no value", 1, 3 + 1, kHtBadArgument},
        {"129 values", 130, 3 + 129, kHtBadArgument},
        {"one byte short of its count", 2, 3, kHtBadArgument},
        {"shorter than the count byte", 2, 1, kHtBadArgument},
    };
    resources_[991] = Index(1, 1, 1, {{1, {0}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes beyond the option's length are not readable values: a guard in the same buffer
        // would give them a value, so the option's length is what the stage must go by.
        printer_.assign(200, 9);
        printer_[1] = c.countByte;
        options_[0].data = printer_.data();
        options_[0].length = c.length;
        EXPECT_EQ(Build(), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(Table().calibrated, 1);
        }
    }
}

TEST_F(CmCalStageCTest, CalibrationSwitchedOffOrNotForThisDevice) {
    // 255 for the device, or no entry for it: the chain ends after 991 (the curve resource is never
    // asked for), the level tables keep their tone maps and the calibration-active word stays 0.
    resources_.erase(kStageColumn);
    for (int deviceByte : {255, -1}) {
        SCOPED_TRACE(deviceByte);
        resources_[991] = Index(4, 1, 1, kFourInks, deviceByte);
        ASSERT_EQ(Build(), kHtOk);
        EXPECT_EQ(Table().calibrated, 0);
        EXPECT_TRUE(ToneMapsIdentity());
    }
}

TEST_F(CmCalStageCTest, DataCountMustMatchTheGeometry) {
    resources_[991] = Index(4, 2, 3, kFourInks);
    SetPrinterValues(std::vector<uint8_t>(24, 9));
    EXPECT_EQ(Build(), kHtOk);
    SetPrinterValues(std::vector<uint8_t>(23, 9));
    EXPECT_EQ(Build(), kHtBadData);
}

TEST_F(CmCalStageCTest, CurvesMoveTheToneMaps) {
    // A curve of 128 everywhere is the factor 1: nothing moves.
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(Table().calibrated, 1);
    EXPECT_TRUE(ToneMapsIdentity());
    // 64 is the factor 0.75 on the one amount (level j = j small dots, total 100): level i must print
    // 75 i, which level 0.75 i printed. Level 200 -> 150; level 10 -> 7.5, 7 x 256 + 128.
    Uniform(64);
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(ToneMap(0, 200), 150 * 256);
    EXPECT_EQ(ToneMap(0, 10), 7 * 256 + 128);
}

TEST_F(CmCalStageCTest, TwoCellsAverageRoundingHalfUp) {
    // Cells 5 and 6 average to 6; the curve is the factor 0.5 at level 6 only, 1 elsewhere.
    resources_[991] = Index(4, 1, 1, {{1, {0, 1}}, {2, {2, 3}}});
    resources_[kStageColumn] = Curves({1, 2}, [](int level) { return level == 6 ? 0 : 128; });
    SetPrinterValues({5, 6, 5, 5});
    ASSERT_EQ(Build(), kHtOk);
    const CmLevelTable& levels = Table().levelTable;
    EXPECT_EQ(CmTableFindEntry(&levels, 1)->toneMap[200], 100 * 256);
    EXPECT_EQ(CmTableFindEntry(&levels, 2)->toneMap[200], 200 * 256);
}

TEST_F(CmCalStageCTest, BlackTakesASubstituteCurveOnlyFromOneOfInks12And13) {
    struct Case {
        std::vector<Channel> channels;
        int32_t curves;
    };
    const Case cases[] = {
        {{{12, {0}}, {13, {1}}}, 2},  // both: black gets nothing
        {{{13, {1}}}, 2},             // one: black gets its curve
    };
    for (const Case& c : cases) {
        resources_[991] = Index(4, 1, 1, c.channels);
        resources_[kStageColumn] = Curves({12, 13}, [](int) { return 64; });
        ASSERT_EQ(Build(), kHtOk);
        const CmCalTable& result = *Table().calibration;
        ASSERT_EQ(result.channelCount, c.curves);
        if (c.channels.size() == 1) {
            EXPECT_EQ(result.inkCodes[1], 0);
        }
    }
}

TEST_F(CmCalStageCTest, IndexOfFormatTwoIsRefused) {
    resources_[991] = cm_test::Format2Index();
    SetPrinterValues(std::vector<uint8_t>(12, 9));
    EXPECT_EQ(Build(), kHtBadData);
}

TEST(CmTableReadCTest, FormsAndChannelCodes) {
    const CmTableRules& c = familyC::kCmLutProfileC.levelTableRules;
    const CmTableRules a{};
    constexpr size_t kCodeByte = 36;
    struct Case {
        const CmTableRules& rules;
        uint8_t form;
        uint8_t code;
        int32_t result;
        int32_t channel;
    };
    const Case cases[] = {
        {c, 4, 13, 1, 13}, {c, 4, 14, 1, 254}, {c, 0, 15, 1, 254}, {c, 5, 1, 3, 0},
        {a, 5, 14, 1, 14},  // the engine's own reader keeps codes to 15 and takes form 5
    };
    for (const Case& k : cases) {
        Bytes block = LevelKind5(k.form);
        block[kCodeByte] = k.code;
        CmLevelTable record{};
        EXPECT_EQ(CmTableRead(block.data(), block.size(), &record, k.rules), k.result) << int(k.form);
        if (k.result == 1) {
            EXPECT_EQ(record.entries[0].inkCode, k.channel) << int(k.code);
        }
    }
    Bytes block = LevelKind5(5);
    CmLevelTable record{};
    EXPECT_EQ(CmReadTableBlock(&record, block.data(), block.size(), c), kHtBadData);
}

TEST(CmTableReadCTest, WildcardExpansion) {
    CmLevelTable record{};
    record.entryCount = 2;
    record.entries[0].inkCode = 1;
    record.entries[1].inkCode = 2;
    CmLevelTable before = record;
    EXPECT_TRUE(CmTableExpandWildcard(&record, 1));
    EXPECT_EQ(record.entryCount, 2);
    EXPECT_EQ(record.entries[1].inkCode, before.entries[1].inkCode);
    record.entries[0].inkCode = record.entries[1].inkCode = kCmInkEveryOther;
    EXPECT_FALSE(CmTableExpandWildcard(&record, 1));
}

}  // namespace

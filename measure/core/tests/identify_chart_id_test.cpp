/*
 * Checks how a calibration's index and printer serial become identification patches inside a
 * colour chart. The path tested is source record to decimal code, code to digits, digits to
 * (colour, level) descriptors, and descriptors to slots that are inserted into device values and
 * target colours. Verify then compares a chart with the expected slots, and RemoveIdPatches
 * restores the plain chart. The two helpers build the source record and a layout whose table
 * simply counts upwards, so expected positions can be worked out by hand.
 */
#include "measure/core/identify_chart_id.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a source record. The serial is copied as bare bytes without a terminator and cut to the
// field, so the code under test must go by length and not look for an end mark.
ChartIdSource Source(int flag, const char* index, const char* serial, int check) {
    ChartIdSource source;
    source.flag = flag;
    std::strncpy(source.entryIndex, index, sizeof source.entryIndex - 1);
    std::memcpy(source.serial, serial, std::min(std::strlen(serial), sizeof source.serial));
    source.checkChart = check;
    return source;
}

// Levels x 4 colour table naming chart patches 1, 2, 3, ... in order.
ChartIdLayout Layout(int levels, int addRowLength, int addRowNum, int rowPos, int colPos, int interpolation) {
    ChartIdLayout layout;
    // The 3 is the threshold that Verify applies; ThresholdIsInclusive depends on it.
    layout.header = {levels, addRowLength, addRowNum, rowPos, colPos, 3, interpolation};
    for (int i = 0; i < levels * 4; ++i) layout.colourTable.push_back(static_cast<int16_t>(i + 1));
    return layout;
}

TEST(CIdentifyChartID, CodeAndDigits) {
    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    const CIdentifyChartID type4(&source, nullptr, 4);
    // The code is flag 1, the last three index digits 123, the serial's characters seven to ten
    // 5678, and check 0.
    EXPECT_EQ(type4.BuildCode(), "112356780");
    // The decimal code is rewritten in base 16, four colours times four levels: 112356780 is
    // 0x06B26DAC, which gives eight digits with a leading 0.
    EXPECT_EQ(type4.CodeToDigits("112356780"), (std::vector<int>{0, 6, 11, 2, 6, 13, 10, 12}));
    const CIdentifyChartID type8(&source, nullptr, 8);
    // Eight levels make the base 32, so the same number needs six digits: 3, 11, 4, 27, 13, 12.
    EXPECT_EQ(type8.CodeToDigits("112356780"), (std::vector<int>{3, 11, 4, 27, 13, 12}));

    CIdentifyChartID descriptors(&source, nullptr, 4);
    ASSERT_EQ(descriptors.BuildDescriptors(), kIdOk);
    // A digit splits into colour = digit / 4 and level = digit % 4 + 1. Digit 6 gives (1, 3), and
    // digit 13 at index 5 gives (3, 2).
    EXPECT_EQ(descriptors.Descriptors()[1].colour, 1);
    EXPECT_EQ(descriptors.Descriptors()[1].level, 3);
    EXPECT_EQ(descriptors.Descriptors()[5].colour, 3);
    EXPECT_EQ(descriptors.Descriptors()[5].level, 2);
}

TEST(CIdentifyChartID, SerialCharacters) {
    struct Case {
        const char* serial;
        const char* code;
    };
    // Letters count by their place in the alphabet modulo 10, whatever their case: A is 1, J is 10
    // and so 0, K is 11 and so 1, Z is 26 and so 6. A hyphen among the last four characters or a
    // serial under ten characters yields an empty code.
    const Case cases[] = {
        {"xxxxxxAJKT", "000010100"},  {"xxxxxxZzak", "000066110"},
        {"12345678901", "000078900"},  // eleven characters: the first ten count
        {"xxxxxx56-8", ""},           {"short", ""},
    };
    for (const Case& c : cases) {
        const ChartIdSource source = Source(0, "000000", c.serial, 0);
        EXPECT_EQ(CIdentifyChartID(&source, nullptr, 4).BuildCode(), c.code) << c.serial;
    }
}

TEST(CIdentifyChartID, UnusableOrZeroCodeFails) {
    // Well-formed input whose code is all zeros; insertion still refuses it.
    const ChartIdSource zero = Source(0, "000000", "0000000000", 0);
    const ChartIdLayout layout = Layout(4, 1, 0, -1, 1, 1);
    CIdentifyChartID id(&zero, &layout, 4);
    std::vector<int32_t> values(110 * 4);
    EXPECT_EQ(id.InsertIdDeviceValues(110, 11, 4, values.data()), kIdFailed);

    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    ChartIdLayout six = Layout(4, 1, 0, -1, 1, 1);
    // Six levels disagree with both the 16-entry table and the 4 passed to the constructor, and
    // TotalCount reports that as -1.
    six.header.numberOfGrad = 6;
    CIdentifyChartID unusable(&source, &six, 4);
    int strip = 20;
    EXPECT_EQ(unusable.TotalCount(200, &strip), -1);
    EXPECT_EQ(CIdentifyChartID(nullptr, &layout, 4).Usable(), false);
}

TEST(CIdentifyChartID, StripArithmetic) {
    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    const ChartIdLayout layout = Layout(4, 1, 0, -1, 1, 1);
    const CIdentifyChartID id(&source, &layout, 4);
    int strip = 20;
    // 200 patches in strips of 20 are ten strips. One added slot each makes the strips 21 long and
    // the chart 210; the two calls below undo the sum.
    EXPECT_EQ(id.TotalCount(200, &strip), 210);
    EXPECT_EQ(strip, 21);
    EXPECT_EQ(id.BaseStripLength(21), 20);
    EXPECT_EQ(id.BasePatchCount(210, 21), 200);
}

TEST(CIdentifyChartID, AlternatingSlotsShowDescriptorsBetweenSeparators) {
    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    const ChartIdLayout layout = Layout(4, 0, 1, 0, 0, 2);
    CIdentifyChartID id(&source, &layout, 4);
    ASSERT_EQ(id.BuildDescriptors(), kIdOk);
    const auto& d = id.Descriptors();
    // Thirteen slots have room for six of the eight descriptors, at the odd positions 1 to 11; the
    // even positions separate them.
    const auto slots = id.SlotSequence(13);
    for (int j = 1; j < 12; j += 2) {
        EXPECT_EQ(slots[j].colour, d[j / 2].colour) << j;
        EXPECT_EQ(slots[j].level, d[j / 2].level) << j;
    }
    // Slot 0: the end separator of descriptor 0 (0, 1): top level 4, next colour 1.
    EXPECT_EQ(slots[0].level, 4);
    EXPECT_EQ(slots[0].colour, 1);
    // Slot 2: between (0, 1) and (1, 3): level 2, colour 1 is descriptor 1's, so 2.
    EXPECT_EQ(slots[2].level, 2);
    EXPECT_EQ(slots[2].colour, 2);
    // Slot 12, the last: an end separator from descriptor 5 (3, 2).
    EXPECT_EQ(slots[12].level, 4);
    // The next colour after 3 wraps around to 0.
    EXPECT_EQ(slots[12].colour, 0);
    // A separator must differ from the slot before it in level or colour, or two neighbouring
    // patches would look like one.
    for (int j = 2; j < 12; j += 2) {
        EXPECT_FALSE(slots[j].level == slots[j - 1].level && slots[j].colour == slots[j - 1].colour) << j;
    }
}

// Inserting, checking and removing for each placement of the identification patches.
TEST(CIdentifyChartID, InsertVerifyRemoveRoundTrip) {
    struct Case {
        int addRowLength, addRowNum, rowPos, colPos, interpolation;
    };
    // The first two cases lengthen each of the ten strips by one slot, the last two add a whole
    // strip of ten. Both ways turn 100 patches into 110.
    const Case cases[] = {{1, 0, -1, 1, 1}, {1, 0, -1, 0, 1}, {0, 1, 0, 0, 2}, {0, 1, 1, 0, 1}};
    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowPos * 10 + c.colPos);
        const ChartIdLayout layout =
            Layout(4, c.addRowLength, c.addRowNum, c.rowPos, c.colPos, c.interpolation);
        CIdentifyChartID id(&source, &layout, 4);
        int strip = 10;
        const int total = id.TotalCount(100, &strip);
        ASSERT_EQ(total, 110);
        // Chart patch p has device values (p, 2p, 3p, 4p) and target L* = p.
        std::vector<int32_t> values(static_cast<size_t>(total) * 4, 0);
        // The -1 marks entries that were never written. Real targets start at 0, so a gap shows up
        // in the comparison below.
        std::vector<double> targets(300), expanded(static_cast<size_t>(total) * 3, -1.0);
        for (int p = 0; p < 100; ++p) {
            for (int v = 0; v < 4; ++v) values[p * 4 + v] = (p + 1) * (v + 1);
            targets[p * 3] = p;
        }
        ASSERT_EQ(id.InsertIdDeviceValues(total, strip, 4, values.data()), kIdOk);
        ASSERT_EQ(id.InsertIdTargets(total, strip, targets.data(), expanded.data(), nullptr), kIdOk);
        // Every patch of the expanded list: device values and target agree.
        for (int i = 0; i < total; ++i) {
            if (values[i * 4] == 0) continue;  // a blank filler
            // Device values are numbered from 1 and targets from 0, hence the minus 1. It holds
            // for identification slots too, since they repeat a chart patch's device values and
            // its target alike.
            EXPECT_EQ(expanded[i * 3], values[i * 4] - 1) << i;
        }
        EXPECT_EQ(id.Verify(total, strip, expanded.data()), kIdOk);
        std::vector<double> back(300);
        ASSERT_EQ(id.RemoveIdPatches(total, strip, expanded.data(), back.data()), kIdOk);
        // Exact comparison is right here: the targets are copied in and out, not recalculated.
        EXPECT_EQ(back, targets);
    }
}

TEST(CIdentifyChartID, ThresholdIsInclusive) {
    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    const ChartIdLayout layout = Layout(4, 1, 0, -1, 1, 1);  // threshold 3, slots last in each strip
    CIdentifyChartID id(&source, &layout, 4);
    std::vector<double> targets(300), expanded(330);
    for (int p = 0; p < 100; ++p) targets[p * 3] = p * 10.0;
    ASSERT_EQ(id.InsertIdTargets(110, 11, targets.data(), expanded.data(), nullptr), kIdOk);
    // Strips are 11 long, so index 10 is the last place of the first strip. Its a* was 0, so the
    // difference is exactly 3.
    expanded[10 * 3 + 1] += 3.0;  // the first identification slot, a* off by exactly 3
    EXPECT_EQ(id.Verify(110, 11, expanded.data()), kIdOk);
    expanded[10 * 3 + 1] += 0.001;
    EXPECT_EQ(id.Verify(110, 11, expanded.data()), kIdMismatch);
}

TEST(CIdentifyChartID, AveragingFillerNeedsAList) {
    const ChartIdSource source = Source(1, "000123", "xxxxxx5678", 0);
    const ChartIdLayout layout = Layout(4, 0, 1, 0, 0, 0);
    CIdentifyChartID id(&source, &layout, 4);
    std::vector<double> targets(300, 1.0), expanded(330);
    // Interpolation 0 fills spare slots with an average, which cannot be formed without a list of
    // patches.
    EXPECT_EQ(id.InsertIdTargets(110, 10, targets.data(), expanded.data(), nullptr), kIdFailed);
    // Patch numbers count from 1 and the 0 ends the list. Patches 1 and 2 have L* 1.0 and 3.0, so
    // the filler gets 2.0.
    const int16_t average[] = {1, 2, 0};
    targets[3] = 3.0;
    ASSERT_EQ(id.InsertIdTargets(110, 10, targets.data(), expanded.data(), average), kIdOk);
    EXPECT_DOUBLE_EQ(expanded[9 * 3], 2.0);  // slots 8 and 9 are fillers
}

}  // namespace

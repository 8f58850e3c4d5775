// The measurement text file of the service modes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "workflow/measure/measurement_file.h"
#include "workflow_test_support.h"

namespace workflow {
namespace {

MeasurementFileInfo Info(int32_t patches, const char* device, int16_t uvCut = 0) {
    MeasurementFileInfo info{patches, {}, uvCut};
    std::strncpy(info.deviceName, device, sizeof info.deviceName - 1);
    return info;
}

TEST(MeasurementFileTest, WritesTheExchangeFormatWithCrLf) {
    test::TempFolder dir;
    const auto path = dir.path() / "m.txt";
    const double measured[] = {95.004, -0.5, 2.126, 50.0, 60.123456, -70.996};
    ASSERT_EQ(WriteMeasurementFile(path.c_str(), Info(2, "DTP20 USB", 1), measured), kTrue);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    const std::string expected =
        "LGOROWLENGTH 22\r\n"
        "INSTRUMENTATION\t\"DTP20\"\r\n"
        "MEASUREMENT_SOURCE\tFilter=UVCut\tIllumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs\r\n"
        "KEYWORD\t\"SampleID\"\r\n"
        "KEYWORD\t\"SampleName\"\r\n"
        "BEGIN_DATA_FORMAT\r\n"
        "SampleID\tSampleName\tLab_L\tLab_a\tLab_b\r\n"
        "END_DATA_FORMAT\r\n"
        "NUMBER_OF_SETS\t2\r\n"
        "BEGIN_DATA\r\n"
        "1\tA1\t95.00\t-0.50\t2.13\r\n"
        "2\tA2\t50.00\t60.12\t-71.00\r\n"
        "END_DATA\r\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(MeasurementFileTest, InstrumentRowIsTheFirstThatBeginsTheDeviceName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Eye-One iSis XL", "Eye-One iSis"},
        {"EYE-ONE Pro", "eye-one"},
        {"eye-one io", "Eye-One iO"},
        {"dtp70", "DTP70"},
        {"iCColor 2", "iCColor"},
        {"Other Meter", "Other Meter"},
    };
    for (const auto& [device, row] : cases) EXPECT_EQ(MeasurementInstrument(device), row) << device;
}

TEST(MeasurementFileTest, Dtp70RowsHoldAPatchCountOver22) {
    EXPECT_EQ(MeasurementRowLength("DTP70", 44), 2);
    EXPECT_EQ(MeasurementRowLength("dtp70", 440), 20);
    EXPECT_EQ(MeasurementRowLength("DTP70", 10), 1);  // never rows of no patch
    EXPECT_EQ(MeasurementRowLength("DTP70 USB", 44), 22);

    test::TempFolder dir;
    const auto path = dir.path() / "m.txt";
    std::vector<double> measured(44 * 3, 50.0);
    ASSERT_EQ(WriteMeasurementFile(path.c_str(), Info(44, "DTP70"), measured.data()), kTrue);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("LGOROWLENGTH 2\r\n"), std::string::npos);
    for (const char* line : {"\r\n1\tA1\t", "\r\n2\tA2\t", "\r\n3\tB1\t", "\r\n4\tB2\t", "\r\n44\tV2\t"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(MeasurementFileTest, WritesNothingWithoutPathOrPatches) {
    test::TempFolder dir;
    const auto path = dir.path() / "m.txt";
    const double measured[3] = {};
    EXPECT_EQ(WriteMeasurementFile("", Info(1, "x"), measured), kFalse);
    EXPECT_EQ(WriteMeasurementFile(path.c_str(), Info(0, "x"), measured), kFalse);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(WriteMeasurementFile((dir.path() / "no" / "m.txt").c_str(), Info(1, "x"), measured), kFalse);
}

}  // namespace
}  // namespace workflow

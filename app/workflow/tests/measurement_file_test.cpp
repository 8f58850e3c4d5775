// The measurement text file of the service modes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "child_processes.h"
#include "workflow/measure/measurement_file.h"
#include "workflow_test_support.h"

namespace workflow {
namespace {

// Copies at most one character less than the field holds. The rest of the name is zeroed by the
// initializer, so a long name is cut but stays terminated.
MeasurementFileInfo Info(int32_t patches, const char* device, int16_t uvCut = 0) {
    MeasurementFileInfo info{patches, {}, uvCut};
    std::strncpy(info.deviceName, device, sizeof info.deviceName - 1);
    return info;
}

TEST(MeasurementFileTest, WritesTheExchangeFormatWithCrLf) {
    test::TempFolder dir;
    const auto path = dir.path() / "m.txt";
    // Chosen to show rounding to two decimals: 2.126 becomes 2.13, 60.123456 becomes 60.12 and
    // -70.996 becomes -71.00.
    const double measured[] = {95.004, -0.5, 2.126, 50.0, 60.123456, -70.996};
    ASSERT_EQ(WriteMeasurementFile(path.c_str(), Info(2, "DTP20 USB", 1), measured), kTrue);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    // The device "DTP20 USB" is written as "DTP20", and the UV cut flag 1 as Filter=UVCut. \xB0 is
    // a single byte, so the degree sign is not in UTF-8.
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
    // Case does not count in the match, and the result has the spelling of the row, not of the
    // device. "Eye-One iSis XL" also begins with "eye-one", so the longer rows must stand before
    // the short one. A name that matches no row comes back unchanged.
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
    // 44 / 22 = 2 and 440 / 22 = 20, while 10 / 22 = 0 is raised to 1. The whole name must match,
    // though case does not count: "DTP70 USB" gets the usual 22.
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
    // With rows of 2 the letter advances after each second sample. Sample 44 has index 43: 43 / 2
    // = 21 gives the letter V and 43 % 2 + 1 = 2 the number.
    for (const char* line : {"\r\n1\tA1\t", "\r\n2\tA2\t", "\r\n3\tB1\t", "\r\n4\tB2\t", "\r\n44\tV2\t"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(MeasurementFileTest, WritesNothingWithoutPathOrPatches) {
    test::TempFolder dir;
    const auto path = dir.path() / "m.txt";
    const double measured[3] = {};
    EXPECT_EQ(WriteMeasurementFile("", Info(1, "x"), measured), kFalse);
    EXPECT_EQ(WriteMeasurementFile(path.c_str(), Info(0, "x"), measured), kFalse);
    // Checked before the last call, so it covers the refusal for zero patches: not even an empty
    // file may appear.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The folder "no" does not exist, and the writer fails instead of creating it.
    EXPECT_EQ(WriteMeasurementFile((dir.path() / "no" / "m.txt").c_str(), Info(1, "x"), measured), kFalse);
}

// Two measurements written over one file again and again, by writers killed at random instants and
// by two processes at once: every read finds one of them whole, and a killed writer's temporary goes
// with the next save.
class MeasurementFileRaceTest : public ::testing::Test {
protected:
    MeasurementFileRaceTest() {
        for (int form = 0; form < 2; ++form) {
            // Form 0 has 66 values of 10.0, form 1 has 1320 values of 20.0. Different lengths and
            // contents make a cut or mixed file differ from both.
            measured_[form].assign(static_cast<size_t>(Patches(form)) * 3, 10.0 * (form + 1));
            const auto reference = dir_.path() / ("reference" + std::to_string(form) + ".txt");
            // The reference comes from the same writer, so the race tests compare with its real
            // output and not with a text kept here.
            EXPECT_EQ(Save(reference, form), kTrue);
            forms_[form] = test::ReadBytes(reference);
            // Names() must later find nothing but the target and what writers left behind.
            std::filesystem::remove(reference);
        }
    }
    static int32_t Patches(int form) { return form == 0 ? 22 : 440; }
    Bool16 Save(const std::filesystem::path& path, int form) const {
        return WriteMeasurementFile(path.c_str(), Info(Patches(form), "SpectroScan"), measured_[form].data());
    }
    bool Whole(const std::vector<uint8_t>& bytes) const { return bytes == forms_[0] || bytes == forms_[1]; }
    // The order of a directory listing is unspecified, so compare the result directly just where a
    // single name is expected.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(entry.path().filename());
        return names;
    }

    // Declared before path_, whose initializer uses it.
    test::TempFolder dir_;
    const std::filesystem::path path_ = dir_.path() / "Lumino_OXTRSpectroScan_001511_0.txt";
    std::vector<double> measured_[2];
    std::vector<uint8_t> forms_[2];
};

TEST_F(MeasurementFileRaceTest, KilledWritersLeaveTheOldOrTheNewFileWhole) {
    constexpr int kKills = 300;
    // A fixed seed repeats the sequence of random numbers, though the scheduling of the processes
    // still varies.
    std::mt19937 random(20261218);
    // A kill may come before the first save of a writer has finished, so a whole file must already
    // be there.
    ASSERT_EQ(Save(path_, 0), kTrue);
    int torn = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        ASSERT_TRUE(platform::test_support::KillWhileRunning(
            [&] {
                // Alternating the forms makes each save replace the file with different contents.
                for (int i = 0; i < 400; ++i) Save(path_, i % 2);
            },
            random, 6000));
        // Counted instead of asserted, so the message can tell how many of all the kills tore the
        // file.
        if (!Whole(test::ReadBytes(path_))) ++torn;
    }
    EXPECT_EQ(torn, 0) << "of " << kKills;
    // Killed writers cannot clean up after themselves. One save that runs to its end must remove
    // their temporaries, so that just the target remains.
    ASSERT_EQ(Save(path_, 1), kTrue);
    EXPECT_EQ(Names(), std::vector<std::string>{path_.filename()}) << "a killed writer's temporary stayed";
}

TEST_F(MeasurementFileRaceTest, TwoWritersNeverShowAReaderATornFile) {
    constexpr int kSaves = 150;  // each: 300 saves in all
    ASSERT_EQ(Save(path_, 0), kTrue);
    int reads = 0;
    int torn = 0;
    const bool written = platform::test_support::RunWriterProcesses(
        2,
        [&](int writer) {
            // Writer 0 starts with form 0 and writer 1 with form 1, so at equal i they write
            // different contents. A failed save ends the writer with 1.
            for (int i = 0; i < kSaves; ++i)
                if (Save(path_, (writer + i) % 2) != kTrue) return 1;
            return 0;
        },
        [&] {
            // The counters are locals captured by reference, so this callback has to run in the
            // test's own process for the counts below to mean anything.
            ++reads;
            if (!Whole(test::ReadBytes(path_))) ++torn;
        });
    EXPECT_TRUE(written);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_TRUE(Whole(test::ReadBytes(path_)));
}

}  // namespace
}  // namespace workflow

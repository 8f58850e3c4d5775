/*
 * Checks the set-up side of Oxht26: colour tables built from the bundled resources, halftone
 * parameters, colour options, calibration, the built-in grid, table dumps and resource names. The
 * fixture fills a parameter set, page and colour record that pass set-up, and a test changes just
 * the fields it is about before calling SetupCm, SetupGrid or BuildColourOptions. Tests that go
 * through several set-ups in a loop use a fresh Oxht26 for each. Calibration files are written to
 * the temporary folder and removed at the end of the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cm_table.h"
#include "engine/mem.h"
#include "oxht.h"
#include "resource_file.h"

namespace {

struct PrintMode {
    int media;
    int hRes;
    int vRes;
    int bits;
};

// The print modes of the plug-in's job driver (media number, resolution, output bits).
constexpr PrintMode kPrintModes[] = {
    {142, 1440, 720, 2},  {142, 2880, 1440, 1}, {158, 2880, 1440, 1}, {150, 1440, 720, 2},
    {150, 2880, 1440, 1}, {144, 720, 720, 2},   {144, 1440, 720, 2},  {144, 2880, 1440, 1},
    {153, 1440, 720, 2},  {153, 2880, 1440, 1}, {107, 1440, 720, 2},  {107, 2880, 1440, 1},
};

class OxhtTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        para_.rcDir = A1_RESOURCES;
        para_.rcFname = "Ves";
        para_.rcExt = "bin";
        para_.gamma = 180;  // as the job driver asks
        page_.htType = 1;
        page_.inputLayout = 1;
        page_.outputType = 9;
        page_.lineWidth = 64;
        SetMode(kPrintModes[0]);
    }
    void TearDown() override {
        // Finish comes before MemTerm, the reverse of the set-up order, so that oxht_ gives up its
        // tables while the memory layer is still running.
        oxht_.Finish();
        MemTerm();
    }
    void SetMode(const PrintMode& mode) {
        page_.hRes = mode.hRes;
        page_.vRes = mode.vRes;
        page_.outputBits = mode.bits;
        color_.mediaKind = mode.media;
    }
    std::string TempPath(const std::string& name) {
        return (std::filesystem::temp_directory_path() / ("oxht_test_" + name)).string();
    }

    Oxht26 oxht_;
    ParaSetCL para_;
    PageRecord page_;
    ColorRecord color_;
};

TEST_F(OxhtTest, BundledResourcesBuildAColourTableForEveryPrintMode) {
    for (const PrintMode& mode : kPrintModes) {
        SCOPED_TRACE(testing::Message()
                     << mode.media << " " << mode.hRes << "x" << mode.vRes << " " << mode.bits);
        // A local object per mode keeps a table of the previous mode from satisfying the checks.
        Oxht26 oxht;
        SetMode(mode);
        ASSERT_EQ(oxht.SetupCm(color_, page_, para_, 0), kOxhtOk);
        const CmTable* table = oxht.Table(0);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->channelCount, 8);
        EXPECT_EQ(table->htId, 200);
        // The level table follows the output bits alone: 610 for the two-bit modes, 611 for the
        // one-bit modes, whatever the media.
        EXPECT_EQ(table->levelTableNumber, mode.bits == 2 ? 610 : 611);
        EXPECT_EQ(table->levelTable.entryCount, 8);  // the eight inks of ink kind 9
        EXPECT_EQ(table->calibrated, 0);
        // White takes no ink; black is printed with black ink.
        const uint8_t* white = table->grid + CmGridBytes(*table) - 8;
        for (int c = 0; c < 8; ++c) EXPECT_EQ(white[c], 0) << c;
        EXPECT_GT(table->grid[3], 128);
        EXPECT_EQ(oxht.halftoneParam().recordVersion, 0x50000);
        EXPECT_EQ(oxht.Finish(), 0);
    }
}

TEST_F(OxhtTest, MissingResourceEndsTheColourSetUpWith4) {
    // No file has this prefix, so the failure comes from loading, and no output may be left behind
    // in slot 0.
    para_.rcFname = "Missing";
    EXPECT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtResource);
    EXPECT_EQ(oxht_.output(0), nullptr);
}

TEST_F(OxhtTest, UnmatchedPrintModeIsRefusedByTheColourEngine) {
    // The resource files are the ones that load in the other tests, so only the mode lookup can
    // fail; it gives the same result as a missing file.
    color_.mediaKind = 1;  // no row for this media
    EXPECT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtResource);
}

TEST_F(OxhtTest, HalftoneParametersComeFromThePageAndParameterSet) {
    para_.outputLines = 77;
    para_.border.unit = 1;
    para_.border.numbers = {1, 2, 3, 4};
    para_.border.hexValue = 0x12;
    page_.hConversion = 1;
    ASSERT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtOk);
    const HalftoneParam& p = oxht_.halftoneParam();
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.inkSetType, 9);
    EXPECT_EQ(p.replicationMode, 1);
    EXPECT_EQ(p.paramWord52, 77);
    // The flag is derived, not copied: border unit 1 becomes 16.
    EXPECT_EQ(p.borderFlag, 16);
    EXPECT_EQ(p.borderNumbers[3], 4);
    EXPECT_EQ(p.extraResource, 0x12);
    // This changes the mode of parameters that are already built, without another SetupCm.
    oxht_.SetHtTypeX(3);
    EXPECT_EQ(oxht_.halftoneParam().mode, 3);
}

TEST_F(OxhtTest, RefusedHalftoneParameters) {
    page_.fast720 = 1;
    EXPECT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtParamRefused);
    // fast720 is put back so that the second refusal can only come from the border unit.
    page_.fast720 = 0;
    para_.border.unit = 2;
    EXPECT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtParamRefused);
}

TEST_F(OxhtTest, ColourOptionsInTheirOrder) {
    para_.inkId = std::array<uint8_t, ParaSetCL::kInkIdSize>{'C', 'W', ':'};
    para_.iwId = std::vector<uint8_t>{'3', '4'};
    para_.toneMode = 1;
    para_.dutyFactor = 900;
    para_.clearOff = 1;
    Rc5CmmMiscCL options;
    ASSERT_TRUE(BuildColourOptions(para_, &options));
    const CmOptionList* list = options.GetList();
    ASSERT_NE(list, nullptr);
    // The order is part of what is checked: the codes are compared position by position, and they
    // are not sorted by value.
    const int32_t expected[] = {512, 513, 1, 256, 768, 1024};
    ASSERT_EQ(list->count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list->entries[i].code, expected[i]);
    const auto* iw = static_cast<const uint8_t*>(list->entries[1].data);
    // The data starts with its length: {2, '3', '4'} for the two bytes set above, so the last one
    // sits at index 2.
    EXPECT_EQ(iw[0], 2);
    EXPECT_EQ(iw[2], '4');
    EXPECT_EQ(*static_cast<const int32_t*>(list->entries[4].data), 900);
}

TEST_F(OxhtTest, RefusedColourOptionsGive16384) {
    for (int variant = 0; variant < 3; ++variant) {
        // Each variant starts from a fresh copy, so exactly one setting is wrong at a time.
        ParaSetCL para = para_;
        if (variant == 0) para.toneMode = 2;                   // CMYK tone curve
        if (variant == 1) para.iwId = std::vector<uint8_t>{};  // an iw_id of no bytes
        // A calibration file that cannot be opened fails the set-up, unlike one that opens but is
        // refused by the engine, which only leaves the table uncalibrated.
        if (variant == 2) para.calibData1 = TempPath("absent.clb");
        Oxht26 oxht;
        EXPECT_EQ(oxht.SetupCm(color_, page_, para, 0), kOxhtOptions) << variant;
    }
    Rc5CmmMiscCL empty;
    // Without any option the list is null, not a list with count 0.
    EXPECT_EQ(empty.GetList(), nullptr);
}

// A calibration file of four channels whose tables halve every level.
std::vector<uint8_t> HalvingCalibrationFile() {
    const int channels = 4;
    const size_t tables = 510;
    // The tables of 256 two-byte values follow the header directly, so the file has 510 + 4 x 512
    // = 2558 bytes.
    std::vector<uint8_t> file(tables + channels * 512, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // Fields are stored low byte first, whatever the byte order of the machine running the
        // test.
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, static_cast<uint32_t>(file.size()));
    put32(8, 400);
    put32(16, 256);
    put32(20, 12);
    put32(24, channels);
    const int inks[channels] = {1, 2, 3, 0};
    for (int c = 0; c < channels; ++c) {
        // Each channel has an 8-byte entry from byte 32 on: the table offset, then the ink code.
        // Channel 1 has offset 1022 at byte 40 and ink 2 at byte 44.
        put32(32 + 8 * c, static_cast<uint32_t>(tables + 512 * c));
        put32(36 + 8 * c, static_cast<uint32_t>(inks[c]));
        for (int j = 0; j < 256; ++j) {
            // A level counts 16 steps here, so 8 per level halves it: entry 200 holds 1600, which
            // is level 100.
            const uint16_t v = static_cast<uint16_t>(8 * j);
            file[tables + 512 * c + 2 * j] = static_cast<uint8_t>(v);
            file[tables + 512 * c + 2 * j + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return file;
}

TEST_F(OxhtTest, CalibrationFileIsAppliedThroughOption560) {
    const std::string path = TempPath("half.clb");
    const std::vector<uint8_t> file = HalvingCalibrationFile();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the engine reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    para_.calibData1 = path;
    testing::internal::CaptureStderr();
    ASSERT_EQ(oxht_.SetupCm(color_, page_, para_, 0), kOxhtOk);
    // Set-up also succeeds when calibration is left out, so the silence on standard error is
    // checked along with the calibrated flag.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const CmTable* table = oxht_.Table(0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->calibrated, 1);
    const CmLevelEntry& cyan = table->levelTable.entries[0];
    ASSERT_EQ(cyan.inkCode, 1);
    // The entry 1600 appears 16 times larger in the tone map: 25600, which is 100 x 256.
    EXPECT_EQ(cyan.toneMap[200], 100 * 256);
    std::filesystem::remove(path);
}

TEST_F(OxhtTest, CalibrationLeftOutIsToldInTheDiagnostics) {
    // A file the engine refuses (empty, or not of 400-byte tables) and printer
    // values that are all 0: the set-up succeeds uncalibrated and says so.
    std::vector<uint8_t> wrongTables = HalvingCalibrationFile();
    // 400 is 0x190, and this replaces only its low byte 0x90 by 0xC8, which makes the field 456.
    wrongTables[8] = 200;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool printerValues;
    } cases[] = {
        {"empty.clb", {}, false},
        {"tables.clb", wrongTables, false},
        {"zero.kvd", std::vector<uint8_t>(131, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        // The fixture sets no calibration path, so the copy gets just one: the conditional below
        // selects the field to assign, calibData2 for printer values and calibData1 for a
        // calibration file.
        ParaSetCL para = para_;
        (c.printerValues ? para.calibData2 : para.calibData1) = path;
        Oxht26 oxht;
        testing::internal::CaptureStderr();
        ASSERT_EQ(oxht.SetupCm(color_, page_, para, 0), kOxhtOk);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(oxht.Table(0)->calibrated, 0);
        // The message has to name the path, so that the user can tell which of the two files was
        // left out.
        EXPECT_NE(diagnostics.find("calibration data " + path + " was not applied"), std::string::npos)
            << diagnostics;
        std::filesystem::remove(path);
    }
}

TEST_F(OxhtTest, BuiltInGrid) {
    oxht_.SetupGrid(page_, 0);
    const CmTable* table = oxht_.Table(0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->channelCount, 4);
    EXPECT_EQ(table->tableType, 1);
    EXPECT_EQ(table->htId, 200);
    EXPECT_EQ(table->dotGainStart, 250);
    EXPECT_EQ(table->breakpoints[2][7], 217);
    EXPECT_EQ(table->blackCurve[10], 245);
    // Node (1, 2, 8): 14 x 7, 14 x 6, 0, 0.
    const uint8_t* node = table->grid + ((1 * 9 + 2) * 9 + 8) * 4;
    EXPECT_EQ(node[0], 98);
    EXPECT_EQ(node[1], 84);
    EXPECT_EQ(node[2], 0);
    EXPECT_EQ(node[3], 0);
    page_.outputType = 3;
    // The second table goes to slot 1 and takes its layout from the output type: 9 gave four
    // channels, 3 gives six.
    oxht_.SetupGrid(page_, 1);
    EXPECT_EQ(oxht_.Table(1)->channelCount, 6);
    EXPECT_EQ(oxht_.Table(1)->tableType, 3);
    // Grid set-up alone leaves the halftone parameters unset: the run stops at once.
    EXPECT_EQ(oxht_.Run(nullptr, nullptr, para_, nullptr, 0), kOxhtNoParam);
}

TEST_F(OxhtTest, ColourTableDumps) {
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path folder = TempPath("dumps");
    std::filesystem::create_directories(folder);
    // The dumps go under fixed names into the current folder, so the test moves to a folder of its
    // own.
    std::filesystem::current_path(folder);
    oxht_.SetupGrid(page_, 0);
    // Level 0 succeeds without writing a file, 2 is refused with 1, and 1 writes the text dump.
    EXPECT_EQ(oxht_.DumpLut(0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists("lut.txt"));
    EXPECT_EQ(oxht_.DumpLut(0, 2), 1);
    EXPECT_EQ(oxht_.DumpLut(0, 1), 0);
    std::ifstream text("lut.txt");
    const std::string dump((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(dump.find("Grid(C,M,Y,K in Gray Scale):"), std::string::npos);
    EXPECT_NE(dump.find("Grid(C,M,Y in C,M,Y Mono Scale):"), std::string::npos);
    EXPECT_EQ(oxht_.DumpLutBinary(0), 0);
    // The binary dump is the bare grid of 9 x 9 x 9 nodes with four channels, 2916 bytes, with no
    // header.
    EXPECT_EQ(std::filesystem::file_size("lutdmp.dmp"), 9u * 9 * 9 * 4);
    // The old folder is restored first, as the current folder should not be the one being removed.
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}

TEST_F(OxhtTest, PrinterValuesArePaddedForTheEngine) {
    const std::string path = TempPath("short.kvd");
    std::ofstream(path, std::ios::binary) << "abc";
    para_.calibData2 = path;
    Rc5CmmMiscCL options;
    ASSERT_TRUE(BuildColourOptions(para_, &options));
    const CmOptionList* list = options.GetList();
    ASSERT_NE(list, nullptr);
    // The printer values come last in the list, after the options that the fixture's own settings
    // produce.
    EXPECT_EQ(list->entries[list->count - 1].code, 514);
    const auto* data = static_cast<const uint8_t*>(list->entries[list->count - 1].data);
    EXPECT_EQ(data[0], 'a');
    // Only three bytes were written, so index 130 is readable only if the data was padded to at
    // least 131 bytes.
    EXPECT_EQ(data[130], 0);  // readable up to the last value the engine may take
    std::filesystem::remove(path);
}

TEST_F(OxhtTest, ResourceNaming) {
    // The folder is joined as plain text, so A1_RESOURCES has to end with its separator.
    EXPECT_EQ(ResourceFileName(para_, 7), std::string(A1_RESOURCES) + "Ves007.bin");
    para_.rcList = {{7, "first.bin"}, {7, "latest.bin"}};
    EXPECT_EQ(ResourceFileName(para_, 7), "latest.bin");
    // A listed name that does not open as it stands is looked for in the resource folder.
    para_.rcList = {{0, "Ves000.bin"}};
    std::unique_ptr<ResourceFile> header = LoadResource(para_, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->buffer.size(), header->size + 4);
    // 999 is not in the list, so only the built name is tried and there is no second attempt.
    EXPECT_EQ(LoadResource(para_, 999), nullptr);
}

}  // namespace

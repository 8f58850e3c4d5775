/*
 * Checks the measuring plug-in from its numbered entry point down to the parameter block it fills.
 * RunXcrEntry owns the device object between calls; the device finds the printer's model folder
 * through Settings.ini, reads the chart files there and writes paths, counts and margins into the
 * block. The fixture builds a complete module folder, so each test damages one file or field and
 * expects one particular error. MakeChart works without a preceding Open, whereas GetResults needs
 * the arrays that a measurement leaves behind. The folder, the block and the chart record belong
 * to the fixture and stay valid for the whole test.
 */
#include "measure/core/measure_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

constexpr PlugInTraits kTraits = {"OXTRi1", "Eye-One", "i1.tif", "eye-one", 1};

// Patch p has the values p, 1, 2, 3, so the first value tells where a patch ended up.
std::string GradFile(int patches) {
    std::string text =
        "NUMBER_OF_SETS " + std::to_string(patches) +
        "\nNUMBER_OF_GRAD 5\nINK_TYPE 1\nBEGIN_DATA_FORMAT\nC M Y K\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (int p = 0; p < patches; ++p) text += std::to_string(p) + " 1 2 3\n";
    return text + "END_DATA\n";
}

// The default instrument differs from kTraits in case and has quotation marks, and charts with it
// are accepted. The row length of 10 sets the size of the identification strip expected later.
std::string TargetFile(int patches, const char* instrument = "\"EYE-one\"") {
    std::string text =
        std::string("INSTRUMENTATION ") + instrument + "\nNUMBER_OF_SETS " + std::to_string(patches) +
        "\nLGOROWLENGTH 10\nMEASUREMENT_SOURCE Illumination=D50 ObserverAngle=2 WhiteBase=Abs "
        "Filter=No\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (int p = 0; p < patches; ++p) text += std::to_string(p + 1) + " " + std::to_string(p) + " 0 0\n";
    return text + "END_DATA\n";
}

// A module folder with the plug-in's tree: model folder "Base" for printer "Printer X"
// with one media folder 000001 and chart files in the model folder itself too.
struct PlugInFixture {
    TempFolder folder{"measure_device"};
    std::filesystem::path model = folder.path() / "OXTRi1/Resources/Base";
    XCR_PARAM param{};
    CHART_TIFF_INFO info{};

    PlugInFixture() {
        namespace fs = std::filesystem;
        // The folders must exist first, because opening a file for writing does not create them.
        fs::create_directories(folder.path() / "Resources");
        fs::create_directories(folder.path() / "OXTRi1/Resources/English/Settings");
        fs::create_directories(model / "000001");
        folder.Write("Resources/oxtrLabProfile.icm", "profile");
        // The blanks around the value must be trimmed for it to select simulation.
        folder.Write("OXTRi1/Resources/Operation.ini", "OPE= u \n");
        folder.Write("OXTRi1/Resources/English/Settings/Localize.ini", "00000001=Title\n");
        folder.Write("OXTRi1/Resources/English/Settings/Font.ini", "FONT=x\n");
        // Only Printer X is usable. Printer Y names a folder that does not exist, and Printer Z
        // names a path that climbs out of the folder and back instead of a plain name.
        folder.Write("OXTRi1/Resources/English/Settings/Settings.ini",
                     "[Printer X]\nBaseModelName=Base\nPrintSize=3\n[Printer Y]\nBaseModelName=Missing\n"
                     "[Printer Z]\nBaseModelName=../Base\n");
        Write("i1.tif", "tiff");
        Write("PrinterModel.ini",
              "GradFormat=C M Y K\nLogoPos=10,20\nTextRect=1,2,3,4\nBackColor=1\n[Margin]\nTop=5\nLeft=6\n");
        Write("TiffSettings.ini", "NOIF=1\n[INFO1]\nIFNO=0\nCBID=0\nPATW=5\nPATH=5\nFILL=1\n");
        // An empty file is valid for this reader and means no objects.
        Write("TiffGrad.txt", "");
        // One added row at row position 1 puts a whole strip after the chart patches. The table
        // refers to patches 1 to 16, which the 20 patches written below cover.
        Write("ChartID.txt",
              "NUMBER_OF_GRAD 4\nADD_LGOROWLENGTH 0\nADD_ROW_NUM 1\nID_ROW_POS 1\nID_COL_POS 0\nID_THRESHOLD "
              "3\n"
              "ID_INTERPOLATION 1\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y "
              "CMYK_K\nEND_DATA_FORMAT\nBEGIN_DATA\n"
              "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\nEND_DATA\n");
        // The same chart files go into the model folder and its media folder, so a test can change
        // one copy and see which one was used.
        for (const char* media : {"", "000001/"}) {
            Write(std::string(media) + "Grad.txt", GradFile(20));
            Write(std::string(media) + "Target.txt", TargetFile(20));
            Write(std::string(media) + "Target_UV.txt", TargetFile(20));
        }
        param.blockSize = kXcrBlockSize;
        std::strcpy(param.printerModel, "Printer X");
        std::strcpy(param.baseCalibIndex, "000001");
        std::strcpy(param.calibIndex, "000123");
        // The last four characters of the serial and the end of calibIndex go into the
        // identification code. They must be usable and not all zero, or no patches can be
        // inserted.
        std::strcpy(param.printerSerial, "AB12345678");
        param.blackInkFlag = 1;
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the device reads it. An existing file is replaced.
        std::ofstream(model / name, std::ios::binary) << text;
    }
    std::string Module() const { return folder.path().string(); }
};

// Exposes the arrays that a measurement fills.
class TestDevice : public CEyeOne {
public:
    explicit TestDevice(std::string module) : CEyeOne(kTraits, std::move(module)) {}
    // Stands in for a measurement. Each device row is filled to its full width with p * 100 + v,
    // so a copy that takes too many columns puts wrong numbers into the packed result.
    void FillForResults(int patches, int values) {
        patchCount_ = patches;
        valueCount_ = values;
        targets_.assign(patches, LabValue{1, 2, 3});
        measured_.assign(patches, LabValue{4, 5, 6});
        deviceValues_.assign(patches, GradRow{});
        for (int p = 0; p < patches; ++p) {
            for (int v = 0; v < kGradColumns; ++v) deviceValues_[p][v] = p * 100 + v;
        }
    }
};

// Counts the living devices, which shows when the entry point creates and destroys them.
int gDevices = 0;
class CountedDevice : public IXCRPlug {
public:
    CountedDevice() { ++gDevices; }
    ~CountedDevice() override { --gDevices; }
    // The methods return different numbers, so a result shows which one was called.
    int Open(XCR_PARAM*) override { return 7; }
    int MakeChart(XCR_PARAM*) override { return 8; }
    int Measure(XCR_PARAM*) override { return 9; }
    int GetResults(XCR_PARAM*) override { return 10; }
    int Close(XCR_PARAM* p) override { return p == nullptr ? kXcrInvalidCall : 0; }
};
std::unique_ptr<IXCRPlug> MakeCounted() {
    return std::make_unique<CountedDevice>();
}

TEST(RunXcrEntry, OperationsAndTheDeviceObject) {
    std::unique_ptr<IXCRPlug> device;
    XCR_PARAM param{};
    // Starts at a value that no operation returns, so a result that was never written is noticed.
    int32_t result = -5;
    // Without a device these operations succeed and do nothing, even the unknown number 99.
    for (uint32_t op : {0u, 6u, 99u}) {
        RunXcrEntry(op, &param, &result, device, MakeCounted);
        EXPECT_EQ(result, 0) << op;
    }
    // These need a device and must fail instead of creating one.
    for (uint32_t op : {2u, 3u, 4u, 5u}) {
        RunXcrEntry(op, &param, &result, device, MakeCounted);
        EXPECT_EQ(result, kXcrInvalidCall) << op;
    }
    RunXcrEntry(1, &param, &result, device, MakeCounted);
    EXPECT_EQ(result, 7);
    // Opening twice must not leave two devices alive.
    RunXcrEntry(1, &param, &result, device, MakeCounted);
    EXPECT_EQ(gDevices, 1);
    RunXcrEntry(6, &param, &result, device, MakeCounted);
    EXPECT_EQ(result, 0);
    // The missing block makes the operation fail, yet no device is left afterwards. Operation 2 is
    // therefore refused again until operation 1 creates a new one.
    RunXcrEntry(5, nullptr, &result, device, MakeCounted);
    EXPECT_EQ(result, kXcrInvalidCall);
    EXPECT_EQ(gDevices, 0);
    RunXcrEntry(2, &param, &result, device, MakeCounted);
    EXPECT_EQ(result, kXcrInvalidCall);
}

TEST(CEyeOne, GetResultsPacksTheFirstValuesOfEachRow) {
    TestDevice device("/nowhere");
    XCR_PARAM param{};
    EXPECT_EQ(device.GetResults(&param), kXcrInvalidCall);  // before a measurement
    device.FillForResults(3, 4);
    // Three patches of four values fill 12 places. The thirteenth keeps its -1 and would reveal a
    // write past the end.
    int32_t values[13];
    std::fill(std::begin(values), std::end(values), -1);
    double targets[9], measured[9];
    param.deviceValues = values;
    param.targetValues = targets;
    // All three arrays are required; the measured one is still null here.
    EXPECT_EQ(device.GetResults(&param), kXcrInvalidCall);  // no measured array of the program
    param.measuredValues = measured;
    ASSERT_EQ(device.GetResults(&param), 0);
    // The rows are packed without gaps, so patch 1 starts at index 4 with 100.
    const int32_t expected[13] = {0, 1, 2, 3, 100, 101, 102, 103, 200, 201, 202, 203, -1};
    EXPECT_TRUE(std::equal(std::begin(values), std::end(values), std::begin(expected)));
    EXPECT_EQ(targets[8], 3);
    EXPECT_EQ(measured[0], 4);
}

TEST(CEyeOne, Open) {
    PlugInFixture f;
    TestDevice device(f.Module());
    f.param.blockSize = 559;
    EXPECT_EQ(device.Open(&f.param), kXcrInvalidCall);
    // The magic is written only when Open succeeds, so a refused block stays unmarked.
    EXPECT_EQ(f.param.magic, 0u);
    f.param.blockSize = kXcrBlockSize;
    // Three ways to have no model: no section for the printer, a folder that is missing, and a
    // name that is a path.
    for (const char* model : {"Printer W", "Printer Y", "Printer Z"}) {
        std::strcpy(f.param.printerModel, model);
        EXPECT_EQ(device.Open(&f.param), kXcrInvalidCall) << model;
        EXPECT_EQ(f.param.magic, 0u);
    }
    std::strcpy(f.param.printerModel, "Printer X");
    // Each entry starts with the opposite of the value expected, so all three have to be
    // rewritten.
    HOST_MEDIA_ENTRY entries[3] = {{"000001", 0}, {"000002", 1}, {"", 1}};
    HOST_MEDIA_LIST list{3, entries};
    f.param.hostMediaList = &list;
    ASSERT_EQ(device.Open(&f.param), 0);
    const uint8_t magic[4] = {0x74, 0x52, 0x6D, 0x51};
    // Compared byte by byte, because the order in memory is what counts and not the integer value.
    EXPECT_EQ(std::memcmp(&f.param.magic, magic, 4), 0);
    EXPECT_STREQ(f.param.deviceName, "Eye-One");
    EXPECT_EQ(f.param.deviceKind, 1);
    EXPECT_EQ(f.param.instrumentGeneration, 1);
    EXPECT_EQ(entries[0].supported, 1);
    EXPECT_EQ(entries[1].supported, 0);
    EXPECT_EQ(entries[2].supported, 0);
}

TEST(CEyeOne, MakeChartFillsTheBlockAndTheChart) {
    PlugInFixture f;
    TestDevice device(f.Module());
    f.param.chartInfo = &f.info;
    // The detail word is printed in hex on failure, since it is a set of bits.
    ASSERT_EQ(device.MakeChart(&f.param), 0) << std::hex << f.param.errorDetail;
    EXPECT_EQ(TheMeasureApp().UseInstrument(), 0);  // " u " selects simulation
    // The block counts the chart's own patches. The ten identification patches appear only in the
    // chart record checked below.
    EXPECT_EQ(f.param.patchCount, 20);
    EXPECT_EQ(f.param.inkCountCode, 1);
    EXPECT_EQ(f.param.printSize, 3);
    EXPECT_EQ(f.param.logoY, 20.0);
    EXPECT_EQ(f.param.textBottom, 4.0);
    EXPECT_EQ(f.param.backColor, 1);
    EXPECT_EQ(f.param.topMargin, 5);
    EXPECT_EQ(f.param.leftMargin, 6);
    EXPECT_EQ(std::string(f.param.chartImagePath), (f.model / "i1.tif").string());
    EXPECT_EQ(std::string(f.info.basePath), (f.model / "i1.tif").string());

    ChartItemWalker walker(f.info.items, f.info.itemBytes);
    ChartItem item;
    ASSERT_EQ(walker.Next(item), 1);
    // 20 chart patches and an identification strip of 10.
    EXPECT_EQ(item.patchBlock.patchCount, 30);
    EXPECT_EQ(item.patchBlock.runLength, 10);
    // Values are stored four to a patch. Patch 19 is still in its place because the identification
    // strip comes after the chart.
    EXPECT_EQ(item.patchBlock.values[19 * 4], 19);
    // A second chart on the same object with more patches.
    f.Write("000001/Grad.txt", GradFile(40));
    f.Write("000001/Target.txt", TargetFile(40));
    ASSERT_EQ(device.MakeChart(&f.param), 0);
    EXPECT_EQ(f.param.patchCount, 40);
}

TEST(CEyeOne, MakeChartCases) {
    {
        // Without a chart record the targets are not read.
        PlugInFixture f;
        // The file is unreadable as a target list, so success proves that it was not opened or not
        // used.
        f.Write("000001/Target.txt", "garbage");
        TestDevice device(f.Module());
        EXPECT_EQ(device.MakeChart(&f.param), 0);
    }
    {
        PlugInFixture f;
        f.param.blackInkFlag = -1;
        f.param.chartInfo = &f.info;
        TestDevice device(f.Module());
        // A negative ink flag is reported with the out-of-memory code, even though no allocation
        // failed.
        EXPECT_EQ(device.MakeChart(&f.param), kXcrOutOfMemory);
    }
    {
        // An empty calibration index reads the model folder's own chart files.
        PlugInFixture f;
        f.param.baseCalibIndex[0] = '\0';
        // Twelve patches here against 20 in the media folder tell which Grad.txt was read.
        f.Write("Grad.txt", GradFile(12));
        TestDevice device(f.Module());
        ASSERT_EQ(device.MakeChart(&f.param), 0);
        EXPECT_EQ(f.param.patchCount, 12);
    }
    {
        PlugInFixture f;
        // One target fewer than the chart's 20 patches.
        f.Write("000001/Target.txt", TargetFile(19));
        f.param.chartInfo = &f.info;
        TestDevice device(f.Module());
        EXPECT_EQ(device.MakeChart(&f.param), kXcrFileFormat);
        EXPECT_EQ(f.param.errorDetail, 0x80);
    }
    {
        PlugInFixture f;
        // The counts agree this time; only the instrument name is foreign, which has a detail bit
        // of its own.
        f.Write("000001/Target.txt", TargetFile(20, "Other"));
        f.param.chartInfo = &f.info;
        TestDevice device(f.Module());
        EXPECT_EQ(device.MakeChart(&f.param), kXcrFileFormat);
        EXPECT_EQ(f.param.errorDetail, 0x10);
    }
    {
        // Five columns for an ink type of four channels would overrun the program's array.
        PlugInFixture f;
        f.Write("PrinterModel.ini", "GradFormat=C M Y K X\n");
        TestDevice device(f.Module());
        EXPECT_EQ(device.MakeChart(&f.param), kXcrFileFormat);
        // Only this bit is tested, since other bits may be set as well: the chart files name four
        // columns while five are selected.
        EXPECT_EQ(f.param.errorDetail & 0x200, 0x200);
    }
    {
        PlugInFixture f;
        // The layout file is required even when no chart record was passed.
        std::filesystem::remove(f.model / "ChartID.txt");
        TestDevice device(f.Module());
        EXPECT_EQ(device.MakeChart(&f.param), kXcrMissingFile);
    }
}

TEST(CEyeOne, LoadTargetsFilterKinds) {
    PlugInFixture f;
    TestDevice device(f.Module());
    // LoadTargets relies on the chart that MakeChart has set up, so this call must come first.
    ASSERT_EQ(device.MakeChart(&f.param), 0);
    int rowLength = -1;
    // Filter kinds are checked by number. Kind 2 is unknown, although the chart's files are all
    // present.
    EXPECT_EQ(device.LoadTargets(&f.param, 2, &rowLength), kXcrUnknownFilter);
    EXPECT_EQ(f.param.errorDetail, 0x8);
    EXPECT_EQ(device.LoadTargets(&f.param, 0, &rowLength), 0);
    // Taken from LGOROWLENGTH in the target file.
    EXPECT_EQ(rowLength, 10);
}

TEST(CEyeOne, ChartImagePathTooLongIsRefusedBeforeWriting) {
    PlugInFixture f;
    // Short enough for a folder name on common file systems, but together with the folders above
    // it too long for chartImagePath.
    const std::string longName(240, 'm');
    std::filesystem::create_directories(f.folder.path() / "OXTRi1/Resources" / longName);
    f.folder.Write("OXTRi1/Resources/English/Settings/Settings.ini",
                   "[Printer X]\nBaseModelName=" + longName + "\nPrintSize=3\n");
    TestDevice device(f.Module());
    EXPECT_EQ(device.MakeChart(&f.param), kXcrInvalidCall);
    // Settings.ini says 3. The 0 shows that the length is checked before anything from the
    // settings goes into the block, so a refused call leaves no half-filled result.
    EXPECT_EQ(f.param.printSize, 0);
    EXPECT_EQ(f.param.chartImagePath[0], '\0');
}

}  // namespace

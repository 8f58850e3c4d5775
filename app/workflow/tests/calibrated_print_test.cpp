// The calibration reaches the print in every bundled model's every calibration mode: a ramp chart
// printed through the model's own rasterizer with the job record the print road fills, without a
// calibration file, with an identity file and with a file that asks for 60 % of every level, the files
// written by the program's calibration-file writer with one channel per ink code of the model file.
// The raster blocks of each print file, read back, give the dots of every ink.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chart_tiff_fixture.h"
#include "common/calib_file.h"
#include "common/ini_reader.h"
#include "common/strings.h"
#include "devices/raster_decoder.h"
#include "models/model_table.h"
#include "platform/atomic_file.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"
#include "workflow/print/print_road.h"

namespace workflow::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Ink dots of one print by colour code.
using InkDots = std::map<uint32_t, double>;

// The model file's ink codes, in channel order.
std::vector<int32_t> InkCodesOf(const std::string& driverName) {
    std::ifstream file(std::filesystem::path(SHIPPED_RESOURCES_DIR) / (driverName + ".ini"));
    std::string line;
    std::vector<int32_t> codes;
    while (std::getline(file, line)) {
        if (!line.starts_with("InkCode=")) continue;
        std::stringstream values(line.substr(8));
        std::string value;
        while (std::getline(values, value, ',')) codes.push_back(std::stoi(value));
    }
    return codes;
}

// The samples of the model's chart: four for the base models whose charts are CMYK, eight for those
// with the chart's "Samples", ten for the ten-ink ones.
uint16_t ChartSamplesOf(const std::string& driverName) {
    CIniReader settings;
    const std::filesystem::path file = std::filesystem::path(MEASURE_PLUGIN_DIR) / "OXTRi1" / "Resources" /
                                       "English" / "Settings" / "Settings.ini";
    if (!settings.IniOpen(file.c_str())) return 0;
    char baseModel[kIniLineSize] = {};
    if (settings.IniGetSectionValue(driverName.c_str(), "BaseModelName", baseModel) != 0) return 0;
    const std::string base = baseModel;
    return base == "Lumino10" ? 10 : base.find("Samples") != std::string::npos ? 8 : 4;
}

// A calibration file of the program's writer: one table per ink code, each entry `level(j)` in 1/16 level.
Bytes CalibrationFile(const std::vector<int32_t>& inkCodes, uint16_t (*level)(size_t)) {
    const auto channels = static_cast<int32_t>(inkCodes.size());
    CALIB_INFO info{};
    info.version = kCalibVersion;
    info.state = kCalibStateCalibrated;
    info.patchCount = 1;
    const CALIB_LUT_HEADER header = BuildCalibHeader(info.patchCount, channels, inkCodes.data());
    const double measured[3] = {50, 0, 0};
    std::vector<uint16_t> tables(inkCodes.size() * kCalibTableEntries);
    for (size_t i = 0; i < tables.size(); ++i) tables[i] = level(i % kCalibTableEntries);
    return EncodeCalibFile(&header, info, measured, tables.data());
}

// Dot units of a printed value: a small dot 1, a medium 2, a large one (or a one-bit dot) 4.
uint32_t DotUnits(uint8_t value, int bits) {
    if (value == 0) return 0;
    if (bits == 1) return 4;
    return value == 1 ? 1 : value == 2 ? 2 : 4;
}

// The dot units of every colour code in a print file's raster blocks, wherever in the file they stand.
InkDots InkDotsOf(const Bytes& file) {
    InkDots dots;
    devices::RasterCommandReader reader(720, 720);
    for (size_t at = 0; at + 1 < file.size();) {
        devices::RasterBlock block;
        size_t used = 0;
        if (file[at] != 0x1B || file[at + 1] != 'i' ||
            reader.Read(file.data() + at, file.size() - at, &used, &block) !=
                devices::RasterCommandReader::Result::kBlock) {
            ++at;
            continue;
        }
        const int pixels = block.bytes * 8 / block.bits;
        for (int r = 0; r < block.rows; ++r) {
            const std::vector<uint8_t> values = devices::plane_pixels(
                block.data.data() + static_cast<size_t>(r) * static_cast<size_t>(block.bytes), pixels, block.bits);
            for (const uint8_t v : values) dots[static_cast<uint32_t>(block.color_code)] += DotUnits(v, block.bits);
        }
        at += used;
    }
    for (auto it = dots.begin(); it != dots.end();) it = it->second == 0 ? dots.erase(it) : std::next(it);
    return dots;
}

class CalibratedPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        models_.emplace(SHIPPED_RESOURCES_DIR, [](int32_t id) { return std::to_string(id); });
        ASSERT_EQ(models_->LoadModelTable(), kTrue);
        // The printer driver would tell which paper sources take each media: the first does.
        for (uint16_t model = 0; model < models_->modelCount(); ++model)
            for (models::MEDIA_INFO& media : models_->Model(model).media) media.paperSourceMask = 1;
        print_.tempFolder = folder_.path().string() + "/";
    }

    // A ramp chart at 180 pixels per inch: a band of every sample, rising across through four levels.
    void WriteChart(uint16_t samples) {
        constexpr uint32_t kWidth = 32, kBandRows = 4;
        WriteTiff(folder_.path() / kTempChartName,
                  {.width = kWidth,
                   .length = kBandRows * samples,
                   .samples = samples,
                   .extraSamples = static_cast<uint16_t>(samples - 4),
                   .photometric = PHOTOMETRIC_SEPARATED,
                   .resolution = 180,
                   .rowsPerStrip = kBandRows},
                  [](uint32_t x, uint32_t y, uint16_t s) {
                      const auto amount = s == y / kBandRows ? (x / (kWidth / 4) + 1) * 64 - 1 : 0u;
                      // Samples past the four colour samples carry their amount complemented.
                      return static_cast<uint16_t>(s < 4 ? amount : 255 - amount);
                  });
    }

    // Prints the chart for a calibration index through the model's rasterizer, with the calibration file
    // at `calibration` (none when empty); the result and, when a print file came, its ink dots.
    int32_t Print(uint16_t model, int32_t indexId, const std::filesystem::path& calibration, InkDots* dots) {
        print_.chart.models = &*models_;
        print_.chart.model = model;
        // The precision chart is the one the road prints with the entry's calibration file.
        print_.chart.precisionCheckMode = !calibration.empty();
        const models::MODEL_INFO& info = models_->Model(model);
        if (!info.paperSources.empty()) {
            print_.settings.paperSourceId = info.paperSources.front().id;
            print_.settings.paperCode = info.paperSources.front().paperCode;
        }
        LIST_DATA entry{};
        entry.info.calibIndexId = indexId;
        StrCpyS(entry.path, sizeof entry.path, calibration.string().c_str());
        PRNFILE_INFO record;
        FillJobRecord(print_, entry, 0, 0, record);
        // The nozzle pattern after the chart prints alike with and without calibration, and on a
        // small chart would outweigh it: the dots counted are the chart's.
        record.flags &= ~kPrnFlagNozzlePattern;
        const std::filesystem::path prn = folder_.path() / kPrintFileName;
        std::filesystem::remove(prn);
        const std::optional<int32_t> result = RunRasterizerLibrary(
            std::filesystem::path(HTSV_PLUGIN_DIR) / (models_->GetRasterizerName(model) + ".so"), record);
        if (!result) return INT32_MIN;
        dots->clear();
        Bytes file;
        if (platform::ReadWholeFile(prn, file) == 0) *dots = InkDotsOf(file);
        return *result;
    }

    std::filesystem::path WriteFile(const char* name, const Bytes& bytes) {
        const std::filesystem::path path = folder_.path() / name;
        EXPECT_EQ(platform::WriteFileAtomically(path, bytes.data(), bytes.size()), 0);
        return path;
    }

    platform::test_support::TempFolder folder_;
    std::optional<models::CModelTable> models_;
    PrintContext print_;
};

uint16_t Identity(size_t j) { return static_cast<uint16_t>(16 * j); }
uint16_t SixtyPercent(size_t j) { return static_cast<uint16_t>(std::lround(16 * 0.6 * static_cast<double>(j))); }

// The families that refuse a cut calibration file; the others print uncalibrated and say so.
bool RefusesCutFile(const std::string& rasterizer) {
    return rasterizer == "HalftoneC1" || rasterizer == "HalftoneD1" || rasterizer == "HalftoneD2";
}

// One bundled model file a test, so that the models print side by side.
class CalibratedPrintOfEachModel : public CalibratedPrintTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CalibratedPrintOfEachModel, EveryCalibrationModePrintsCalibrated) {
    const std::string name = GetParam();
    const uint16_t model = models_->GetModelIndex(name.c_str());
    ASSERT_EQ(models_->Model(model).driverName, name);
    const std::string rasterizer = models_->GetRasterizerName(model);
    SCOPED_TRACE(name + " " + rasterizer);
    const std::vector<int32_t> inkCodes = InkCodesOf(name);
    ASSERT_FALSE(inkCodes.empty());
    const uint16_t samples = ChartSamplesOf(name);
    ASSERT_NE(samples, 0);
    WriteChart(samples);
    const Bytes identityFile = CalibrationFile(inkCodes, Identity);
    const Bytes sixtyFile = CalibrationFile(inkCodes, SixtyPercent);
    const std::filesystem::path identity = WriteFile("identity.clb", identityFile);
    const std::filesystem::path sixty = WriteFile("sixty.clb", sixtyFile);
    const std::vector<int32_t> ids = models_->GetCalibIndexIds(model);
    ASSERT_FALSE(ids.empty());
    for (const int32_t id : ids) {
        SCOPED_TRACE("calibration index " + std::to_string(id));
        InkDots plain, same, less;
        const int32_t results[3] = {Print(model, id, {}, &plain), Print(model, id, identity, &same),
                                    Print(model, id, sixty, &less)};
        EXPECT_EQ(results[0], kRasterOk);
        EXPECT_EQ(results[1], kRasterOk);
        EXPECT_EQ(results[2], kRasterOk);
        if (results[0] != kRasterOk || plain.empty()) {
            ADD_FAILURE() << "no print to compare with";
            continue;
        }
        EXPECT_EQ(same, plain);
        double total = 0;
        for (const auto& [code, dots] : plain) total += dots;
        for (const auto& [code, dots] : plain) {
            if (dots < 0.05 * total) continue;
            EXPECT_LE(less[code], 0.8 * dots) << "colour code " << code;
        }
        if (id != ids.front()) continue;

        // Bytes after the part the size field covers change nothing.
        Bytes trailing = sixtyFile;
        trailing.insert(trailing.end(), 300, 0xA5);
        InkDots withTrailing;
        EXPECT_EQ(Print(model, id, WriteFile("trailing.clb", trailing), &withTrailing), kRasterOk);
        EXPECT_EQ(withTrailing, less);
        // A cut file: refused, or printed uncalibrated with a result that says so.
        const Bytes cut(identityFile.begin(), identityFile.end() - 100);
        InkDots uncalibrated;
        const int32_t result = Print(model, id, WriteFile("cut.clb", cut), &uncalibrated);
        if (RefusesCutFile(rasterizer)) {
            EXPECT_EQ(result, kRasterMissing);
            EXPECT_TRUE(uncalibrated.empty());
        } else {
            EXPECT_EQ(result, kRasterPrintedUncalibrated);
            EXPECT_EQ(uncalibrated, plain);
        }
    }
}

// The driver names of the bundled model files.
std::vector<std::string> BundledModels() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SHIPPED_RESOURCES_DIR)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".ini" && stem.starts_with("ORVEX ")) names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ModelTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(BundledModels, CalibratedPrintOfEachModel, ::testing::ValuesIn(BundledModels()),
                         ModelTestName);

}  // namespace
}  // namespace workflow::test

// Fuzz entries of the job layer's readers of outside input, PrintSettings.ini, the chart TIFF check,
// the nozzle pattern and the job's calibration or printer data file, run over their committed corpora
// and deterministic mutations of them.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_corpus.h"
#include "engine/cm_calib.h"
#include "joblayer/create_prn.h"
#include "joblayer/data_input.h"
#include "joblayer/htsv.h"
#include "joblayer/print_settings.h"
#include "plugin/job_data_file.h"

namespace joblayer {

namespace {

// The input as a file of its own, as both parsers read files.
std::string ScratchFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()))).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return {};
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

}  // namespace

int FuzzPrintSettings(const uint8_t* data, size_t size) {
    const std::string path = ScratchFile("print_settings_fuzz_", data, size);
    std::vector<PrintModeRow> modes;
    std::vector<PrintHeaderRow> headers;
    LoadPrintModes(path, kPrintModeLayout13, &modes);
    LoadPrintHeaders(path, &headers);
    PRNFILE_INFO info{};
    info.mediaId = 15;
    info.hResolution = info.vResolution = 720;
    PrintModeRow mode{};
    PrintHeaderRow header{};
    FindPrintMode(modes, info, &mode);
    FindPrintHeader(headers, info, &header);
    std::remove(path.c_str());
    return 0;
}

int FuzzReadTiffInfo(const uint8_t* data, size_t size) {
    const std::string path = ScratchFile("tiff_info_fuzz_", data, size);
    TiffInfo info;
    if (ReadTiffInfo(path.c_str(), &info) == 0) {
        // A chart that passes is read whole, as the job reads it.
        CDataInputTiff input(path, 8, 1, 1, false);
        if (input.Open() == 0) {
            uint8_t* line = nullptr;
            for (int i = 0; i < 64 && input.ReadLine(&line) == 0; ++i) {
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}

int FuzzNozzlePattern(const uint8_t* data, size_t size) {
    const std::string path = ScratchFile("nozzle_pattern_fuzz_", data, size);
    PRNFILE_INFO info{};
    info.flags = kPrnFlagNozzlePattern;
    CCreatePrnVesK writer(&info, path, 1);
    printfile::Bytes pattern;
    // What is appended is the file cut after a CR FF, never more than the file.
    if (writer.ReadNozzlePattern(&pattern) == 0 && pattern.size() > size) std::abort();
    std::remove(path.c_str());
    return 0;
}

// The job's file read as a calibration file and as a printer data block, as the job reads it, and
// checked as the job checks it.
int FuzzJobDataFile(const uint8_t* data, size_t size) {
    const std::string path = ScratchFile("job_data_fuzz_", data, size);
    std::vector<uint8_t> file;
    if (plugin::ReadJobDataFile(path.c_str(), plugin::JobDataKind::kCalibrationFile, &file) == 0) {
        CalibrationWhole(file, true);
        CmCalTable table{};
        CmCalLoadTable(nullptr, &table, file.data(), file.size());
    }
    if (plugin::ReadJobDataFile(path.c_str(), plugin::JobDataKind::kPrinterData, &file) == 0)
        CalibrationWhole(file, false);
    std::remove(path.c_str());
    return 0;
}

namespace {

using platform::test_support::LoadCorpus;
using platform::test_support::Mutator;
using platform::test_support::RunMutations;

TEST(JoblayerFuzz, PrintSettingsReaderSurvivesCorpusAndMutations) {
    const Mutator mutator({.bytes = {'[', ']', '=', ',', ' ', '\n', '\r', '-', '+', '0', '9', 'a'}}, true);
    RunMutations(LoadCorpus(JOBLAYER_CORPUS "/print_settings"), 2000, 20261217, mutator, FuzzPrintSettings);
}

TEST(JoblayerFuzz, ReadTiffInfoSurvivesCorpusAndMutations) {
    const Mutator mutator({.shorts = {0, 1, 2, 4, 5, 8, 90, 180, 338, 0x7FFF, 0xFFFF},
                           .words = {0, 1, 8, 720, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000}});
    RunMutations(LoadCorpus(JOBLAYER_CORPUS "/tiff_info"), 1500, 20261218, mutator, FuzzReadTiffInfo);
}

TEST(JoblayerFuzz, NozzlePatternSurvivesCorpusAndMutations) {
    const Mutator mutator({.bytes = {'\r', '\f', '\n', 0x1B, 0x00, 0xFF}}, true);
    RunMutations(LoadCorpus(JOBLAYER_CORPUS "/nozzle_pattern"), 1500, 20261219, mutator, FuzzNozzlePattern);
}

TEST(JoblayerFuzz, JobDataFileSurvivesCorpusAndMutations) {
    const Mutator mutator({.bytes = {0, 1, 2, 0xFF}, .words = {0, 12, 256, 400, 0x7FFFFFFF, 0xFFFFFFFF}});
    RunMutations(LoadCorpus(JOBLAYER_CORPUS "/job_data"), 1500, 20261220, mutator, FuzzJobDataFile);
}

}  // namespace
}  // namespace joblayer

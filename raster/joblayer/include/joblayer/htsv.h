#pragma once
// The job driver of the newer plug-ins: checks the job, loads and picks the print-settings rows,
// sets up the line input, the writer and the halftone link with its engine objects, writes the whole
// print file and frees everything. One driver for every newer plug-in, configured by its profile.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/prnfile_info.h"
#include "engine/cm_table.h"
#include "engine/halftone_library.h"
#include "joblayer/create_prn.h"
#include "joblayer/data_input.h"
#include "joblayer/oxht_link.h"
#include "joblayer/print_settings.h"
#include "joblayer/profile.h"

namespace joblayer {

class CHTSV {
public:
    CHTSV(const PRNFILE_INFO* info, const std::filesystem::path& resourceFolder, const JobProfile& profile);
    virtual ~CHTSV();
    CHTSV(const CHTSV&) = delete;
    CHTSV& operator=(const CHTSV&) = delete;

    virtual int Prepare();
    virtual int Run();
    // Frees all that Prepare built; a second call does nothing. Returns the link's release result.
    virtual int Cleanup();

    bool CheckJob() const;
    static bool EndsWithNoCase(const char* text, const char* suffix);

    int LoadPrintModes();
    int LoadPrintHeaders();
    int FindPrintMode();
    int FindPrintHeader();
    // 0, kRasterInvalid (null or empty path), the profile's query-failure code, kRasterDiskFull.
    int CheckDiskSpace(const char* path, uint64_t bytes) const;

    // What Prepare chose and computed (tests).
    const PrintModeRow& printMode() const { return mode_; }
    const CmParam& cmParam() const { return cmParam_; }
    const HalftoneParam& halftoneParam() const { return htParam_; }
    int expandX() const { return expandX_; }
    int expandY() const { return expandY_; }
    int inputExpandX() const { return inputExpandX_; }
    bool hasExpansionModifier() const { return expansionModifier_; }
    // The job named a calibration file that the engine cannot use, so the chart prints without it.
    bool printsUncalibrated() const { return calibrationIgnored_; }
    COXHTLink* link() { return link_.get(); }

private:
    // The chosen print mode selects the text-configured colour engine and the profile has its resources.
    bool TextConfiguredMode() const;

    const PRNFILE_INFO* info_;
    const JobProfile& profile_;
    std::filesystem::path resourceFolder_;
    std::filesystem::path settingsFile_;
    std::filesystem::path nozzlePattern_;
    CmParam cmParam_{};
    HalftoneParam htParam_{};
    std::vector<PrintModeRow> modes_;
    std::vector<PrintHeaderRow> headers_;
    PrintModeRow mode_{};
    PrintHeaderRow header_{};
    std::vector<uint8_t> calibration_;
    std::vector<CmOption> options_;
    CmOptionList optionList_{};
    CmAdjustParam adjust_{};
    std::unique_ptr<CCreatePrn> writer_;
    std::unique_ptr<CDataInput> input_;
    std::unique_ptr<COXHTLink> link_;
    float widthInches_ = 0;
    float lengthInches_ = 0;
    int expandX_ = 0, expandY_ = 0, inputExpandX_ = 0;
    bool expansionModifier_ = false;
    bool calibrationIgnored_ = false;
};

// The work of an exported MakePrnFileEx on a profile: the shell's record checks, then the driver.
int MakePrnFileEx(const PRNFILE_INFO* info, const void* moduleAddress, const JobProfile& profile);

// Whether a calibration file holds the bytes its size field (bytes 0-3, little-endian) covers, or a
// printer data block the n values its byte 1 (n + 1) announces from byte 3.
bool CalibrationWhole(const std::vector<uint8_t>& file, bool calibrationFile);
// The same with the resource folder given (tests run the driver without a plug-in file).
int MakePrnFileIn(const PRNFILE_INFO& info, const std::filesystem::path& resourceFolder,
                  const JobProfile& profile);

}  // namespace joblayer

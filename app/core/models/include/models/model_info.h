#pragma once
// The in-memory table of printer models: one MODEL_INFO per driver listed in
// Printer.ini, read from the driver's model INI file. The printer driver later adds
// the names of media and paper sources and the paper-source masks; the measuring
// plug-ins add their devices and the media they can measure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace models {

// Number of ink codes a model can list.
inline constexpr size_t kInkCodeCount = 16;
// Number of function flags ("FuncFlag").
inline constexpr size_t kFunctionFlagCount = 6;

struct MODE_INFO {
    int32_t textId = 0;
    std::string name;  // the text of textId, looked up when the model is loaded
    // Horizontal resolution, vertical resolution and a third print-mode value,
    // matched against the calibration indexes.
    int16_t value1 = 0;
    int16_t value2 = 0;
    int16_t value3 = 0;
};

struct MEDIA_INFO {
    uint16_t driverMediaId0 = 0;      // for paper sources with column flag 0
    uint16_t driverMediaId1 = 0;      // for paper sources with column flag 1
    uint16_t mediaId = 0;             // the key by which the program names a media
    std::optional<std::string> name;  // from the printer driver; none until it was asked
    int16_t blackInkSupport = 0;      // 0 black ink 0, 1 black ink 1, 2 both
    std::vector<MODE_INFO> modes;
    uint16_t baseMediaId = 0;
    std::array<int16_t, 4> correctThresholds{};
    uint16_t paperSourceMask = 0;  // bit n: the n-th paper source accepts the media
    double paperDiffColor = 0.0;
};

struct PAPER_SOURCE_INFO {
    int16_t id = 0;
    std::optional<std::string> name;  // from the printer driver; none until it was asked
    int16_t reserved = 0;             // always 0
    int16_t columnFlag = 0;           // non-zero selects the media's second driver media id
    int32_t paperCode = 0;            // handed to the rasterizer in the job record
};

struct CALIB_INDEX {
    int32_t id = 0;
    uint16_t mediaId = 0;
    int16_t third = 0;  // not read by the program
    int16_t horizontalResolution = 0;
    int16_t verticalResolution = 0;
    int16_t modeValue3 = 0;
    int16_t blackInk = 0;
    int16_t eighth = 0;       // not read by the program
    int16_t rowSelector = 0;  // 1 sets the job record's row-selector flag
};

struct APPLY_CALIB_INDEX {
    int32_t id = 0;
    int32_t appliedId = 0;  // id under which a calibration of that index is applied
};

struct DEVICE_INFO {
    std::string name;     // as the plug-in reports it (at most 64 characters)
    std::string dllName;  // library file name, without folder
    int16_t kind = 0;
    // Media ids the device can measure; none until the media query has run.
    std::optional<std::vector<uint16_t>> supportedMedia;
};

struct MODEL_INFO {
    std::string driverName;  // empty: the record is not loaded yet
    int16_t displayedTemperatureLow = 0;
    int16_t displayedTemperatureHigh = 0;
    int16_t acceptedTemperatureLow = 0;
    int16_t acceptedTemperatureHigh = 0;
    int16_t code = 0;
    std::string engineName;      // printer-engine plug-in
    std::string rasterizerName;  // rasterizer plug-in
    std::array<int32_t, kInkCodeCount> inkCodes{};
    std::array<int16_t, 2> headCleaningInkLimits{};
    std::array<int16_t, 2> nozzleCheckInkLimits{};
    std::array<int16_t, kFunctionFlagCount> functionFlags{};
    int16_t autoCutter = 0;
    int16_t nozzleCheck = 0;
    int16_t jobHistory = 0;
    int16_t autoCleaningButton = 0;
    int16_t bkInkChange = 0;
    int32_t driverUtilityTabTextId = 0;
    int32_t autoCleaningErrorTextId = 0;
    int32_t paperOutTextId = 0;
    int16_t colorIdNum = 0;  // byte length of the printer data block
    std::string shortPrinterName;
    double confirmRange = 0.0;
    std::vector<MEDIA_INFO> media;
    std::vector<PAPER_SOURCE_INFO> paperSources;
    std::vector<CALIB_INDEX> calibIndexes;
    std::vector<APPLY_CALIB_INDEX> applyCalibIndexes;
    std::vector<DEVICE_INFO> devices;
};

}  // namespace models

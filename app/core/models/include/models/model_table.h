#pragma once
// The printer model table: loading it from Printer.ini and the model INI files in
// the resources folder, and the lookups the program makes with a model index (the
// position of the driver in Printer.ini, from 0).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/types.h"
#include "models/model_info.h"

namespace models {

// Looks a text up by its text id (the application's text lookup).
using TextLookup = std::function<std::string(int32_t textId)>;

// Text ids of the black-ink names.
inline constexpr int32_t kTextBlackInk0 = 503;
inline constexpr int32_t kTextBlackInk1 = 504;

class CModelTable {
public:
    CModelTable(std::filesystem::path resourcesFolder, TextLookup getText);

    // Reads Printer.ini and loads every listed model. FALSE when the table cannot
    // be allocated (the caller reports it); a count of 0 gives an empty table.
    Bool16 LoadModelTable();
    // Loads one record from the driver's model INI file, unless it is loaded already.
    void LoadModelInfo(uint16_t model, const std::string& driverName);

    uint16_t modelCount() const { return static_cast<uint16_t>(models_.size()); }
    // The record of a model. An index beyond the table gives an empty record.
    const MODEL_INFO& Model(uint16_t model) const;
    MODEL_INFO& Model(uint16_t model);
    // The model INI file of a driver.
    std::filesystem::path ModelFilePath(const std::string& driverName) const;

    // TRUE when a Printer.ini entry equals the name exactly, letter case included.
    Bool16 IsSupportedDriver(const char* driverName) const;
    // The first model whose driver name equals the name without regard to letter
    // case; 0 when none does.
    uint16_t GetModelIndex(const char* driverName) const;

    // Bit n set when function flag n+1 is not 0.
    uint32_t GetFunctionBits(uint16_t model) const;
    int16_t GetAutoCutter(uint16_t model) const { return Model(model).autoCutter; }
    int16_t GetNozzleCheck(uint16_t model) const { return Model(model).nozzleCheck; }
    int16_t GetJobHistory(uint16_t model) const { return Model(model).jobHistory; }
    int16_t GetBkInkChange(uint16_t model) const { return Model(model).bkInkChange; }
    int16_t GetAutoCleaningButton(uint16_t model) const { return Model(model).autoCleaningButton; }
    int16_t GetColorIDNum(uint16_t model) const { return Model(model).colorIdNum; }
    Bool16 HasBkInkChange(uint16_t model) const { return Model(model).bkInkChange != 0; }
    Bool16 IsBkInkChangeOne(uint16_t model) const { return Model(model).bkInkChange == 1; }
    int16_t GetModelCode(uint16_t model) const { return Model(model).code; }
    void GetInkCodes(uint16_t model, int32_t out[kInkCodeCount]) const;
    // The low bytes of the two limits.
    void GetHeadCleaningInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const;
    void GetNozzleCheckInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const;
    int32_t GetAutoCLErrMsg(uint16_t model) const { return Model(model).autoCleaningErrorTextId; }
    int32_t GetPaperOutMsg(uint16_t model) const { return Model(model).paperOutTextId; }
    double GetConfirmRange(uint16_t model) const { return Model(model).confirmRange; }
    std::string GetShortPrinterName(uint16_t model) const { return Model(model).shortPrinterName; }
    std::string GetEngineName(uint16_t model) const { return Model(model).engineName; }
    std::string GetRasterizerName(uint16_t model) const { return Model(model).rasterizerName; }
    // The text of the tab-name id, trimmed at both ends.
    std::string GetDriverUtilityTabName(uint16_t model) const;

    // Id of the first calibration index with these values; 0 when none.
    int32_t FindCalibIndex(uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2, int16_t value3,
                           int16_t blackInk) const;
    // Copies the entry with that id into out; with paperSourceOnly only an entry
    // whose media some paper source accepts. out is left as it was when nothing
    // qualifies (FALSE).
    Bool16 GetCalibIndex(uint16_t model, int32_t id, CALIB_INDEX& out, bool paperSourceOnly) const;
    std::vector<int32_t> GetCalibIndexIds(uint16_t model) const;
    uint16_t GetCalibIndexCount(uint16_t model) const;
    // The applied id of the first entry with that id; 0 when none.
    int32_t GetApplyCalibIndex(uint16_t model, int32_t id) const;

    // The media's driver media id for the paper source's column; 0 for an unknown media.
    uint16_t GetDriverMediaId(uint16_t model, uint16_t mediaId, int16_t paperSourceId) const;
    // 0 when the model can change black ink; else bit 0 when some media supports
    // black ink 0 only and bit 1 when some supports black ink 1 only; 0xFFFF when
    // no media has support 0, 1 or 2.
    uint16_t GetMediaBlackInkMask(uint16_t model) const;
    uint16_t GetMediaPaperSources(uint16_t model, uint16_t mediaId) const;
    uint16_t GetBaseMediaId(uint16_t model, uint16_t mediaId) const;
    // The four thresholds as unsigned values; out unchanged for an unknown media.
    void GetCorrectThresholds(uint16_t model, uint16_t mediaId, double out[4]) const;
    // The paper-white difference when flag is 1 and the media is known; else 0.0.
    double GetPaperDiffColor(uint16_t model, uint16_t mediaId, int16_t flag) const;
    std::string GetMediaName(uint16_t model, uint16_t mediaId) const;
    std::string GetModeName(uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2,
                            int16_t value3) const;

    // Appends "name,value1,value2,value3" for each mode of the media that has a
    // calibration index for that black ink.
    void GetModeList(uint16_t model, uint16_t mediaId, int16_t blackInk,
                     std::vector<std::string>& list) const;
    // Appends "mediaId,value1,value2,value3" (first mode) for each base media.
    void GetBaseMediaModes(uint16_t model, std::vector<std::string>& list) const;
    // Appends "id,name,columnFlag,paperCode" for each paper source.
    void GetPaperSourceList(uint16_t model, std::vector<std::string>& list) const;
    // Appends "blackInk,name" for the black inks the media supports (1 before 0).
    void GetBlackInkList(uint16_t model, uint16_t mediaId, std::vector<std::string>& list) const;

    // Measuring devices of a model (found by plug-in discovery).
    uint16_t GetDeviceIndex(const char* driverName, const char* deviceName) const;
    int16_t GetDeviceKind(uint16_t model, const char* deviceName) const;
    std::string GetDeviceDllName(uint16_t model, const char* deviceName) const;
    // TRUE when the media's base media is among the device's supported media.
    Bool16 IsDeviceMedia(uint16_t model, uint16_t device, uint16_t mediaId) const;

private:
    void LoadMediaTypes(MODEL_INFO& info, const std::string& path);
    void LoadCalibIndexes(MODEL_INFO& info, const std::string& path);
    void LoadApplyCalibIndexes(MODEL_INFO& info, const std::string& path);
    const MEDIA_INFO* FindMedia(uint16_t model, uint16_t mediaId) const;
    const DEVICE_INFO* FindDevice(uint16_t model, const char* deviceName) const;
    std::string Text(int32_t textId) const;

    std::filesystem::path resourcesFolder_;
    TextLookup getText_;
    std::vector<MODEL_INFO> models_;
};

}  // namespace models

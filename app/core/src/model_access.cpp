// The application object's view of the printer model table and the serial-number
// cache: every lookup goes through the one table, always with a model index.

#include "app/core/calib_app.h"

namespace {

// Answers questions about models, media and calibration entries from one models::CModelTable, and
// questions about printer serials from serialCache. GetModelIndex turns a driver name into the
// index that the other lookups take as their model argument. Most methods hand the answer on
// unchanged. LoadFunctionFlags and LoadTemperatureRange instead copy values into members of the
// application, which stay as they are until the next call. The temperature methods also convert to
// Fahrenheit when temperatureUnit is not zero.
constexpr int kNoMemoryText = 702;

}  // namespace

// Builds the table on the first call and returns the same object afterwards, so whatever was
// loaded into it stays available to later lookups. The check and the creation take no lock, so the
// first call must not run at the same time as another one.
models::CModelTable& CCalibApp::modelTable() const {
    if (!modelTable_) {
        std::string resources;
        GetResourcesDir(resources);
        // The resource folder is handed over once, at creation; a later change of that folder does
        // not rebuild the table. The callback holds this, so the table must not be used after the
        // application object is gone or from another object. Texts are fetched through GetText at
        // the moment the table asks for them.
        modelTable_ = std::make_unique<models::CModelTable>(
            resources, [this](int32_t textId) { return GetText(static_cast<int>(textId)); });
    }
    return *modelTable_;
}

Bool16 CCalibApp::LoadModelTable() {
    // A failed load is reported here with the out-of-memory text, so the caller needs only to stop
    // and not to show a second box.
    if (modelTable().LoadModelTable() != kFalse) return kTrue;
    ShowError(kNoMemoryText, nullptr);
    return kFalse;
}

void CCalibApp::LoadModelInfo(uint16_t model, const char* driverName) {
    // A null driver name is passed on as an empty string. The lookups by driver name below hand
    // their pointer over as it is.
    modelTable().LoadModelInfo(model, driverName != nullptr ? driverName : "");
}

uint16_t CCalibApp::modelCount() const {
    return modelTable().modelCount();
}

Bool16 CCalibApp::IsSupportedDriver(const char* driverName) const {
    return modelTable().IsSupportedDriver(driverName);
}

uint16_t CCalibApp::GetModelIndex(const char* driverName) const {
    return modelTable().GetModelIndex(driverName);
}

void CCalibApp::LoadFunctionFlags(uint16_t model) {
    // Replaces all bits of the previous model; call it again whenever the selected model changes,
    // or functionBits still describes the old one.
    functionBits = modelTable().GetFunctionBits(model);
}

int16_t CCalibApp::GetAutoCutter(uint16_t model) const {
    return modelTable().GetAutoCutter(model);
}

int16_t CCalibApp::GetNozzleCheck(uint16_t model) const {
    return modelTable().GetNozzleCheck(model);
}

int16_t CCalibApp::GetJobHistory(uint16_t model) const {
    return modelTable().GetJobHistory(model);
}

int16_t CCalibApp::GetBkInkChange(uint16_t model) const {
    return modelTable().GetBkInkChange(model);
}

int16_t CCalibApp::GetAutoCleaningButton(uint16_t model) const {
    return modelTable().GetAutoCleaningButton(model);
}

int16_t CCalibApp::GetColorIDNum(uint16_t model) const {
    return modelTable().GetColorIDNum(model);
}

Bool16 CCalibApp::HasBkInkChange(uint16_t model) const {
    return modelTable().HasBkInkChange(model);
}

Bool16 CCalibApp::IsBkInkChangeOne(uint16_t model) const {
    return modelTable().IsBkInkChangeOne(model);
}

void CCalibApp::GetModelCode(uint16_t model, int16_t& code) const {
    code = modelTable().GetModelCode(model);
}

// The array bound in the parameter is not enforced by the language, since it decays to a pointer.
// The caller must provide room for models::kInkCodeCount values.
void CCalibApp::GetInkCodes(uint16_t model, int32_t out[models::kInkCodeCount]) const {
    modelTable().GetInkCodes(model, out);
}

void CCalibApp::GetHeadCleaningInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const {
    modelTable().GetHeadCleaningInkLimits(model, first, second);
}

void CCalibApp::GetNozzleCheckInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const {
    modelTable().GetNozzleCheckInkLimits(model, first, second);
}

int32_t CCalibApp::GetAutoCLErrMsg(uint16_t model) const {
    return modelTable().GetAutoCLErrMsg(model);
}

int32_t CCalibApp::GetPaperOutMsg(uint16_t model) const {
    return modelTable().GetPaperOutMsg(model);
}

double CCalibApp::GetConfirmRange(uint16_t model) const {
    return modelTable().GetConfirmRange(model);
}

// Sets the limits for accepted temperatures, which are separate from the displayed ones that
// GetTemperatureTexts uses. It must run again after a change of model or of temperatureUnit,
// because the members hold values already converted.
void CCalibApp::LoadTemperatureRange(uint16_t model) {
    const models::MODEL_INFO& info = modelTable().Model(model);
    // Both members restart from the Celsius values of the table, so repeated calls never convert a
    // value twice.
    temperatureLow = info.acceptedTemperatureLow;
    temperatureHigh = info.acceptedTemperatureHigh;
    if (temperatureUnit != 0) {
        // A limit of 15 degrees Celsius, for example, becomes 59 here. The cast brings the result
        // back to the 16-bit type of the member.
        temperatureLow = static_cast<int16_t>(CelsiusToFahrenheit(temperatureLow));
        temperatureHigh = static_cast<int16_t>(CelsiusToFahrenheit(temperatureHigh));
    }
}

// Builds both texts from the table on each call and leaves temperatureLow and temperatureHigh
// alone, so it works without an earlier LoadTemperatureRange.
void CCalibApp::GetTemperatureTexts(uint16_t model, std::string& low, std::string& high) const {
    const models::MODEL_INFO& info = modelTable().Model(model);
    int lowValue = info.displayedTemperatureLow;
    int highValue = info.displayedTemperatureHigh;
    // The unit text must change together with the numbers: 4010 goes with the unconverted values,
    // 4011 with the converted ones.
    int unitText = 4010;
    if (temperatureUnit != 0) {
        lowValue = CelsiusToFahrenheit(info.displayedTemperatureLow);
        highValue = CelsiusToFahrenheit(info.displayedTemperatureHigh);
        unitText = 4011;
    }
    const std::string unit = GetText(unitText);
    low = std::to_string(lowValue) + unit;
    high = std::to_string(highValue) + unit;
}

void CCalibApp::GetShortPrinterName(std::string& out, uint16_t model) const {
    out = modelTable().GetShortPrinterName(model);
}

void CCalibApp::GetEngineName(std::string& out, uint16_t model) const {
    out = modelTable().GetEngineName(model);
}

void CCalibApp::GetRasterizerName(std::string& out, uint16_t model) const {
    out = modelTable().GetRasterizerName(model);
}

void CCalibApp::GetDriverUtilityTabName(std::string& out, uint16_t model) const {
    out = modelTable().GetDriverUtilityTabName(model);
}

int32_t CCalibApp::FindCalibIndex(uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2,
                                  int16_t value3, int16_t blackInk) const {
    return modelTable().FindCalibIndex(model, mediaId, value1, value2, value3, blackInk);
}

Bool16 CCalibApp::GetCalibIndex(uint16_t model, int32_t id, models::CALIB_INDEX& out,
                                Bool16 paperSourceOnly) const {
    // Any value other than kFalse counts as true, so the flag need not be exactly kTrue.
    return modelTable().GetCalibIndex(model, id, out, paperSourceOnly != kFalse);
}

// Replaces the whole vector, so ids the caller had gathered in it before are lost.
void CCalibApp::GetCalibIndexIds(uint16_t model, std::vector<int32_t>& out) const {
    out = modelTable().GetCalibIndexIds(model);
}

uint16_t CCalibApp::GetCalibIndexCount(uint16_t model) const {
    return modelTable().GetCalibIndexCount(model);
}

int32_t CCalibApp::GetApplyCalibIndex(uint16_t model, int32_t id) const {
    return modelTable().GetApplyCalibIndex(model, id);
}

uint16_t CCalibApp::GetDriverMediaId(uint16_t model, uint16_t mediaId, int16_t paperSourceId) const {
    return modelTable().GetDriverMediaId(model, mediaId, paperSourceId);
}

uint16_t CCalibApp::GetMediaBlackInkMask(uint16_t model) const {
    return modelTable().GetMediaBlackInkMask(model);
}

uint16_t CCalibApp::GetMediaPaperSources(uint16_t model, uint16_t mediaId) const {
    return modelTable().GetMediaPaperSources(model, mediaId);
}

uint16_t CCalibApp::GetBaseMediaId(uint16_t model, uint16_t mediaId) const {
    return modelTable().GetBaseMediaId(model, mediaId);
}

// The caller must supply four doubles; a shorter array would still compile.
void CCalibApp::GetCorrectThresholds(uint16_t model, uint16_t mediaId, double out[4]) const {
    modelTable().GetCorrectThresholds(model, mediaId, out);
}

double CCalibApp::GetPaperDiffColor(uint16_t model, uint16_t mediaId, int16_t flag) const {
    return modelTable().GetPaperDiffColor(model, mediaId, flag);
}

void CCalibApp::GetMediaName(std::string& out, uint16_t model, uint16_t mediaId) const {
    out = modelTable().GetMediaName(model, mediaId);
}

void CCalibApp::GetModeName(std::string& out, uint16_t model, uint16_t mediaId, int16_t value1,
                            int16_t value2, int16_t value3) const {
    out = modelTable().GetModeName(model, mediaId, value1, value2, value3);
}

void CCalibApp::GetModeList(uint16_t model, uint16_t mediaId, int16_t blackInk,
                            std::vector<std::string>& list) const {
    modelTable().GetModeList(model, mediaId, blackInk, list);
}

void CCalibApp::GetBaseMediaModes(uint16_t model, std::vector<std::string>& list) const {
    modelTable().GetBaseMediaModes(model, list);
}

void CCalibApp::GetPaperSourceList(uint16_t model, std::vector<std::string>& list) const {
    modelTable().GetPaperSourceList(model, list);
}

void CCalibApp::GetBlackInkList(uint16_t model, uint16_t mediaId, std::vector<std::string>& list) const {
    modelTable().GetBlackInkList(model, mediaId, list);
}

void CCalibApp::LoadSerialInfo() {
    serialCache.LoadSerialInfo();
}

Bool16 CCalibApp::SaveSerialInfo() {
    return serialCache.SaveSerialInfo();
}

void CCalibApp::GetSerialByPrinter(std::string& out, const char* printerName) const {
    out = serialCache.GetSerialByPrinter(printerName);
}

// Only hands the pair to serialCache; this method does not call SaveSerialInfo itself.
void CCalibApp::StorePrinterSerial(const char* printerName, const char* serial) {
    serialCache.StorePrinterSerial(printerName, serial);
}

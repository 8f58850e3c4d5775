// Loading the model table from Printer.ini and the model INI files.

#include <new>
#include <stdexcept>
#include <string>

#include "ini_values.h"
#include "models/model_table.h"

namespace models {
namespace {

constexpr const char* kPrinterIni = "Printer.ini";
constexpr const char* kNoSection = "";

// Keys and sections in the INI files count from 1, so the callers pass their zero-based index plus
// one: "PRINTER" and 1 give "PRINTER1".
std::string Numbered(const char* prefix, int number) {
    return prefix + std::to_string(number);
}

// "low,high": low before comma 1, high the rest.
void ReadPair(const std::string& value, int16_t& first, int16_t& second) {
    // Without a comma Before() gives 0 and stays, so "25" sets first to 0 and second to 25.
    CommaList list(value);
    first = static_cast<int16_t>(list.Before());
    second = static_cast<int16_t>(list.Rest());
}

// DecimalAt limits to 32 bits, not 16, and the cast keeps the low 16 bits: 40000 is stored as
// -25536.
int16_t Int16Of(const std::string& value) {
    return static_cast<int16_t>(DecimalAt(value));
}

}  // namespace

CModelTable::CModelTable(std::filesystem::path resourcesFolder, TextLookup getText)
    : resourcesFolder_(std::move(resourcesFolder)), getText_(std::move(getText)) {}

std::filesystem::path CModelTable::ModelFilePath(const std::string& driverName) const {
    // Driver names also come from the print queues: one that would leave the
    // resources folder names no file.
    if (driverName.empty() || driverName.find('/') != std::string::npos) return {};
    return resourcesFolder_ / (driverName + ".ini");
}

// Rebuilds the whole table. Only a failed allocation gives kFalse, with the table left empty; a
// missing printer count reads as 0 and gives an empty table with kTrue.
Bool16 CModelTable::LoadModelTable() {
    const std::string printerIni = (resourcesFolder_ / kPrinterIni).string();
    const int32_t count = DecimalAt(ReadIniValue(printerIni, kNoSection, "PRINTER_NUM"));
    try {
        // LoadModelInfo skips an entry that already has a driver name, so without this clear a
        // second load would keep the old models.
        models_.clear();
        models_.resize(count > 0 ? static_cast<size_t>(count) : 0);
    } catch (const std::bad_alloc&) {
        models_.clear();
        return kFalse;
    } catch (const std::length_error&) {
        // resize throws length_error, not bad_alloc, when the count is above the vector's
        // max_size, so both need catching.
        models_.clear();
        return kFalse;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Table index i belongs to PRINTER(i + 1). A missing name leaves its entry in place with
        // an empty driverName, so the indexes of later models do not shift.
        const std::string driver = ReadIniValue(printerIni, kNoSection, Numbered("PRINTER", i + 1).c_str());
        LoadModelInfo(static_cast<uint16_t>(i), driver);
    }
    return kTrue;
}

// Fills an entry that LoadModelTable has already made room for; it never grows the table. Each
// value is a separate lookup by section and key, so the order of the lines in the file does not
// matter.
void CModelTable::LoadModelInfo(uint16_t model, const std::string& driverName) {
    // A non-empty driverName marks an entry as loaded, which makes a repeated call for the same
    // model do nothing.
    if (model >= models_.size() || !models_[model].driverName.empty()) return;
    MODEL_INFO& info = models_[model];
    // Starting from a fresh record matters for the list loaders called at the end, which return at
    // once when their list already has entries.
    info = MODEL_INFO{};
    info.driverName = driverName;
    const std::string path = ModelFilePath(driverName).string();
    auto value = [&path](const char* section, const char* key) { return ReadIniValue(path, section, key); };

    ReadPair(value("Environment", "Temparature1"), info.displayedTemperatureLow,
             info.displayedTemperatureHigh);
    ReadPair(value("Environment", "Temparature2"), info.acceptedTemperatureLow, info.acceptedTemperatureHigh);
    info.code = Int16Of(value("Information", "Code"));
    info.engineName = value("Module", "PrnEngName");
    info.rasterizerName = value("Module", "HTSVName");

    // One code before each comma, the list closed by an appended comma, up to the
    // first empty piece.
    CommaList inks(value("Ink", "InkCode") + ",");
    // The appended comma is what lets Before() deliver the last code. "10,20" becomes "10,20,",
    // giving 10 and 20, and then the position is at the end and the loop stops. A missing value
    // becomes "," and stops at once, leaving the codes as they were.
    for (size_t i = 0; i < kInkCodeCount && !inks.NextPieceEmpty(); ++i) info.inkCodes[i] = inks.Before();
    ReadPair(value("Ink", "HeadCL"), info.headCleaningInkLimits[0], info.headCleaningInkLimits[1]);
    ReadPair(value("Ink", "AutoCL"), info.nozzleCheckInkLimits[0], info.nozzleCheckInkLimits[1]);

    // Flag n of this list becomes bit n in GetFunctionBits, so the order of the numbers is part of
    // the file format. No comma follows the last number, which is why Rest() takes it.
    CommaList flags(value("Function", "FuncFlag"));
    for (size_t i = 0; i + 1 < kFunctionFlagCount; ++i)
        info.functionFlags[i] = static_cast<int16_t>(flags.Before());
    info.functionFlags[kFunctionFlagCount - 1] = static_cast<int16_t>(flags.Rest());
    info.autoCutter = Int16Of(value("Function", "AutoCutter"));
    info.nozzleCheck = Int16Of(value("Function", "NozzleCheck"));
    info.jobHistory = Int16Of(value("Function", "JobHistory"));
    info.autoCleaningButton = Int16Of(value("Function", "AutoCleaningButton"));
    info.bkInkChange = Int16Of(value("Function", "BkInkChange"));
    info.driverUtilityTabTextId = DecimalAt(value("Function", "DrvUtlTabName"));
    info.autoCleaningErrorTextId = DecimalAt(value("Function", "AutoCLErrMsg"));
    info.paperOutTextId = DecimalAt(value("Function", "PaperOutMsg"));
    info.colorIdNum = Int16Of(value("Function", "ColorIDNum"));
    info.shortPrinterName = value("Function", "ShortPrinterName");
    const std::string confirmRange = value("Function", "ConfirmRange");
    // The default is for an empty value only. DoubleAt would turn that into 0.0, the same as a
    // written "0", so emptiness has to be tested first.
    info.confirmRange = confirmRange.empty() ? 1.15 : DoubleAt(confirmRange);

    const auto sourceCount = static_cast<uint16_t>(DecimalAt(value("PAPER SOURCE", "PaperSourceNum")));
    info.paperSources.resize(sourceCount);
    for (uint16_t i = 0; i < sourceCount; ++i) {
        // "7,Roll,1,3" gives id 7, columnFlag 1 and paperCode 3. GetDriverMediaId later uses
        // columnFlag to choose between the two driver media ids.
        CommaList source(value("PAPER SOURCE", Numbered("PaperSource", i + 1).c_str()));
        PAPER_SOURCE_INFO& entry = info.paperSources[i];
        entry.id = static_cast<int16_t>(source.Before());
        source.Skip();  // the text before comma 2 names the source for the reader of the file
        entry.columnFlag = static_cast<int16_t>(source.Before());
        entry.paperCode = source.Rest();
    }

    LoadMediaTypes(info, path);
    LoadCalibIndexes(info, path);
    LoadApplyCalibIndexes(info, path);
}

// Reads the media count from [MEDIA TYPE], then one section per media, [Media1], [Media2] and so
// on. Mode texts are fetched during this load, so getText_ has to be able to answer by then.
void CModelTable::LoadMediaTypes(MODEL_INFO& info, const std::string& path) {
    if (!info.media.empty()) return;
    const auto count = static_cast<uint16_t>(DecimalAt(ReadIniValue(path, "MEDIA TYPE", "MediaTypeNum")));
    info.media.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        const std::string section = Numbered("Media", i + 1);
        auto value = [&](const char* key) { return ReadIniValue(path, section.c_str(), key); };
        MEDIA_INFO& media = info.media[i];

        // The third id needs a comma behind it as well, because Before() gives 0 for an unclosed
        // piece: "11,12,15," sets mediaId to 15, "11,12,15" sets it to 0.
        CommaList ids(value("MediaID"));
        media.driverMediaId0 = static_cast<uint16_t>(ids.Before());
        media.driverMediaId1 = static_cast<uint16_t>(ids.Before());
        media.mediaId = static_cast<uint16_t>(ids.Before());
        media.blackInkSupport = Int16Of(value("SupportBKInk"));

        const auto modeCount = static_cast<uint16_t>(DecimalAt(value("ModeNum")));
        media.modes.resize(modeCount);
        for (uint16_t m = 0; m < modeCount; ++m) {
            CommaList mode(value(Numbered("Mode", m + 1).c_str()));
            MODE_INFO& entry = media.modes[m];
            entry.textId = mode.Before();
            entry.value1 = static_cast<int16_t>(mode.Before());
            entry.value2 = static_cast<int16_t>(mode.Before());
            entry.value3 = static_cast<int16_t>(mode.Rest());
            // The text is stored at load time and GetModeList uses this copy, while GetModeName
            // looks textId up again on each call.
            entry.name = Text(entry.textId);
        }

        // Read with Before(), so the number counts only when a comma follows: "12," gives 12, "12"
        // gives 0.
        media.baseMediaId = static_cast<uint16_t>(CommaList(value("BaseMediaID")).Before());
        // The added comma closes the last number. A short list is filled up with zeros: "5,6"
        // becomes "5,6," and gives 5, 6, 0, 0.
        CommaList thresholds(value("CorrectThreshold") + ",");
        for (int16_t& threshold : media.correctThresholds)
            threshold = static_cast<int16_t>(thresholds.Before());
        media.paperDiffColor = DoubleAt(value("PaperDiffColor"));
    }
}

// Appends one entry per counted key, in file order, even when a key is missing. That order decides
// which entry wins in the lookups, as they take the first match.
void CModelTable::LoadCalibIndexes(MODEL_INFO& info, const std::string& path) {
    if (!info.calibIndexes.empty()) return;
    const int32_t count = DecimalAt(ReadIniValue(path, "CalibIndex", "CalibIndexNum"));
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<int32_t> v =
            ScanIntegers(ReadIniValue(path, "CalibIndex", Numbered("CalibIndex", i + 1).c_str()), 9);
        // Columns that were not read count as 0. ScanIntegers stops at the first piece that is not
        // a number, so "3,x,5" sets only id, and "3,12" sets id and mediaId.
        auto at = [&v](size_t n) { return n < v.size() ? v[n] : 0; };
        CALIB_INDEX entry;
        entry.id = at(0);
        entry.mediaId = static_cast<uint16_t>(at(1));
        entry.third = static_cast<int16_t>(at(2));
        entry.horizontalResolution = static_cast<int16_t>(at(3));
        entry.verticalResolution = static_cast<int16_t>(at(4));
        entry.modeValue3 = static_cast<int16_t>(at(5));
        entry.blackInk = static_cast<int16_t>(at(6));
        entry.eighth = static_cast<int16_t>(at(7));
        entry.rowSelector = static_cast<int16_t>(at(8));
        info.calibIndexes.push_back(entry);
    }
}

// Works like LoadCalibIndexes but with two columns, and a column that was not read keeps the
// default of its member instead of being set to 0.
void CModelTable::LoadApplyCalibIndexes(MODEL_INFO& info, const std::string& path) {
    if (!info.applyCalibIndexes.empty()) return;
    const int32_t count = DecimalAt(ReadIniValue(path, "ApplyCalibIndex", "ApplyCalibIndexNum"));
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<int32_t> v = ScanIntegers(
            ReadIniValue(path, "ApplyCalibIndex", Numbered("ApplyCalibIndex", i + 1).c_str()), 2);
        APPLY_CALIB_INDEX entry;
        if (v.size() > 0) entry.id = v[0];
        if (v.size() > 1) entry.appliedId = v[1];
        info.applyCalibIndexes.push_back(entry);
    }
}

std::string CModelTable::Text(int32_t textId) const {
    // Without a lookup function the texts are empty, so a table can be loaded with numbers alone.
    return getText_ ? getText_(textId) : std::string();
}

}  // namespace models

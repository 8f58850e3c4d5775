/*
 * Turns plug-in calls on a parameter block into work on one device object: RunXcrEntry creates it
 * on Open, forwards later operations and destroys it after Close. MakeChart does the bulk: it
 * derives folders from the printer model, loads device values, identification rows and targets
 * from text files, then builds the chart image. LoadGrad sets the patch and value counts that size
 * the later buffers, so it has to run before LoadTargets and the copy helpers. The loaded data
 * stays in the object for GetResults, which also needs the readings that
 * StripIdentificationPatches stores. Failures travel as result codes, with the file loaders adding
 * errorDetail bits.
 */
#include "measure/core/measure_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <exception>
#include <new>

#include "common/files.h"
#include "common/strings.h"
#include "platform/folders.h"
#include "platform/module.h"

namespace {

// One application object shared by all devices in the process; code outside this file reaches it
// through TheMeasureApp.
CMeasureApp gApp;

// These are single bits so that several problems found in one file can be OR-ed into errorDetail
// and reported together.
constexpr int32_t kDetailUnknownFilter = 0x8;
constexpr int32_t kDetailInstrument = 0x10;
constexpr int32_t kDetailSets = 0x80;
constexpr int32_t kDetailGrad = 0x100;
constexpr int32_t kDetailInkType = 0x200;
constexpr int32_t kDetailRowLength = 0x400;
constexpr int32_t kDetailNoSource = 0x800;

// Block fields have a fixed size and may be filled to the last byte without a terminator, so the
// length is bounded by the field size.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

std::string Trim(const std::string& text, const char* characters) {
    // Text made up solely of the stripped characters has no first position, and substr would throw
    // on npos; it yields an empty string instead.
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// Comma-separated numbers: each comma ends one number; without a comma a number
// reads 0 and the whole rest goes to the last.
std::vector<double> SplitNumbers(std::string rest, size_t count) {
    // With count 2, "10,20" gives 10 and 20, while "7" gives 0 and 7. The count must be at least
    // 1, because the last element is written unconditionally.
    std::vector<double> values(count, 0.0);
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string::npos) continue;
        values[i] = std::atof(rest.substr(0, comma).c_str());
        rest = rest.substr(comma + 1);
    }
    values[count - 1] = std::atof(rest.c_str());
    return values;
}

// A reader's result as a plug-in result: flags become -15 with detail bits, and a
// file that cannot be opened is a missing file.
int MapReadResult(const IMeasFile& file, int result, int32_t* detail) {
    // The open failure is picked out first because it has its own result code and sets no detail
    // bits; the other results go through the file object's own mapping.
    return result == kMeasOpenFailed ? kXcrMissingFile : file.MapErrorFlags(result, detail);
}

bool IsCalibIndex(const std::string& index) {
    // An empty index passes too: MakeChart then uses the model folder itself. Admitting digits
    // only keeps separators and dots out of the path built from it.
    return index.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

CMeasureApp& TheMeasureApp() {
    return gApp;
}

CEyeOne::CEyeOne(const PlugInTraits& traits, std::string moduleFolder)
    : traits_(traits), moduleFolder_(std::move(moduleFolder)) {}

// ---------------------------------------------------------------------------
// Folders

std::string CEyeOne::GetModuleFolder() {
    // Looked up once and cached. The address of a function in this module identifies which loaded
    // module to ask for its folder.
    if (moduleFolder_.empty()) {
        moduleFolder_ = platform::ModuleOf(reinterpret_cast<const void*>(&TheMeasureApp)).folder.string();
    }
    return moduleFolder_;
}

std::string CEyeOne::GetPlugInFolder() {
    return GetModuleFolder() + "/" + traits_.plugInName;
}
std::string CEyeOne::GetPlugInResourceFolder() {
    return GetPlugInFolder() + "/Resources";
}
std::string CEyeOne::GetModuleResourceFolder() {
    return GetModuleFolder() + "/Resources";
}

bool CEyeOne::SetUpLanguageFolder() {
    const std::string base = GetPlugInResourceFolder() + "/";
    char folder[kMaxPath] = {};
    // On failure the settings keep the language folder they had, and both callers report a missing
    // file.
    if (!GetLanguageFolder(base.c_str(), folder, 0)) return false;
    TheMeasureApp().Settings().SetLanguageFolder(folder);
    return true;
}

// Several printer models can share one folder: Settings.ini maps the model name to a base model.
// An empty return means the name was not a plain folder name, and callers must refuse it rather
// than join it to a path.
std::string CEyeOne::ModelFolderOf(const XCR_PARAM* param) {
    const std::string model = FieldText(param->printerModel, sizeof param->printerModel);
    const std::string base =
        TheMeasureApp().Settings().ReadSectionKey("Settings.ini", model, "BaseModelName");
    if (!IsPlainFolderName(base)) return {};
    return GetPlugInResourceFolder() + "/" + base;
}

// ---------------------------------------------------------------------------
// Open and MakeChart

int CEyeOne::Open(XCR_PARAM* param) {
    // The size is compared before other fields are used, since a block of another size cannot be
    // assumed to have this layout.
    if (param == nullptr || param->blockSize != kXcrBlockSize) return kXcrInvalidCall;
    if (!SetUpLanguageFolder()) return kXcrMissingFile;
    const std::string modelFolder = ModelFolderOf(param);
    if (modelFolder.empty() || !IsDirectory(modelFolder.c_str())) return kXcrInvalidCall;
    // The media list is optional, but when present it is checked before the block is written, so a
    // refused Open leaves the fields below untouched.
    if (param->hostMediaList != nullptr) {
        if (const int result = CheckMediaFolders(param->hostMediaList, modelFolder); result != 0)
            return result;
    }
    param->magic = kXcrMagic;
    // Clearing the whole field first leaves no remains of a longer earlier name, and the copy
    // limit of size minus one keeps the last byte for the terminator.
    std::memset(param->deviceName, 0, sizeof param->deviceName);
    StrNCpyS(param->deviceName, sizeof param->deviceName, traits_.deviceName, sizeof param->deviceName - 1);
    param->deviceKind = traits_.deviceKind;
    if (WritesGeneration())
        param->instrumentGeneration = TheMeasureApp().UseInstrument() == 1 ? ProbeGeneration() : 1;
    return kXcrSuccess;
}

// Works in stages: check the installed files, fill the print fields of the block, load the chart
// data, and build the image only if chartInfo is given. The block may be partly filled when a
// later stage fails.
int CEyeOne::MakeChart(XCR_PARAM* param) {
    if (param == nullptr) return kXcrInvalidCall;
    param->errorDetail = 0;
    CMeasureApp& app = TheMeasureApp();
    CIniCtrl& settings = app.Settings();
    const std::string moduleResources = GetModuleResourceFolder();
    if (!IsFileExist((moduleResources + "/oxtrLabProfile.icm").c_str())) return kXcrMissingFile;

    const std::string operation = settings.ReadKey(GetPlugInResourceFolder() + "/Operation.ini", "OPE");
    app.SetSimulation(StrICmp(Trim(operation, " ").c_str(), "U") == 0 ? 1 : 0);

    // Must come before the loop below, which reads the language folder that this call stores in
    // the settings.
    if (!SetUpLanguageFolder()) return kXcrMissingFile;
    for (const char* file : {"Localize.ini", "Font.ini", "Settings.ini"}) {
        if (!IsFileExist((settings.LanguageFolder() + "/Settings/" + file).c_str())) return kXcrMissingFile;
    }

    const std::string model = FieldText(param->printerModel, sizeof param->printerModel);
    const std::string modelFolder = ModelFolderOf(param);
    // A path exactly as long as the field is refused as well, because the terminator needs one
    // byte: a 260-byte field would take at most 259 characters.
    const std::string chartImagePath = modelFolder + "/" + traits_.chartImageName;
    // The canvas path must fit the block's field whole; nothing is written otherwise.
    if (modelFolder.empty() || chartImagePath.size() >= sizeof param->chartImagePath) return kXcrInvalidCall;
    const std::string calibIndex = FieldText(param->baseCalibIndex, sizeof param->baseCalibIndex);
    // Checked here because the index becomes a folder name in chartDataFolder_ further down.
    if (!IsCalibIndex(calibIndex)) return kXcrInvalidCall;

    // atoi turns a missing or non-numeric entry into 0 rather than an error; the same holds for
    // BackColor and the margins below.
    param->printSize = std::atoi(settings.ReadSectionKey("Settings.ini", model, "PrintSize").c_str());
    // Set ahead of the PrinterModel.ini reads below, which name the file without a folder.
    settings.SetModelFolder(modelFolder);

    const auto logo = SplitNumbers(settings.ReadKey("PrinterModel.ini", "LogoPos"), 2);
    param->logoX = logo[0];
    param->logoY = logo[1];
    const auto text = SplitNumbers(settings.ReadKey("PrinterModel.ini", "TextRect"), 4);
    param->textLeft = text[0];
    param->textTop = text[1];
    param->textRight = text[2];
    param->textBottom = text[3];

    // The zero fill supplies the terminator, since memcpy copies the characters alone and the
    // length check left at least one byte over.
    std::memset(param->chartImagePath, 0, sizeof param->chartImagePath);
    std::memcpy(param->chartImagePath, chartImagePath.data(), chartImagePath.size());
    // Index "12" gives the model folder plus "/12/", an empty index the model folder plus "/". The
    // trailing slash matters: the loaders append bare file names.
    chartDataFolder_ = modelFolder + "/" + (calibIndex.empty() ? "" : calibIndex + "/");

    // Needs chartDataFolder_ from the line above. Checking all the files up front reports an
    // incomplete installation before any of them is parsed.
    for (const std::string& path : RequiredChartFiles(chartImagePath, modelFolder)) {
        if (!IsFileExist(path.c_str())) return kXcrMissingFile;
    }

    // LoadGrad passes this text to the reader as the column selection, so it has to be read first.
    fieldSelection_ = settings.ReadKey("PrinterModel.ini", "GradFormat");
    if (const int result = LoadGrad(param); result != 0) return result;

    // Drops the object of an earlier chart, which would otherwise survive when blackInkFlag is
    // negative and no new one is made.
    identification_.reset();
    if (param->blackInkFlag >= 0) {
        ChartIdSource source;
        MakeChartIDSource(param, &source);
        ChartIdLayout layout;
        if (const int result = LoadChartID(param, modelFolder, layout); result != 0) return result;
        identification_ = std::make_unique<CIdentifyChartID>(&source, &layout, 4);
    }

    param->backColor =
        static_cast<int16_t>(std::atoi(settings.ReadKey("PrinterModel.ini", "BackColor").c_str()));
    param->topMargin = std::atoi(settings.ReadSectionKey("PrinterModel.ini", "Margin", "Top").c_str());
    param->leftMargin = std::atoi(settings.ReadSectionKey("PrinterModel.ini", "Margin", "Left").c_str());

    // A caller without chartInfo stops here with success, having received the patch count, ink
    // code, positions and margins but no image.
    if (param->chartInfo == nullptr) return kXcrSuccess;
    // A negative blackInkFlag leaves no identification object, so such a request ends here: the
    // total patch count below cannot be worked out without one.
    if (!identification_) return kXcrOutOfMemory;

    int rowLength = -1;
    if (const int result = LoadTargets(param, ChartTargetKind(), &rowLength); result != 0) return result;
    ChartLayout layout;
    // Starts as the row length from the target file; TotalCount receives its address and can
    // change it, so the value after the call is the one to use.
    int stripLength = rowLength;
    const int total = identification_->TotalCount(patchCount_, &stripLength);
    // The total has to cover the chart's own patches, or CopyDeviceValues would write past the
    // array sized from it. The INT16_MAX limit protects the narrowing of the strip length just
    // below.
    if (total <= 0 || total < patchCount_ || stripLength > INT16_MAX) return kXcrInternal;
    layout.chartPatchCount = total;
    layout.rowLength = static_cast<int16_t>(stripLength);
    layout.valueCount = static_cast<int16_t>(valueCount_);
    layout.fieldSelection = fieldSelection_;
    // One flat array, valueCount_ entries per patch: 100 patches with 4 values give 400 entries
    // and, at 4 bytes each, 1600 valueBytes.
    layout.values.assign(static_cast<size_t>(total) * static_cast<size_t>(valueCount_), 0);
    layout.valueBytes = static_cast<int32_t>(layout.values.size() * 4);
    // The chart's patches go in first, packed at the front; only then can the identification
    // object add its own values to the same array.
    CopyDeviceValues(layout.values.data());
    if (const int result = AddIdentificationValues(total, stripLength, layout.values.data()); result != 0) {
        return result;
    }
    layout.chartImageFile =
        moduleResources + (param->checkChartFlag == 1 ? "/Checkchart.tif" : "/Testchart.tif");

    CTiffParameter chart(settings);
    return chart.Build(param, param->chartInfo, settings.LanguageFolder() + "/Settings/Localize.ini",
                       modelFolder, layout, chartItems_);
}

std::vector<std::string> CEyeOne::RequiredChartFiles(const std::string& chartImagePath,
                                                     const std::string& modelFolder) const {
    return {chartImagePath,
            chartDataFolder_ + "Grad.txt",
            chartDataFolder_ + "Target.txt",
            chartDataFolder_ + "Target_UV.txt",
            modelFolder + "/TiffGrad.txt",
            modelFolder + "/TiffSettings.ini",
            modelFolder + "/PrinterModel.ini"};
}

// ---------------------------------------------------------------------------
// Chart files

int CEyeOne::LoadTargets(XCR_PARAM* param, int filterKind, int* rowLength) {
    // Compares the target file with the patch count from LoadGrad, collects header faults as
    // detail bits and fills targets_. Filter kind 0 selects the UV file and 1 the other one.
    if (param == nullptr) return kXcrInvalidCall;
    param->errorDetail = 0;
    int32_t detail = 0;
    // Resized before the checks, so after a failure targets_ holds zero rows or partial data
    // instead of an earlier chart's values.
    targets_.assign(static_cast<size_t>(std::max(patchCount_, 0)), LabValue{});
    if (filterKind != 0 && filterKind != 1) {
        param->errorDetail = kDetailUnknownFilter;
        return kXcrUnknownFilter;
    }
    CMeasFile file;
    const std::string path = chartDataFolder_ + (filterKind == 0 ? "Target_UV.txt" : "Target.txt");
    int result = MapReadResult(file, file.Read(path.c_str(), "LAB_L\tLAB_A\tLAB_B"), &detail);
    // A format error does not return yet: the header checks below still run so that the caller
    // gets their bits as well.
    if (result != 0 && result != kXcrFileFormat) {
        param->errorDetail = detail;
        return result;
    }
    MeasHeader header;
    file.GetHeader(&header);
    if (rowLength != nullptr) *rowLength = header.rowLength;
    const auto fail = [&](int32_t bit) {
        detail |= bit;
        result = kXcrFileFormat;
    };
    if (!SameText(Trim(header.instrument, " \t\""), traits_.instrumentation)) fail(kDetailInstrument);
    // Targets and device values are paired by patch position, so both files must state the same
    // number of sets.
    if (header.numberOfSets < 1 || header.numberOfSets != patchCount_) fail(kDetailSets);
    if (header.rowLength < 1) fail(kDetailRowLength);
    // kDetailNoSource alone means that no source was seen; with a low bit it names the condition
    // that differs. A wrong observer together with a wrong white base gives 0x800 | 0x2 | 0x4 =
    // 0x806.
    if (header.sourceSeen == 0) {
        fail(kDetailNoSource);
    } else {
        if (header.illumination != 0) fail(kDetailNoSource | 0x1);
        if (header.observer != 0) fail(kDetailNoSource | 0x2);
        if (header.whiteBase != 0) fail(kDetailNoSource | 0x4);
        if (!FilterAccepted(header.filter, filterKind)) fail(kDetailNoSource | 0x8);
    }
    // Rows are read whenever the counts agree, even after another check failed, so targets_ can be
    // filled although an error is returned.
    if (header.numberOfSets == patchCount_) {
        std::vector<LabValue> rows;
        if (const int rowsResult = file.GetRows(rows); rowsResult != 0) {
            result = file.MapErrorFlags(rowsResult, &detail);
        } else {
            // The smaller of the two sizes is copied, so a file with fewer or more rows than
            // announced cannot overrun either array.
            std::copy_n(rows.begin(), std::min(rows.size(), targets_.size()), targets_.begin());
        }
    }
    param->errorDetail = detail;
    return result;
}

int CEyeOne::LoadGrad(XCR_PARAM* param) {
    if (param == nullptr) return kXcrInvalidCall;
    param->errorDetail = 0;
    int32_t detail = 0;
    CGradFile file;
    int result = MapReadResult(
        file, file.Read((chartDataFolder_ + "Grad.txt").c_str(), fieldSelection_.c_str()), &detail);
    if (result != 0 && result != kXcrFileFormat) {
        param->errorDetail = detail;
        return result;
    }
    GradHeader header;
    file.GetHeader(&header);
    if (header.numberOfSets < 1) detail |= kDetailSets;
    if (header.numberOfGrad < 1) detail |= kDetailGrad;
    // The program sizes its device-value array by the ink type's channel count, so a
    // selection of more columns than that would overrun it.
    if (header.inkType < 0 || header.selectedCount > GetChannelCount(header.inkType))
        detail |= kDetailInkType;
    if (detail != 0) {
        param->errorDetail = detail;
        return kXcrFileFormat;
    }
    // The members change only after the header has passed, so a rejected header leaves the
    // previous counts in place. From here patchCount_ is at least 1.
    patchCount_ = header.numberOfSets;
    inkType_ = header.inkType;
    valueCount_ = header.selectedCount;
    param->inkCountCode = inkType_;
    param->patchCount = patchCount_;
    deviceValues_.assign(static_cast<size_t>(patchCount_), GradRow{});
    if (const int rowsResult = file.GetRows(deviceValues_); rowsResult != 0) {
        result = file.MapErrorFlags(rowsResult, &detail);
        param->errorDetail = detail;
        return result;
    }
    return kXcrSuccess;
}

int CEyeOne::LoadChartID(XCR_PARAM* param, const std::string& modelFolder, ChartIdLayout& layout) {
    if (param == nullptr) return kXcrInvalidCall;
    param->errorDetail = 0;
    int32_t detail = 0;
    CChartIDFile file;
    const int result = MapReadResult(
        file, file.Read((modelFolder + "/ChartID.txt").c_str(), "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K"), &detail);
    if (result != 0 && result != kXcrFileFormat) {
        param->errorDetail = detail;
        return result;
    }
    ChartIdHeader header;
    file.GetIDHeader(&header);
    if (header.numberOfGrad < 1) detail |= kDetailGrad;
    if (header.addRowLength < 0) detail |= 0x400;
    if (header.addRowNum < 0) detail |= 0x40000;
    // Both positions may be -1, unlike the other numbers here, which must not be negative.
    if (header.idRowPos < -1) detail |= 0x80000;
    if (header.idColPos < -1) detail |= 0x100000;
    if (header.idThreshold < 0) detail |= 0x200000;
    if (header.idInterpolation < 0) detail |= 0x400000;
    // Stricter than a plain detail test: a format result from the reader is refused even if no bit
    // was set.
    if (result != 0 || detail != 0) {
        param->errorDetail = detail;
        return kXcrFileFormat;
    }
    std::vector<GradRow> rows;
    if (const int rowsResult = file.GetRows(rows); rowsResult != 0) {
        const int mapped = file.MapErrorFlags(rowsResult, &detail);
        param->errorDetail = detail;
        return mapped;
    }
    // Flattens the rows to four values each, so row 2, column 1 lands at index 2 * 4 + 1 = 9.
    identificationValues_.assign(rows.size() * 4, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < 4; ++c) identificationValues_[r * 4 + c] = static_cast<int16_t>(rows[r][c]);
    }
    // The layout is written only once everything has loaded; on an error the caller's object stays
    // as it was.
    layout.header = header;
    layout.colourTable = identificationValues_;
    return kXcrSuccess;
}

// ---------------------------------------------------------------------------
// Results and buffers

int CEyeOne::Measure(XCR_PARAM*) {
    // The base class has no measurement of its own and refuses the call whatever the block holds.
    return kXcrInvalidCall;
}

int CEyeOne::GetResults(XCR_PARAM* param) {
    // Needs a loaded chart and a finished measurement; after Close these buffers are empty and the
    // call is refused.
    if (param == nullptr || measured_.empty() || targets_.empty() || deviceValues_.empty())
        return kXcrInvalidCall;
    if (param->deviceValues == nullptr || param->targetValues == nullptr ||
        param->measuredValues == nullptr) {
        return kXcrInvalidCall;
    }
    const size_t patches = static_cast<size_t>(patchCount_);
    // The caller's arrays must have room for patchCount_ Lab rows, and the device array for
    // patchCount_ times valueCount_ entries; the block carries no sizes to check here.
    std::memcpy(param->measuredValues, measured_.data(),
                std::min(patches, measured_.size()) * sizeof(LabValue));
    CopyTargets(param);
    CopyDeviceValues(param->deviceValues);
    return kXcrSuccess;
}

int CEyeOne::Close(XCR_PARAM* param) {
    // Buffers are dropped before the block is looked at, so even a null param empties the device.
    FreeBuffers();
    return param == nullptr ? kXcrInvalidCall : kXcrSuccess;
}

void CEyeOne::FreeBuffers() {
    // The counts and folder names are kept. The copy helpers stay within bounds regardless,
    // because they limit themselves to the sizes of these now empty vectors.
    targets_ = {};
    measured_ = {};
    deviceValues_ = {};
    identificationValues_ = {};
    chartItems_ = {};
    identification_.reset();
}

void CEyeOne::CopyTargets(XCR_PARAM* param) const {
    if (param == nullptr || param->targetValues == nullptr) return;
    const size_t patches = std::min(static_cast<size_t>(std::max(patchCount_, 0)), targets_.size());
    std::memcpy(param->targetValues, targets_.data(), patches * sizeof(LabValue));
}

void CEyeOne::CopyDeviceValues(int32_t* destination) const {
    if (destination == nullptr) return;
    // Source rows have kGradColumns slots but the destination is packed to the selected width:
    // with 4 values, patch 3 starts at entry 12. The clamp keeps the read inside a row.
    const size_t width = static_cast<size_t>(std::clamp(valueCount_, 0, kGradColumns));
    const size_t patches = std::min(static_cast<size_t>(std::max(patchCount_, 0)), deviceValues_.size());
    for (size_t p = 0; p < patches; ++p)
        std::copy_n(deviceValues_[p].begin(), width, destination + p * width);
}

int CEyeOne::MakeChartIDSource(const XCR_PARAM* param, ChartIdSource* source) {
    if (param == nullptr || source == nullptr) return kXcrInvalidCall;
    *source = ChartIdSource{};
    source->flag = param->blackInkFlag;
    // This takes calibIndex, whereas the chart folder and the instrument naming use
    // baseCalibIndex.
    std::memcpy(source->entryIndex, param->calibIndex, sizeof source->entryIndex);
    std::memcpy(source->serial, param->printerSerial, sizeof source->serial);
    source->checkChart = param->checkChartFlag;
    return kXcrSuccess;
}

void CEyeOne::NameChartToInstrument(const XCR_PARAM* param, const std::string& libraryPath) {
    if (param == nullptr) return;
    // The library once more: the loader counts it and hands back the one already bound.
    platform::Module library;
    // Naming the chart is best effort: a library that does not load or lacks the function ends the
    // call without an error.
    if (!library.Load(libraryPath)) return;
    using ChartToMeasureFn = void (*)(const char* driver, const char* serial, const char* calibIndex);
    if (const auto name = library.Function<ChartToMeasureFn>("SIM_ChartToMeasure"); name != nullptr) {
        // The temporary strings live until the end of this full expression, so the pointers are
        // valid for the duration of the call only.
        name(FieldText(param->printerModel, sizeof param->printerModel).c_str(),
             FieldText(param->printerSerial, sizeof param->printerSerial).c_str(),
             FieldText(param->baseCalibIndex, sizeof param->baseCalibIndex).c_str());
    }
}

int CEyeOne::MapIdentifyResult(int result) {
    switch (result) {
        case kIdOk:
            return kXcrSuccess;
        case kIdFailed:
            return kXcrInvalidCall;
        case kIdNoMemory:
            return kXcrOutOfMemory;
        // A mismatch would also land here as an internal error, which is why VerifyChartID picks
        // it out before mapping.
        default:
            return kXcrInternal;
    }
}

int CEyeOne::AddIdentificationValues(int totalCount, int rowLength, int32_t* values) {
    if (values == nullptr || !identification_) return kXcrInvalidCall;
    // The array must hold totalCount times valueCount_ entries, as MakeChart allocates it.
    return MapIdentifyResult(
        identification_->InsertIdDeviceValues(totalCount, rowLength, valueCount_, values));
}

int CEyeOne::InsertIdentificationTargets(const ScanRequest& request) {
    if (request.param == nullptr || request.sheetTargets == nullptr ||
        request.param->targetValues == nullptr || request.identification == nullptr) {
        return kXcrInvalidCall;
    }
    // Like the other scan helpers, this uses the identification object carried by the request, not
    // the member that MakeChart created.
    return MapIdentifyResult(request.identification->InsertIdTargets(
        request.totalCount, request.rowLength, request.param->targetValues, request.sheetTargets, nullptr));
}

int CEyeOne::VerifyChartID(const ScanRequest& request) const {
    if (request.sheetMeasured == nullptr || request.identification == nullptr) return kXcrInvalidCall;
    const int result = request.identification->Verify(request.totalCount, request.rowLength, request.sheetMeasured);
    return result == kIdMismatch ? kXcrChartMismatch : MapIdentifyResult(result);
}

int CEyeOne::StripIdentificationPatches(const ScanRequest& request) {
    if (request.param == nullptr || request.sheetMeasured == nullptr ||
        request.param->measuredValues == nullptr || request.identification == nullptr) {
        return kXcrInvalidCall;
    }
    measured_.assign(static_cast<size_t>(std::max(patchCount_, 0)), LabValue{});
    // The identification object writes into measured_ through a pointer to its first row, so there
    // must be at least one patch; LoadGrad accepts no smaller count.
    const int result = request.identification->RemoveIdPatches(
        request.totalCount, request.rowLength, request.sheetMeasured, measured_.front().data());
    // The readings go to the block even when removal reports an error, so the caller must look at
    // the result before using them.
    std::memcpy(request.param->measuredValues, measured_.data(), measured_.size() * sizeof(LabValue));
    return MapIdentifyResult(result);
}

// Only the first two letters count, in either case, so "uv" and "UV-cut" both match. The kind set
// here is the one LoadTargets expects: 0 reads Target_UV.txt, 1 reads Target.txt. On false the
// outputs are left unwritten.
bool SelectFilterTargets(const char* filterSlot, int16_t* filter, int* filterKind) {
    if (filterSlot == nullptr) return false;
    if (strncasecmp(filterSlot, "UV", 2) == 0) {
        *filter = 2;
        *filterKind = 0;
        return true;
    }
    if (strncasecmp(filterSlot, "No", 2) == 0) {
        *filter = 1;
        *filterKind = 1;
        return true;
    }
    return false;
}

int CEyeOne::ResultDialogOutcome(int shown, const ScanRequest& request) {
    switch (shown) {
        case 1:
            return StripIdentificationPatches(request);
        case 2:
            return kXcrCancelled;
        case 3:
            return kXcrInternal;
        // Values other than 1, 2 and 3, including 0, are handed back unchanged as the result.
        default:
            return shown;
    }
}

// ---------------------------------------------------------------------------
// Entry point

void RunXcrEntry(uint32_t operation, XCR_PARAM* param, int32_t* result, std::unique_ptr<IXCRPlug>& device,
                 std::unique_ptr<IXCRPlug> (*create)()) {
    if (result == nullptr) return;
    *result = kXcrSuccess;
    // An operation outside the range is ignored: the result stays success and the device is not
    // touched.
    if (operation < kXcrOpen || operation > kXcrClose) return;
    try {
        if (operation == kXcrOpen) {
            // A second Open without a Close reuses the existing device. The device is also kept
            // when its Open fails, so a later Close can still destroy it.
            if (!device) device = create();
            if (!device) {
                *result = kXcrOutOfMemory;
                return;
            }
            *result = device->Open(param);
            return;
        }
        if (!device) {
            *result = kXcrInvalidCall;
            return;
        }
        switch (operation) {
            case kXcrMakeChart:
                *result = device->MakeChart(param);
                break;
            case kXcrMeasure:
                *result = device->Measure(param);
                break;
            case kXcrGetResults:
                *result = device->GetResults(param);
                break;
            // Close arrives here. The device is destroyed whatever Close returned, so the next
            // useful operation is an Open.
            default:
                *result = device->Close(param);
                device.reset();
                break;
        }
    } catch (const std::bad_alloc&) {
        *result = kXcrOutOfMemory;
        // An exception inside Close skips the reset in the switch, so it is repeated in both
        // handlers; otherwise a half-closed device would serve the next Open.
        if (operation == kXcrClose) device.reset();
    } catch (const std::exception&) {
        *result = kXcrInternal;
        if (operation == kXcrClose) device.reset();
    }
}

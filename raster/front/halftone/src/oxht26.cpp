// Colour set-up of the wrapper: the parameter records, the option lists, the colour objects fed from
// the numbered resource files, the built-in grid, and their release.

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "cal_data_item.h"
#include "oxht.h"
#include "resource_file.h"

namespace {

constexpr int32_t kRecordVersion = 0x50000;
constexpr int32_t kBorderPixels = 16;
constexpr int32_t kAdjustDefaults[9] = {0, 0, 220, 0, 0, 0, 0, 0, 0};
// The printer values of option 514 are read up to byte 130 (a count of at most 128 from byte 3); a
// shorter file is padded with zero values so that the engine never reads beyond the copy.
constexpr size_t kPrinterValuesBytes = 131;

// Copies a calibration-data file into the list; false when it cannot be read.
bool AddCalibData(const std::string& path, int32_t code, Rc5CmmMiscCL* options) {
    CalDataItem item;
    item.SetPath(path);
    // The option code alone decides how the file is loaded and whether it is padded.
    const bool calibrationFile = code == kCmOptionCalibFile;
    if (!item.Load(calibrationFile ? plugin::JobDataKind::kCalibrationFile : plugin::JobDataKind::kPrinterData))
        return false;
    std::vector<uint8_t> copy = item.data();
    // A 40-byte file of printer values grows to 131 bytes; a longer one keeps its length, and so
    // does a calibration file.
    if (!calibrationFile && copy.size() < kPrinterValuesBytes) copy.resize(kPrinterValuesBytes, 0);
    options->AddBuffer(code, std::move(copy));
    return true;
}

// A calibration the job asked for but the colour engine left out (a refused file,
// printer values that select nothing) prints the page uncalibrated; the
// diagnostics say so, so that a chart printed that way can be traced.
void ReportUnappliedCalibration(const ParaSetCL& para, const CmTable* table, int index) {
    // A null table means the output is not a lookup table, so nothing is reported. The table has
    // one flag for both files, so either every requested file is named or none is.
    if (table == nullptr || table->calibrated != 0) return;
    for (const std::optional<std::string>* item : {&para.calibData1, &para.calibData2}) {
        if (*item) {
            std::fprintf(stderr,
                         "calibration data %s was not applied to colour table %d: printing uncalibrated\n",
                         (*item)->c_str(), index);
        }
    }
}

}  // namespace

// Options are appended as they are checked, so a refusal leaves the list partly filled; SetupCm
// then returns before the list reaches CmNew.
bool BuildColourOptions(const ParaSetCL& para, Rc5CmmMiscCL* options) {
    try {
        if (para.inkId) options->AddBuffer(kCmOptionInkIds, {para.inkId->begin(), para.inkId->end()});
        if (para.iwId) {
            if (para.iwId->empty()) return false;
            // The buffer is a count byte followed by the codes: three codes give four bytes, the
            // first being 3. An empty set is refused above.
            std::vector<uint8_t> buffer{static_cast<uint8_t>(para.iwId->size())};
            buffer.insert(buffer.end(), para.iwId->begin(), para.iwId->end());
            options->AddBuffer(kCmOptionIdCodes, std::move(buffer));
        }
        if (para.gamma) options->AddValue(kCmOptionGamma, *para.gamma);
        if (para.toneMode == 2) {
            std::fputs("CMYK tone curve not support\n", stderr);
            return false;
        }
        if (para.toneMode != 0 && para.toneMode != 1) return false;
        if (para.toneMode == 1) {
            options->AddBuffer(kCmOptionToneCurve, {para.toneTable.begin(), para.toneTable.end()});
        }
        if (para.dutyFactor) options->AddValue(kCmOptionDuty, *para.dutyFactor);
        // A negative clearOff means the option is not given, while 0 is a real value and is sent.
        if (para.clearOff >= 0) options->AddByte(kCmOptionClearOff, static_cast<uint8_t>(para.clearOff));
        if (para.calibData1 && !AddCalibData(*para.calibData1, kCmOptionCalibFile, options)) return false;
        if (para.calibData2 && !AddCalibData(*para.calibData2, kCmOptionPrinterCalib, options)) return false;
    } catch (const std::bad_alloc&) {
        std::fputs("memory allocate error\n", stderr);
        // Leaves SetupCm as an int exception, not as a result code, since nothing there catches
        // it.
        throw 3;
    }
    return true;
}

Oxht26::Oxht26() = default;

// Runs before the members are destroyed, so the colour objects are deleted while the option lists
// and parameter records still exist.
Oxht26::~Oxht26() {
    Finish();
}

// Builds the record in a local copy, so a refusal (fast720 set, or a border unit other than 0 or
// 1) leaves the stored one untouched.
bool Oxht26::FillHalftoneParam(const PageRecord& page, const ParaSetCL& para) {
    if (page.fast720 != 0) return false;
    HalftoneParam p{};
    p.mode = page.htType;
    p.subMode = page.htSubType;
    p.inputKind = page.inputLayout;
    p.inkSetType = page.outputType;
    p.hRes = page.hRes;
    p.vRes = page.vRes;
    p.outputBits = page.outputBits;
    p.replicationMode = page.hConversion;
    p.secondOutput = page.vConversion;
    p.lineCapacity = page.lineWidth;
    p.edgeValue = page.edge;
    p.recordVersion = kRecordVersion;
    p.paramWord52 = para.outputLines;
    if (para.border.unit == 0) {
        p.borderFlag = 0;
    } else if (para.border.unit == 1) {
        p.borderFlag = kBorderPixels;
    } else {
        return false;
    }
    for (int k = 0; k < 4; ++k) p.borderNumbers[k] = para.border.numbers[k];
    p.extraResource = static_cast<int32_t>(para.border.hexValue);
    // Replaces the whole record, including the mode. A value from SetHtTypeX therefore lasts only
    // if it is set after the first successful fill.
    halftoneParam_ = p;
    halftoneParamSet_ = 1;
    return true;
}

int Oxht26::SetupCm(const ColorRecord& color, const PageRecord& page, const ParaSetCL& para, int i) {
    if (i < 0 || i > 1) return kOxhtFailed;
    // Dropping the old table first means that each early return below leaves this index with a
    // null output, never a stale one.
    ReleaseTable(i);
    CmParam& cm = cmParams_[i];
    // The copy relies on both records starting with the same twelve 32-bit words; the assertion
    // catches a change in the size of ColorRecord, but not a reordering.
    static_assert(sizeof(ColorRecord) == 12 * sizeof(int32_t));
    std::memcpy(&cm, &color, sizeof(ColorRecord));
    cm.word48 = cm.word52 = 0;
    options_[i] = std::make_unique<Rc5CmmMiscCL>();
    if (!BuildColourOptions(para, options_[i].get())) return kOxhtOptions;
    cm.optionList = options_[i]->GetList();
    // Both tables share this one member array, which is reset at each set-up. It has to be a
    // member because cm keeps a pointer to it after the call.
    std::copy(std::begin(kAdjustDefaults), std::end(kAdjustDefaults), adjustment_);
    cm.adjustment = reinterpret_cast<CmAdjustParam*>(adjustment_);

    // The halftone record is filled once and shared by both tables; the page of a later call no
    // longer affects it, and Finish does not reset it.
    if (!halftoneParamSet_ && !FillHalftoneParam(page, para)) return kOxhtParamRefused;

    int32_t next = kNoResource;
    int32_t status = CmNew(&cm, &halftoneParam_, 0, &next, &colourObjects_[i]);
    if (status != 0) {
        std::fprintf(stderr, "error CmNew. error code == %xh\n", static_cast<unsigned>(status));
        colourObjects_[i] = nullptr;
        outputs_[i] = nullptr;
        return kOxhtFailed;
    }
    // The engine asks for resources one at a time: next holds the wanted number, and each
    // CmSetResource call replaces it until kNoResource ends the loop. A resource that cannot be
    // loaded becomes status -1, which skips the engine error message but still deletes the object.
    while (next != kNoResource) {
        std::unique_ptr<ResourceFile> resource = LoadResource(para, next);
        status =
            resource ? CmSetResource(colourObjects_[i], resource->buffer.data(), resource->size, &next) : -1;
        FreeResource(resource);
        if (status != 0) {
            if (status != -1) {
                std::fprintf(stderr, "\nerror CmSetResource. error code == %xh\n",
                             static_cast<unsigned>(status));
            }
            CmDelete(colourObjects_[i]);
            colourObjects_[i] = nullptr;
            outputs_[i] = nullptr;
            return kOxhtResource;
        }
    }
    outputs_[i] = CmGetOutput(colourObjects_[i]);
    ReportUnappliedCalibration(para, Table(i), i);
    return kOxhtOk;
}

// A bad index is ignored, and an output type without a built-in grid leaves the index empty;
// neither is reported. The halftone record is not filled here, so Run still needs a SetupCm call
// that filled it.
void Oxht26::SetupGrid(const PageRecord& page, int i) {
    if (i < 0 || i > 1) return;
    ReleaseTable(i);
    grids_[i] = MakeBuiltinGrid(page.outputType);
    if (!grids_[i]) return;
    // Wraps the grid in the same form as a colour object's output, so Table and the halftone
    // library take either. It points into grids_[i], so the two must be cleared together.
    gridOutputs_[i] = {kCmEngineLookupTable, &grids_[i]->table};
    outputs_[i] = &gridOutputs_[i];
}

void Oxht26::ReleaseTable(int i) {
    if (colourObjects_[i]) CmDelete(colourObjects_[i]);
    colourObjects_[i] = nullptr;
    grids_[i].reset();
    outputs_[i] = nullptr;
}

// Deletes both objects even if the first deletion fails, and returns the first non-zero engine
// status: 3 then 7 gives 3. A second call finds nothing to delete and returns 0, which the
// destructor relies on after an explicit Finish.
int Oxht26::Finish() {
    int first = 0;
    for (int i = 0; i < 2; ++i) {
        if (colourObjects_[i]) {
            const int status = CmDelete(colourObjects_[i]);
            if (first == 0) first = status;
            colourObjects_[i] = nullptr;
        }
        grids_[i].reset();
        outputs_[i] = nullptr;
    }
    return first;
}

// The engine flag is checked before the cast, because colourTable is read as a CmTable only for
// the lookup-table engine.
const CmTable* Oxht26::Table(int i) const {
    if (i < 0 || i > 1 || !outputs_[i] || outputs_[i]->engineFlag != kCmEngineLookupTable) return nullptr;
    return static_cast<const CmTable*>(outputs_[i]->colourTable);
}

// Same request loop as in SetupCm, for the halftone object. On success the caller owns the handle
// and must pass it to HalftoneDelete; on failure it has been deleted already and is null.
bool get_zavo_resource(HalftoneParam* param, CmOutput* outputs[2], const ParaSetCL& para,
                       HalftoneObject** handle) {
    int32_t next = kNoResource;
    *handle = nullptr;
    int32_t status = HalftoneNew(param, outputs, 0, &next, handle);
    if (status != 0) {
        std::fprintf(stderr, "HalftoneNew error. error code == %xh\n", static_cast<unsigned>(status));
        *handle = nullptr;
        return false;
    }
    while (next != kNoResource) {
        std::unique_ptr<ResourceFile> resource = LoadResource(para, next);
        if (!resource) {
            std::fputs("\nResource Error in get_zavo_resource\n", stderr);
            HalftoneDelete(*handle);
            *handle = nullptr;
            return false;
        }
        status = HalftoneSetResource(*handle, resource->buffer.data(), resource->size, &next);
        FreeResource(resource);
        if (status != 0) {
            std::fprintf(stderr, "\nHalftoneSetResource error. error code == %xh\n",
                         static_cast<unsigned>(status));
            HalftoneDelete(*handle);
            *handle = nullptr;
            return false;
        }
    }
    return true;
}

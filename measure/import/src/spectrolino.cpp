/*
 * Turns a measurement file chosen by the operator into the chart's measured values. Measure checks
 * the block and catches exceptions around RunMeasure, which asks for the file, reads it into
 * chartScan_, and reads the matching target file into targets_ through the same
 * ReadMeasurementFile. Patch count, row length and filter of both must agree before the
 * identification patches are verified and the result dialog is shown. The chart has to exist
 * first, since identification_ and patchCount_ are used throughout.
 */
#include "measure/import/spectrolino.h"

#include <QFileInfo>
#include <cstring>
#include <filesystem>
#include <new>

#include "common/files.h"
#include "measure/core/ui/dialog_support.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace {

// Bits for errorDetail, combined when several checks fail. kDetailFilter is kDetailNoSource with
// the 0x8 bit added, so a wrong filter also sets the source bit.
constexpr int32_t kDetailUnknownFilter = 0x8;
constexpr int32_t kDetailInstrument = 0x10;
constexpr int32_t kDetailSets = 0x80;
constexpr int32_t kDetailRowLength = 0x400;
constexpr int32_t kDetailNoSource = 0x800;
constexpr int32_t kDetailFilter = 0x808;
constexpr int kTextTitle = 0;
constexpr int kTextMismatchQuestion = 800;
// The last-folder file holds a folder of at most this many bytes.
constexpr size_t kLastFolderBytes = 259;

// Trim strips only the ends of a name, so the spelling with an inner space needs its own entry.
constexpr const char* kAcceptedInstruments[] = {"Spectrolino", "SpectroScan", "SpectroScanT", "SpectroScan T"};

// Strips blanks and quotation marks from both ends, so a quoted "SpectroScan T" keeps only its
// inner space. A text of nothing else gives an empty string.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\"";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool AcceptedInstrument(const char* name, size_t size) {
    // strnlen stops at the field's size, so a name that fills the field without a terminator is
    // not read past its end.
    const std::string trimmed = Trim(std::string(name, strnlen(name, size)));
    for (const char* accepted : kAcceptedInstruments)
        if (SameText(trimmed, accepted)) return true;
    return false;
}

std::string LastFolderFile(const std::string& settingsFolder) {
    return settingsFolder + "/EnvSet.dat";
}

// The remembered folder when it is still a folder, else the documents folder.
std::string StartFolder(const std::string& settingsFolder) {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(LastFolderFile(settingsFolder), bytes, 1 << 16) == 0) {
        // Cut to the length limit first and then at the first zero byte, if there is one. An empty
        // or vanished folder falls through to the documents folder.
        const std::string folder(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kLastFolderBytes)));
        const std::string text = folder.substr(0, folder.find('\0'));
        if (!text.empty() && IsDirectory(text.c_str())) return text;
    }
    return platform::DocumentsFolder().string();
}

}  // namespace

// For example, /data/run/scan.txt gives /data/run/, and a bare scan.txt gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string CSpectrolino::SettingsFolder() const {
    return (platform::CommonAppDataFolder() / "ORVEX" / "ORVEX Tresselon" / "OXTRSpectrolino").string();
}

// Reads the file, then checks its header and gathers every mismatch in the detail bits instead of
// stopping at the first, so the caller can report them together. The output values are set even
// when a check fails later. errorDetail is written on failure only; on success the caller's value
// stays.
int CSpectrolino::ReadMeasurementFile(XCR_PARAM* param, int mode, const char* path, int* patchCount, int* filter,
                                      int* rowLength) {
    if (param == nullptr || path == nullptr) return kXcrInvalidCall;
    int32_t detail = 0;
    CMeasFile file;
    int result = file.Read(path, "LAB_L\tLAB_A\tLAB_B");
    if (result != 0) {
        result = file.MapErrorFlags(result, &detail);
        // A format error goes on to the header checks, which may add more detail bits; other read
        // errors end here, before the outputs are set.
        if (result != kXcrFileFormat) {
            param->errorDetail = detail;
            return result;
        }
    }
    MeasHeader header{};
    file.GetHeader(&header);
    // The rows the file holds, when as many as its header names.
    std::vector<LabValue> rows;
    const int rowsResult = file.GetRows(rows);
    if (patchCount != nullptr) *patchCount = header.numberOfSets;
    if (rowLength != nullptr) *rowLength = header.rowLength;
    if (filter != nullptr) *filter = header.filter;

    const auto fail = [&](int32_t bits) {
        detail |= bits;
        result = kXcrFileFormat;
    };
    if (!AcceptedInstrument(header.instrument, sizeof header.instrument)) fail(kDetailInstrument);
    if (mode == kReadTargets) {
        // A target file must have exactly the chart's patchCount_ rows. An imported file needs
        // only one here; RunMeasure compares its count once the total is known.
        if (header.numberOfSets < 1 || header.numberOfSets != patchCount_) fail(kDetailSets);
    } else if (header.numberOfSets >= 1) {
        // Sized only by rows that arrived: the header's count alone may name billions of them.
        chartScan_.assign(rowsResult == 0 ? rows.size() : 0, LabValue{});
    } else {
        fail(kDetailSets);
    }
    if (header.rowLength < 1) fail(kDetailRowLength);
    if (header.sourceSeen == 0) {
        fail(kDetailNoSource);
    } else {
        // Looked at only when the header named its source. If both illumination and observer are
        // wrong, the detail is 0x800 | 0x1 | 0x2 = 0x803.
        if (header.illumination != 0) fail(kDetailNoSource | 0x1);
        if (header.observer != 0) fail(kDetailNoSource | 0x2);
        if (header.whiteBase != 0) fail(kDetailNoSource | 0x4);
        if (header.filter != 0 && header.filter != 1) fail(kDetailFilter);
    }
    // Import copies rows only when all checks passed. Target mode goes on after a failed header
    // check, but the failure is still returned below.
    if (mode == kReadTargets || result == 0) {
        if (rowsResult != 0) {
            result = file.MapErrorFlags(rowsResult, &detail);
        } else if (mode == kReadTargets) {
            // A negative patchCount_ would become a huge size_t, hence the max. Targets without a
            // row stay zero.
            targets_.assign(static_cast<size_t>(std::max(patchCount_, 0)), LabValue{});
            std::copy_n(rows.begin(), std::min(rows.size(), targets_.size()), targets_.begin());
        } else {
            std::copy_n(rows.begin(), std::min(rows.size(), chartScan_.size()), chartScan_.begin());
        }
        if (result == 0) return 0;
    }
    param->errorDetail = detail;
    return result;
}

// filterKind works both ways: on entry it picks the file, on return it holds the filter that file
// names. RunMeasure compares it with the imported one, so a Target.txt whose header says 0 is
// noticed.
int CSpectrolino::LoadSpectrolinoTargets(XCR_PARAM* param, int* filterKind, int* rowLength) {
    param->errorDetail = 0;
    // Reset before anything can fail, so an early error leaves zeros and not the targets of an
    // earlier call.
    targets_.assign(static_cast<size_t>(std::max(patchCount_, 0)), LabValue{});
    if (*filterKind != 0 && *filterKind != 1) {
        param->errorDetail = kDetailUnknownFilter;
        return kXcrUnknownFilter;
    }
    const std::string path = chartDataFolder_ + (*filterKind == 0 ? "Target_UV.txt" : "Target.txt");
    int patches = 0;
    return ReadMeasurementFile(param, kReadTargets, path.c_str(), &patches, filterKind, rowLength);
}

int CSpectrolino::Open(XCR_PARAM* param) {
    // A null block has no generation to keep, so the core decides the result.
    if (param == nullptr) return CEyeOne::Open(param);
    const int32_t generation = param->instrumentGeneration;
    const int result = CEyeOne::Open(param);
    // Put back whatever the result was, because the core's Open may have overwritten it.
    param->instrumentGeneration = generation;
    return result;
}

// Needs a made chart, which supplies identification_, and all three value arrays. Exceptions
// become result codes here and don't reach the caller.
int CSpectrolino::Measure(XCR_PARAM* param) {
    if (param == nullptr || !identification_ || param->deviceValues == nullptr || param->targetValues == nullptr ||
        param->measuredValues == nullptr) {
        return kXcrInvalidCall;
    }
    int result = kXcrInternal;
    try {
        result = RunMeasure(param);
    } catch (const std::bad_alloc&) {
        result = kXcrOutOfMemory;
    } catch (...) {
        result = kXcrInternal;
    }
    // Emptied on every way out of RunMeasure, exceptions included, so ChartScan() holds no rows
    // after Measure returns.
    chartScan_ = {};
    return result;
}

int CSpectrolino::RunMeasure(XCR_PARAM* param) {
    CIniCtrl& settings = TheMeasureApp().Settings();
    QWidget* owner = OwnerOf(param);
    const bool simulation = TheMeasureApp().UseInstrument() == 0;
    if (simulation) {
        platform::ui::MessageBox(owner, "Demo mode", LocalizedText(settings, kTextTitle),
                                 platform::ui::MB_ICONINFORMATION);
    }
    param->errorDetail = 0;
    // -1 stands for not read. An import filter still at -1 is refused by LoadSpectrolinoTargets.
    int importedCount = -1, importedRowLength = -1, targetRowLength = -1, importedFilter = -1;

    const std::string settingsFolder = SettingsFolder();
    std::error_code ignored;
    // Failure is ignored on purpose here and in the write below: without the folder only the
    // remembered start folder is lost, and the import goes on.
    std::filesystem::create_directories(settingsFolder, ignored);
    platform::ui::OpenFileRequest request;
    request.owner = owner;
    request.startFolder = QString::fromStdString(StartFolder(settingsFolder));
    request.fileName = "*.*";
    request.filter = "All Files(*.*)|*.*|";
    const std::optional<QString> chosen = platform::ui::GetOpenFileName(request);
    if (!chosen) return kXcrCancelled;

    const std::string path = chosen->toStdString();
    // Remembered before the file is read, so a file that fails its checks is still
    // the starting point of the next import.
    const std::string folder = FolderOf(path).substr(0, kLastFolderBytes);
    platform::WriteFileAtomically(LastFolderFile(settingsFolder), folder.data(), folder.size());

    std::string fileName;
    if (!path.empty()) {
        // Simulation doesn't open the chosen file; only its name is shown later. Filter 0 selects
        // Target_UV.txt.
        if (simulation) {
            importedFilter = 0;
        } else if (const int read = ReadMeasurementFile(param, kReadImport, path.c_str(), &importedCount,
                                                        &importedFilter, &importedRowLength);
                   read != 0) {
            return read;
        }
        // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
        fileName = path.substr(path.find_last_of('/') + 1);
    }
    param->filter = importedFilter == 1 ? 1 : 2;

    int targetFilter = importedFilter;
    if (const int loaded = LoadSpectrolinoTargets(param, &targetFilter, &targetRowLength); loaded != 0) return loaded;
    int rowLength = targetRowLength;
    // The total covers the identification patches as well, so it can't be below patchCount_.
    // rowLength is passed by address, and its value after the call is the one used from here on.
    const int total = identification_->TotalCount(patchCount_, &rowLength);
    if (total < 0 || total < patchCount_) return kXcrSampleCount;

    int32_t detail = 0;
    if (simulation) {
        // Simulation takes over the expected sizes, leaving the filter as the only thing that can
        // still differ.
        importedCount = total;
        importedRowLength = rowLength;
    } else {
        // The file must hold the identification patches too. For a total of 50, a file with 49
        // rows gives 0x80, and with a wrong row length as well 0x480.
        if (importedCount != total) detail |= kDetailSets;
        if (importedRowLength != rowLength) detail |= kDetailRowLength;
    }
    if (importedFilter != targetFilter) detail |= kDetailFilter;
    if (detail != 0) {
        param->errorDetail = detail;
        return kXcrFileFormat;
    }

    CopyTargets(param);
    CopyDeviceValues(param->deviceValues);
    std::vector<double> chartTargets(static_cast<size_t>(total) * 3, 0.0);
    if (simulation) chartScan_.assign(static_cast<size_t>(total), LabValue{});

    RESULT_DISP_PARAM record{};
    CopyField(record.deviceName, traits_.deviceName);
    CopyField(record.fileName, fileName);  // cut to the field's 249 characters
    record.uvFilter = param->filter != 1 ? 1 : 0;
    record.rowLength = rowLength;
    const uint8_t flags[kDisplayFlagCount] = {1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    std::copy(std::begin(flags), std::end(flags), record.displayFlags);
    record.patchCount = total;
    record.targets = chartTargets.data();
    // front() is valid here: an imported scan has total rows, at least one, and a simulated one
    // was just sized to total. record and scan share these pointers, so neither vector may be
    // resized while they are in use.
    record.measured = chartScan_.front().data();

    ScanRequest scan;
    scan.param = param;
    scan.totalCount = total;
    scan.rowLength = rowLength;
    scan.sheetTargets = chartTargets.data();
    scan.sheetMeasured = chartScan_.front().data();
    scan.identification = identification_.get();
    if (const int inserted = InsertIdentificationTargets(scan); inserted != 0) return inserted;
    // Copied only after the identification targets are in place, so the simulated scan matches
    // them as well and passes Verify.
    if (simulation) std::memcpy(chartScan_.data(), chartTargets.data(), chartTargets.size() * sizeof(double));

    const int verified = identification_->Verify(total, rowLength, scan.sheetMeasured);
    // Only a mismatch is left to the operator, with No as the default; any other failure ends the
    // import.
    if (verified == kIdMismatch) {
        const int answer = platform::ui::MessageBox(
            owner, LocalizedText(settings, kTextMismatchQuestion), LocalizedText(settings, kTextTitle),
            platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
        if (answer != platform::ui::IDYES) return kXcrCancelled;
    } else if (verified != kIdOk) {
        return MapIdentifyResult(verified);
    }

    int shown = 0;
    {
        CResultDispDlg dialog(param, record, &settings, owner, kImportResultTexts);
        dialog.SetLabProfile(GetModuleResourceFolder() + "/oxtrLabProfile.icm");
        // Set only while the dialog runs and cleared before it is destroyed at the end of this
        // block, so activeDialog never points to a dead dialog.
        TheMeasureApp().activeDialog = &dialog;
        shown = dialog.DoModal();
        TheMeasureApp().activeDialog = nullptr;
    }
    // Only an accepted dialog, 1, goes on to StripIdentificationPatches. Values without a case of
    // their own are returned unchanged as the result.
    switch (shown) {
        case 1:
            return StripIdentificationPatches(scan);
        case 2:
            return kXcrCancelled;
        case 3:
            return kXcrInternal;
        default:
            return shown;
    }
}

/*
 * Turns a job record into a finished print file. MakePrnFileIn checks the version and derives the
 * resource folder, then Execute validates the record, estimates size, builds the rasterizer's
 * arguments and writes header, raster data and trailer through one stream, in that order. A
 * failing step throws its result code as an int, which Execute catches and returns. The file takes
 * its place at the print path only with the final Commit.
 */
#include "htsv.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "command.h"
#include "engine/cm_calib.h"
#include "output/spool.h"
#include "plugin/job_data_file.h"
#include "plugin/job_limits.h"
#include "plugin/plugin_shell.h"
#include "plugin/print_file.h"
#include "prn_size.h"
#include "qhr_main.h"
#include "result_codes.h"

namespace {

// The version is tested first, so the flags of an older record have no effect here.
bool AsksForCalibration(const PRNFILE_INFO& info) {
    return info.version >= kPrnVersionCalibFlags &&
           (info.flags & (kPrnFlagCalibFile | kPrnFlagPrinterData)) != 0;
}

// Whether the job's calibration file is one the colour engine leaves out (damaged or cut), so that
// the chart prints uncalibrated; throws the read's result when the job's calibration or printer data
// file cannot be read at all (a folder, a device, a read error).
bool CalibrationLeftOut(const PRNFILE_INFO& info) {
    if (!AsksForCalibration(info)) return false;
    const bool calibrationFile = (info.flags & kPrnFlagCalibFile) != 0;
    std::vector<uint8_t> file;
    const plugin::JobDataKind kind =
        calibrationFile ? plugin::JobDataKind::kCalibrationFile : plugin::JobDataKind::kPrinterData;
    // The thrown int reaches the catch in Execute and becomes the job's result.
    if (const int read = plugin::ReadJobDataFile(info.calibPath, kind, &file)) throw read;
    // Printer data has to be readable but is never reported as left out; only a calibration file
    // is tested for use.
    return calibrationFile && !CmCalFileUsable(file.data(), file.size());
}

// Turns a result code into an exception, so that leaving Execute's try block also destroys the
// print file and the spool binding.
void Check(int result) {
    if (result != kRasterOk) throw result;
}

}  // namespace

bool CHTSV::EndsWithNoCase(const char* text, const char* suffix) {
    return plugin::EndsWithNoCase(text, suffix);
}

bool RecordTextTerminated(const PRNFILE_INFO& info) {
    if (!plugin::FieldTerminated(info.inputPath) || !plugin::FieldTerminated(info.prnFilePath)) return false;
    // The calibration path may hold anything when no flag asks for it, so it is tested only then.
    return !AsksForCalibration(info) || plugin::FieldTerminated(info.calibPath);
}

bool CHTSV::CheckParam(const PRNFILE_INFO* info) {
    // This must come first: the checks below take the paths as C strings and rely on their
    // terminators.
    if (info == nullptr || !RecordTextTerminated(*info)) return false;
    if (!EndsWithNoCase(info->inputPath, ".tif") && !EndsWithNoCase(info->inputPath, ".tiff")) return false;
    if (!plugin::OpensForReading(info->inputPath)) return false;
    if (info->expand < 1 || info->expand > plugin::kMostExpand) return false;
    const int conversion = info->hConversion;
    if (conversion != 0 && conversion != 1 && conversion != 3 && conversion != 7) return false;
    if (info->blackInk != 0 && info->blackInk != 1) return false;
    if (info->version >= kPrnVersionCalibFlags) {
        const bool calib = (info->flags & kPrnFlagCalibFile) != 0;
        const bool data = (info->flags & kPrnFlagPrinterData) != 0;
        // Both flags use the same calibPath field, so a record can ask for only one of them.
        if (calib && data) return false;
        if ((calib || data) && !plugin::OpensForReading(info->calibPath)) return false;
    }
    if (info->autoCut != 0 && info->autoCut != 1) return false;
    if (info->biDirectional != 0 && info->biDirectional != 1) return false;
    return true;
}

int MapQhrResult(int result) {
    switch (result) {
        case kQhrOk:
            return kRasterOk;
        case kQhrSetupFailed:
            return kRasterInvalid;
        case kQhrRunFailed:
        case kQhrUnexpected:
            return kRasterCannotOpen;
        case kQhrResource:
            return kRasterMissing;
        case kQhrWriteFailed:
            return kRasterWriteError;
        case kQhrDiskFull:
            return kRasterDiskFull;
        case kQhrReadFailed:
            return kRasterReadError;
        // Any result without a case of its own counts as an internal error.
        default:
            return kRasterInternal;
    }
}

int CHTSV::Execute(const PRNFILE_INFO* info, const char* resourceFolder) {
    // CheckParam rejects a null record, so info can be dereferenced from here on.
    if (!CheckParam(info) || resourceFolder == nullptr) return kRasterInvalid;
    int result = kRasterOk;
    try {
        uint64_t bytes = 0;
        float heightInches = 0;
        float widthInches = 0;
        Check(EstimatePrnSize(info, &bytes, &heightInches, &widthInches));
        // Space is checked before the temporary is created, so a job that cannot fit stops without
        // writing.
        Check(CheckDiskSpace(info->prnFilePath, bytes));
        // Read early because an unreadable file ends the job here; the answer itself is needed
        // only after Commit.
        const bool uncalibrated = CalibrationLeftOut(*info);
        CCommand command(model_);
        Check(command.MakeArgs(info, resourceFolder));
        std::string interleaveFolder;
        if (model_.interleaveFolder != nullptr) {
            interleaveFolder = std::string(resourceFolder) + "/" + model_.interleaveFolder;
        }
        const std::unique_ptr<FamilyAWriter> writer = model_.makeWriter();
        // Has to precede WriteHeader, since the page size goes into the header.
        if (model_.estimatePageSize) writer->SetPageSize(widthInches, heightInches);
        // The print file appears only when the job is complete; a failure drops the temporary.
        plugin::PrintFile printFile(info->prnFilePath);
        // The cast fixes the thrown type as int, the one the first catch below takes; another type
        // would end as kRasterInternal.
        if (printFile.error() != 0) throw int(kRasterCannotOpen);
        Check(writer->WriteHeader(info, printFile.stream()));
        {
            // The inner scope ends the binding before the trailer is written to the same stream.
            const SpoolBinding spool(info->prnFilePath, printFile.stream());
            Check(MapQhrResult(qhr_main(command.argc(), command.argv(), model_.rasterizer, interleaveFolder)));
        }
        Check(writer->WriteTrailer(info, resourceFolder, printFile.stream()));
        if (const int error = printFile.Commit(); error != 0) throw WriteFailureResult(error);
        // Set only after a successful Commit, so this notice cannot hide a failure.
        if (uncalibrated) result = kRasterPrintedUncalibrated;
    } catch (int code) {
        result = code;
    } catch (...) {
        result = kRasterInternal;
    }
    // A failed job drops only its own temporary (printFile): whatever is at the print path is not
    // this job's.
    return result;
}

int MakePrnFileIn(const PRNFILE_INFO* info, const std::string& pluginFolder,
                  const std::string& pluginFileName, const FamilyAModel& model) {
    CHTSV job(model);
    // A null record still goes through Execute, which answers kRasterInvalid before it uses the
    // null folder.
    if (info == nullptr) return job.Execute(nullptr, nullptr);
    if (info->version > kPrnVersionCurrent) return kRasterInvalid;
    if (pluginFileName.empty()) return kRasterInternal;
    const std::string resources = ResourceFolderOf(pluginFolder, pluginFileName);
    // An empty string means that the folder path was too long.
    if (resources.empty()) return kRasterInvalid;
    return job.Execute(info, resources.c_str());
}

std::string ResourceFolderOf(const std::string& folder, const std::string& fileName) {
    // Only the last extension is dropped: folder /opt/p with file a.b.so gives
    // /opt/p/a.b/Resources.
    const std::string stem = std::filesystem::path(fileName).stem().string();
    std::string resources = folder;
    if (!resources.empty() && resources.back() != '/') resources += '/';
    resources += stem + "/Resources";
    // The strict comparison leaves room for the terminating zero in a field of kPrnPathSize
    // characters.
    return resources.size() < kPrnPathSize ? resources : std::string();
}

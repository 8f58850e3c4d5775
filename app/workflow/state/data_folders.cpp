/*
 * Builds the folder paths under which calibration data is kept, one folder per driver and serial
 * number, and creates them on request. Building a path touches no disk; the Make functions create
 * the levels from the top down, because create_directory makes only the last one.
 */
#include "workflow/state/data_folders.h"

#include <system_error>

#include "workflow/calibfile/calib_file_io.h"
#include "workflow/host/plain_name.h"
#include "workflow/host/workflow_ui.h"

namespace workflow {

std::filesystem::path DataRootOf(const std::filesystem::path& commonDataFolder) {
    return commonDataFolder / "ORVEX" / "ORVEX Tresselon";
}

// Returns kTrue even when a folder could not be created.
Bool16 MakeDataRoot(const std::filesystem::path& commonDataFolder) {
    std::error_code ignored;
    std::filesystem::create_directory(commonDataFolder / "ORVEX", ignored);
    std::filesystem::create_directory(DataRootOf(commonDataFolder), ignored);
    return kTrue;
}

std::optional<std::filesystem::path> PrinterDataFolder(const std::filesystem::path& dataRoot,
                                                       const std::string& driver, const std::string& serial) {
    // Both names come from the printer and its driver.
    if (!IsPlainName(driver) || !IsPlainName(serial)) return std::nullopt;
    return dataRoot / "Data" / driver / serial;
}

std::optional<std::filesystem::path> MakeDataFolder(const std::filesystem::path& dataRoot,
                                                    const std::string& driver, const std::string& serial) {
    std::optional<std::filesystem::path> folder = PrinterDataFolder(dataRoot, driver, serial);
    if (!folder) return std::nullopt;
    // Failures are ignored and the path is returned all the same, so a caller notices a folder
    // that could not be made only when it uses it.
    std::error_code ignored;
    std::filesystem::create_directory(dataRoot / "Data", ignored);
    std::filesystem::create_directory(dataRoot / "Data" / driver, ignored);
    std::filesystem::create_directory(*folder, ignored);
    return folder;
}

Bool16 MakeCalibFileName(std::string& path, WorkflowUi& ui) {
    const std::optional<std::filesystem::path> name = FindFreeCalibFileName(path);
    if (!name) {
        ui.ShowError(kTextNoFreeFileName);
        return kFalse;
    }
    // Changed only on success; after a failure the caller still holds the name it asked for.
    path = name->string();
    return kTrue;
}

}  // namespace workflow

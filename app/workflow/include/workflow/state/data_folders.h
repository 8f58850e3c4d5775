#pragma once
// The program's data folders below the common application-data folder:
// "ORVEX/ORVEX Tresselon" (the data root) holds EnvSet.dat and "Data"; in "Data"
// one folder per driver name and in it one per serial number holds the printer's
// check history and calibration files.

#include <filesystem>
#include <optional>
#include <string>

#include "common/types.h"

namespace workflow {

class WorkflowUi;

// "<common data>/ORVEX/ORVEX Tresselon".
std::filesystem::path DataRootOf(const std::filesystem::path& commonDataFolder);
// Creates "ORVEX" and "ORVEX/ORVEX Tresselon" (failures are ignored). TRUE.
Bool16 MakeDataRoot(const std::filesystem::path& commonDataFolder);

// The printer's folder "<data root>/Data/<driver>/<serial>", without creating it;
// none when the driver name or the serial number would not stay one folder name.
std::optional<std::filesystem::path> PrinterDataFolder(const std::filesystem::path& dataRoot,
                                                       const std::string& driver, const std::string& serial);
// The same, creating each level in turn (failures are ignored).
std::optional<std::filesystem::path> MakeDataFolder(const std::filesystem::path& dataRoot,
                                                    const std::string& driver, const std::string& serial);

// The first free "datNNNNN.clb" of the folder into path (folder in, file out);
// text 712 and FALSE when all 100000 are taken.
Bool16 MakeCalibFileName(std::string& path, WorkflowUi& ui);

}  // namespace workflow

#pragma once
// What the list management reads of the application and the main window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "models/model_table.h"
#include "workflow/calibfile/calib_file_io.h"

namespace workflow {

class ListPanel;
class WorkflowUi;
struct ENV_SET;

// Steps of the main window that the management distinguishes.
inline constexpr int32_t kStepStartMenu = -1;
inline constexpr int32_t kStepManagement = 10;

struct ManageContext {
    const models::CModelTable* models = nullptr;
    models::TextLookup getText;
    uint16_t model = 0;
    std::string currentDriver;
    std::string currentSerial;
    int16_t currentBlackInk = 0;
    int32_t step = kStepStartMenu;
    // The measuring devices of the current driver (found by plug-in discovery).
    std::vector<std::string> measuringDevices;
    // The data root, the file-busy flag and the box for "no free file name".
    CalibFileTarget files;
    ENV_SET* environment = nullptr;
    WorkflowUi* ui = nullptr;
    ListPanel* list = nullptr;
    // The main window's check that the printer in use is the current one: 1 or
    // more when it is.
    std::function<int32_t()> checkPrinterSerial;
};

// The state and applied flag of the selected entry as the main window keeps them
// (selState, selApplied); the handlers return the state to the panels.
struct SelectionMarks {
    int16_t state = -2;
    int32_t applied = 0;
};

}  // namespace workflow

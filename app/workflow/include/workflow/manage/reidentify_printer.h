#pragma once
// Identifying the printer of the management view again: its serial number is read
// anew and, when it or the driver's black ink changed, becomes the current one.

#include <cstdint>
#include <string>

#include "common/types.h"
#include "workflow/manage/manage_context.h"

namespace workflow {

inline constexpr int32_t kTextDriverNotIdentifiable = 711;
inline constexpr int32_t kTextOtherSerial = 903;
inline constexpr int32_t kTextSerialHasCalibrations = 904;
inline constexpr int32_t kTextSameSerial = 905;
inline constexpr int32_t kTextOtherBlackInk = 907;
inline constexpr const char* kUnknownPrinterSerial = "0000000000";

// What the identification needs of the application and the main window.
class PrinterIdentifier {
public:
    virtual ~PrinterIdentifier() = default;
    virtual bool IsStatusMonitorDriver(const std::string& driver) = 0;
    // Binds the printer-engine plug-in again, with its engine control.
    virtual bool LoadPrinterEngine() = 0;
    // The serial number as the printer reports it; false when that failed (the
    // failure has been reported).
    virtual bool GetPrinterSerial(std::string& serial) = 0;
    virtual int16_t GetDriverBlackInk() = 0;
    // Makes the serial current and records it for the current printer.
    virtual void StorePrinterSerial(const std::string& serial) = 0;
    // The printer changed: the current black ink, the media names and paper
    // sources from the driver, the list reloaded and the management view entered
    // again with its first entry selected.
    virtual void TakeChangedPrinter(int16_t blackInk) = 0;
    // initOk := 0 and the main window closes.
    virtual void CloseMainWindow() = 0;
};

// The serial number a printer reply stands for: empty or ten 0xFF bytes read as
// "0000000000".
std::string NormalisePrinterSerial(const std::string& reported);

// The handler of the management view's identify command.
void OnReidentifyPrinter(const ManageContext& context, PrinterIdentifier& printer, SelectionMarks& selection);

}  // namespace workflow

#pragma once
// What printer discovery asks of the spooler and of the printer maker's status
// monitor, outside the application object.

#include <string>

#include "common/types.h"

// The registry key (local machine) whose subkeys name the printer drivers that the
// status monitor supports.
inline constexpr const char* kStatusMonitorDriverKey = "Software\\ORVEX\\WLM3\\Driver";

// The driver name of a printer (its queue's information); empty when the printer
// cannot be opened.
std::string GetPrinterDriverName(const char* printerName);

// TRUE when a subkey of the status-monitor key has that name (letter case aside);
// FALSE when the key is missing.
Bool16 IsStatusMonitorDriver(const char* driverName);

#pragma once
// A printer chosen in a view whose queue was removed meanwhile: when it is not the printer in use,
// the program goes on without it and tells the operator which one went.

#include <string>

class CCalibApp;
class QWidget;

// Text 777 with the printer's (or, in the calibration centre, the model's) name, as a warning.
void ShowPrinterDropped(const CCalibApp& app, QWidget* owner, const std::string& name);

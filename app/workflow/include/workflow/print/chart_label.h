#pragma once
// The label text printed on a chart: who printed it, on which printer, when, with
// which instrument, media and print mode, and (for a calibration) the room.

#include <cstdint>
#include <functional>
#include <string>

#include "common/calib_file.h"
#include "models/model_table.h"

namespace workflow {

// Text ids of the label.
inline constexpr int32_t kTextLabelFirst = 22000;  // 22000 ... 22009: the label names
inline constexpr int32_t kTextLabelProduct = 39;
inline constexpr int32_t kTextCelsius = 13;
inline constexpr int32_t kTextFahrenheit = 14;
inline constexpr int32_t kTextPercent = 16;

// What the label reads of the application.
struct ChartLabelContext {
    const models::CModelTable* models = nullptr;
    uint16_t model = 0;
    models::TextLookup getText;
    std::string currentSerial;
    bool precisionMode = false;
    uint32_t temperatureUnit = 0;  // 0 Celsius, otherwise Fahrenheit
    std::function<int(int16_t celsius)> celsiusToFahrenheit;
    // A date in the user's default date-time format.
    std::function<std::string(const CalibDateTime&)> formatDateTime;
};

// "name value, name value, ..." for the entry's eight facts, then temperature and
// humidity in calibration mode.
void MakeChartLabel(const ChartLabelContext& context, std::string& out, const CALIB_INFO& info);

}  // namespace workflow

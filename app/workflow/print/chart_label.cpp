// The chart's label text.

#include "workflow/print/chart_label.h"


namespace workflow {
namespace {

// Reads at most size characters, so a fixed array that is filled to its end without a terminator
// is still handled.
std::string Field(const char* text, size_t size) {
    size_t length = 0;
    while (length < size && text[length] != '\0') ++length;
    return std::string(text, length);
}

}  // namespace

// Builds one line of comma-separated items, each a caption followed by its value. Without a
// getText function the captions are empty but the values still appear.
void MakeChartLabel(const ChartLabelContext& context, std::string& out, const CALIB_INFO& info) {
    const auto text = [&](int32_t id) { return context.getText ? context.getText(id) : std::string(); };
    models::CALIB_INDEX index;
    context.models->GetCalibIndex(context.model, info.calibIndexId, index, false);
    const CalibDateTime& printDate = context.precisionMode ? info.precisionPrintDate : info.printDate;

    // The order is fixed by the captions: values[i] is printed behind text kTextLabelFirst + i, so
    // an item moved here needs its caption moved as well.
    const std::string values[] = {
        text(kTextLabelProduct),
        Field(info.driverName, sizeof info.driverName),
        context.currentSerial,
        text(index.blackInk == 1 ? models::kTextBlackInk1 : models::kTextBlackInk0),
        context.formatDateTime ? context.formatDateTime(printDate) : std::string(),
        Field(info.deviceName, sizeof info.deviceName),
        context.models->GetMediaName(context.model, index.mediaId),
        context.models->GetModeName(context.model, index.mediaId, index.horizontalResolution,
                                    index.verticalResolution, index.modeValue3),
    };
    out.clear();
    for (int i = 0; i < 8; ++i) {
        if (i > 0) out += ", ";
        out += text(kTextLabelFirst + i) + values[i];
    }
    // A precision chart ends after the eight common items and carries no temperature or humidity.
    if (context.precisionMode) return;

    const bool fahrenheit = context.temperatureUnit != 0;
    // The record keeps Celsius; the conversion affects only the printed text.
    const int temperature = fahrenheit ? context.celsiusToFahrenheit(info.temperature) : info.temperature;
    out += ", " + text(kTextLabelFirst + 8) + std::to_string(temperature) +
           text(fahrenheit ? kTextFahrenheit : kTextCelsius);
    out += ", " + text(kTextLabelFirst + 9) + std::to_string(info.humidity) + text(kTextPercent);
}

}  // namespace workflow

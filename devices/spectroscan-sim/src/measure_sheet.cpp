/*
 * Turns a printed sheet into measurement file text. MeasureSheet loads the chart into a virtual
 * operator, places it on the sheet and reads the patches through an eye that holds the ink model
 * built from the request. WriteMeasurementFile passes those readings and the row length on to
 * MeasurementFileText, and writes only when there is at least one reading.
 */
#include "devices/spectroscan_sim/measure_sheet.h"

#include <cmath>
#include <cstdio>

#include "devices/instruments/eye.h"
#include "devices/printer_sim/job.h"
#include "platform/atomic_file.h"

namespace devices::spectroscan_sim {

std::vector<ink_model::Lab> MeasureSheet(const MeasureRequest& request, const printer_sim::Sheet& sheet,
                                         int32_t* rowLength) {
    instruments::VirtualOperator person;
    // An unreadable chart gives an empty list and leaves *rowLength untouched;
    // WriteMeasurementFile turns the empty list into error 1.
    if (person.Load(request.chart) != 0 || person.RowLength() <= 0) return {};
    person.PlaceOnSheet(sheet);
    const instruments::Eye eye(sheet,
                               ink_model::InkModel(request.inkCodes, request.mediaId, request.dotGain));
    std::vector<ink_model::Lab> readings;
    for (int32_t patch = 0; patch < person.PatchCount(); ++patch)
        readings.push_back(eye.Read(person.Patch(patch), request.uvCut));
    if (rowLength != nullptr) *rowLength = person.RowLength();
    return readings;
}

std::string MeasurementFileText(const std::string& instrument, int32_t rowLength, bool uvCut,
                                const std::vector<ink_model::Lab>& readings) {
    std::string text = "ORVEX_MEASUREMENT\nINSTRUMENTATION \"" + instrument + "\"\nNUMBER_OF_SETS " +
                       std::to_string(readings.size()) + "\nLGOROWLENGTH " + std::to_string(rowLength) +
                       "\nMEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=" +
                       (uvCut ? "UVcut" : "No") +
                       "\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    char line[96];
    for (size_t i = 0; i < readings.size(); ++i) {
        // Ids count from 1 while the vector counts from 0: a first reading of L 50, a 0, b -3.456
        // becomes "1 50.00 0.00 -3.46".
        std::snprintf(line, sizeof line, "%zu %.2f %.2f %.2f\n", i + 1, readings[i].L, readings[i].a,
                      readings[i].b);
        text += line;
    }
    return text + "END_DATA\n";
}

int WriteMeasurementFile(const MeasureRequest& request, const printer_sim::Sheet& sheet,
                         const std::filesystem::path& path) {
    int32_t rowLength = 0;
    const std::vector<ink_model::Lab> readings = MeasureSheet(request, sheet, &rowLength);
    // Leaving before the write keeps a file that already stands at the path as it was.
    if (readings.empty()) return 1;
    const std::string text = MeasurementFileText(request.instrument, rowLength, request.uvCut, readings);
    return platform::WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace devices::spectroscan_sim

#pragma once
// The simulated hand-held instrument's state as the control client sets it: one
// key=value file under the machine root, read by the simulated instrument libraries
// on every call that depends on it, so a test or a demonstration can change the
// instrument while a measurement runs.

#include <filesystem>
#include <map>
#include <string>

namespace devices::eyeone_sim {

// <machine root>/instruments/eyeone/state.ini
std::filesystem::path StateFile();

// Keys (every key is optional; the defaults make a connected first-generation
// instrument with the ultraviolet-cut filter whose button a person presses):
//   connected        1, or 0 for no instrument on the cable
//   deviceType       "EyeOne"
//   calibrate        the answer of a calibration, 0 accepts
//   physicalFilter   "2" ultraviolet cut, "1" none
//   revision         hardware revision, "A"; "none" lists no device
//   autoPress        1: the button is pressed pressAfterMs after the plug-in starts waiting;
//                    0: only a press of the control client or the instrument window counts
//                    (the run command's installation)
//   pressAfterMs     30
//   presses          a counter the control client raises for each press (autoPress 0)
//   keyError         n >= 0: the button poll reports an instrument error after n readings
//   stripSamples     n >= 0: every strip reading gives n samples (else the chart's
//                    strip length, or stripLength, 21, without a chart)
//   shortBy          n > 0: the next strip reading is short by n samples (once a load)
//   deltaE           added to L* of every reading (a reading beyond the tolerance)
//   recognitionFails, triggerFails   1 refuses that option or the trigger
//   The chart on the sheet (readings come from the eye when printerState is set):
//   printerState, moduleFolder, printerModel, calibIndex, chartIdFlag, entryIndex, serial
//                    (without printerState: a sheet of the trays, see sheet.<instrument>)
//   foreignSheet     1: the sheet under the instrument was printed for another printer, so its
//                    identification patches do not match the chart's
//   sheet.<instrument>  the sheet the operator laid on that instrument by hand: its name on the
//                    trays ("Lumino_4400/sheets/000003.sheet"); without it the instrument takes the
//                    newest sheet carrying the chart its measuring plug-in asks for
//   lying.<instrument>  written by the instrument: the sheet it reads now and its chart
//                    ("<sheet name>|chart of 120 patches")
// The instruments an operator lays sheets on: the name in the keys above, the folder of their measuring
// plug-in and what the operator calls them.
struct InstrumentName {
    const char* key;
    const char* plugIn;
    const char* title;
};
inline constexpr InstrumentName kInstruments[] = {
    {"handheld", "OXTRi1", "Hand-held"},
    {"table", "OXTRi1iO", "Scanning table"},
    {"reader", "OXTRi1iSis", "Chart reader"},
    {"spectroscan", "OXTRSpectrolino", "SpectroScan"},
};
inline std::string ChosenSheetKey(const InstrumentName& instrument) {
    return std::string("sheet.") + instrument.key;
}
inline std::string LyingSheetKey(const InstrumentName& instrument) {
    return std::string("lying.") + instrument.key;
}

struct State {
    std::map<std::string, std::string> values;

    std::string Text(const std::string& key, const std::string& fallback = {}) const;
    int Int(const std::string& key, int fallback) const;
    double Real(const std::string& key, double fallback) const;
    bool Has(const std::string& key) const { return values.count(key) != 0; }
};

// The current state; an empty state when there is no file.
State ReadState();
// Writes the whole state atomically; false when it cannot be written.
bool WriteState(const State& state);
// Sets some keys and keeps the others.
bool UpdateState(const std::map<std::string, std::string>& changes);
// Raises a counter key by one.
bool RaiseCounter(const std::string& key);
// Raises the press counter by one.
bool PressButton();
// Raises the chart reader's insert counter by one: the person inserts the sheet.
bool InsertSheet();

}  // namespace devices::eyeone_sim

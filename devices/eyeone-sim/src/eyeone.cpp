// The simulated hand-held instrument behind the twelve entries of its SDK library.
// One instrument per process; the state of the cable, the button and the scripted
// faults comes from the state file, the readings from the sheet under it.

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devices/eyeone_sim/button.h"
#include "devices/eyeone_sim/state.h"
#include "sheet_readings.h"

#define EYEONE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using devices::eyeone_sim::ReadState;
using devices::eyeone_sim::State;

struct Instrument {
    Instrument() { button.Arm(ReadState()); }
    std::mutex mutex;
    std::map<std::string, std::string> options{{"MeasurementMode", "SingleReflectance"}};
    char optionText[32] = {};
    std::vector<devices::ink_model::Lab> samples;
    devices::eyeone_sim::SheetReadings sheet;
    int nextStrip = 0;
    int nextPatch = 0;
    int readings = 0;
    bool shortDone = false;
    devices::eyeone_sim::Button button;
};

Instrument& TheInstrument() {
    static Instrument instrument;
    return instrument;
}

// The instrument is connected when its library is loaded: a press after that and before the
// measuring worker first asks for the button is a press all the same.
[[maybe_unused]] const bool kConnectedAtLoad = (TheInstrument(), true);

bool SpotMode(const Instrument& instrument) {
    const auto it = instrument.options.find("MeasurementMode");
    return it != instrument.options.end() && it->second == "SingleReflectance";
}

}  // namespace

EYEONE_EXPORT int I1_IsConnected() {
    return ReadState().Int("connected", 1) == 1 ? 0 : 1;
}

EYEONE_EXPORT int I1_KeyPressed() {
    Instrument& instrument = TheInstrument();
    const State state = ReadState();
    std::lock_guard lock(instrument.mutex);
    return instrument.button.Poll(state, instrument.readings);
}

EYEONE_EXPORT int I1_GetNumberOfAvailableSamples() {
    Instrument& instrument = TheInstrument();
    std::lock_guard lock(instrument.mutex);
    return static_cast<int>(instrument.samples.size());
}

// A measurement starts with a calibration: the person starts the sheet from its first strip and patch.
EYEONE_EXPORT int I1_Calibrate() {
    const int answer = ReadState().Int("calibrate", 0);
    Instrument& instrument = TheInstrument();
    std::lock_guard lock(instrument.mutex);
    instrument.nextStrip = 0;
    instrument.nextPatch = 0;
    return answer;
}

EYEONE_EXPORT int I1_TriggerMeasurement() {
    Instrument& instrument = TheInstrument();
    const State state = ReadState();
    if (state.Int("triggerFails", 0) == 1) return 1;
    std::lock_guard lock(instrument.mutex);
    ++instrument.readings;
    // Past the chart's last strip or patch the person starts it over.
    if (SpotMode(instrument)) {
        const int patches = instrument.sheet.PatchCount(state);
        if (patches > 0 && instrument.nextPatch >= patches) instrument.nextPatch = 0;
        instrument.samples = {instrument.sheet.Patch(state, instrument.nextPatch++)};
        return 0;
    }
    const int length = instrument.sheet.RowLength(state);
    const int strips = instrument.sheet.Rows(state);
    if (strips > 0 && instrument.nextStrip >= strips) instrument.nextStrip = 0;
    const int full = length > 0 ? length : state.Int("stripLength", 21);
    int count = state.Int("stripSamples", full);
    const int shortBy = state.Int("shortBy", 0);
    if (shortBy > 0 && !instrument.shortDone) {
        instrument.shortDone = true;
        count = std::max(0, full - shortBy);
    }
    instrument.samples = instrument.sheet.Strip(state, instrument.nextStrip, std::max(count, 0));
    // A person measures a strip again after a short reading, else goes on to the next.
    if (count >= full) ++instrument.nextStrip;
    return 0;
}

EYEONE_EXPORT int I1_GetSpectrum(float spectrum[36], int sample) {
    std::memset(spectrum, 0, 36 * sizeof(float));
    return sample < I1_GetNumberOfAvailableSamples() ? 0 : 1;
}

EYEONE_EXPORT int I1_GetTriStimulus(float out[3], int sample) {
    Instrument& instrument = TheInstrument();
    std::lock_guard lock(instrument.mutex);
    if (sample < 0 || static_cast<size_t>(sample) >= instrument.samples.size()) return 1;
    const devices::ink_model::Lab& lab = instrument.samples[static_cast<size_t>(sample)];
    out[0] = static_cast<float>(lab.L);
    out[1] = static_cast<float>(lab.a);
    out[2] = static_cast<float>(lab.b);
    return 0;
}

EYEONE_EXPORT int I1_GetDensity(float* density, int) {
    *density = 0;
    return 0;
}

EYEONE_EXPORT int I1_GetDensities(float densities[4], int) {
    std::memset(densities, 0, 4 * sizeof(float));
    return 0;
}

EYEONE_EXPORT int I1_SetSubstrate(const float*) {
    return 0;
}

EYEONE_EXPORT int I1_SetOption(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return 1;
    if (std::strcmp(key, "Recognition") == 0 && ReadState().Int("recognitionFails", 0) == 1) return 1;
    Instrument& instrument = TheInstrument();
    std::lock_guard lock(instrument.mutex);
    instrument.options[key] = value;
    return 0;
}

// The text stays valid until the next call; at most 31 characters.
EYEONE_EXPORT const char* I1_GetOption(const char* key) {
    Instrument& instrument = TheInstrument();
    std::string value;
    if (key != nullptr) {
        const State state = ReadState();
        if (std::strcmp(key, "DeviceType") == 0) {
            value = state.Text("deviceType", "EyeOne");
        } else if (std::strcmp(key, "PhysicalFilter") == 0) {
            value = state.Text("physicalFilter", "2");
        } else if (std::strcmp(key, "Version") == 0) {
            value = "1.0 (simulated)";
        } else if (std::strcmp(key, "SerialNumber") == 0) {
            value = state.Text("serialNumber", "SIM0001");
        } else {
            std::lock_guard lock(instrument.mutex);
            const auto it = instrument.options.find(key);
            if (it != instrument.options.end()) value = it->second;
        }
    }
    std::lock_guard lock(instrument.mutex);
    std::memset(instrument.optionText, 0, sizeof instrument.optionText);
    std::strncpy(instrument.optionText, value.c_str(), sizeof instrument.optionText - 1);
    return instrument.optionText;
}

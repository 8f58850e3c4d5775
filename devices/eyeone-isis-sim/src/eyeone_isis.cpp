// The simulated chart reader behind the eight entries of its SDK library: the
// person inserts the sheet a moment after the plug-in starts asking for it, the
// reader keeps the options and the chart definition it is sent and reads every
// patch with the eye where the definition puts it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "devices/eyeone_isis_sim/reader.h"
#include "devices/eyeone_sim/state.h"
#include "platform/clock.h"
#include "platform/own_files.h"
#include "sheet_readings.h"

// Plays the reader's side of a chart measurement with one shared Reader, guarded by its mutex. The
// caller sends the chart definition as options, polls until a sheet is in, and may then prescan
// and fetch patches by row and column; moving home releases the sheet for the next round. Patch
// reads need an inserted sheet and a valid definition, but do not check that a prescan or
// measurement came first. Faults and the insertion are driven by the state file, and 0 means
// success.
#define ISIS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using devices::eyeone_isis_sim::ReaderChart;
using devices::eyeone_sim::ReadState;
using devices::eyeone_sim::State;

constexpr int kNoChart = 7;

// Options stay as the text they were sent in and are turned into numbers on use. pollStart means
// something only while polling is true, and insertsSeen is -1 until the first poll takes its
// baseline.
struct Reader {
    std::mutex mutex;
    std::map<std::string, std::string> options;
    devices::eyeone_sim::SheetReadings sheet;
    bool inserted = false;
    bool polling = false;
    uint32_t pollStart = 0;
    int insertsSeen = -1;
};

Reader& TheReader() {
    static Reader reader;
    return reader;
}

// Called before the reader's mutex is taken, so calls from several threads may be logged in
// another order than they are carried out.
void Log(const std::string& line) {
    const auto path = devices::eyeone_isis_sim::ReaderLogFile();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (std::FILE* file = platform::OpenOwnStream(path, "a"); file != nullptr) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

// A missing or non-numeric option counts as 0, so an unsent row or column count makes the prescan
// fail.
double Number(const Reader& reader, const char* key) {
    const auto it = reader.options.find(key);
    return it == reader.options.end() ? 0.0 : std::atof(it->second.c_str());
}

// Built anew for each use, so a changed option applies to the next call.
ReaderChart Chart(const Reader& reader) {
    ReaderChart chart;
    chart.rows = static_cast<int>(Number(reader, "NumberOfRows"));
    chart.columns = static_cast<int>(Number(reader, "NumberOfColumns"));
    chart.patchWidth = Number(reader, "PatchSizeX");
    chart.patchHeight = Number(reader, "PatchSizeY");
    chart.barHeight = Number(reader, "LargeBarSizeY");
    chart.edgeToBar = Number(reader, "DistToLargeBar");
    chart.barToFirstLine = Number(reader, "DistToFirstLineY");
    chart.toFirstField = Number(reader, "DistToFirstField");
    return chart;
}

int Fails(const State& state, const char* key) {
    return state.Int(key, 0) == 1 ? 1 : 0;
}

}  // namespace

ISIS_EXPORT int ISIS_IsConnected() {
    return ReadState().Int("readerConnected", 1) == 1 ? 0 : 1;
}

ISIS_EXPORT int ISIS_SetOption(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return 1;
    Log(std::string("set ") + key + "=" + value);
    // A refused option is logged but not stored, and a refused Reset clears nothing.
    if (ReadState().Text("refuseOption") == key) return 1;
    Reader& reader = TheReader();
    std::lock_guard lock(reader.mutex);
    reader.options[key] = value;
    if (std::strcmp(key, "Reset") == 0) {
        // Also drops the Reset entry just stored. insertsSeen is kept, so presses of the insert
        // counter already used do not count again.
        reader.options.clear();
        reader.inserted = false;
        reader.polling = false;
    }
    return 0;
}

ISIS_EXPORT int ISIS_GetOption(const char* key, char* value, int size) {
    if (key == nullptr || value == nullptr || size <= 0) return 1;
    Reader& reader = TheReader();
    std::lock_guard lock(reader.mutex);
    const auto it = reader.options.find(key);
    // The size must leave room for the terminator: a value of 4 characters needs 5. A longer one
    // is refused, not cut.
    if (it == reader.options.end() || static_cast<int>(it->second.size()) >= size) return 1;
    std::memcpy(value, it->second.c_str(), it->second.size() + 1);
    return 0;
}

ISIS_EXPORT int ISIS_IsChartInserted() {
    Reader& reader = TheReader();
    const State state = ReadState();
    std::lock_guard lock(reader.mutex);
    // Comes first, so a scripted error shows even with a sheet in, and does not start the
    // insertion timer.
    if (const int answer = state.Int("insertAnswer", 0); answer != 0) return answer;
    if (reader.inserted) return 0;
    const int inserts = state.Int("inserts", 0);
    // Raises made before the first poll are not insertions: a counter found at 3 must reach 4.
    if (reader.insertsSeen < 0) reader.insertsSeen = inserts;
    const uint32_t now = platform::CurrentClock().TickCount();
    if (!reader.polling) {
        reader.polling = true;
        reader.pollStart = now;
    }
    const int after = state.Int("insertAfterMs", 30);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms, enough for a wait of 30. A negative wait turns the timer off.
    if (inserts > reader.insertsSeen || (after >= 0 && now - reader.pollStart >= static_cast<uint32_t>(after))) {
        reader.inserted = true;
        // Uses up all raises so far, even when the timer inserted the sheet; later ones count for
        // the next sheet.
        reader.insertsSeen = inserts;
        return 0;
    }
    return kNoChart;
}

ISIS_EXPORT int ISIS_TriggerPreScan() {
    Log("prescan");
    Reader& reader = TheReader();
    const State state = ReadState();
    std::lock_guard lock(reader.mutex);
    const ReaderChart chart = Chart(reader);
    if (!reader.inserted || chart.rows <= 0 || chart.columns <= 0) return 1;
    return Fails(state, "preScanFails");
}

ISIS_EXPORT int ISIS_TriggerMeasurement(int) {
    Log("measure");
    return Fails(ReadState(), "measureFails");
}

ISIS_EXPORT int ISIS_GetTriStimulus(float out[3], int row, int column) {
    if (out == nullptr) return 1;
    Log("read " + std::to_string(row) + "," + std::to_string(column));
    Reader& reader = TheReader();
    const State state = ReadState();
    if (Fails(state, "readFails") != 0) return 1;
    std::lock_guard lock(reader.mutex);
    const ReaderChart chart = Chart(reader);
    // Rows and columns count from 0, and out is left untouched on refusal.
    if (!reader.inserted || row < 0 || column < 0 || row >= chart.rows || column >= chart.columns) return 1;
    double x = 0, y = 0;
    devices::eyeone_isis_sim::PatchCentre(chart, row, column, x, y);
    const auto lab = reader.sheet.ReadAt(state, x, y);
    out[0] = static_cast<float>(lab.L);
    out[1] = static_cast<float>(lab.a);
    out[2] = static_cast<float>(lab.b);
    return 0;
}

ISIS_EXPORT int ISIS_MoveHome() {
    Log("home");
    Reader& reader = TheReader();
    std::lock_guard lock(reader.mutex);
    reader.inserted = false;
    // Makes the next poll start a new wait. The options stay, so the next sheet can use the same
    // definition.
    reader.polling = false;
    return 0;
}

// The simulated scanning table behind the entries of its SDK library: a head the
// table moves and a person moves by hand while registering, the instrument's
// button, and scans that read the sheet with the eye along a line. Cable, button,
// timing and scripted faults come from the state file, the readings from the sheet.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "devices/eyeone_io_sim/table.h"
#include "devices/eyeone_sim/button.h"
#include "devices/eyeone_sim/state.h"
#include "devices/instruments/virtual_operator.h"
#include "platform/own_files.h"
#include "sheet_readings.h"

// Keeps one table per process, holding the head position, the options and the samples of the last
// reading, and lets the exported C functions act on it under one mutex. Button presses put the
// head on successive corners, which the caller fetches with I1_GetPosition; a scan or spot reading
// replaces the samples, which are then counted and fetched by index. The state file is read again
// in the calls that depend on it, so its changes take effect at the next call. Status answers use
// 0 for success, while the button poll returns key states.
#define EYEONE_IO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using devices::eyeone_io_sim::kSheetOnTableX;
using devices::eyeone_io_sim::kSheetOnTableY;
using devices::eyeone_io_sim::kTableUnitsPerMm;
using devices::eyeone_sim::ReadState;
using devices::eyeone_sim::State;

// Positions on the table in its own units, not sheet millimetres.
struct Point {
    double x = 0;
    double y = 0;
};

// The mutex guards all the other fields. The helpers taking a Table do not lock it, so their
// callers must already hold it.
struct Table {
    std::mutex mutex;
    std::map<std::string, std::string> options{{"MeasurementMode", "ScanningReflectance"}};
    // Backs the pointer I1_GetOption returns, so it has to outlive the call.
    char optionText[32] = {};
    devices::eyeone_sim::SheetReadings sheet;
    devices::eyeone_sim::Button button;
    Point head;
    // Counts all presses since the library was loaded; going home does not reset it.
    int pointsRegistered = 0;
    // Index of the next scanScript entry; failed scans advance it too.
    size_t scansDone = 0;
    std::vector<devices::ink_model::Lab> samples;
};

Table& TheTable() {
    static Table table;
    return table;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream list(text);
    std::string part;
    while (std::getline(list, part, separator)) parts.push_back(part);
    return parts;
}

// The corners a person registers, in table units: the first and last row's first
// patch, then the last row's last patch.
Point Corner(Table& table, const State& state, int index) {
    if (const auto* chart = table.sheet.Operator(state); chart != nullptr && chart->RowLength() > 0) {
        const int rows = chart->PatchCount() / chart->RowLength();
        // With 60 patches in rows of 15 there are 4 rows, so the three corners are patches 0, 45
        // and 59.
        const int patch = index == 0 ? 0 : (rows - 1) * chart->RowLength() + (index == 2 ? chart->RowLength() - 1 : 0);
        const auto rect = chart->Patch(patch);
        // A patch centred 5 mm from the sheet's left edge lies at (5 + 20) * 10 = 250 table units.
        return {(rect.CentreX() + kSheetOnTableX) * kTableUnitsPerMm, (rect.CentreY() + kSheetOnTableY) * kTableUnitsPerMm};
    }
    const auto points = Split(state.Text("points", "10,20;10,200;210,200"), ';');
    // A list with too few points gives the table's origin, and a missing coordinate below counts
    // as 0.
    if (index >= static_cast<int>(points.size())) return {};
    const auto xy = Split(points[static_cast<size_t>(index)], ',');
    return {xy.empty() ? 0 : std::atof(xy[0].c_str()), xy.size() < 2 ? 0 : std::atof(xy[1].c_str())};
}

double SamplingPitch(Table& table, const State& state) {
    if (const auto* chart = table.sheet.Operator(state); chart != nullptr && chart->PatchCount() > 1) {
        const auto a = chart->Patch(0), b = chart->Patch(1);
        return std::hypot(b.CentreX() - a.CentreX(), b.CentreY() - a.CentreY()) * kTableUnitsPerMm;
    }
    return state.Real("pitch", 18.0);
}

// Undoes the conversion in Corner: 250 units become 250 / 10 - 20 = 5 mm on the sheet.
devices::ink_model::Lab ReadOnTable(Table& table, const State& state, Point at) {
    return table.sheet.ReadAt(state, at.x / kTableUnitsPerMm - kSheetOnTableX, at.y / kTableUnitsPerMm - kSheetOnTableY);
}

std::string Option(const Table& table, const char* key) {
    const auto it = table.options.find(key);
    return it == table.options.end() ? std::string() : it->second;
}

void Log(const std::string& line) {
    const auto path = devices::eyeone_io_sim::TableLogFile();
    if (path.empty()) return;
    // The error code keeps a failure to create the folder from throwing out of a C entry; the line
    // is then dropped if the file cannot be opened.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (std::FILE* file = platform::OpenOwnStream(path, "a"); file != nullptr) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

}  // namespace

EYEONE_IO_EXPORT int I1_IsConnected() {
    return ReadState().Int("connected", 1) == 1 ? 0 : 1;
}

EYEONE_IO_EXPORT int I1_IsTableConnected() {
    // The measuring head rides on the table: without it on the cable there is no table either.
    const State state = ReadState();
    return state.Int("tableConnected", 1) == 1 && state.Int("connected", 1) == 1 ? 0 : 1;
}

// While the plug-in waits for a registration point, the person moves the arm over
// the next corner and presses the button.
EYEONE_IO_EXPORT int I1_KeyPressed() {
    Table& table = TheTable();
    const State state = ReadState();
    std::lock_guard lock(table.mutex);
    const int key = table.button.Poll(state, table.pointsRegistered);
    // The count is taken before it is raised, so presses give corners 0, 1, 2 and then 0 again,
    // and Poll above sees only the points registered earlier.
    if (key == devices::eyeone_sim::kKeyPressed) table.head = Corner(table, state, table.pointsRegistered++ % 3);
    return key;
}

EYEONE_IO_EXPORT int I1_Calibrate() {
    return ReadState().Int("calibrate", 0);
}

EYEONE_IO_EXPORT int I1_GetNumberOfAvailableSamples() {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    return static_cast<int>(table.samples.size());
}

EYEONE_IO_EXPORT int I1_GetTriStimulus(float out[3], int sample) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    // Samples count from 0. A refused call leaves out untouched.
    if (out == nullptr || sample < 0 || static_cast<size_t>(sample) >= table.samples.size()) return 1;
    const auto& lab = table.samples[static_cast<size_t>(sample)];
    out[0] = static_cast<float>(lab.L);
    out[1] = static_cast<float>(lab.a);
    out[2] = static_cast<float>(lab.b);
    return 0;
}

// A spot reading under the head.
EYEONE_IO_EXPORT int I1_TriggerMeasurement() {
    Table& table = TheTable();
    const State state = ReadState();
    std::lock_guard lock(table.mutex);
    // Replaces an earlier scan's samples, so exactly one is available afterwards, at index 0.
    table.samples = {ReadOnTable(table, state, table.head)};
    return 0;
}

EYEONE_IO_EXPORT int I1_SetOption(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return 1;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    // Unknown keys are stored as well. A key that I1_GetOption answers from the state file or with
    // a fixed text can be set here, but that answer does not change.
    table.options[key] = value;
    return 0;
}

// The text stays valid until the next call; at most 31 characters.
EYEONE_IO_EXPORT const char* I1_GetOption(const char* key) {
    Table& table = TheTable();
    std::string value;
    if (key != nullptr) {
        const State state = ReadState();
        if (std::strcmp(key, "DeviceType") == 0) {
            value = state.Text("deviceType", "EyeOne");
        } else if (std::strcmp(key, "IntegrationTime") == 0) {
            value = state.Text("integrationTime", "0.01");
        } else if (std::strcmp(key, "PhysicalFilter") == 0) {
            value = state.Text("physicalFilter", "2");
        } else if (std::strcmp(key, "Version") == 0) {
            value = "1.0 (simulated table)";
        } else if (std::strcmp(key, "SerialNumber") == 0) {
            value = state.Text("serialNumber", "SIM0002");
        } else {
            // This lock ends with its block, before the same mutex is taken again below;
            // std::mutex is not recursive, so holding both would deadlock.
            std::lock_guard lock(table.mutex);
            value = Option(table, key);
        }
    }
    std::lock_guard lock(table.mutex);
    // Copying at most 31 bytes into a cleared buffer guarantees the final zero. A null or unknown
    // key gives an empty string, not a null pointer.
    std::memset(table.optionText, 0, sizeof table.optionText);
    std::strncpy(table.optionText, value.c_str(), sizeof table.optionText - 1);
    return table.optionText;
}

EYEONE_IO_EXPORT int I1_GetPosition(float* x, float* y) {
    if (x == nullptr || y == nullptr) return 1;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    *x = static_cast<float>(table.head.x);
    *y = static_cast<float>(table.head.y);
    return 0;
}

EYEONE_IO_EXPORT int I1_SetPosition(float x, float y) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.head = {x, y};
    return 0;
}

EYEONE_IO_EXPORT int I1_GoToHomePosition() {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.head = {};
    return 0;
}

// Reads the eye at the patch pitch along the line, from the first point to the
// second.
EYEONE_IO_EXPORT int I1_Scan(float x1, float y1, float x2, float y2) {
    Table& table = TheTable();
    const State state = ReadState();
    std::lock_guard lock(table.mutex);
    const auto script = Split(state.Text("scanScript"), ',');
    // Once the script is used up, every further scan succeeds.
    const std::string step = table.scansDone < script.size() ? script[table.scansDone] : "0";
    ++table.scansDone;
    const int answer = step == "short" ? 0 : std::atoi(step.c_str());
    // Cleared before the answer is looked at, so a failed scan leaves no samples from the one
    // before. The head then stays where it was.
    table.samples.clear();
    if (answer == 0) {
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double pitch = SamplingPitch(table, state);
        // Both ends are read, hence the extra one: 180 units at pitch 18 give 11 samples. Rounding
        // absorbs small errors in the registered points, so 179 units still give 11.
        int count = pitch > 0 ? static_cast<int>(std::lround(length / pitch)) + 1 : 1;
        if (step == "short") count = std::max(0, count - 1);
        for (int k = 0; k < count; ++k) {
            // A lone sample is taken at the first point, which also avoids dividing by zero.
            const double share = count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
            table.samples.push_back(ReadOnTable(table, state, {x1 + (x2 - x1) * share, y1 + (y2 - y1) * share}));
        }
        table.head = {x2, y2};
    }
    char line[256];
    std::snprintf(line, sizeof line, "speed=%s delay=%s from=%.2f,%.2f to=%.2f,%.2f answer=%d samples=%zu\n",
                  Option(table, "I1TScanSpeed").c_str(), Option(table, "I1TScanDelay").c_str(), x1, y1, x2, y2,
                  answer, table.samples.size());
    // Written for failed scans too, and while the mutex is held, so lines follow the order of the
    // scans.
    Log(line);
    return answer;
}

/*
 * Keeps the simulated instrument's values as key=value lines in one file under the machine root.
 * ReadState and WriteState turn the whole file into a map and back, and the typed getters parse a
 * value when it is asked for. UpdateState and RaiseCounter hand their change to Modify, which
 * holds one file lock across the read, the change and the write.
 */
#include "devices/eyeone_sim/state.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/machine_root.h"

namespace devices::eyeone_sim {

std::filesystem::path StateFile() {
    const std::filesystem::path root = platform::MachineRoot();
    return root.empty() ? std::filesystem::path{} : root / "instruments" / "eyeone" / "state.ini";
}

std::string State::Text(const std::string& key, const std::string& fallback) const {
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

// A missing or empty value gives the fallback, but text that is no number does not: atoi reads
// "abc" as 0 and "12abc" as 12.
int State::Int(const std::string& key, int fallback) const {
    const auto it = values.find(key);
    return it == values.end() || it->second.empty() ? fallback : std::atoi(it->second.c_str());
}

double State::Real(const std::string& key, double fallback) const {
    const auto it = values.find(key);
    return it == values.end() || it->second.empty() ? fallback : std::atof(it->second.c_str());
}

State ReadState() {
    State state;
    const std::filesystem::path path = StateFile();
    std::vector<uint8_t> bytes;
    if (path.empty() || platform::ReadWholeFile(path, bytes, 1 << 20) != 0) return state;
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line)) {
        // The first equals sign splits the line, so a=b=c gives the key a and the value b=c. A
        // repeated key keeps its last value.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        state.values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return state;
}

bool WriteState(const State& state) {
    const std::filesystem::path path = StateFile();
    if (path.empty()) return false;
    std::string text;
    for (const auto& [key, value] : state.values) {
        // These characters would move the split when the file is read back. A refused state
        // returns before the write, so the stored file stays as it was.
        if (key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos) return false;
        text += key + "=" + value + "\n";
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return platform::WriteFileAtomically(path, text.data(), text.size()) == 0;
}

namespace {

// Read, change and write under the state's lock, so two clients lose no change.
template <typename Change>
bool Modify(Change change) {
    const std::filesystem::path path = StateFile();
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    platform::FileLock lock(path);
    if (!lock.held()) return false;
    State state = ReadState();
    change(state);
    return WriteState(state);
}

}  // namespace

bool UpdateState(const std::map<std::string, std::string>& changes) {
    return Modify([&](State& state) {
        for (const auto& [key, value] : changes) state.values[key] = value;
    });
}

bool RaiseCounter(const std::string& key) {
    // An absent counter starts from 0, so the first call stores 1, and a stored 7 becomes 8.
    return Modify([&](State& state) { state.values[key] = std::to_string(state.Int(key, 0) + 1); });
}

bool PressButton() {
    return RaiseCounter("presses");
}

bool InsertSheet() {
    return RaiseCounter("inserts");
}

}  // namespace devices::eyeone_sim

/*
 * Runs one command of the control client on a state folder and returns its text and exit status: 0
 * for success, 1 when the state or log cannot be read or changed, 2 for a wrong call. ControlMain
 * takes the folder and the arguments from the command line, and RunControl does the work. The
 * commands show and log just read. The others are turned into key=value settings first and then
 * applied together in one locked update, so a new command of that kind needs no more than its list
 * of settings.
 */
#include "devices/printer_sim/control.h"

#include <cstdio>
#include <cstring>

#include "devices/printer_sim/printer_model.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/printer_state.h"
#include "platform/atomic_file.h"

namespace devices::printer_sim {

namespace {

constexpr const char* kUsage =
    "usage: printer-sim-control [--state DIR] show | set KEY=VALUE ... | paper-out | error N | clear-faults | "
    "sleep | wake | clog PATTERN CYCLES | sensor-failure | paper-problem READS | log\n";

}  // namespace

int RunControl(const std::filesystem::path& folder, const std::vector<std::string>& args, std::string& out) {
    if (folder.empty()) {
        out = "no state folder (no machine root)\n";
        return 2;
    }
    if (args.empty()) {
        out = kUsage;
        return 2;
    }
    const std::string& command = args[0];
    PrinterStore store(folder);
    if (command == "show" && args.size() == 1) {
        PrinterState state;
        if (const int error = store.Load(state)) {
            out = std::string("cannot read the state: ") + std::strerror(error) + "\n";
            return 1;
        }
        out = SerializeState(state) + "device-id=" + DeviceId(state) + "\n";
        return 0;
    }
    if (command == "log" && args.size() == 1) {
        std::vector<uint8_t> bytes;
        const int read = platform::ReadWholeFile(store.CommandLogPath(), bytes);
        // Without a command log yet, the result is an empty text and success.
        if (read != 0 && read != ENOENT) {
            out = std::string("cannot read the log: ") + std::strerror(read) + "\n";
            return 1;
        }
        out.assign(bytes.begin(), bytes.end());
        return 0;
    }
    // The rest change the state: as key=value settings, all or none.
    std::vector<std::pair<std::string, std::string>> settings;
    if (command == "set" && args.size() > 1) {
        for (size_t i = 1; i < args.size(); ++i) {
            // The first equals sign divides, so a value may contain more of them: "a=b=c" sets key
            // "a" to "b=c".
            const size_t equals = args[i].find('=');
            if (equals == std::string::npos) {
                out = "not KEY=VALUE: " + args[i] + "\n";
                return 2;
            }
            settings.emplace_back(args[i].substr(0, equals), args[i].substr(equals + 1));
        }
    } else if (command == "paper-out" && args.size() == 1) {
        settings = {{"error", "6"}};
    } else if (command == "error" && args.size() == 2) {
        settings = {{"error", args[1]}};
    } else if (command == "clear-faults" && args.size() == 1) {
        // Puts the fault settings back one by one, so a fault added to the state needs its key
        // here as well. Sleep is left as it is; that is what wake is for.
        settings = {{"error", "none"},      {"device-id-model", ""},    {"mdl-first", "0"},
                    {"no-answer", "0"},     {"junk", "0"},              {"lost", "0"},
                    {"clog-1", "0"},        {"clog-2", "0"},            {"sensor-verdict", "1"},
                    {"record-26", "1"},     {"paper-problem", "0"},     {"paper-problem-reads", "0"}};
    } else if (command == "clog" && args.size() == 3 && (args[1] == "1" || args[1] == "2")) {
        settings = {{"clog-" + args[1], args[2]}};
    } else if (command == "sensor-failure" && args.size() == 1) {
        settings = {{"sensor-verdict", "2"}};
    } else if (command == "paper-problem" && args.size() == 2) {
        settings = {{"paper-problem", args[1]}};
    } else if (command == "sleep" && args.size() == 1) {
        settings = {{"asleep", "1"}};
    } else if (command == "wake" && args.size() == 1) {
        // The idle count goes back to 0 as well, so that reads from before the wake do not count
        // towards the next sleep.
        settings = {{"asleep", "0"}, {"idle-reads", "0"}};
    } else {
        out = kUsage;
        return 2;
    }
    std::string refused;
    const int error = store.Update([&](PrinterState& state, std::string&) {
        // The settings go onto a copy that replaces the state once all of them have fitted. If the
        // second of three is refused, the first is dropped with the copy.
        PrinterState changed = state;
        for (const auto& [key, value] : settings) {
            if (ApplySetting(changed, key, value) != 0) {
                refused = key + "=" + value;
                return;
            }
        }
        state = changed;
    });
    // The refused text holds at least the equals sign, so even an empty key and value show up
    // here. A refusal is reported ahead of a storage error.
    if (!refused.empty()) {
        out = "unknown key or bad value: " + refused + "\n";
        return 2;
    }
    if (error != 0) {
        out = std::string("cannot change the state: ") + std::strerror(error) + "\n";
        return 1;
    }
    return 0;
}

int ControlMain(int argc, char** argv) {
    std::filesystem::path folder = PrinterSim::DefaultStateFolder();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // The option counts just before the command; after it, "--state" is an ordinary argument.
        // Given twice, the last folder wins, and without a folder after it, it is taken as the
        // command and ends in the usage text.
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc && args.empty()) {
            folder = argv[++i];
        } else {
            args.emplace_back(argv[i]);
        }
    }
    std::string out;
    const int status = RunControl(folder, args, out);
    // Text of a failed command goes to stderr, so a script reading stdout gets results alone.
    std::fputs(out.c_str(), status == 0 ? stdout : stderr);
    return status;
}

}  // namespace devices::printer_sim

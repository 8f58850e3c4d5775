#pragma once
// The simulated printer's persistent state: what it reports over its bidirectional side (model, serial,
// ink levels, query answers, EE memory), the faults it was told to show, its sleep and the reaction to
// the last maintenance command. Kept in <state>/printer-state as "key=value" lines and changed only
// under the file's lock, so that the daemon, in-process sessions, raw jobs and the control client all
// see one printer.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/printer_sim/job.h"

namespace devices::printer_sim {

inline constexpr const char* kDefaultModel = "Lumino 7100";
inline constexpr size_t kSerialLength = 10;
inline constexpr uint32_t kDefaultColorIdCount = 64;
inline constexpr uint32_t kEeSize = 0x10000;

// The dot gain of every ink until the printer is given its own, in the sheet's ten-thousandths: the
// ink model's default (printer_state.cpp checks that they agree).
inline constexpr uint32_t kDefaultDotGain = 3500;

enum class Reaction : uint8_t { kNone, kNozzleCheck, kCleaning, kInkChange };

constexpr std::array<uint32_t, kPlaneCount> MakeDefaultDotGains() {
    std::array<uint32_t, kPlaneCount> gains{};
    gains.fill(kDefaultDotGain);
    return gains;
}

struct PrinterState {
    std::string model = kDefaultModel;  // the driver name without "ORVEX "
    std::string serial = "TS00000001";
    std::array<uint8_t, kPlaneCount> inkLevels{100, 100, 100, 100, 100, 100, 100, 100};
    uint8_t blackInk = '1';               // record 39: '1' for black ink kind 1, else kind 11
    std::vector<uint8_t> tankLevels{90};  // record 13
    std::vector<uint8_t> warnings;        // record 4
    std::string snPair = "00";            // the two characters after each query's key
    std::string exPair = "00";
    std::string acPair = "01";
    std::map<uint16_t, uint8_t> ee;    // EE bytes written by the control client
    std::vector<uint8_t> lastEeWrite;  // the data of the last EE write packet
    uint32_t colorIdCount = 0;         // record 32's length; 0: the model INI's ColorIDNum, else 64
    // How far each ink's dots spread on the paper, per plane, in ten-thousandths: the sheets carry it
    // and the instruments' eye sees it. Key "dot-gain": one value for every ink or one per plane, as
    // decimals from 0 to 2 ("0.35" or "0.35,0.2,...").
    std::array<uint32_t, kPlaneCount> dotGain = MakeDefaultDotGains();

    // Faults.
    int32_t errorCode = -1;         // status 0 with this error code (6: paper out); -1 none
    std::string deviceIdModel;      // another model's name in the device id
    bool modelBeforeMaker = false;  // MDL before MFG in the device id
    bool noAnswer = false;          // every request fails with kBidiNoAnswer
    uint32_t junkReplies = 0;       // the next n agent replies are junk
    uint32_t lostReplies = 0;       // the next n agent requests get no reply

    // Nozzles and the ink-mark sensor, read by the maintenance documents (printer_model.h).
    uint32_t clog1 = 0;              // cleanings the nozzles of pattern 1 need before they fire again
    uint32_t clog2 = 0;              // the same for pattern 2
    uint8_t sensorVerdict = 1;       // what the sensor check reports: 1 working, 2 failed
    uint8_t verdict = 0;             // record 26: the verdict of the last document that read one
    bool record26 = true;            // false: the status has no record 26
    uint32_t paperProblem = 0;       // the next SetPaper document shows error 6 for this many reads
    uint32_t paperProblemReads = 0;  // reads left showing that paper problem

    // Sleep: status 19 after `sleepAfter` reads with no command between them (0: never).
    uint32_t sleepAfter = 0;
    uint32_t idleReads = 0;
    bool asleep = false;

    // The running reaction, counted in status reads.
    Reaction reaction = Reaction::kNone;
    uint32_t reactionReads = 0;   // reads left in the reaction's own status
    uint8_t pendingInk = 0;       // the ink an ink change switches to
    uint32_t busyReads = 1;       // nozzle check: busy reads (at least 1)
    uint32_t cleaningReads = 2;   // cleaning: reads with status 7
    uint32_t inkChangeReads = 2;  // ink change: reads with status 13

    uint32_t statusReads = 0;

    bool operator==(const PrinterState&) const = default;
};

std::string SerializeState(const PrinterState& state);
// Reads what SerializeState wrote; unknown keys and values out of range are ignored (their defaults stay).
PrinterState ParseState(const std::string& text);

// One "key=value" setting of the control client onto a state: 0, or EINVAL for an unknown key or a value
// that does not fit.
int ApplySetting(PrinterState& state, const std::string& key, const std::string& value);

class PrinterStore {
public:
    explicit PrinterStore(std::filesystem::path stateFolder) : folder_(std::move(stateFolder)) {}

    std::filesystem::path StatePath() const { return folder_ / "printer-state"; }
    std::filesystem::path CommandLogPath() const { return folder_ / "commands.log"; }

    // The state as stored (the defaults before the first change): 0 or an errno.
    int Load(PrinterState& state) const;
    // Runs `change` on the state under the lock and stores the result; lines `change` puts into `log`
    // are added to the command log in the same step. 0 or an errno.
    int Update(const std::function<void(PrinterState& state, std::string& log)>& change);

private:
    int LoadUnlocked(PrinterState& state) const;
    std::filesystem::path folder_;
};

}  // namespace devices::printer_sim

/*
 * Holds the simulated printer's state as KEY=VALUE text and turns single settings into changes of
 * a PrinterState. Apply is where a key and its value are checked and stored: ApplySetting runs it
 * for one setting, and ParseState runs it for the lines of a stored file. SerializeState writes
 * keys that Apply accepts, so a new key has to be added to both or it is lost on the next load.
 * PrinterStore puts this behind a file lock: Update loads the state, lets the caller change it,
 * writes the caller's log text and writes the state last.
 */
#include "devices/printer_sim/printer_state.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "devices/ink_model/ink_model.h"
#include "platform/atomic_file.h"

namespace devices::printer_sim {

// The default exists twice, as an integer here and as a fraction in the ink model, and changing
// one alone stops the build. Adding 0.5 rounds to the nearest integer, since the cast alone would
// turn a product like 1999.9999 into 1999.
static_assert(kDefaultDotGain == static_cast<uint32_t>(ink_model::kDefaultDotGain * kDotGainScale + 0.5));

namespace {

// Read limit of 4 MiB for the state file; Update allows the command log four times as much, 16
// MiB.
constexpr size_t kMaxStateFile = 1 << 22;
constexpr size_t kMaxList = 32;
// Indexed by the numeric value of Reaction, both when parsing and when writing, so the order must
// follow the enumerators.
constexpr const char* kReactionNames[] = {"none", "nozzle-check", "cleaning", "ink-change"};

// The whole text must be the number. from_chars takes no leading space or sign, and the test
// against end refuses trailing characters, so "12x" fails just as an empty or overflowing text
// does. The limit max is itself allowed.
std::optional<uint32_t> Unsigned(const std::string& text, uint32_t max, int base = 10) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || at != end || value > max) return std::nullopt;
    return value;
}

// An empty text gives an empty list, which is how a list is cleared. The loop ends once start
// reaches the end, so "1,2," reads as 1 and 2, while "1,,2" fails on its empty middle piece.
std::optional<std::vector<uint8_t>> ByteList(const std::string& text) {
    std::vector<uint8_t> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::optional<uint32_t> value = Unsigned(text.substr(start, comma - start), 255);
        // The size is tested before the push, so 32 values pass and a 33rd refuses the whole list.
        if (!value || out.size() == kMaxList) return std::nullopt;
        out.push_back(static_cast<uint8_t>(*value));
        start = comma + 1;
    }
    return out;
}

// Takes two digits a byte in either case, so "0a1F" gives 10 and 31. An empty text gives no bytes
// and is not an error.
std::optional<std::vector<uint8_t>> HexBytes(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const std::optional<uint32_t> value = Unsigned(text.substr(i, 2), 255, 16);
        if (!value) return std::nullopt;
        out.push_back(static_cast<uint8_t>(*value));
    }
    return out;
}

// A dot gain as a decimal of at most four places, 0 to 2, in ten-thousandths.
std::optional<uint32_t> DotGain(const std::string& text) {
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string places = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Digits are required on both sides of a point, so ".5" and "1." are refused while "1" passes.
    if (whole.empty() || places.size() > 4 || (point != std::string::npos && places.empty()))
        return std::nullopt;
    const std::optional<uint32_t> units = Unsigned(whole, 2);
    // Zeros are added on the right to make four places, which makes the digits a count of
    // ten-thousandths: "1.25" has the fraction "2500" and becomes 12500 in all.
    const std::optional<uint32_t> fraction =
        places.empty() ? std::optional<uint32_t>(0)
                       : Unsigned(places + std::string(4 - places.size(), '0'), 9999);
    if (!units || !fraction) return std::nullopt;
    const uint32_t gain = *units * kDotGainScale + *fraction;
    // The two parts are limited separately, so "2.5" gets this far and only the sum shows that it
    // is too large.
    if (gain > kMaxDotGain) return std::nullopt;
    return gain;
}

// The inverse of DotGain in its shortest form: 12500 is printed as "1.2500" and cut to "1.25", and
// 10000 goes from "1.0000" to "1". Stripping zeros stops at the point at the latest, so zeros of
// the whole part stay.
std::string DotGainText(uint32_t gain) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%04u", gain / kDotGainScale, gain % kDotGainScale);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

// Takes either one gain for all planes or exactly one for each plane. The values are collected in
// a separate list first, so a refusal leaves gains as they were.
bool SetDotGains(std::array<uint32_t, kPlaneCount>& gains, const std::string& value) {
    std::vector<uint32_t> read;
    size_t start = 0;
    // With <= an empty value or a trailing comma still produces one empty piece, which DotGain
    // refuses; ByteList, which uses <, lets both through.
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        const std::optional<uint32_t> gain = DotGain(value.substr(start, comma - start));
        if (!gain || read.size() == gains.size()) return false;
        read.push_back(*gain);
        start = comma + 1;
    }
    if (read.size() == 1) read.assign(gains.size(), read[0]);
    if (read.size() != gains.size()) return false;
    std::copy(read.begin(), read.end(), gains.begin());
    return true;
}

std::string List(const uint8_t* values, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t byte : bytes) {
        std::snprintf(two, sizeof two, "%02x", byte);
        out += two;
    }
    return out;
}

// Refuses control characters, DEL and semicolons. A newline in particular would split a value over
// two lines of the state file. The cast to unsigned lets bytes from 0x80 up pass even where char
// is signed.
bool Printable(const std::string& text, size_t max) {
    if (text.size() > max) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ';') return false;
    return true;
}

// Leaves the field alone when the value is refused; the default limit of one million is inclusive.
bool SetUnsigned(uint32_t& field, const std::string& value, uint32_t max = 1000000) {
    const std::optional<uint32_t> parsed = Unsigned(value, max);
    if (!parsed) return false;
    field = *parsed;
    return true;
}

bool SetFlag(bool& field, const std::string& value) {
    if (value != "0" && value != "1") return false;
    field = value == "1";
    return true;
}

bool SetPair(std::string& field, const std::string& value) {
    if (value.size() != 2 || !Printable(value, 2)) return false;
    field = value;
    return true;
}

// Returns false for an unknown key as well as for a refused value; the caller cannot tell which it
// was.
bool Apply(PrinterState& state, const std::string& key, const std::string& value) {
    if (key == "model") {
        if (value.empty() || !Printable(value, 64)) return false;
        state.model = value;
        return true;
    }
    if (key == "serial") {
        if (!Printable(value, 32)) return false;
        state.serial = value;
        return true;
    }
    if (key == "ink") {
        const auto levels = ByteList(value);
        // Unlike the tank and warnings lists, which may have any length up to 32, this one must
        // fill the fixed array exactly.
        if (!levels || levels->size() != state.inkLevels.size()) return false;
        std::copy(levels->begin(), levels->end(), state.inkLevels.begin());
        return true;
    }
    if (key == "tank" || key == "warnings") {
        const auto list = ByteList(value);
        if (!list) return false;
        (key == "tank" ? state.tankLevels : state.warnings) = *list;
        return true;
    }
    if (key == "black-ink") {
        if (value.size() != 1) return false;
        // The character's own byte is stored, not a parsed number: "K" is kept as 0x4B.
        state.blackInk = static_cast<uint8_t>(value[0]);
        return true;
    }
    if (key == "sn") return SetPair(state.snPair, value);
    if (key == "ex") return SetPair(state.exPair, value);
    if (key == "ac") return SetPair(state.acPair, value);
    if (key == "ee") {  // ADDR:HEXBYTES, the address in hexadecimal
        const size_t colon = value.find(':');
        if (colon == std::string::npos) return false;
        const std::optional<uint32_t> address = Unsigned(value.substr(0, colon), kEeSize - 1, 16);
        const auto bytes = HexBytes(value.substr(colon + 1));
        // The whole run must end inside the kEeSize addresses, and this is settled before the
        // first byte is stored. If it fits, "10:0aff" puts 0x0a at address 0x10 and 0xff at 0x11.
        // Other addresses keep their bytes.
        if (!address || !bytes || *address + bytes->size() > kEeSize) return false;
        for (size_t i = 0; i < bytes->size(); ++i)
            state.ee[static_cast<uint16_t>(*address + i)] = (*bytes)[i];
        return true;
    }
    if (key == "last-ee-write") {
        const auto bytes = HexBytes(value);
        if (!bytes) return false;
        state.lastEeWrite = *bytes;
        return true;
    }
    if (key == "color-id-count") return SetUnsigned(state.colorIdCount, value, 255);
    if (key == "dot-gain") return SetDotGains(state.dotGain, value);
    // No error is held as -1, which leaves 0 to 255 free as real codes, 0 included.
    if (key == "error") {
        if (value == "none") {
            state.errorCode = -1;
            return true;
        }
        const std::optional<uint32_t> code = Unsigned(value, 255);
        if (!code) return false;
        state.errorCode = static_cast<int32_t>(*code);
        return true;
    }
    if (key == "device-id-model") {
        if (!Printable(value, 64)) return false;
        state.deviceIdModel = value;
        return true;
    }
    if (key == "mdl-first") return SetFlag(state.modelBeforeMaker, value);
    if (key == "no-answer") return SetFlag(state.noAnswer, value);
    if (key == "junk") return SetUnsigned(state.junkReplies, value);
    if (key == "lost") return SetUnsigned(state.lostReplies, value);
    if (key == "sleep-after") return SetUnsigned(state.sleepAfter, value);
    if (key == "idle-reads") return SetUnsigned(state.idleReads, value);
    if (key == "asleep") return SetFlag(state.asleep, value);
    if (key == "reaction") {
        for (size_t i = 0; i < std::size(kReactionNames); ++i) {
            if (value == kReactionNames[i]) {
                state.reaction = static_cast<Reaction>(i);
                return true;
            }
        }
        return false;
    }
    if (key == "reaction-reads") return SetUnsigned(state.reactionReads, value);
    if (key == "pending-ink") {
        if (value.size() != 1) return false;
        state.pendingInk = static_cast<uint8_t>(value[0]);
        return true;
    }
    if (key == "busy-reads") {  // a nozzle check is busy for one read at least
        if (!SetUnsigned(state.busyReads, value)) return false;
        state.busyReads = std::max(1u, state.busyReads);
        return true;
    }
    if (key == "cleaning-reads") return SetUnsigned(state.cleaningReads, value);
    if (key == "ink-change-reads") return SetUnsigned(state.inkChangeReads, value);
    if (key == "clog-1") return SetUnsigned(state.clog1, value);
    if (key == "clog-2") return SetUnsigned(state.clog2, value);
    if (key == "sensor-verdict" || key == "verdict") {
        const std::optional<uint32_t> byte = Unsigned(value, 255);
        if (!byte) return false;
        (key == "verdict" ? state.verdict : state.sensorVerdict) = static_cast<uint8_t>(*byte);
        return true;
    }
    if (key == "record-26") return SetFlag(state.record26, value);
    if (key == "paper-problem") return SetUnsigned(state.paperProblem, value);
    if (key == "paper-problem-reads") return SetUnsigned(state.paperProblemReads, value);
    // SerializeState writes this count whatever its size, so the default limit of a million would
    // drop a larger one on the next load.
    if (key == "status-reads") return SetUnsigned(state.statusReads, value, UINT32_MAX);
    return false;
}

}  // namespace

// Works on a copy and moves it back only on success, so a refused setting leaves the caller's
// state whole whatever Apply did before it gave up.
int ApplySetting(PrinterState& state, const std::string& key, const std::string& value) {
    PrinterState changed = state;
    if (!Apply(changed, key, value)) return EINVAL;
    state = std::move(changed);
    return 0;
}

std::string SerializeState(const PrinterState& s) {
    std::string text;
    const auto line = [&](const char* key, const std::string& value) { text += key + ("=" + value) + "\n"; };
    line("model", s.model);
    line("serial", s.serial);
    line("ink", List(s.inkLevels.data(), s.inkLevels.size()));
    line("black-ink", std::string(1, static_cast<char>(s.blackInk)));
    line("tank", List(s.tankLevels.data(), s.tankLevels.size()));
    line("warnings", List(s.warnings.data(), s.warnings.size()));
    line("sn", s.snPair);
    line("ex", s.exPair);
    line("ac", s.acPair);
    char address[8];
    // One line for each stored address, so the key repeats: byte 0x0a at address 0x1f becomes
    // "ee=001f:0a", which Apply reads as a run of one byte.
    for (const auto& [at, byte] : s.ee) {
        std::snprintf(address, sizeof address, "%04x", at);
        line("ee", std::string(address) + ":" + Hex({byte}));
    }
    line("last-ee-write", Hex(s.lastEeWrite));
    line("color-id-count", std::to_string(s.colorIdCount));
    std::string gains;
    // Writes the gain of every plane even when all are equal, so the line has the full count
    // SetDotGains expects.
    for (uint32_t gain : s.dotGain) gains += (gains.empty() ? "" : ",") + DotGainText(gain);
    line("dot-gain", gains);
    line("error", s.errorCode < 0 ? "none" : std::to_string(s.errorCode));
    line("device-id-model", s.deviceIdModel);
    line("mdl-first", s.modelBeforeMaker ? "1" : "0");
    line("no-answer", s.noAnswer ? "1" : "0");
    line("junk", std::to_string(s.junkReplies));
    line("lost", std::to_string(s.lostReplies));
    line("clog-1", std::to_string(s.clog1));
    line("clog-2", std::to_string(s.clog2));
    line("sensor-verdict", std::to_string(s.sensorVerdict));
    line("verdict", std::to_string(s.verdict));
    line("record-26", s.record26 ? "1" : "0");
    line("paper-problem", std::to_string(s.paperProblem));
    line("paper-problem-reads", std::to_string(s.paperProblemReads));
    line("sleep-after", std::to_string(s.sleepAfter));
    line("idle-reads", std::to_string(s.idleReads));
    line("asleep", s.asleep ? "1" : "0");
    line("reaction", kReactionNames[static_cast<size_t>(s.reaction)]);
    line("reaction-reads", std::to_string(s.reactionReads));
    // Zero is left out instead of being written as a NUL character; a state read without this line
    // keeps the member's default.
    if (s.pendingInk != 0) line("pending-ink", std::string(1, static_cast<char>(s.pendingInk)));
    line("busy-reads", std::to_string(s.busyReads));
    line("cleaning-reads", std::to_string(s.cleaningReads));
    line("ink-change-reads", std::to_string(s.inkChangeReads));
    line("status-reads", std::to_string(s.statusReads));
    return text;
}

// Starts from a default state and lets each line override it. Lines without an equals sign, and
// lines Apply refuses, are skipped without an error, so a damaged value falls back to what was
// there before. Only the first equals sign splits a line, so a value may contain more of them.
PrinterState ParseState(const std::string& text) {
    PrinterState state;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) Apply(state, line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
    }
    return state;
}

// The caller must already hold the lock on the state file. A file that does not exist yet means a
// printer with default state, not a failure; any other read error is returned and leaves state
// untouched.
int PrinterStore::LoadUnlocked(PrinterState& state) const {
    std::vector<uint8_t> bytes;
    const int read = platform::ReadWholeFile(StatePath(), bytes, kMaxStateFile);
    if (read == ENOENT) {
        state = PrinterState();
        return 0;
    }
    if (read != 0) return read;
    state = ParseState(std::string(bytes.begin(), bytes.end()));
    return 0;
}

int PrinterStore::Load(PrinterState& state) const {
    if (folder_.empty()) return ENOENT;
    platform::FileLock lock(StatePath());
    if (!lock.held()) return lock.error();
    return LoadUnlocked(state);
}

// The callback runs between load and write with the lock held, so two updates that go through this
// lock cannot overwrite each other's changes. Errors come back as error numbers, with 0 for
// success.
int PrinterStore::Update(const std::function<void(PrinterState&, std::string&)>& change) {
    if (folder_.empty()) return ENOENT;
    std::error_code made;
    std::filesystem::create_directories(folder_, made);
    if (made) return made.value();
    platform::FileLock lock(StatePath());
    if (!lock.held()) return lock.error();
    PrinterState state;
    if (const int error = LoadUnlocked(state)) return error;
    const PrinterState before = state;
    std::string log;
    change(state, log);
    // The log goes first: if it cannot be read or written, the function returns before the state
    // file is touched and the change is dropped. The old log is read whole and rewritten with the
    // new text at its end, and a missing log counts as empty.
    if (!log.empty()) {
        std::vector<uint8_t> bytes;
        const int read = platform::ReadWholeFile(CommandLogPath(), bytes, kMaxStateFile * 4);
        if (read != 0 && read != ENOENT) return read;
        bytes.insert(bytes.end(), log.begin(), log.end());
        if (const int error = platform::WriteFileAtomically(CommandLogPath(), bytes.data(), bytes.size()))
            return error;
    }
    // An unchanged state costs no write, except that the first update creates the file even if it
    // changed nothing.
    if (state == before && std::filesystem::exists(StatePath())) return 0;
    const std::string text = SerializeState(state);
    return platform::WriteFileAtomically(StatePath(), text.data(), text.size());
}

}  // namespace devices::printer_sim

/*
 * Plays the printer's side of the command channel on a PrinterState. React applies decoded
 * commands to the state and gathers their answer texts, while ReadStatus packs the state into a
 * binary status block. Time here is counted in status reads, not by a clock: a command starts a
 * reaction that lasts a number of reads, and ReadStatus moves it on by one through StatusValue.
 * Asking for the status therefore changes the state, and a caller that stores the state must save
 * it after a read too. For a print job the order is PrintedNozzlePattern, React, then
 * UsePrintedInk.
 */
#include "devices/printer_sim/printer_model.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "devices/printer_sim/command_interpreter.h"
#include "platform/folders.h"

namespace devices::printer_sim {

namespace {

constexpr const char* kAnswerHead = "@BDC PS\r\n";
constexpr const char* kAnswerEnd = ";\r\n";
// These values go out in record 1 of the status block; an error's own code travels beside it in
// record 2.
constexpr uint8_t kStatusError = 0, kStatusBusy = 2, kStatusReady = 4, kStatusCleaning = 7,
                  kStatusInkChange = 13, kStatusAsleep = 19;
constexpr int kBlackPlane = 3;  // colour code 00
// What one cleaning takes off each ink level.
constexpr uint8_t kCleaningInk = 2;
constexpr size_t kMaxEeRead = 64;
constexpr uint8_t kErrorPaper = 6;
// NC values of the nozzle-pattern documents that ask the sensor to read pattern 1 or 2, and its verdicts.
constexpr uint8_t kReadPattern1 = 5, kReadPattern2 = 6;
constexpr uint8_t kPatternPassed = 5, kNozzlesMissing = 6;
// NC values that print a nozzle pattern: the one in the document's print data, the printer's own.
constexpr uint8_t kPrintPattern = 0, kPrintOwnPattern = 1;

// Appends one record: type byte, length byte, then the data. The length has a single byte, so data
// past 255 bytes is cut off and the records after it stay readable.
void Record(std::vector<uint8_t>& block, uint8_t type, const std::vector<uint8_t>& data) {
    const size_t length = std::min<size_t>(data.size(), 255);
    block.push_back(type);
    block.push_back(static_cast<uint8_t>(length));
    block.insert(block.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
}

// The black plane reports 1 or 11 depending on the ink fitted; the other planes follow from their
// number, so planes 0, 1 and 2 give 2, 3 and 4.
uint8_t InkKind(const PrinterState& state, int plane) {
    if (plane == kBlackPlane) return state.blackInk == '1' ? 1 : 11;
    return static_cast<uint8_t>(2 + plane);
}

// The status value of one read, with the error code it reports (0 outside the error state).
uint8_t StatusValue(PrinterState& state, uint8_t& errorCode) {
    errorCode = 0;
    // The checks run in order of precedence: sleep, paper problem, standing error, then the
    // running reaction. An earlier one returns before the reaction is counted down, so the
    // reaction keeps its remaining reads meanwhile.
    if (state.asleep) return kStatusAsleep;
    ++state.idleReads;
    // A sleepAfter of 0 turns sleeping off. With 3, reads 1 to 3 after a command answer normally
    // and the fourth reports sleep.
    if (state.sleepAfter > 0 && state.idleReads > state.sleepAfter) {
        state.asleep = true;
        return kStatusAsleep;
    }
    // A paper problem holds the running reaction until it has passed.
    if (state.paperProblemReads > 0) {
        --state.paperProblemReads;
        errorCode = kErrorPaper;
        return kStatusError;
    }
    // A negative errorCode means no error, which leaves 0 usable as a real code.
    if (state.errorCode >= 0) {
        errorCode = static_cast<uint8_t>(state.errorCode);
        return kStatusError;
    }
    // Catching a count of 0 here also keeps the decrement below from wrapping the unsigned counter
    // round to a huge value.
    if (state.reaction == Reaction::kNone || state.reactionReads == 0) {
        state.reaction = Reaction::kNone;
        return kStatusReady;
    }
    // Kept aside because the last read clears state.reaction yet must still report it. An ink
    // change of 2 reads answers 13 twice, swaps the ink during the second, and the third read says
    // ready.
    const Reaction running = state.reaction;
    if (--state.reactionReads == 0) {
        if (running == Reaction::kInkChange) state.blackInk = state.pendingInk;
        state.reaction = Reaction::kNone;
        state.pendingInk = 0;
    }
    switch (running) {
        case Reaction::kNozzleCheck:
            return kStatusBusy;
        case Reaction::kCleaning:
            return kStatusCleaning;
        case Reaction::kInkChange:
            return kStatusInkChange;
        case Reaction::kNone:
            break;
    }
    return kStatusReady;
}

std::string HexText(const uint8_t* bytes, size_t count, bool upper) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// The sum is cut to its low byte: address 0x0010, if unwritten, reads as 16 * 7 + 3 = 115, or
// 0x73.
uint8_t EeByte(const PrinterState& state, uint32_t address) {
    const auto found = state.ee.find(static_cast<uint16_t>(address));
    // Memory nobody wrote holds a pattern of its address, so that reads show where they looked.
    return found != state.ee.end() ? found->second : static_cast<uint8_t>(address * 7 + 3);
}

// Replaces whatever reaction was running. With 0 reads nothing starts, so no status read would
// ever show or finish it; ChangeInk relies on this.
void Start(PrinterState& state, Reaction reaction, uint32_t reads) {
    state.reaction = reads == 0 ? Reaction::kNone : reaction;
    state.reactionReads = reads;
}

void Clean(PrinterState& state) {
    if (state.clog1 > 0) --state.clog1;
    if (state.clog2 > 0) --state.clog2;
    // Levels are unsigned bytes, so the comparison stops them at 0: 5 becomes 3, while 2 and 1
    // both become 0.
    for (uint8_t& level : state.inkLevels) level = level > kCleaningInk ? level - kCleaningInk : 0;
    Start(state, Reaction::kCleaning, state.cleaningReads);
}

void ChangeInk(PrinterState& state, uint8_t ink) {
    state.pendingInk = ink;
    Start(state, Reaction::kInkChange, state.inkChangeReads);
    // With no reads to wait for, StatusValue would never make the swap, so the new ink goes in at
    // once.
    if (state.reaction == Reaction::kNone) {
        state.blackInk = ink;
        state.pendingInk = 0;
    }
}

// The answer of one packet, after its reaction.
std::string PacketAnswer(PrinterState& state, const std::vector<uint8_t>& p) {
    // The code sits in bytes 6 to 8 and its data starts at byte 9, so a shorter packet has no code
    // to act on and gets no answer.
    if (p.size() < 9) return {};
    const uint8_t code[3] = {p[6], p[7], p[8]};
    const auto is = [&](uint8_t a, uint8_t b, uint8_t c) { return code[0] == a && code[1] == b && code[2] == c; };
    const std::vector<uint8_t> data(p.begin() + 9, p.end());
    if (is(0x84, 0x7B, 0x42) || is(0x40, 0xBF, 0x20)) {
        Clean(state);
        return {};
    }
    if (is(0x5B, 0xA4, 0xAD) && data.size() >= 3) {
        // The address comes low byte first, then the count: data 10 00 01 reads one byte at 0x0010
        // and answers "EE:0010" followed by two hex digits.
        const uint32_t address = data[0] | (data[1] << 8);
        const size_t count = data[2];
        char head[8];
        std::snprintf(head, sizeof head, "%04x", address);
        std::string answer = std::string(kAnswerHead) + "EE:" + head;
        if (count > kMaxEeRead) return answer + "NA" + kAnswerEnd;
        std::vector<uint8_t> bytes;
        // The modulo wraps a read that runs past the end of the memory back to address 0.
        for (size_t i = 0; i < count; ++i) bytes.push_back(EeByte(state, (address + i) % kEeSize));
        return answer + HexText(bytes.data(), bytes.size(), false) + kAnswerEnd;
    }
    if (is(0x05, 0xFA, 0x82) && data.size() >= 2) {
        state.lastEeWrite.assign(data.begin() + 2, data.end());
        return {};
    }
    return {};
}

std::string CommandAnswer(PrinterState& state, const RemoteCommand& command) {
    const std::vector<uint8_t>& p = command.params;
    const std::string& name = command.name;
    if (name == "packet") return PacketAnswer(state, p);
    // SN has two meanings told apart by its parameters: two bytes starting with 01 ask for a
    // value, while a single 0 is the paper setting handled further down.
    if (name == "SN" && p.size() == 2 && p[0] == 0x01)
        return kAnswerHead + ("SN:" + HexText(&p[1], 1, true)) + state.snPair + kAnswerEnd;
    if (name == "EX" && p.size() == 5 && p[0] == 0x01)
        return kAnswerHead + ("EX:" + HexText(&p[1], 4, true)) + state.exPair + kAnswerEnd;
    if (name == "AC" && p.size() == 1 && p[0] == 0x01)
        return kAnswerHead + std::string("AC:") + state.acPair + kAnswerEnd;
    // Every maintenance document keeps the printer busy for a while; some leave a verdict in record 26.
    const auto busy = [&state] { Start(state, Reaction::kNozzleCheck, std::max(1u, state.busyReads)); };
    if (name == "NC") {
        busy();
        const uint8_t value = p.size() == 2 ? p[1] : 0;
        if (value == kReadPattern1 || value == kReadPattern2) {
            // The verdict is fixed when the command arrives, from the clog count at that moment. A
            // later cleaning does not alter it; another check is needed.
            const uint32_t clogged = value == kReadPattern1 ? state.clog1 : state.clog2;
            state.verdict = clogged > 0 ? kNozzlesMissing : kPatternPassed;
        }
    }
    if (name == "DD") {  // the ink-mark sensor check
        busy();
        state.verdict = state.sensorVerdict;
    }
    if (name == "VI" && p.size() == 2 && p[1] == 0) busy();  // the version page
    if (name == "rs" && p.size() == 1 && p[0] == 1) {  // cancel inside the printer: back to ready
        state.paperProblemReads = 0;
        Start(state, Reaction::kNone, 0);
    }
    if (name == "SN" && p.size() == 1 && p[0] == 0) {  // SetPaper, which may meet a paper problem
        busy();
        // The problem is moved, not copied, so it strikes once. StatusValue reports it ahead of
        // the busy reaction just started, which then runs its full length.
        state.paperProblemReads = state.paperProblem;
        state.paperProblem = 0;
    }
    if (name == "CH") Clean(state);
    if (name == "IK" && !p.empty()) ChangeInk(state, p.back());
    return {};
}

uint32_t IniColorIdCount(const std::string& model) {
    const std::filesystem::path program = platform::ProgramFolder();
    const std::string file = "ORVEX " + model + ".ini";
    // A file that is absent or has no usable count just yields no result, and the search goes on
    // to the second folder; 0 means neither had one.
    for (const std::filesystem::path& folder :
         {program / "Resources", program.parent_path().parent_path() / "Resources"}) {
        std::ifstream in(folder / file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("ColorIDNum=", 0) != 0) continue;
            // The key "ColorIDNum=" is 11 characters long, so the number starts there. Text that
            // is no number parses as 0 and is passed over, and 255 is the most a record's length
            // byte can express.
            const unsigned long count = std::strtoul(line.c_str() + 11, nullptr, 10);
            if (count > 0 && count <= 255) return static_cast<uint32_t>(count);
        }
    }
    return 0;
}

}  // namespace

std::string DeviceId(const PrinterState& state) {
    const std::string model = state.deviceIdModel.empty() ? state.model : state.deviceIdModel;
    if (state.modelBeforeMaker) return "MDL:" + model + ";MFG:ORVEX;CMD:KOPRL2,BDC;CLS:PRINTER;";
    return "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:" + model + ";CLS:PRINTER;";
}

// A count set in the state wins over the INI file, and the default comes last. While the state
// holds 0, the files are searched again on each call.
uint32_t ColorIdCount(const PrinterState& state) {
    if (state.colorIdCount != 0) return state.colorIdCount;
    const uint32_t fromIni = IniColorIdCount(state.model);
    return fromIni != 0 ? fromIni : kDefaultColorIdCount;
}

std::vector<uint8_t> ReadStatus(PrinterState& state) {
    ++state.statusReads;
    uint8_t errorCode = 0;
    // Must come before the records are built: the read that ends an ink change swaps blackInk
    // here, so records 15 and 39 below already show the new ink.
    const uint8_t status = StatusValue(state, errorCode);
    std::vector<uint8_t> records;
    Record(records, 1, {status});
    Record(records, 2, {errorCode});
    Record(records, 4, state.warnings);
    Record(records, 13, state.tankLevels);
    std::vector<uint8_t> inks{3};
    for (int plane = 0; plane < kPlaneCount; ++plane)
        inks.insert(inks.end(), {InkKind(state, plane), static_cast<uint8_t>(plane), state.inkLevels[plane]});
    Record(records, 15, inks);
    Record(records, 19, {1});
    Record(records, 31, std::vector<uint8_t>(state.serial.begin(), state.serial.end()));
    // Built apart from the other records so that its size is known before record 32, which
    // precedes it, is sized. It takes 18 bytes, or 21 with record 26.
    std::vector<uint8_t> tail;
    Record(tail, 39, {state.blackInk});
    Record(tail, 40, {0x08});
    Record(tail, 6, {3, 0});
    Record(tail, 44, {5760 & 0xFF, 5760 >> 8});
    Record(tail, 45, {1, 137});
    if (state.record26) Record(tail, 26, {state.verdict});
    // Record 32 gets what room the answer has left.
    const size_t line = std::char_traits<char>::length(kStatusLine);
    // The first 2 is the block's length field, the second the type and length bytes of record 32.
    // The comparison below keeps the unsigned subtraction from wrapping when nothing is left.
    const size_t used = line + 2 + records.size() + 2 + tail.size();
    const size_t room = used < kMaxStatusAnswer ? kMaxStatusAnswer - used : 0;
    std::vector<uint8_t> colourIds(std::min<size_t>(ColorIdCount(state), room));
    // Filler values 11, 48, 85 and so on, cut to a byte. As 37 is odd, no value repeats within the
    // 255 a record can hold.
    for (size_t i = 0; i < colourIds.size(); ++i) colourIds[i] = static_cast<uint8_t>(i * 37 + 11);
    Record(records, 32, colourIds);
    records.insert(records.end(), tail.begin(), tail.end());

    std::vector<uint8_t> answer(kStatusLine, kStatusLine + line);
    // The length counts the records alone, low byte first, without the status line or these two
    // bytes.
    answer.push_back(static_cast<uint8_t>(records.size() & 0xFF));
    answer.push_back(static_cast<uint8_t>(records.size() >> 8));
    answer.insert(answer.end(), records.begin(), records.end());
    return answer;
}

std::string React(PrinterState& state, const std::vector<RemoteCommand>& commands, const char* source,
                  std::string* log) {
    std::string answers;
    for (const RemoteCommand& command : commands) {
        // Logged before the frame check, so frame commands appear in the log although they neither
        // reset the idle count nor get an answer.
        if (log != nullptr) *log += std::string(source) + " " + command.Describe() + "\n";
        if (IsFrameCommand(command)) continue;
        state.idleReads = 0;
        answers += CommandAnswer(state, command);
    }
    return answers;
}

// Judges the clog counts as they stand at the call, so it has to run before React, where a
// cleaning in the same job would lower them. An empty result means no pattern was printed.
std::string PrintedNozzlePattern(const PrinterState& state, const std::vector<RemoteCommand>& commands) {
    const bool printsPattern = std::any_of(commands.begin(), commands.end(), [](const RemoteCommand& command) {
        return command.name == "NC" && command.params.size() == 2 &&
               (command.params[1] == kPrintPattern || command.params[1] == kPrintOwnPattern);
    });
    if (!printsPattern) return {};
    if (state.clog1 > 0 && state.clog2 > 0) return "gaps in patterns 1 and 2";
    if (state.clog1 > 0) return "gaps in pattern 1";
    if (state.clog2 > 0) return "gaps in pattern 2";
    return "complete";
}

void UsePrintedInk(PrinterState& state, const Sheet& sheet) {
    // A plane costs one level per job however much it covers, and a level already at 0 stays
    // there.
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        if (sheet.PlaneOf(kPlaneColourCodes[plane]) != nullptr && state.inkLevels[plane] > 0)
            --state.inkLevels[plane];
    }
}

}  // namespace devices::printer_sim

/*
 * Splits a printer byte stream into remote-mode commands, packets and the sequences that frame
 * them. Next decodes one step at the given offset, through Remote or Outside depending on remote_,
 * which the entry and exit sequences switch. The context decides what happens to other bytes: in a
 * job they are handed back to the caller with the offset unmoved, on a channel they are skipped.
 * DecodeChannel repeats Next over a whole channel write.
 */
#include "devices/printer_sim/command_interpreter.h"

#include <cstring>

namespace devices::printer_sim {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr char kRemoteEntry[] = "\0REMOTE1";  // the parameters of ESC ( R
// The leading zero byte counts: 1 + 7 letters. With ESC ( R and the two length bytes before it,
// the whole entry is 13 bytes.
constexpr size_t kRemoteEntryLength = 8;
constexpr size_t kRemoteEntrySize = 5 + kRemoteEntryLength;
constexpr size_t kExitSize = 4;

bool IsExit(const uint8_t* p, size_t left) {
    return left >= kExitSize && p[0] == kEsc && p[1] == 0 && p[2] == 0 && p[3] == 0;
}

bool IsRemoteEntry(const uint8_t* p, size_t left) {
    return left >= kRemoteEntrySize && p[0] == kEsc && p[1] == '(' && p[2] == 'R' &&
           p[3] == kRemoteEntryLength && p[4] == 0 && std::memcmp(p + 5, kRemoteEntry, kRemoteEntryLength) == 0;
}

RemoteCommand Frame(const char* name) {
    return RemoteCommand{name, {}};
}

}  // namespace

bool IsFrameCommand(const RemoteCommand& command) {
    return command.name == kInitCommand || command.name == kEnterRemoteCommand ||
           command.name == kExitRemoteCommand || command.name == kPreambleCommand;
}

// Records the problem and decides whether decoding can go on. Truncated input stops it in both
// contexts, since the missing bytes cannot be skipped. A bad byte stops a job, but on a channel it
// is stepped over and the step counts as decoded, with problem_ still set.
CommandInterpreter::Step CommandInterpreter::Problem(const char* what, Step step, size_t& at) {
    problem_ = what;
    if (context_ == Context::kJob || step == Step::kTruncated) return step;
    ++at;  // the channel skips what it cannot read
    return Step::kDecoded;
}

CommandInterpreter::Step CommandInterpreter::Next(const uint8_t* data, size_t size, size_t& at,
                                                  std::vector<RemoteCommand>& out) {
    if (at >= size) return Step::kTruncated;
    return remote_ ? Remote(data, size, at, out) : Outside(data, size, at, out);
}

CommandInterpreter::Step CommandInterpreter::Remote(const uint8_t* data, size_t size, size_t& at,
                                                    std::vector<RemoteCommand>& out) {
    const uint8_t* p = data + at;
    const size_t left = size - at;
    if (p[0] == kEsc) {
        if (IsExit(p, left)) {
            remote_ = false;
            at += kExitSize;
            out.push_back(Frame(kExitRemoteCommand));
            return Step::kDecoded;
        }
        // Entering again while already in remote mode is recorded as a command but changes no
        // mode.
        if (IsRemoteEntry(p, left)) {
            at += kRemoteEntrySize;
            out.push_back(Frame(kEnterRemoteCommand));
            return Step::kDecoded;
        }
        // The channel also takes a reset or a packet where the frame was left open.
        if (context_ == Context::kChannel && left >= 2 && (p[1] == '@' || p[1] == '|' || p[1] == '}')) {
            remote_ = false;
            return Outside(data, size, at, out);
        }
        // Fewer than four bytes might still be the start of an exit, so this counts as truncated
        // and not as bad.
        if (left < kExitSize) return Problem("truncated remote command", Step::kTruncated, at);
        return Problem("unknown escape in remote mode", Step::kBad, at);
    }
    if (left < 4) return Problem("truncated remote command", Step::kTruncated, at);
    const uint8_t a = p[0], b = p[1];
    if (a < 0x20 || a > 0x7E || b < 0x20 || b > 0x7E) return Problem("bad remote command", Step::kBad, at);
    // A command is two printable characters, a little-endian u16 length and the parameters. Length
    // bytes 02 00 mean two parameter bytes, so the offset moves on by 6.
    const size_t length = p[2] | (p[3] << 8);
    if (left - 4 < length) return Problem("truncated remote command", Step::kTruncated, at);
    RemoteCommand command;
    command.name = {static_cast<char>(a), static_cast<char>(b)};
    command.params.assign(p + 4, p + 4 + length);
    out.push_back(std::move(command));
    at += 4 + length;
    return Step::kDecoded;
}

CommandInterpreter::Step CommandInterpreter::Outside(const uint8_t* data, size_t size, size_t& at,
                                                     std::vector<RemoteCommand>& out) {
    const uint8_t* p = data + at;
    const size_t left = size - at;
    if (p[0] != kEsc) {
        // The offset stays on this byte, so that the job's caller can read it as something else.
        if (context_ == Context::kJob) return Step::kNotCommand;
        ++at;  // padding and bytes the channel does not know
        return Step::kDecoded;
    }
    if (left < 2) return Problem("truncated command", Step::kTruncated, at);
    const uint8_t op = p[1];
    if (op == 0x01) {  // ESC 01 and the "@KJL" lines after it, each ended by LF
        size_t position = at + 2;
        // A banner may have no lines at all; the first bytes that are not "@KJL" end it and are
        // left for the next step. If a line lacks its LF, the offset is left at the start of that
        // line.
        while (size - position >= 4 && std::memcmp(data + position, "@KJL", 4) == 0) {
            const void* end = std::memchr(data + position, '\n', size - position);
            if (end == nullptr) {
                at = position;
                return Problem("truncated banner", Step::kTruncated, at);
            }
            position = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
        }
        at = position;
        out.push_back(Frame(kPreambleCommand));
        return Step::kDecoded;
    }
    if (op == 0x00) {  // leaving remote mode outside it changes nothing
        if (left < kExitSize) return Problem("truncated command", Step::kTruncated, at);
        at += kExitSize;
        out.push_back(Frame(kExitRemoteCommand));
        return Step::kDecoded;
    }
    if (op == '|' || op == '}') {  // class byte, u16 length, then that many bytes (word, code, data)
        if (left < 5) return Problem("truncated packet", Step::kTruncated, at);
        const size_t length = p[3] | (p[4] << 8);
        if (left - 5 < length) return Problem("truncated packet", Step::kTruncated, at);
        RemoteCommand command;
        command.name = "packet";
        // The parameters keep the bytes after ESC, head included. A length of 6 gives 10 parameter
        // bytes (the operation, the class, two length bytes and the 6 that follow) and moves the
        // offset by 11.
        command.params.assign(p + 1, p + 5 + length);
        out.push_back(std::move(command));
        at += 5 + length;
        return Step::kDecoded;
    }
    if (op == '(' && left >= 3 && p[2] == 'R') {
        if (!IsRemoteEntry(p, left)) return Problem("bad remote-mode entry", Step::kBad, at);
        remote_ = true;
        at += kRemoteEntrySize;
        out.push_back(Frame(kEnterRemoteCommand));
        return Step::kDecoded;
    }
    if (context_ == Context::kJob) return Step::kNotCommand;  // ESC @ and the raster commands
    if (op == '@') {
        at += 2;
        out.push_back(Frame(kInitCommand));
        return Step::kDecoded;
    }
    // Just the ESC is skipped; the byte after it is looked at afresh in the next step.
    ++at;
    return Step::kDecoded;
}

std::vector<RemoteCommand> CommandInterpreter::DecodeChannel(const uint8_t* data, size_t size, bool remote) {
    CommandInterpreter interpreter(Context::kChannel, remote);
    std::vector<RemoteCommand> out;
    size_t at = 0;
    // The loop ends because a decoded step moves the offset by at least one byte. On a channel the
    // other way out is truncation: the unfinished tail is dropped and the commands before it are
    // kept.
    while (at < size && interpreter.Next(data, size, at, out) == Step::kDecoded) {
    }
    return out;
}

}  // namespace devices::printer_sim

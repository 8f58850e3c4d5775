// The command object's sequences (maintenance commands, packets and EE writes), its queries and its EE
// reads. Sequences are built into fixed buffers with the byte builders and go either over the channel
// or as a raw spooler job.

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine_core/command_buffer.h"
#include "engine_core/status_reply.h"
#include "engine_core/xbapi_command.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kNoAnswer = 3;
constexpr int32_t kNotReady = 4;
constexpr int32_t kGeneralFailure = 7;

// Sequences are built on the stack in this fixed room. Each method asks Complete() once after its
// last append, and nothing is sent unless it agrees, so a longer sequence needs this constant
// checked.
constexpr size_t kSequenceBuffer = 128;
constexpr size_t kEeWriteBuffer = 512;
constexpr size_t kAnswerBuffer = 512;

using Sequence = CommandBuffer<kSequenceBuffer>;

constexpr const char* kSnAnswerKey = "@BDC PS\r\nSN:01";
// The key includes the digits after the colon, so the value is the pair that follows the whole
// key, not the first pair after "EX:". The SN key works the same way.
constexpr const char* kExAnswerKey = "@BDC PS\r\nEX:0000001C";
constexpr const char* kAcAnswerKey = "@BDC PS\r\nAC:";
constexpr std::string_view kEeAnswerKey = "@BDC PS\r\nEE:";
constexpr size_t kEeAddressDigits = 4;

// Anything but a digit or a letter a to f in either case gives no value. That includes the zero
// bytes of an unfilled answer buffer, which is how the readers notice an answer that ends early.
std::optional<uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

std::optional<uint8_t> HexPair(const char* pair) {
    const auto high = HexDigit(pair[0]);
    const auto low = HexDigit(pair[1]);
    if (!high || !low) return std::nullopt;
    // The first character is the high half: "aF" gives 10 << 4 | 15, which is 175.
    return static_cast<uint8_t>(*high << 4 | *low);
}

bool IsPair(const char* pair, const char* expected) {
    return pair[0] == expected[0] && pair[1] == expected[1];
}

// A query's numeric answer: "00" is 0, any other pair must read as a number of at least 1 in the base.
std::optional<int32_t> AnsweredNumber(const char* pair, int base) {
    if (IsPair(pair, "00")) return 0;
    const auto high = HexDigit(pair[0]);
    const auto low = HexDigit(pair[1]);
    // Both digits must be below the base. "1C" in base 16 gives 1 * 16 + 12 = 28, but in base 10
    // the C counts as 12 and the pair is refused.
    if (!high || !low || *high >= base || *low >= base) return std::nullopt;
    const int32_t number = *high * base + *low;
    if (number < 1) return std::nullopt;
    return number;
}

}  // namespace

// Only the value 1 asks for the check; any other value passes without contacting the printer. A
// failed status read keeps its own code, so 4 from the last line means that the status was read
// but the printer is not ready.
int32_t CXbapiCommand::CheckReady(uint16_t checkReady) {
    if (checkReady != 1) return kDone;
    CStatusReply reply;
    const int32_t read = GetStatus(&reply);
    if (read != kDone) return read;
    return reply.IsReady() ? kDone : kNotReady;
}

// Only the raw job path receives job. Over the channel it is left unwritten, so a caller must not
// expect a job id there. Raw jobs use the names kept by OpenChannel.
int32_t CXbapiCommand::Dispatch(const uint8_t* bytes, size_t count, uint16_t rawJob, int32_t* job) {
    if (rawJob == 1) return SendRawJob(printerName_, documentName_, bytes, count, job);
    return SendCommand(bytes, count);
}

namespace {

// The end of a framed job: REMOTE1, JE, exit.
void AddJobEnd(IPrnCmd& command, Sequence& s) {
    s += command.PutEnterRemote(s.At(), s.Room());
    s += command.PutJobEnd(s.At(), s.Room());
    s += command.PutExitRemote(s.At(), s.Room());
}

// Offline, a sequence touches nothing and its job is none.
int32_t OfflineSequence(int32_t* job) {
    if (job != nullptr) *job = 0;
    return kDone;
}

}  // namespace

int32_t CXbapiCommand::PrintNozzleCheck(uint16_t checkReady, uint16_t rawJob, int32_t* job,
                                        uint16_t version) {
    if (IsOffline()) return OfflineSequence(job);
    // The check comes before anything is built or sent, so a printer that is not ready receives no
    // part of the sequence.
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    Sequence s;
    s += PutInit(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    // The job start sits inside the first remote section, while its matching end is added after
    // the closing initialisations. Both depend on the same flag, so a framed job is always opened
    // and closed together.
    if (JobFraming()) s += PutJobStart(s.At(), s.Room());
    s += PutNozzleCheck(s.At(), s.Room(), 0x01);
    s += PutExitRemote(s.At(), s.Room());
    // A non-zero version adds three things that belong together: these line ends, the version
    // query in the second remote section and the form feed after it.
    if (version != 0) {
        s += PutCarriageReturn(s.At(), s.Room());
        s += PutLineFeed(s.At(), s.Room());
        s += PutCarriageReturn(s.At(), s.Room());
        s += PutLineFeed(s.At(), s.Room());
    }
    // The load command gets a second remote section, since the line ends above have to be sent
    // outside remote mode.
    s += PutEnterRemote(s.At(), s.Room());
    if (version != 0) s += PutVersionQuery(s.At(), s.Room());
    s += PutLoad(s.At(), s.Room());
    s += PutExitRemote(s.At(), s.Room());
    if (version != 0) s += PutFormFeed(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    if (JobFraming()) AddJobEnd(*this, s);
    if (!s.Complete()) return kGeneralFailure;
    return Dispatch(s.Data(), s.Size(), rawJob, job);
}

int32_t CXbapiCommand::CleanHead(uint16_t checkReady, uint8_t kind, uint16_t rawJob, int32_t* job) {
    if (IsOffline()) return OfflineSequence(job);
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    Sequence s;
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    if (JobFraming()) s += PutJobStart(s.At(), s.Room());
    s += PutCleaning(s.At(), s.Room(), kind);
    // The job end goes into the remote section that is still open, so AddJobEnd, which would enter
    // remote mode again, is not used here.
    if (JobFraming()) s += PutJobEnd(s.At(), s.Room());
    s += PutExitRemote(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    return Dispatch(s.Data(), s.Size(), rawJob, job);
}

int32_t CXbapiCommand::CleanHeadPacket(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job) {
    if (IsOffline()) return OfflineSequence(job);
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    Sequence s;
    if (rawJob == 0) {
        // On the channel the printer is in remote mode: the packet goes between leaving and re-entering it.
        s += PutExitRemote(s.At(), s.Room());
        s += PutCleaningPacket(s.At(), s.Room(), value);
        s += PutEnterRemote(s.At(), s.Room());
    } else {
        // A raw job does not start in remote mode, so framing needs a section of its own for the
        // job start. It is left again before the packet, which goes outside remote mode in both
        // forms.
        if (JobFraming()) {
            s += PutInit(s.At(), s.Room());
            s += PutInit(s.At(), s.Room());
            s += PutEnterRemote(s.At(), s.Room());
            s += PutJobStart(s.At(), s.Room());
            s += PutExitRemote(s.At(), s.Room());
        }
        // A virtual call: the GQ02 and GQ06 classes put their own packet here while the
        // surrounding sequence stays the same.
        s += PutCleaningPacket(s.At(), s.Room(), value);
        if (JobFraming()) AddJobEnd(*this, s);
    }
    if (!s.Complete()) return kGeneralFailure;
    return Dispatch(s.Data(), s.Size(), rawJob, job);
}

int32_t CXbapiCommand::PrintNozzleCheckAndVersion(uint16_t checkReady, uint16_t rawJob, int32_t* job) {
    if (IsOffline()) return OfflineSequence(job);
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    Sequence s;
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    if (JobFraming()) s += PutJobStart(s.At(), s.Room());
    // Unlike PrintNozzleCheck, this passes 0x00 and keeps the nozzle check and the version query
    // in one remote section.
    s += PutNozzleCheck(s.At(), s.Room(), 0x00);
    s += PutVersionQuery(s.At(), s.Room());
    s += PutExitRemote(s.At(), s.Room());
    s += PutCarriageReturn(s.At(), s.Room());
    s += PutLineFeed(s.At(), s.Room());
    s += PutFormFeed(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    if (JobFraming()) AddJobEnd(*this, s);
    if (!s.Complete()) return kGeneralFailure;
    return Dispatch(s.Data(), s.Size(), rawJob, job);
}

int32_t CXbapiCommand::SendPacket48(uint16_t checkReady, uint16_t mode, int32_t* job) {
    if (IsOffline()) return OfflineSequence(job);
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    Sequence s;
    if (mode == 0) s += PutExitRemote(s.At(), s.Room());
    s += PutPacket48(s.At(), s.Room());
    if (mode == 0) s += PutEnterRemote(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    // Mode 1 alone selects the raw job. Any mode other than 0 or 1 sends the bare packet over the
    // channel, without the remote mode changes around it.
    return Dispatch(s.Data(), s.Size(), mode == 1 ? 1 : 0, job);
}

// Always a raw job, whether or not a channel is open, and without a status check. The null job
// means that the caller gets no job id.
int32_t CXbapiCommand::SendPacket41(uint8_t value) {
    if (IsOffline()) return kDone;
    Sequence s;
    s += PutInit(s.At(), s.Room());
    s += PutPacket41(s.At(), s.Room(), value);
    if (!s.Complete()) return kGeneralFailure;
    return SendRawJob(printerName_, documentName_, s.Data(), s.Size(), nullptr);
}

int32_t CXbapiCommand::SendSnB0Sequence(uint8_t value) {
    if (IsOffline()) return kDone;
    Sequence s;
    s += PutInit(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    s += PutSnB0(s.At(), s.Room(), value);
    s += PutExitRemote(s.At(), s.Room());
    // This packet must stand outside remote mode, so the sequence leaves it first, then
    // initialises and enters it again for the load command.
    s += PutPacketFF(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    s += PutLoad(s.At(), s.Room());
    s += PutExitRemote(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    return SendRawJob(printerName_, documentName_, s.Data(), s.Size(), nullptr);
}

int32_t CXbapiCommand::WriteEeData(const uint8_t* data, size_t count) {
    if (IsOffline()) return kDone;
    CommandBuffer<kEeWriteBuffer> s;
    s += PutExitRemote(s.At(), s.Room());
    // The count is not compared here. A packet the builder refuses has to show in Complete()
    // below, which then gives 7 before anything is sent.
    s += PutEeWritePacket(s.At(), s.Room(), data, count);
    s += PutEnterRemote(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    // No answer is awaited, so 0 means that the bytes were handed over, not that the printer has
    // stored them.
    return SendCommand(s.Data(), s.Size());
}

// The answer buffer is zeroed before the transfer, so the key and its value can only be found in bytes
// the printer sent; the value must lie inside the buffer.
int32_t CXbapiCommand::Query(size_t (IPrnCmd::*put)(uint8_t*, size_t), const char* key, char value[2]) {
    Sequence s;
    // The member pointer is called on this object, so a derived class that overrides the query
    // builder has its own version used.
    s += (this->*put)(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    std::array<uint8_t, kAnswerBuffer> answer{};
    const int32_t transferred =
        Transact(s.Data(), s.Size(), answer.data(), static_cast<uint32_t>(answer.size()), queryTimeLimitMs_);
    if (transferred != kDone) return transferred;
    const auto at = FindText(answer.data(), key, answer.size());
    if (!at) return kGeneralFailure;
    const size_t valueAt = *at + std::strlen(key);
    // The key may be found so late that its value would lie past the buffer. With the 12
    // characters of the AC key, a match at 498 puts the value at 510 and 511, which still fits; a
    // match at 499 is refused.
    if (valueAt + 2 > answer.size()) return kGeneralFailure;
    std::memcpy(value, answer.data() + valueAt, 2);
    return kDone;
}

int32_t CXbapiCommand::QuerySnState(int32_t* state) {
    if (state == nullptr) return kGeneralFailure;
    if (IsOffline()) {
        *state = 2;
        return kDone;
    }
    char value[2];
    if (const int32_t result = Query(&IPrnCmd::PutSnQuery, kSnAnswerKey, value); result != kDone)
        return result;
    static constexpr const char* kStates[] = {"00", "01", "02", "03"};
    for (int32_t i = 0; i < 4; ++i) {
        // The pair "02" matches at index 2 and gives state 3. A pair outside the table still
        // returns 0 with the state unchanged, so a caller that must notice this should set a known
        // value beforehand.
        if (IsPair(value, kStates[i])) *state = i + 1;
    }
    return kDone;
}

// A numeric query: offline its fixed value, else the answer's pair read in the base.
int32_t CXbapiCommand::QueryNumber(size_t (IPrnCmd::*put)(uint8_t*, size_t), const char* key, int base,
                                   int32_t offlineValue, int32_t& number) {
    if (IsOffline()) {
        number = offlineValue;
        return kDone;
    }
    char pair[2];
    // On a failed query or an unreadable pair, number is not written and keeps what the caller had
    // in it.
    if (const int32_t result = Query(put, key, pair); result != kDone) return result;
    const auto answered = AnsweredNumber(pair, base);
    if (!answered) return kGeneralFailure;
    number = *answered;
    return kDone;
}

int32_t CXbapiCommand::QueryExState(int32_t* state) {
    if (state == nullptr) return kGeneralFailure;
    return QueryNumber(&IPrnCmd::PutExQuery, kExAnswerKey, 16, 1, *state);
}

int32_t CXbapiCommand::QueryAcValue(int16_t* value) {
    if (value == nullptr) return kGeneralFailure;
    // Starts from the caller's value because number is written back even after a failure; this way
    // a failed query leaves the value as it was. Two decimal digits reach at most 99, so the
    // narrowing loses nothing.
    int32_t number = *value;
    const int32_t result = QueryNumber(&IPrnCmd::PutAcQuery, kAcAnswerKey, 10, 1, number);
    *value = static_cast<int16_t>(number);
    return result;
}

// One EE read: the answer must start with its key and the address in four lowercase hexadecimal digits,
// then carry two hexadecimal characters per byte.
int32_t CXbapiCommand::ReadEeBlock(uint16_t address, uint8_t count, uint8_t* out) {
    Sequence s;
    s += PutExitRemote(s.At(), s.Room());
    s += PutEeReadPacket(s.At(), s.Room(), address, count);
    s += PutEnterRemote(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    std::array<uint8_t, kAnswerBuffer> answer{};
    // Every transfer failure becomes 3 here, whereas Query passes the code on. The limit is the
    // constant, so SetQueryTimeLimit has no effect on EE reads.
    if (Transact(s.Data(), s.Size(), answer.data(), static_cast<uint32_t>(answer.size()),
                 kQueryTimeLimitMs) != kDone)
        return kNoAnswer;

    char expected[kEeAnswerKey.size() + kEeAddressDigits + 1];
    // Address 0x1A is written as "001a". A 16-bit address never needs more than four digits, so
    // the text always fills the 16 characters before the terminating zero.
    std::snprintf(expected, sizeof expected, "%.*s%04x", static_cast<int>(kEeAnswerKey.size()),
                  kEeAnswerKey.data(), address);
    const size_t dataAt = sizeof expected - 1;
    // The answer has to begin with the key at its first byte, unlike in Query, which searches the
    // whole buffer. Comparing the address as well rejects an answer that belongs to another read.
    if (std::memcmp(answer.data(), expected, dataAt) != 0) return kGeneralFailure;
    const auto* digits = reinterpret_cast<const char*>(answer.data() + dataAt);
    // The digits start at byte 16 and take two characters each, so 64 bytes end at 144 of the 512.
    // A count above 248 would read past the buffer. If the answer is short, the zeroed remainder
    // fails in HexPair and gives 7.
    for (size_t i = 0; i < count; ++i) {
        const auto byte = HexPair(digits + 2 * i);
        if (!byte) return kGeneralFailure;
        out[i] = *byte;
    }
    return kDone;
}

// The three reads fill out[0], out[1] to out[64] and out[65] to out[72], 73 bytes in all. The
// first failure ends the call, and bytes decoded before it stay in out. Offline returns 0 without
// writing to out.
int32_t CXbapiCommand::ReadEeData(uint8_t out[kEeReadBytes], int32_t, uint16_t address1, uint16_t address2) {
    if (IsOffline()) return kDone;
    if (out == nullptr) return kGeneralFailure;
    if (const int32_t r = ReadEeBlock(address1, 1, out); r != kDone) return r;
    if (const int32_t r = ReadEeBlock(address2, 64, out + 1); r != kDone) return r;
    // The sum is cut back to 16 bits, so a high address wraps round: 0xFFF0 + 64 reads from
    // 0x0030.
    return ReadEeBlock(static_cast<uint16_t>(address2 + 64), 8, out + 65);
}

size_t CXbapiCommandGQ02::PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) {
    return PutPacket(out, room, kCleaningPacketGQ02, std::array<uint8_t, 1>{value});
}

size_t CXbapiCommandGQ02::PutInkType(uint8_t* out, size_t room, uint8_t value) {
    // Only the final 00 and the value are given here; PutRemote supplies the bytes between the
    // name and them.
    return PutRemote(out, room, "IK", std::array<uint8_t, 2>{0x00, value});
}

// JobFraming() is not consulted, so this sequence has the same bytes whether or not framing was
// chosen at Initialize. It needs no override in GQ06, which inherits it.
int32_t CXbapiCommandGQ02::SendInkType(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job) {
    if (IsOffline()) return OfflineSequence(job);
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    Sequence s;
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    s += PutInkType(s.At(), s.Room(), value);
    s += PutExitRemote(s.At(), s.Room());
    if (!s.Complete()) return kGeneralFailure;
    return Dispatch(s.Data(), s.Size(), rawJob, job);
}

// Replaces the GQ02 packet once more. CleanHeadPacket reaches it through the virtual call, so
// nothing else about head cleaning changes for this class.
size_t CXbapiCommandGQ06::PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) {
    return PutPacket(out, room, kCleaningPacketGQ06, std::array<uint8_t, 1>{value});
}

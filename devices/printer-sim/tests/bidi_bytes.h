#pragma once
// Helpers of the bidirectional-side tests: the commands the engine sends, and a reader of the status
// answer's records.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/ber.h"
#include "job_bytes.h"

namespace printer_sim_test {

inline const Bytes kInit = {0x1B, '@'};
inline const Bytes kSnQuery = {'S', 'N', 2, 0, 1, 1};
inline const Bytes kExQuery = {'E', 'X', 5, 0, 1, 0, 0, 0, 0x1C};
inline const Bytes kAcQuery = {'A', 'C', 1, 0, 1};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) Append(out, part);
    return out;
}

// exit, EE read packet, REMOTE1: the engine's EE read.
inline Bytes EeRead(uint16_t address, uint8_t count) {
    return Concat({kExitRemote,
                   {0x1B, 0x7C, 0x01, 0x08, 0x00, 0x00, 0x00, 0x5B, 0xA4, 0xAD, static_cast<uint8_t>(address),
                    static_cast<uint8_t>(address >> 8), count},
                   kEnterRemote});
}

inline Bytes CleaningPacket(uint8_t value) {
    return {0x1B, 0x7C, 0x01, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, value};
}

// The default enterprise arc of the agent's objects, and a wrapped command's object identifier: the
// payload n + 3, 08, n high, n low, the bytes, one sub-identifier each.
inline const Bytes kArc = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12};
inline const Bytes kWrappedPrefix = Concat({kArc, {0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02}});

inline Bytes WrappedOid(const Bytes& command) {
    Bytes payload = {static_cast<uint8_t>(command.size() + 3), 0x08, static_cast<uint8_t>(command.size() >> 8),
                     static_cast<uint8_t>(command.size())};
    Append(payload, command);
    Bytes oid = kWrappedPrefix;
    for (uint8_t byte : payload) ber::AppendSubIdentifier(oid, byte);
    return oid;
}

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The records of a status answer by type (the first of each), after its text line; empty when the
// answer is not one.
inline std::map<int, Bytes> StatusRecords(const Bytes& answer) {
    std::map<int, Bytes> records;
    const std::string text = Text(answer);
    const size_t line = text.find("\r\n");
    if (line == std::string::npos || answer.size() < line + 4) return records;
    const size_t start = line + 2;
    const size_t length = answer[start] | (answer[start + 1] << 8);
    if (answer.size() != start + 2 + length) return records;
    for (size_t at = start + 2; at + 2 <= answer.size();) {
        const size_t n = answer[at + 1];
        if (at + 2 + n > answer.size()) return {};
        records.emplace(answer[at], Bytes(answer.begin() + at + 2, answer.begin() + at + 2 + n));
        at += 2 + n;
    }
    return records;
}

}  // namespace printer_sim_test

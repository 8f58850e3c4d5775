#pragma once
// A network channel that records what is sent and hands out scripted receive results: a datagram,
// or a bare library result (0 for "nothing yet", negative for a failure). After the script it
// answers -9, the library's time-limit failure.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <variant>
#include <vector>

#include "engine_core/snmp_wrap.h"

class ScriptedSnmpChannel : public engine_snmp::SnmpChannel {
public:
    using Datagram = std::vector<uint8_t>;
    std::vector<Datagram> sent;
    std::deque<std::variant<Datagram, int32_t>> script;
    int receives = 0;
    int32_t sendResult = -1;  // -1: answer the count sent

    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        sent.emplace_back(bytes, bytes + count);
        return sendResult == -1 ? static_cast<int32_t>(count) : sendResult;
    }
    int32_t Receive(uint8_t* buffer, uint32_t size, uint32_t) override {
        ++receives;
        if (script.empty()) return -9;
        const auto next = script.front();
        script.pop_front();
        if (const int32_t* result = std::get_if<int32_t>(&next)) return *result;
        const Datagram& datagram = std::get<Datagram>(next);
        const size_t count = std::min<size_t>(datagram.size(), size);
        if (count > 0) std::memcpy(buffer, datagram.data(), count);
        return static_cast<int32_t>(count);
    }
};

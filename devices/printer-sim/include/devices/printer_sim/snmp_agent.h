#pragma once
// The simulated printer's SNMP v1 agent, without its socket: one request datagram in, the reply
// datagram out (see bidi.h for the objects it serves).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/snmp_settings.h"
#include "devices/printer_sim/printer_state.h"

namespace devices::printer_sim {

// The reply to one datagram; nullopt when the agent answers nothing (not a version-1 GetRequest of
// the read community, a printer set to answer nothing, or a reply it was told to lose).
std::optional<std::vector<uint8_t>> AnswerDatagram(const std::filesystem::path& stateFolder,
                                                   std::span<const uint8_t> datagram,
                                                   const snmp_settings::Settings& settings);
// The same on a state already loaded: the commands it decodes are described in `log`.
std::optional<std::vector<uint8_t>> AnswerDatagram(PrinterState& state, std::string& log,
                                                   std::span<const uint8_t> datagram,
                                                   const snmp_settings::Settings& settings);

}  // namespace devices::printer_sim

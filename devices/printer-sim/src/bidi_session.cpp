#include "devices/printer_sim/bidi.h"

#include <utility>

namespace devices::printer_sim {

BidiSession::BidiSession(std::filesystem::path stateFolder) : folder_(std::move(stateFolder)) {}
BidiSession::~BidiSession() = default;

// Placeholder until the printer's bidirectional side answers: no printer.
int32_t BidiSession::Handle(uint8_t, std::span<const uint8_t>, std::vector<uint8_t>& reply) {
    reply.clear();
    return kBidiNoPrinter;
}

}  // namespace devices::printer_sim

/*
 * Builds the cleaning packet and the AL command sequence of this generation, and sends the latter
 * through Dispatch.
 */
#include "engine_generations/xbapi_command_gq05.h"

#include <array>

#include "engine_core/command_buffer.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kGeneralFailure = 7;
constexpr size_t kSequenceBuffer = 128;
constexpr size_t kCleaningValueRepeats = 5;

}  // namespace

size_t CXbapiCommandGQ05::PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) {
    // The packet carries the value five times: 3 becomes 3, 3, 3, 3, 3.
    std::array<uint8_t, kCleaningValueRepeats> values;
    values.fill(value);
    return PutPacket(out, room, kCleaningPacketGQ02, values);
}

size_t CXbapiCommandGQ05::PutAl(uint8_t* out, size_t room, uint8_t value) {
    return PutRemote(out, room, "AL", std::array<uint8_t, 3>{0x00, 0x03, value});
}

int32_t CXbapiCommandGQ05::SendAl(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job) {
    if (IsOffline()) {
        // Offline counts as success, with job number 0.
        if (job != nullptr) *job = 0;
        return kDone;
    }
    if (const int32_t ready = CheckReady(checkReady); ready != kDone) return ready;
    CommandBuffer<kSequenceBuffer> s;
    s += PutInit(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    s += PutEnterRemote(s.At(), s.Room());
    // The job start and end stand inside the remote section and depend on the same switch, so they
    // come as a pair or not at all.
    if (JobFraming()) s += PutJobStart(s.At(), s.Room());
    s += PutAl(s.At(), s.Room(), value);
    if (JobFraming()) s += PutJobEnd(s.At(), s.Room());
    s += PutExitRemote(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    s += PutInit(s.At(), s.Room());
    // Checked once after all the parts, so that an incomplete sequence is never dispatched.
    if (!s.Complete()) return kGeneralFailure;
    return Dispatch(s.Data(), s.Size(), rawJob, job);
}

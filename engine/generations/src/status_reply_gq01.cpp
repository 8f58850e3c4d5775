/*
 * Tells whether record 26 starts with the value's low byte; offline, every value matches.
 */
#include "engine_generations/status_reply_gq01.h"

namespace {

constexpr uint8_t kSensorRecord = 26;

}  // namespace

Bool16 CStatusReplyGQ01::HasType26Value(uint32_t value) const {
    if (IsOffline()) return kTrue;
    return FirstByte(kSensorRecord) == static_cast<uint8_t>(value) ? kTrue : kFalse;
}

#pragma once
// Fifth generation: the second generation's commands with a longer cleaning packet and the AL command.

#include <cstddef>
#include <cstdint>

#include "engine_core/xbapi_command.h"

class CXbapiCommandGQ05 : public CXbapiCommandGQ02 {
public:
    // 1B 7D 01 0A 00, the packet word, 40 BF 20, then the value five times.
    size_t PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) override;
    // "AL" 03 00, 00 03 and the value.
    size_t PutAl(uint8_t* out, size_t room, uint8_t value);
    // ESC @, ESC @, REMOTE1, [JS], AL, [JE], exit, ESC @, ESC @: as a raw job when rawJob is 1 (job id
    // kept), else over the channel. With checkReady 1 a printer that is not ready answers 4.
    int32_t SendAl(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job);
};

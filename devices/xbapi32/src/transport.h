#pragma once
// One open channel's way to the printer. A transport is used by one caller at a time (its channel's lock).

#include <cstdint>
#include <string>
#include <vector>

namespace xbapi32 {

class Transport {
public:
    virtual ~Transport() = default;
    // The printer's IEEE 1284 device id text: 0 or a negative result.
    virtual int32_t DeviceId(std::string& id) = 0;
    // The status answer (a text line ended by CR LF, then the binary status block): 0 or negative.
    virtual int32_t Status(std::vector<uint8_t>& answer) = 0;
    // Sends all bytes: 0 or negative.
    virtual int32_t Send(const uint8_t* bytes, uint32_t count) = 0;
    // Takes at most `room` bytes of what the printer has sent, waiting at most waitMs for something to
    // come: the count taken, 0 when nothing came, or negative. kBufferTooSmall sets `needed` (a
    // datagram is only ever taken whole).
    virtual int32_t Receive(uint8_t* buffer, uint32_t room, uint32_t waitMs, uint32_t& needed) = 0;
};

}  // namespace xbapi32

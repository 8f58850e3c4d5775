#include "snmp_reply_fuzz.h"

#include <cstdlib>
#include <vector>

#include "snmp_channel_fake.h"

int FuzzSnmpReply(const uint8_t* data, size_t size) {
    // The datagram's first byte, when there is one, chooses the identifier's length (1 to 16 bytes of
    // the wake-up identifier), so that both found and missing identifiers are reached.
    static const std::vector<uint8_t> kIdentifier = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12, 0x01,
                                                     0x01, 0x03, 0x01, 0x20, 0x04, 0x01, 0x02, 0x01};
    const size_t idLength = size == 0 ? kIdentifier.size() : 1 + data[0] % kIdentifier.size();
    const std::vector<uint8_t> datagram(data, data + size);
    for (const uint32_t outSize : {1u, 64u, 2048u}) {
        std::vector<uint8_t> out(outSize);
        ScriptedSnmpChannel channel;
        channel.script = {datagram};
        const int32_t answer = engine_snmp::ReceiveCommandAnswer(channel, out.data(), outSize, 0);
        if (answer != 0 && answer != -9) std::abort();

        channel.script = {datagram};
        const int32_t read =
            engine_snmp::ReceivePlainRead(channel, out.data(), outSize, {kIdentifier.data(), idLength}, 0);
        if (read != -9 && (read <= 0 || static_cast<size_t>(read) > size)) std::abort();
    }
    return 0;
}

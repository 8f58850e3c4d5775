/*
 * Puts bytes through Decode, Encode and Decode again and compares messages, not bytes, because
 * accepted input may use longer forms than Encode writes.
 */
#include "snmp_fuzz.h"

#include <cstdlib>

#include "devices/snmp.h"

int FuzzSnmpDecode(const uint8_t* data, size_t size) {
    const std::optional<devices::snmp::Message> message = devices::snmp::Decode({data, size});
    if (!message) return 0;
    const devices::snmp::Bytes encoded = devices::snmp::Encode(*message);
    if (devices::snmp::Decode(encoded) != message) std::abort();
    return 0;
}

#include "xbapi32_fuzz.h"

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "bidi_transport.h"
#include "common/snmp_settings.h"
#include "network_transport.h"
#include "usb_printer.h"

// A stream of reply frames: each decoded frame must lie inside the bytes and consume at least its header.
int FuzzFrameReplies(const uint8_t* data, size_t size) {
    std::span<const uint8_t> rest(data, size);
    xbapi32::FrameReply reply;
    size_t consumed = 0;
    while (xbapi32::DecodeFrameReply(rest, reply, consumed) == xbapi32::FrameDecode::kComplete) {
        if (consumed < 8 || consumed > rest.size() || reply.payload.size() != consumed - 8) std::abort();
        rest = rest.subspan(consumed);
    }
    return 0;
}

// One datagram as the answer to request 1 for the status object; a value found must fit the datagram.
int FuzzSnmpReadReply(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> oid = xbapi32::StatusObjectId(snmp_settings::Defaults().enterpriseArc);
    std::vector<uint8_t> value;
    if (xbapi32::ValueFromResponse({data, size}, 1, oid, value) == 0 && value.size() > size) std::abort();
    return 0;
}

// The first line is a queue URI, the rest a device-id block.
int FuzzUsbDeviceId(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string_view uri = text.substr(0, newline);
    const size_t blockStart = newline == std::string_view::npos ? size : newline + 1;
    std::string id;
    if (xbapi32::DeviceIdFromBlock({data + blockStart, size - blockStart}, id)) {
        if (id.size() + 2 > size - blockStart) std::abort();
        xbapi32::DeviceIdMatchesUri(id, uri);
    }
    xbapi32::DeviceIdMatchesUri(text.substr(blockStart), uri);
    return 0;
}

/*
 * Appends BER lengths, tag-length-value groups and object identifiers to a growing byte buffer.
 * EncodeDottedOid checks the whole dotted text before it encodes anything, and its result is
 * content only, which AppendTlv can wrap in a tag and a length.
 */
#include "common/ber.h"

#include <charconv>

namespace ber {

// At most two length bytes are written, so the length must not exceed 65535; 300 becomes 82 01 2C.
void AppendLength(Bytes& out, size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
    } else if (length <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(length));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
    }
}

void AppendSubIdentifier(Bytes& out, uint32_t value) {
    // Seven bits go into each byte, high group first: 4242 gives A1 12. Five groups cover 32 bits,
    // and the limit keeps the shift below 32.
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
    for (int g = groups - 1; g > 0; --g)
        out.push_back(static_cast<uint8_t>(0x80 | ((value >> (7 * g)) & 0x7F)));
    out.push_back(static_cast<uint8_t>(value & 0x7F));
}

void AppendTlv(Bytes& out, uint8_t tag, const Bytes& content) {
    out.push_back(tag);
    AppendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

std::optional<Bytes> EncodeDottedOid(std::string_view dotted) {
    std::vector<uint32_t> arcs;
    const char* at = dotted.data();
    const char* end = dotted.data() + dotted.size();
    while (true) {
        uint32_t arc = 0;
        const auto [next, error] = std::from_chars(at, end, arc);
        if (error != std::errc() || next == at) return std::nullopt;
        arcs.push_back(arc);
        if (next == end) break;
        if (*next != '.') return std::nullopt;
        at = next + 1;
    }
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return std::nullopt;
    // The first two arcs share one number, so 1.3 becomes 43; 64 bits keep a large second arc from
    // wrapping before the range check.
    const uint64_t first = uint64_t{arcs[0]} * 40 + arcs[1];
    if (first > UINT32_MAX) return std::nullopt;
    Bytes out;
    AppendSubIdentifier(out, static_cast<uint32_t>(first));
    for (size_t i = 2; i < arcs.size(); ++i) AppendSubIdentifier(out, arcs[i]);
    return out;
}

}  // namespace ber

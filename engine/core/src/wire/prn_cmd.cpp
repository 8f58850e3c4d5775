/*
 * Builds printer commands in buffers the caller owns, and takes the model name out of a device id.
 * The Put methods rest on three writers: one copies fixed bytes, one frames two-letter commands
 * and one frames ESC packets that carry the object's packet word. Each checks the room before
 * writing and returns the number of bytes written, or 0 with the buffer untouched. A caller can
 * therefore set commands one after another by adding up the results, and must take 0 as a failure.
 */
#include "engine_core/prn_cmd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kPacketHeaderSize = 10;  // ESC, lead, class, u16 length, packet word, code
// ESC, lead, class and the two length bytes fill offsets 0 to 4; the length field counts from here
// on.
constexpr size_t kPacketWordOffset = 5;
constexpr const char* kDeviceIdKey = "MFG:ORVEX;CMD:KOPRL2,BDC";
constexpr const char* kModelKey = "MDL:";
constexpr std::string_view kMaker = "ORVEX";

// Compares without regard to case. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which a plain char above 7F can have.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips spaces only, not tabs or line ends; a text of nothing but spaces becomes empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The model of an IEEE 1284 device id: its fields are "key:value" pairs ended by ";" (the last may be
// left open), keys in their short (MFG, MDL) or long (MANUFACTURER, MODEL) form and any case. The maker
// must be this maker and the model is the first model field after the maker's; the command set is not
// compared, as printers of one maker list different sets.
std::optional<std::string_view> DeviceIdModel(std::string_view id) {
    // Stays false until a maker field matches, so a model field standing before the maker is
    // skipped. In "MDL:A;MFG:ORVEX;MDL:B" the result is B.
    bool makerSeen = false;
    while (!id.empty()) {
        // With no ";" left, find gives npos and the minimum takes the rest of the text as the last
        // field.
        const size_t end = std::min(id.find(';'), id.size());
        const std::string_view field = id.substr(0, end);
        // Steps over the ";" as well. The limit matters for an open last field: for "MDL:X1" end
        // is 6 and end + 1 would pass the end of the text.
        id.remove_prefix(std::min(end + 1, id.size()));
        const size_t colon = field.find(':');
        // A field without a colon, such as the empty one between two ";", is skipped and does not
        // end the search.
        if (colon == std::string_view::npos) continue;
        const std::string_view key = Trimmed(field.substr(0, colon));
        const std::string_view value = field.substr(colon + 1);
        if (!makerSeen && (SameText(key, "MFG") || SameText(key, "MANUFACTURER")))
            makerSeen = SameText(Trimmed(value), kMaker);
        else if (makerSeen && (SameText(key, "MDL") || SameText(key, "MODEL")))
            return value;
    }
    return std::nullopt;
}

// Copies all the bytes or none, so a short buffer never gets part of a command.
size_t PutFixed(uint8_t* out, size_t room, std::span<const uint8_t> bytes) {
    if (room < bytes.size()) return 0;
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
}

template <size_t N>
size_t PutFixed(uint8_t* out, size_t room, const std::array<uint8_t, N>& bytes) {
    return PutFixed(out, room, std::span<const uint8_t>(bytes));
}

}  // namespace

// Writes the ten header bytes, then head, then data; the two spans let a caller put fixed bytes
// before its own data without joining them first.
size_t IPrnCmd::PutPacket(uint8_t* out, size_t room, const PacketForm& form, std::span<const uint8_t> head,
                          std::span<const uint8_t> data) {
    const size_t total = kPacketHeaderSize + head.size() + data.size();
    // Counts the packet word, the three code bytes and the payload. With one payload byte the
    // total is 11 and this is 6, stored low byte first as 06 00.
    const size_t afterLength = total - kPacketWordOffset;
    if (room < total || afterLength > 0xFFFF) return 0;
    out[0] = kEsc;
    out[1] = form.lead;
    out[2] = form.classByte;
    out[3] = static_cast<uint8_t>(afterLength);
    out[4] = static_cast<uint8_t>(afterLength >> 8);
    std::copy(std::begin(form.code), std::end(form.code), out + 7);
    std::copy(head.begin(), head.end(), out + kPacketHeaderSize);
    std::copy(data.begin(), data.end(), out + kPacketHeaderSize + head.size());
    PutPacketWord(out + kPacketWordOffset);
    return total;
}

// Writes two letters, the parameter size with its low byte first, and the parameters.
// PutNozzleCheck with value 1 gives 4E 43 02 00 00 01. Only the first two characters of letters
// are read, so a string literal will do.
size_t IPrnCmd::PutRemote(uint8_t* out, size_t room, const char letters[2],
                          std::span<const uint8_t> parameters) {
    const size_t total = 4 + parameters.size();
    // The size field has 16 bits; a longer parameter list is refused, as its size would be cut.
    if (room < total || parameters.size() > 0xFFFF) return 0;
    out[0] = static_cast<uint8_t>(letters[0]);
    out[1] = static_cast<uint8_t>(letters[1]);
    out[2] = static_cast<uint8_t>(parameters.size());
    out[3] = static_cast<uint8_t>(parameters.size() >> 8);
    std::copy(parameters.begin(), parameters.end(), out + 4);
    return total;
}

size_t IPrnCmd::PutInit(uint8_t* out, size_t room) {
    return PutFixed(out, room, std::array<uint8_t, 2>{kEsc, '@'});
}

// The length 08 00 covers the zero byte and the seven characters of REMOTE1, so the whole sequence
// is 3 + 2 + 8 = 13 bytes. It must be changed together with the text.
size_t IPrnCmd::PutEnterRemote(uint8_t* out, size_t room) {
    return PutFixed(
        out, room,
        std::array<uint8_t, 13>{kEsc, '(', 'R', 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'});
}

size_t IPrnCmd::PutExitRemote(uint8_t* out, size_t room) {
    return PutFixed(out, room, std::array<uint8_t, 4>{kEsc, 0x00, 0x00, 0x00});
}

size_t IPrnCmd::PutJobStart(uint8_t* out, size_t room) {
    return PutRemote(out, room, "JS", std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0x00});
}

size_t IPrnCmd::PutJobEnd(uint8_t* out, size_t room) {
    return PutRemote(out, room, "JE", std::array<uint8_t, 1>{0x00});
}

size_t IPrnCmd::PutFormFeed(uint8_t* out, size_t room) {
    return PutFixed(out, room, std::array<uint8_t, 1>{0x0C});
}

size_t IPrnCmd::PutCarriageReturn(uint8_t* out, size_t room) {
    return PutFixed(out, room, std::array<uint8_t, 1>{0x0D});
}

size_t IPrnCmd::PutLineFeed(uint8_t* out, size_t room) {
    return PutFixed(out, room, std::array<uint8_t, 1>{0x0A});
}

size_t IPrnCmd::PutNozzleCheck(uint8_t* out, size_t room, uint8_t value) {
    return PutRemote(out, room, "NC", std::array<uint8_t, 2>{0x00, value});
}

size_t IPrnCmd::PutCleaning(uint8_t* out, size_t room, uint8_t kind) {
    return PutRemote(out, room, "CH", std::array<uint8_t, 2>{0x00, kind});
}

size_t IPrnCmd::PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) {
    return PutPacket(out, room, kCleaningPacket, std::array<uint8_t, 1>{value});
}

size_t IPrnCmd::PutVersionQuery(uint8_t* out, size_t room) {
    return PutRemote(out, room, "VI", std::array<uint8_t, 2>{0x00, 0x01});
}

size_t IPrnCmd::PutSnQuery(uint8_t* out, size_t room) {
    return PutRemote(out, room, "SN", std::array<uint8_t, 2>{0x01, 0x01});
}

size_t IPrnCmd::PutExQuery(uint8_t* out, size_t room) {
    return PutRemote(out, room, "EX", std::array<uint8_t, 5>{0x01, 0x00, 0x00, 0x00, 0x1C});
}

// Searches exactly length bytes of data, which may include zeros, while text ends at its first
// zero. A match at offset 0 is a valid result, so nothing found is nullopt and not 0.
std::optional<size_t> IPrnCmd::FindText(const uint8_t* data, const char* text, size_t length) {
    if (data == nullptr || text == nullptr || text[0] == '\0') return std::nullopt;
    const std::string_view haystack(reinterpret_cast<const char*>(data), length);
    const size_t at = haystack.find(text);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

// Returns the length of the name without its terminator, or 0 when there is no fitting maker and
// model or the output is too small.
size_t IPrnCmd::ParseDeviceModel(const uint8_t* deviceId, size_t length, char* output, size_t outputSize) {
    if (deviceId == nullptr || output == nullptr) return 0;
    // The device id ends at its first zero byte, whatever length the printer reported.
    const std::string_view id(reinterpret_cast<const char*>(deviceId),
                              static_cast<size_t>(std::find(deviceId, deviceId + length, 0) - deviceId));
    const std::optional<std::string_view> name = DeviceIdModel(id);
    // An equal size is refused too, because the terminator needs a byte: a name of 8 characters
    // needs an output of 9.
    if (!name || name->size() >= outputSize) return 0;
    // Clearing the whole output ends the name with a zero and leaves no old text behind it.
    std::memset(output, 0, outputSize);
    std::memcpy(output, name->data(), name->size());
    return name->size();
}

const char* IPrnCmd::GetDeviceIdKey() {
    return kDeviceIdKey;
}

const char* IPrnCmd::GetModelKey() {
    return kModelKey;
}

size_t IPrnCmd::PutPacket41(uint8_t* out, size_t room, uint8_t value) {
    return PutPacket(out, room, {0x7D, 0x01, {0x41, 0xBE, 0xA0}}, std::array<uint8_t, 1>{value});
}

size_t IPrnCmd::PutPacketFF(uint8_t* out, size_t room) {
    return PutPacket(out, room, {0x7D, 0x01, {0xFF, 0x00, 0xFF}},
                     std::array<uint8_t, 4>{0x00, 0x02, 0x00, 0x00});
}

size_t IPrnCmd::PutSnB0(uint8_t* out, size_t room, uint8_t value) {
    return PutRemote(out, room, "SN", std::array<uint8_t, 3>{0x00, 0xB0, value});
}

// Has no parameters, so only the four bytes 4C 44 00 00 are written.
size_t IPrnCmd::PutLoad(uint8_t* out, size_t room) {
    return PutRemote(out, room, "LD", {});
}

// Takes exactly kEeWriteDataCount bytes; any other count gives 0. The data follows the two fixed
// head bytes.
size_t IPrnCmd::PutEeWritePacket(uint8_t* out, size_t room, const uint8_t* data, size_t count) {
    if (data == nullptr || count != kEeWriteDataCount) return 0;
    return PutPacket(out, room, {0x7C, 0x01, {0x05, 0xFA, 0x82}}, std::array<uint8_t, 2>{0x01, 0x02},
                     std::span<const uint8_t>(data, count));
}

// The address goes low byte first: address 0x0123 with count 4 gives the payload 23 01 04 and a
// packet of 13 bytes.
size_t IPrnCmd::PutEeReadPacket(uint8_t* out, size_t room, uint16_t address, uint8_t count) {
    return PutPacket(
        out, room, {0x7C, 0x01, {0x5B, 0xA4, 0xAD}},
        std::array<uint8_t, 3>{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), count});
}

size_t IPrnCmd::PutPacket48(uint8_t* out, size_t room) {
    return PutPacket(out, room, {0x7C, 0x01, {0x48, 0xB7, 0x24}}, {});
}

// Writes the word low byte first and does no room check, so two bytes must be free at that place;
// PutPacket calls it only after its own check.
uint16_t IPrnCmd::PutPacketWord(uint8_t* at) {
    at[0] = static_cast<uint8_t>(packetWord_);
    at[1] = static_cast<uint8_t>(packetWord_ >> 8);
    return packetWord_;
}

size_t IPrnCmd::PutAcQuery(uint8_t* out, size_t room) {
    return PutRemote(out, room, "AC", std::array<uint8_t, 1>{0x01});
}

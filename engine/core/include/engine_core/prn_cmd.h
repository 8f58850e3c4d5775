#pragma once
// The bytes of every command the engine sends to a printer: the reset, the remote-mode frame, the
// two-letter remote commands, the binary packets, and the keys of a printer's device id.
//
// Builder contract: a builder gets an output position and the room left there. When the room is smaller
// than the command it writes nothing and returns 0; otherwise it writes the whole command and returns its
// length, so that callers chain builders by adding the returned lengths.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class CStatusReply;

// What tells one binary packet from another: the byte after ESC (7C or 7D), the class byte and the
// three-byte packet code that follows the packet word.
struct PacketForm {
    uint8_t lead;
    uint8_t classByte;
    uint8_t code[3];
};

inline constexpr PacketForm kCleaningPacket{0x7C, 0x01, {0x84, 0x7B, 0x42}};
inline constexpr PacketForm kCleaningPacketGQ02{0x7D, 0x01, {0x40, 0xBF, 0x20}};
inline constexpr PacketForm kCleaningPacketGQ06{0x7C, 0x00, {0x84, 0x7B, 0x42}};

class IPrnCmd {
public:
    // The EE write packet's length byte is fixed, so it carries exactly this many data bytes.
    static constexpr size_t kEeWriteDataCount = 72;

    virtual ~IPrnCmd() = default;

    // The printer operations, implemented by the command object.
    virtual int32_t GetStatus(CStatusReply* reply) = 0;
    virtual int32_t QuerySnState(int32_t* state) = 0;
    virtual int32_t QueryExState(int32_t* state) = 0;
    virtual int32_t PrintNozzleCheck(uint16_t checkReady, uint16_t rawJob, int32_t* job,
                                     uint16_t version) = 0;
    virtual int32_t CleanHead(uint16_t checkReady, uint8_t kind, uint16_t rawJob, int32_t* job) = 0;
    virtual int32_t CleanHeadPacket(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job) = 0;

    virtual size_t PutInit(uint8_t* out, size_t room);
    virtual size_t PutEnterRemote(uint8_t* out, size_t room);
    virtual size_t PutExitRemote(uint8_t* out, size_t room);
    virtual size_t PutJobStart(uint8_t* out, size_t room);
    virtual size_t PutJobEnd(uint8_t* out, size_t room);
    virtual size_t PutFormFeed(uint8_t* out, size_t room);
    virtual size_t PutCarriageReturn(uint8_t* out, size_t room);
    virtual size_t PutLineFeed(uint8_t* out, size_t room);
    virtual size_t PutNozzleCheck(uint8_t* out, size_t room, uint8_t value);
    virtual size_t PutCleaning(uint8_t* out, size_t room, uint8_t kind);
    virtual size_t PutCleaningPacket(uint8_t* out, size_t room, uint8_t value);
    virtual size_t PutVersionQuery(uint8_t* out, size_t room);
    virtual size_t PutSnQuery(uint8_t* out, size_t room);
    virtual size_t PutExQuery(uint8_t* out, size_t room);
    // Position of the first occurrence of the zero-terminated text that lies wholly within the first
    // `length` bytes of data; nothing past them is read.
    virtual std::optional<size_t> FindText(const uint8_t* data, const char* text, size_t length);
    // Copies the model name of a device id (the model field after this maker's maker field, in the
    // short or the long keys) into output with its terminating zero; the name's length, or 0 when there
    // is none or it does not fit.
    virtual size_t ParseDeviceModel(const uint8_t* deviceId, size_t length, char* output, size_t outputSize);
    virtual const char* GetDeviceIdKey();
    virtual const char* GetModelKey();
    virtual size_t PutPacket41(uint8_t* out, size_t room, uint8_t value);
    virtual size_t PutPacketFF(uint8_t* out, size_t room);
    virtual size_t PutSnB0(uint8_t* out, size_t room, uint8_t value);
    virtual size_t PutLoad(uint8_t* out, size_t room);
    // Writes nothing unless count is kEeWriteDataCount.
    virtual size_t PutEeWritePacket(uint8_t* out, size_t room, const uint8_t* data, size_t count);
    virtual size_t PutEeReadPacket(uint8_t* out, size_t room, uint16_t address, uint8_t count);
    virtual size_t PutPacket48(uint8_t* out, size_t room);
    // Writes the packet word at `at`, low byte first, and returns it.
    virtual uint16_t PutPacketWord(uint8_t* at);
    virtual size_t PutAcQuery(uint8_t* out, size_t room);

    // A binary packet of the given form: ESC, lead, class, u16 length, packet word, code, then the head
    // and data bytes. Generations build their own packet variants with it.
    size_t PutPacket(uint8_t* out, size_t room, const PacketForm& form, std::span<const uint8_t> head,
                     std::span<const uint8_t> data = {});
    // A remote command: two letters, u16 parameter length, the parameters.
    static size_t PutRemote(uint8_t* out, size_t room, const char letters[2],
                            std::span<const uint8_t> parameters);

    uint16_t PacketWord() const { return packetWord_; }
    void SetPacketWord(uint16_t word) { packetWord_ = word; }

private:
    uint16_t packetWord_ = 0;
};

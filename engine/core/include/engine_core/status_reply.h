#pragma once
// The printer's binary status block and every question the engine asks of it.
//
// A status answer is a text line ended by CR LF followed by the block: a u16 count of record bytes (low
// byte first), then records of u8 type, u8 data length n and n data bytes. A question uses the first record
// of its type. Everything is read within the bytes the printer actually sent: a record that runs past them
// counts as missing, and so does every record after it.
//
// In offline mode no printer is involved and every question has a fixed answer. Results are 16-bit 0/1
// unless a comment says otherwise; with no block every question answers 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/types.h"

// The status block of a status answer: the bytes after its first CR LF, looked for within `received` bytes
// and, as in a text line, not past a zero byte. None when the answer has no CR LF.
std::optional<std::span<const uint8_t>> FindStatusBlock(const uint8_t* answer, size_t received);

class CStatusReply {
public:
    CStatusReply() = default;
    CStatusReply(const CStatusReply&) = delete;
    CStatusReply& operator=(const CStatusReply&) = delete;
    virtual ~CStatusReply() = default;

    // Keeps the offline flag; when it is 0, replaces the copy by the block's length word and records, at
    // most `received` bytes of them. 0 when fewer than 2 bytes came, the length is 0 or memory fails.
    virtual Bool16 SetData(const uint8_t* block, size_t received, uint16_t offline);
    // The first type-1 record's status value when the engine accepts it, -1 for another value or no record.
    virtual int32_t GetStatusValue() const;
    virtual Bool16 IsReady() const;
    virtual Bool16 IsStatusSeven() const;
    virtual Bool16 IsErrorState() const;
    virtual Bool16 IsStatusThree() const;
    // The cause byte of an answer built from the standard printer objects; nullopt for the private form.
    std::optional<uint8_t> StandardCause() const;
    // Flags (and kinds, when given) for at most *count ink entries; *count becomes the number reported.
    virtual Bool16 GetLowInks(int32_t* count, int16_t flags[], uint8_t threshold, char kinds[]) const;
    virtual Bool16 IsInkLowById(uint8_t identifier, uint8_t threshold) const;
    virtual Bool16 IsAnyInkLow(uint8_t threshold) const;
    virtual Bool16 GetEmptyInks(int32_t* count, int16_t flags[], char kinds[]) const;
    virtual Bool16 IsInkEmptyById(uint8_t identifier) const;
    virtual Bool16 IsErrorCode5() const;
    virtual Bool16 HasWarning(uint8_t code) const;
    virtual Bool16 HasWarnings() const;
    virtual Bool16 IsType13Low(uint8_t threshold) const;
    virtual Bool16 IsInkType1Present() const;
    virtual Bool16 IsErrorCode0() const;
    virtual Bool16 IsErrorCode4() const;
    virtual Bool16 IsErrorCode6() const;
    // The serial text with its terminating zero; a text of size bytes or more does not fit.
    virtual Bool16 GetSerialText(char* out, uint8_t size) const;
    // The type-32 data, after a 2-byte header (32, data length) when `header` is non-zero.
    virtual Bool16 GetType32Data(char* out, uint8_t size, uint16_t header) const;
    virtual Bool16 IsErrorCode(uint8_t code) const;
    // Result 1 with code 0 outside the error state; in it, result 0 with the printer's error code (0-67).
    virtual Bool16 GetErrorCode(int32_t* code) const;
    virtual Bool16 GetType6Value(int16_t* out) const;
    virtual Bool16 GetType44Value(double* out) const;
    virtual Bool16 GetType45Bytes(char* first, int16_t* second) const;
    virtual Bool16 GetType19Byte(char* out) const;
    virtual Bool16 GetErrorByte(char* out) const;
    virtual Bool16 GetType40Data(char* out, uint8_t size) const;

protected:
    bool IsOffline() const { return offline_ != 0; }
    // Data of the first record of the type, when it lies wholly within the block.
    std::optional<std::span<const uint8_t>> FindRecord(uint8_t type) const;
    // The same, for records whose data must be exactly two bytes.
    std::optional<std::span<const uint8_t>> FindTwoByteRecord(uint8_t type) const;
    std::optional<uint8_t> FirstByte(uint8_t type) const;

private:
    struct InkEntry {
        uint8_t kind;
        uint8_t identifier;
        uint8_t level;
    };
    // The entries of the first ink record that lie wholly within it.
    std::vector<InkEntry> InkEntries() const;

    std::vector<uint8_t> block_;
    uint16_t offline_ = 0;
};

// Second generation on: ink kinds follow the active black ink, and an ink-type change has its own status.
class CStatusReplyGQ02 : public CStatusReply {
public:
    Bool16 IsInkType1Present() const override;
    virtual Bool16 IsStatus13() const;
    // Whether an ink other than those of the kind being changed to is low.
    virtual Bool16 CheckInkForInkTypeChange(uint8_t threshold, uint8_t inkKind) const;
    virtual Bool16 CountLowInksExcept(const int16_t flags[], const char kinds[], uint8_t excludedKind,
                                      int32_t count) const;
};

// Reads ink-type change readiness from the warnings 0x51-0x59 instead of the ink levels.
class CStatusReplyGQ06 : public CStatusReplyGQ02 {
public:
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, uint8_t inkKind) const override;
    virtual Bool16 HasWarningInRange(uint8_t low, uint8_t high, uint8_t except) const;
};

/*
 * Walks a byte buffer with a pointer that each call moves past the field it handled, so the order
 * of calls is the file layout. Neither class knows the buffer's length; the caller must provide
 * room for every field.
 */
#pragma once
// Little-endian field-by-field reading and writing of the state files' bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace workflow {

class LeWriter {
public:
    explicit LeWriter(uint8_t* out) : out_(out) {}
    void U32(uint32_t value) {
        // Lowest byte first on any machine: 0x12345678 becomes 78 56 34 12.
        for (int i = 0; i < 4; ++i) out_[i] = static_cast<uint8_t>(value >> (8 * i));
        out_ += 4;
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void I16(int16_t value) {
        out_[0] = static_cast<uint8_t>(value);
        out_[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
        out_ += 2;
    }
    template <size_t N>
    void Text(const char (&field)[N]) {
        // The whole array is stored, bytes after the terminator included, so the field's width in
        // the file is N.
        std::memcpy(out_, field, N);
        out_ += N;
    }

private:
    uint8_t* out_;
};

class LeReader {
public:
    explicit LeReader(const uint8_t* in) : in_(in) {}
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in_[i]) << (8 * i);
        in_ += 4;
        return value;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16() {
        // FE FF combines to 65534, which the cast turns into -2.
        const auto value = static_cast<int16_t>(in_[0] | in_[1] << 8);
        in_ += 2;
        return value;
    }
    // A text field: its last byte is always zero, whatever the file held.
    template <size_t N>
    void Text(char (&field)[N]) {
        std::memcpy(field, in_, N);
        field[N - 1] = '\0';
        in_ += N;
    }

private:
    const uint8_t* in_;
};

}  // namespace workflow

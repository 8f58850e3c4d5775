#pragma once
// Field-by-field little-endian reading and writing of fixed byte layouts (state
// files, calibration files). The caller sizes the buffer for the whole layout.

#include <cstddef>
#include <cstdint>
#include <cstring>

class LeWriter {
public:
    explicit LeWriter(uint8_t* out) : out_(out) {}
    void U16(uint16_t value) {
        out_[0] = static_cast<uint8_t>(value);
        out_[1] = static_cast<uint8_t>(value >> 8);
        out_ += 2;
    }
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) out_[i] = static_cast<uint8_t>(value >> (8 * i));
        out_ += 4;
    }
    void U64(uint64_t value) {
        for (int i = 0; i < 8; ++i) out_[i] = static_cast<uint8_t>(value >> (8 * i));
        out_ += 8;
    }
    void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    // An IEEE double, its bits in little-endian order.
    void F64(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U64(bits);
    }
    void Bytes(const void* data, size_t size) {
        std::memcpy(out_, data, size);
        out_ += size;
    }
    template <size_t N>
    void Text(const char (&field)[N]) {
        Bytes(field, N);
    }

private:
    uint8_t* out_;
};

class LeReader {
public:
    explicit LeReader(const uint8_t* in) : in_(in) {}
    uint16_t U16() {
        const auto value = static_cast<uint16_t>(in_[0] | (in_[1] << 8));
        in_ += 2;
        return value;
    }
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in_[i]) << (8 * i);
        in_ += 4;
        return value;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // An IEEE double stored with its bits in little-endian order.
    double F64() {
        const uint64_t bits = static_cast<uint64_t>(U32()) | (static_cast<uint64_t>(U32()) << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Bytes(void* data, size_t size) {
        std::memcpy(data, in_, size);
        in_ += size;
    }
    // A text field: its last byte is always zero, whatever the file held.
    template <size_t N>
    void Text(char (&field)[N]) {
        Bytes(field, N);
        field[N - 1] = '\0';
    }

private:
    const uint8_t* in_;
};

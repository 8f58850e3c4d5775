#pragma once
// A fixed buffer that command sequences are built into, builder after builder. A builder that writes
// nothing (its command does not fit, or it refuses its input) spoils the whole sequence, so that a
// truncated sequence is never sent.

#include <array>
#include <cstddef>
#include <cstdint>

template <size_t N>
class CommandBuffer {
public:
    uint8_t* At() { return bytes_.data() + used_; }
    size_t Room() const { return N - used_; }
    CommandBuffer& operator+=(size_t written) {
        if (written == 0) complete_ = false;
        used_ += written;
        return *this;
    }
    bool Complete() const { return complete_; }
    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return used_; }

private:
    std::array<uint8_t, N> bytes_{};
    size_t used_ = 0;
    bool complete_ = true;
};

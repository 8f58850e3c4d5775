#pragma once
// The noise of a kernel that takes one generator word a call and steps it itself: four fresh bits
// a layer step; when they run out the word becomes word x multiplier - 1 and its upper half gives the
// next sixteen. The families that diffuse this way step by 17 for the first layer of a cell and by 9
// for the second.

#include <cstdint>

namespace kernels2 {

class HtWordPerCallBits {
public:
    explicit HtWordPerCallBits(uint32_t word) : word_(word) {}
    uint32_t Next(uint32_t multiplier = 17) {
        bits_ >>= 4;
        if (bits_ == 0) {
            word_ = word_ * multiplier - 1u;
            bits_ = word_ >> 16;
        }
        return bits_;
    }
    uint32_t state() const { return word_; }

private:
    uint32_t word_;
    uint32_t bits_ = 0;
};

}  // namespace kernels2

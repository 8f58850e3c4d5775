#pragma once
// The noise of kernels that take one generator word a call: four bits a layer step, and whenever
// the bits run out the word is stepped by the layer that emptied them, x 17 - 1 for the first layer
// of a cell and x 9 - 1 for the second. The core draws once a layer, in layer order.

#include <cstdint>

#include "kernels2/ht_word_per_call.h"

namespace kernels1 {

class Ht1WordPerCall {
public:
    Ht1WordPerCall(uint32_t word, int32_t layers) : bits_(word), layers_(layers) {}
    uint32_t Next() {
        static constexpr uint32_t kMultiplier[2] = {17u, 9u};
        const int32_t layer = layer_;
        layer_ = layer_ + 1 == layers_ ? 0 : layer_ + 1;
        return bits_.Next(kMultiplier[layer]);
    }

private:
    kernels2::HtWordPerCallBits bits_;
    int32_t layers_;
    int32_t layer_ = 0;
};

}  // namespace kernels1

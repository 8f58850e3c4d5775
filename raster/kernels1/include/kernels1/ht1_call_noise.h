#pragma once
// The noise of kernels that take one generator word a call: four bits a layer step, and whenever
// the bits run out the word is stepped by the layer that emptied them, x 17 - 1 for the first layer
// of a cell and x 9 - 1 for the second, and its top half gives the next bits. The core draws once a
// layer, in layer order.

#include <cstdint>

namespace kernels1 {

class Ht1WordPerCall {
public:
    Ht1WordPerCall(uint32_t word, int32_t layers) : lcg_(word), layers_(layers) {}
    uint32_t Next() {
        static constexpr uint32_t kMultiplier[2] = {17u, 9u};
        const int32_t layer = layer_;
        layer_ = (layer_ + 1) % layers_;
        pool_ >>= 4;
        if (pool_ == 0) {
            lcg_ = lcg_ * kMultiplier[layer] - 1u;
            pool_ = lcg_ >> 16;
        }
        return pool_;
    }

private:
    uint32_t lcg_;
    int32_t layers_;
    int32_t layer_ = 0;
    uint32_t pool_ = 0;
};

}  // namespace kernels1

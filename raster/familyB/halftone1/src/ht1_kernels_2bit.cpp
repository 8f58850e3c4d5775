// The two-bit kernels of the family-B method-1 drivers: one ink's cell words become two rows of
// dots of three sizes. The screen kernel places every size by the threshold matrix alone.

#include "familyB/ht1_band.h"
#include "ht1_cell_walk.h"

namespace familyB {

void Ht1Screen2Bit(const Ht1KernelArgs& g) {
    ScreenKernel<2>(g, [](const int16_t* samples, const Ht1DotLevel records[4], RowWords<2>& out) {
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t q = samples[kPositionOffset[i]];
            if (q < records[i].levelLarge) {
                out.Set(i, 3);
            } else if (q < records[i].levelMedium) {
                out.Set(i, 2);
            } else if (q < records[i].levelAny) {
                out.Set(i, 1);
            }
        }
    });
}

}  // namespace familyB

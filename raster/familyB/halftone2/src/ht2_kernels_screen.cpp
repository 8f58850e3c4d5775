// Family B's screening kernels on the shared method-2 walk: the level sources of the family's
// object, and the band end of the family (the dot after an odd end is cleared, line 1's word is
// stored after line 0's).

#include "familyB/ht2_kernels.h"

#include "familyB/ht2_kernel_frame.h"
#include "kernels2/ht2_screen_walk.h"

namespace familyB {
namespace {

// Turns a band into one- or two-bit dots by screening against the dither matrix, with no error
// rows or noise. The public kernels differ in bit count, level source and input reader, and hand
// these to one template, which opens the output words, runs the shared group walk from the call's
// matrix start and then closes the band. Installation puts these kernels and the diffusion ones
// into the global table, so it has to run before a kernel is looked up there.
template <int32_t kBits, class Tables, class Input>
void Screen(const Ht2KernelCall& call, const Tables& tables, const Input& input) {
    const Ht2Object& o = *call.object;
    kernels2::HtDotWords<kBits> out = Ht2OutputWords<kBits>(call);
    // Used as a bit mask on the matrix index, so columns times rows must be a power of two: 64 x
    // 64 gives 4095.
    const int32_t mask = o.dither.columns * o.dither.rows - 1;
    kernels2::HtScreenGroups(Ht2WalkOf(call), tables, input, o.dither.matrix, mask, call.matrixStart, out);
    Ht2FinishBand(o, out);
}

}  // namespace

void Ht2Screen1Bit(const Ht2KernelCall& call) {
    Screen<1>(call, Ht2GreyLevels1Bit{static_cast<const int32_t*>(call.levels)}, Ht2GreyInput(call));
}

void Ht2Screen1BitDeep(const Ht2KernelCall& call) {
    Screen<1>(call, Ht2WideLevels1Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

void Ht2Screen2Bit(const Ht2KernelCall& call) {
    Screen<2>(call, Ht2GreyLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2GreyInput(call));
}

void Ht2Screen2BitColour(const Ht2KernelCall& call) {
    Screen<2>(call, Ht2WideLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

// The indices are kernel set, input form (1 for the deep or colour reader) and the selector held
// in inkKernel: 0 diffuses, 1 screens, 2 mixes.
void Ht2InstallKernels() {
    auto& k = gHt2Kernels.kernels;
    k[kHt2Set1Bit1x1][0][0] = Ht2Diffuse1Bit1x1;
    k[kHt2Set1Bit1x1][1][0] = Ht2Diffuse1Bit1x1Deep;
    k[kHt2Set1Bit1x1][0][2] = Ht2Mixed1Bit1x1;
    k[kHt2Set1Bit1x1][1][2] = Ht2Mixed1Bit1x1Deep;
    k[kHt2Set1Bit2x1][0][0] = Ht2Diffuse1Bit2x1;
    k[kHt2Set1Bit2x1][1][0] = Ht2Diffuse1Bit2x1Deep;
    k[kHt2Set1Bit2x1][0][2] = Ht2Mixed1Bit2x1;
    k[kHt2Set1Bit2x1][1][2] = Ht2Mixed1Bit2x1Deep;
    k[kHt2Set2Bit1x1][0][0] = Ht2Diffuse2Bit1x1;
    k[kHt2Set2Bit1x1][1][0] = Ht2Diffuse2Bit1x1Deep;
    k[kHt2Set2Bit2x1][0][0] = Ht2Diffuse2Bit2x1Grey;
    k[kHt2Set2Bit2x1][1][0] = Ht2Diffuse2Bit2x1Colour;
    k[kHt2Set2Bit4x1][0][0] = Ht2Diffuse2Bit4x1Grey;
    k[kHt2Set2Bit4x1][1][0] = Ht2Diffuse2Bit4x1Colour;
    for (const Ht2KernelSet set : {kHt2Set1Bit1x1, kHt2Set1Bit2x1}) {
        k[set][0][1] = Ht2Screen1Bit;
        k[set][1][1] = Ht2Screen1BitDeep;
    }
    // Screening does not depend on the resolution ratio, so the sets of one bit depth share a
    // kernel.
    for (const Ht2KernelSet set : {kHt2Set2Bit1x1, kHt2Set2Bit2x1, kHt2Set2Bit4x1}) {
        k[set][0][1] = Ht2Screen2Bit;
        k[set][1][1] = Ht2Screen2BitColour;
    }
}

}  // namespace familyB

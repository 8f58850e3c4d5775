/*
 * Connects the family's method-1 bands to the shared band runner. Ht1InstallBandDrivers registers
 * one driver for each supported group of bit depth, ratio and ink count. A driver builds a plan
 * for four or eight inks and hands it to RunBand, which lends the state a random source for the
 * length of the call. The plan names a small adapter that picks a plane's error rows and calls the
 * matching kernel, and the kernels forward to the shared diffusion code with one noise setting.
 */
#include "familyC/ht1_drivers_c.h"

#include "engine/dispatch.h"
#include "engine/ht_support.h"
#include "engine/shift_register.h"
#include "kernels1/ht1_groups.h"

namespace familyC {

namespace {

using kernels1::Ht1BandPlan;
using kernels1::Ht1Noise;
using kernels1::Ht1PlaneArgs;

// The plans and the kernels both pass this setting, so the two must stay in agreement on how many
// words a call takes.
constexpr Ht1Noise kOneWord = Ht1Noise::kWordPerCall;

// The context has to point to a RandomState, since the cast cannot check it; RunBand passes the
// address of the state's shiftRandom.
uint32_t ShiftRegisterDraw(void* context) {
    return RandomNext(static_cast<RandomState*>(context));
}

// Runs a band with the state's shift-register generator as the random source, unless a test has
// put its own source in place.
int32_t RunBand(Ht1State* s, int32_t bits, const Ht1BandPlan& plan) {
    // A source that is already set is used with its own context and stays set after the band;
    // shiftRandom is then not the source handed to the runner.
    if (s->randomSource) return kernels1::Ht1RunBand(s, bits, plan);
    s->randomSource = ShiftRegisterDraw;
    s->randomContext = &s->shiftRandom;
    const int32_t status = kernels1::Ht1RunBand(s, bits, plan);
    // The source is taken out again on success and on failure alike. If it stayed, the next band
    // would mistake it for one set from outside and take the early return above.
    s->randomSource = nullptr;
    s->randomContext = nullptr;
    return status;
}

// The adapters give every two-bit kernel its rows in the same order: errorRowB for the medium
// dots, then errorRowA for the small dots. Swapping them would mix the errors of the two layers
// from line to line.
void Equal2BitInk4(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel2Bit1x1Ink4(s, plane, s->errorRowB[p], s->errorRowA[p]);
}
void Equal2BitInk8(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel2Bit1x1Ink8(s, plane, s->errorRowB[p], s->errorRowA[p]);
}
void Tall2Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel2Bit1x2(s, plane, s->errorRowB[p], s->errorRowA[p]);
}
// One bit has a single dot size, so only the small-dot row carries error and errorRowB is left
// out.
void Wide1Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel1Bit2x1(s, plane, s->errorRowA[p]);
}
void Wide2BitInk4(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel2Bit2x1Ink4(s, plane, s->errorRowB[p], s->errorRowA[p]);
}
void Wide2BitInk8(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel2Bit2x1Ink8(s, plane, s->errorRowB[p], s->errorRowA[p]);
}
void Widest2Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Kernel2Bit4x1(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

// Four inks: planes 0 and 1 (slots 1 and 2) diffused in mode 1. Eight inks: the flagged slots.
Ht1BandPlan FourInks(kernels1::Ht1DiffuseFn diffuse) {
    // A null kernel also turns the count of diffused planes from 2 to 0, so the one-bit band at
    // equal resolution screens all four planes.
    return {&kernels1::kHt1FourInks, diffuse, false, diffuse ? 2 : 0, {0, 1, 3, 2}, false, kOneWord};
}
Ht1BandPlan EightInks(int32_t bits, kernels1::Ht1DiffuseFn diffuse) {
    // The one-bit order ends in 3, 7, 2 and the two-bit order in 2, 3, 7; the first five places
    // are the same. Diffused planes draw from one generator, so changing an order can change which
    // word a plane receives and with it the dot pattern.
    Ht1BandPlan plan{&kernels1::kHt1EightInks, diffuse, false, 0, {4, 5, 6, 0, 1, 3, 7, 2}, true, kOneWord};
    if (bits == 2) {
        constexpr int32_t kTwoBitOrder[8] = {4, 5, 6, 0, 1, 2, 3, 7};
        for (int32_t i = 0; i < 8; ++i) plan.order[i] = kTwoBitOrder[i];
    }
    return plan;
}

}  // namespace

void Ht1Kernel1Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* errorRow) {
    kernels1::Ht1Diffuse1Bit2x1(state, plane, errorRow, kOneWord);
}

void Ht1Kernel2Bit2x1Ink4(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kernels1::Ht1Diffuse2Bit2x1Ink4(state, plane, mediumRow, smallRow, kOneWord);
}

void Ht1Kernel2Bit2x1Ink8(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kernels1::Ht1Diffuse2Bit2x1(state, plane, mediumRow, smallRow, kOneWord);
}

void Ht1Kernel2Bit1x1Ink4(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kernels1::Ht1DiffusePlane2Bit(state, plane, mediumRow, smallRow, kOneWord);
}

void Ht1Kernel2Bit1x1Ink8(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kernels1::Ht1DiffusePlane2Bit8(state, plane, mediumRow, smallRow, kOneWord);
}

void Ht1Kernel2Bit1x2(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kernels1::Ht1Diffuse2Bit1x2(state, plane, mediumRow, smallRow, kOneWord);
}

void Ht1Kernel2Bit4x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kernels1::Ht1Diffuse2Bit4x1(state, plane, mediumRow, smallRow, kOneWord);
}

int32_t Ht1Band1Bit1x1Ink4(Ht1State* state) {
    return RunBand(state, 1, FourInks(nullptr));
}
int32_t Ht1Band1Bit1x1Ink8(Ht1State* state) {
    return RunBand(state, 1, EightInks(1, nullptr));
}
int32_t Ht1Band1Bit2x1Ink4(Ht1State* state) {
    return RunBand(state, 1, FourInks(Wide1Bit));
}
int32_t Ht1Band1Bit2x1Ink8(Ht1State* state) {
    return RunBand(state, 1, EightInks(1, Wide1Bit));
}
int32_t Ht1Band2Bit1x1Ink4(Ht1State* state) {
    return RunBand(state, 2, FourInks(Equal2BitInk4));
}
int32_t Ht1Band2Bit1x1Ink8(Ht1State* state) {
    return RunBand(state, 2, EightInks(2, Equal2BitInk8));
}
int32_t Ht1Band2Bit1x2Ink4(Ht1State* state) {
    return RunBand(state, 2, FourInks(Tall2Bit));
}
int32_t Ht1Band2Bit1x2Ink8(Ht1State* state) {
    // The tall kernel serves both ink counts; only the plan differs. The 4x1 and the one-bit 2x1
    // kernels are shared in the same way, while two bits at 1x1 and 2x1 have separate kernels for
    // four and eight inks.
    return RunBand(state, 2, EightInks(2, Tall2Bit));
}
int32_t Ht1Band2Bit2x1Ink4(Ht1State* state) {
    return RunBand(state, 2, FourInks(Wide2BitInk4));
}
int32_t Ht1Band2Bit2x1Ink8(Ht1State* state) {
    return RunBand(state, 2, EightInks(2, Wide2BitInk8));
}
int32_t Ht1Band2Bit4x1Ink4(Ht1State* state) {
    return RunBand(state, 2, FourInks(Widest2Bit));
}
int32_t Ht1Band2Bit4x1Ink8(Ht1State* state) {
    return RunBand(state, 2, EightInks(2, Widest2Bit));
}

// One bit is registered for the equal and double-horizontal ratios only; two bits add the
// double-vertical and quadruple-horizontal ones. Each group is set for four and for eight inks, so
// a new ratio needs both entries.
void Ht1InstallBandDrivers() {
    Ht1SetBandGroup(1, kRatioEqual, 4, Ht1Band1Bit1x1Ink4);
    Ht1SetBandGroup(1, kRatioEqual, 8, Ht1Band1Bit1x1Ink8);
    Ht1SetBandGroup(1, kRatioHDouble, 4, Ht1Band1Bit2x1Ink4);
    Ht1SetBandGroup(1, kRatioHDouble, 8, Ht1Band1Bit2x1Ink8);
    Ht1SetBandGroup(2, kRatioEqual, 4, Ht1Band2Bit1x1Ink4);
    Ht1SetBandGroup(2, kRatioEqual, 8, Ht1Band2Bit1x1Ink8);
    Ht1SetBandGroup(2, kRatioVDouble, 4, Ht1Band2Bit1x2Ink4);
    Ht1SetBandGroup(2, kRatioVDouble, 8, Ht1Band2Bit1x2Ink8);
    Ht1SetBandGroup(2, kRatioHDouble, 4, Ht1Band2Bit2x1Ink4);
    Ht1SetBandGroup(2, kRatioHDouble, 8, Ht1Band2Bit2x1Ink8);
    Ht1SetBandGroup(2, kRatioHQuad, 4, Ht1Band2Bit4x1Ink4);
    Ht1SetBandGroup(2, kRatioHQuad, 8, Ht1Band2Bit4x1Ink8);
}

}  // namespace familyC

#pragma once
// The source profile of the lookup-table colour engine (the subset of the ICC format it reads, with
// the private tags "iptg" and "grdi"), the dot-gain model through which the profile pass
// interpolates, and the regrid curve made from the profile grid's breakpoints.

#include <cstddef>
#include <cstdint>

#include "engine/mem.h"

inline constexpr int32_t kCmProfileMaxPoints = 64;

enum CmProfileSpace : int32_t { kCmProfileLab = 1, kCmProfileRgb = 2, kCmProfileGridOnly = 3 };

struct CmProfile {
    int32_t space;
    int32_t points;  // G per axis
    int32_t hasA2B;
    int32_t iptg[3];  // default {0, 0, 1}
    int32_t hasGrdi;
    int32_t grdiMode;
    uint16_t grdiBreakpoints[kCmProfileMaxPoints];
    uint16_t breakpoints[3][kCmProfileMaxPoints];
    MemHandle gridHandle;
    uint16_t* grid;  // G^3 cells of three 16-bit values, axis 1 outermost
};

// Reads the profile block: 0, 768 (refused; nothing kept) or the memory manager's code.
int32_t CmLutReadProfileHeader(const uint8_t* block, size_t length, CmProfile* profile);
void CmProfileFree(CmProfile* profile);

// Trilinear interpolation of a 16-bit colour in the profile grid.
void CmProfileTrilinear(const CmProfile& profile, const uint32_t in[3], uint32_t out[3]);
// Interpolation of a 16-bit level along the profile grid's neutral axis; false when the profile's
// connection space is not RGB.
bool CmProfileNeutral(const CmProfile& profile, uint32_t level, uint32_t out[3]);

// The dot-gain model of a start value s and end value e (both positive) on the scale 0-8160.
uint32_t CmDotGainModel(int32_t s, int32_t e, uint32_t x);
struct CmDotGainCurves {
    uint32_t forward[256];  // model(level x 32)
    uint32_t base[256];     // inverse table: smallest x reaching k x 256
    uint32_t difference[256];
};
// Builds both curves: false when the inverse passes 8160. identity gives curves that pass levels
// through unchanged.
bool CmMakeDotGainCurves(int32_t s, int32_t e, bool identity, CmDotGainCurves* curves);
// The 8-bit level of a 16-bit value through the inverse table.
uint8_t CmDotGainInverse(const CmDotGainCurves& curves, uint32_t y);

// Natural cubic spline through up to seven knots, evaluated at x: 16.16 fixed point.
int32_t CmSplineEval(const int32_t* xs, const int32_t* ys, int32_t count, int32_t x);
// The regrid curve of n points (n at most 64) from 8-bit breakpoints of a grid of g points: 0, 512
// or 768. Points n - 3 to n - 1 are 247, 251 and 255; with endKnots the spline also runs through the
// first and the last of them, else it ends at its fifth knot.
int32_t CmMakeRegridCurve(const uint8_t* breakpoints, int32_t g, int32_t n, int32_t curve[64],
                          bool endKnots = true);

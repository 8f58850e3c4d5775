#pragma once
// Ink limits for CMYK input and the CMYK to RGB converter. A limit scales the inks by the
// per-ink limit, keeps the cyan-magenta-yellow vector inside the total (and pair) limits
// with a soft knee, and maps every ink through the inverse of an ink-density curve.

#include <array>
#include <cstdint>
#include <utility>

#include "input/input_chain.h"

// The density curve, one per process: the last limit built wins.
struct DensityCurve {
    std::array<int, 256> density{};     // D[k]
    std::array<double, 256> inverse{};  // V[j]
};

// Builds the process-wide curve from the pair (a, b).
void BuildDensityCurve(int a, int b);
const DensityCurve& CurrentDensityCurve();
// Maps an ink amount (0-255) to a level through the inverse curve.
int MapThroughCurve(double amount);
// The curve pair for a single limit in percent.
std::pair<int, int> CurveForLimit(int percent);

class CmykLimitCL : public IbModCL {
public:
    virtual void LimitPixel(int& c, int& m, int& y, int& k) = 0;
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override { pixels_ = chain.pixelsPerLine(); }

private:
    int pixels_ = 0;
};

// One limit for every ink and a total limit; with halftone type 2 the black fold instead.
class InkLimitCL : public CmykLimitCL {
public:
    // `pair` receives the curve pair chosen from ink1 (may be null).
    InkLimitCL(int ink1, int inkT, int htType, std::pair<int, int>* pair);
    void LimitPixel(int& c, int& m, int& y, int& k) override;

protected:
    InkLimitCL(int ink1, int inkT) : ink1_(ink1), inkT_(inkT) {}
    void LimitSingle(int& c, int& m, int& y, int& k) const;

private:
    int ink1_;
    int inkT_;
    bool blackFold_ = false;
};

// The single limiter over the variable-dot curve pair (a, b).
class InkLimitVdCL final : public InkLimitCL {
public:
    InkLimitVdCL(int a, int b, int ink1, int inkT);
};

struct InkLimit5Values {
    std::array<int, 4> ink1;  // C, M, Y, K
    std::array<int, 3> ink2;  // magenta+yellow, cyan+yellow, cyan+magenta
    int inkT;
};

// Per-ink limits, three pair limits and a total limit.
class InkLimit5CL : public CmykLimitCL {
public:
    InkLimit5CL(const InkLimit5Values& values, std::pair<int, int>* pair);
    void LimitPixel(int& c, int& m, int& y, int& k) override;

protected:
    explicit InkLimit5CL(const InkLimit5Values& values) : values_(values) {}

private:
    InkLimit5Values values_;
};

class InkLimit5VdCL final : public InkLimit5CL {
public:
    InkLimit5VdCL(const InkLimit5Values& values, int a, int b);
};

// CMYK to RGB through a product table; the line shrinks from 4 to 3 bytes per pixel.
class CmykExtRgb final : public IbModCL {
public:
    CmykExtRgb();
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;

private:
    int pixels_ = 0;
};

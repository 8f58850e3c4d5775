#pragma once
// Colour adjustments that the lookup-table engine composes into its grid: the RGB adjustment record
// (brightness, contrast, gamma ratio, channel strengths, tone curve, saturation), the 3 x 3 matrix
// block between two gamma curves, and the gray-balance operations of the intent-2 pass.

#include <cstdint>

struct CmParam;

struct CmAdjust {
    int32_t lead;
    int32_t saturation;
    int32_t mode;
    int32_t red[256];
    int32_t green[256];
    int32_t blue[256];
    int32_t positions[3];  // byte positions of red, green and blue in a pixel
    int32_t step;          // bytes per pixel
    int32_t layout;
};

// Pixel layout of an input-layout code: 1, 2, 3 or 7; false for any other code.
bool CmPixelLayout(int32_t layout, int32_t positions[3], int32_t* step);

// Builds the record and its tables from the settings, the option list's gamma (option 1) and tone
// curve (option 256), and the table's own gamma: 0, 513 (a setting out of range), 514 (mode or
// gamma out of range) or 515 (layout). A non-null toneCurvePresent tells whether option 256 was used.
int32_t CmAdjustNew(const CmParam& settings, int32_t mode, int32_t layout, int32_t tableGamma,
                    CmAdjust* record, bool* toneCurvePresent = nullptr);
// Per pixel: the saturation change, then the three tables.
void CmAdjustSaturation(const CmAdjust& record, int32_t count, const uint8_t* in, uint8_t* out);
// The saturation change alone on (r, g, b).
void CmSaturate(int32_t saturation, int32_t* r, int32_t* g, int32_t* b);
// The record's brightness and contrast curves (settings -99 to 99) applied to a curve in place, each
// entry clamped to 0-255; 0 leaves the curve as it is.
void CmBrightnessCurve(int32_t brightness, int32_t curve[256]);
void CmContrastCurve(int32_t contrast, int32_t curve[256]);
// Entries 1-253 become the mean of themselves and their neighbours, the left one already smoothed.
void CmSmoothCurve(int32_t curve[256]);
// 255 x (i / 255)^(ratio / 100), rounded, on integers.
int32_t CmGammaLevel(int32_t i, int32_t ratio);

// The 3 x 3 matrix block between a linearising curve (table gamma) and an output curve (block gamma).
struct CmMatrixBlock {
    int32_t rows[3][3];
    uint8_t linear[256];
    uint16_t output[512];
};
// M = table x block >> 14, each row corrected to sum 4096.
void CmMatrixSetup(const int32_t tableCoefficients[9], const int32_t blockCoefficients[9], int32_t tableGamma,
                   int32_t blockGamma, CmMatrixBlock* matrix);
void CmMatrixApply(const CmMatrixBlock& matrix, int32_t* r, int32_t* g, int32_t* b);

// Gray-balance operations on one triple, percentages a, b, c for the first, second and third value.
void CmAdjustMaxExcess(int32_t v[3], const int32_t percent[3]);
void CmAdjustMinExcess(int32_t v[3], const int32_t percent[3]);
void CmAdjustShift(int32_t v[3], const int32_t percent[3]);
void CmAdjustCurveBlend(int32_t v[3], const uint8_t curve[256]);

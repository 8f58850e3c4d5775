#pragma once
// Pipeline B's colour object: a colour lookup table (or, in mono mode, a grey curve on the grey
// diagonal of a 3-D grid), an optional neutral-axis table and the values the colour-table
// construction needs, read from a tagged colour resource and then adjusted in place with the colour
// record's settings.

#include <cstddef>
#include <cstdint>

#include "fe_engine/pool.h"
#include "fe_engine/resource.h"

namespace familye {

inline constexpr int32_t kColourMaxOutputs = 16;
inline constexpr int32_t kColourMaxGrid = 64;
inline constexpr int32_t kGreyMaxPoints = 64;
inline constexpr int32_t kGreyMaxValues = 16;

struct PipelineBGreyTable {
    int32_t kind;  // only 8 is accepted by the colour-table construction
    int32_t points;
    int32_t perPoint;
    int32_t gamma;
    int32_t encoding;  // 0: 12-bit values, 1: 8-bit values
    uint8_t positions[kGreyMaxPoints];
    int32_t* values;  // points x perPoint
};

struct PipelineBColour {
    int32_t inkIds[kColourMaxOutputs];
    int32_t dotGain[2];  // P1, P2 of the colour-table construction
    int32_t outputs;
    int32_t gamma;   // the table's gamma divisor, 0 when the resource gives none
    int32_t inputs;  // 3 or 4
    int32_t grid[3];
    uint8_t axes[3][kColourMaxGrid];
    uint8_t* table;  // outputs x g1 x g2 x g3 (x g4) bytes, axis 3 fastest
    int32_t encoding;
    PipelineBGreyTable* grey;
    int32_t keptScale;  // the scale of a 4-input table
    int32_t value;      // handed with the colour record, kept for the ink-10 mask
    int32_t grid4;      // points along axis 4 of a 4-input table, else 1
};

struct PipelineBColourControl {
    int32_t density[3];
    int32_t hue[3];
    int32_t chroma;
    bool greyBalancePresent;
    uint8_t greyBalance[256];
    uint8_t* greyDiagonal;  // g1 rows of outputs bytes, or null
    int32_t tableMode;
};

// The settings of one colour record that the colour object needs (the first part of the pipeline's
// colour slot).
struct ColourSlot {
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t balance[3];
    int32_t gammaTarget;  // -1: none given
    int32_t controlMode;
    int32_t modeFlag;
    PipelineBColourControl* control;
    int32_t value;
    int32_t scale;  // -1: none given
    const uint8_t* corrections;
    size_t correctionsLength;
    const uint8_t* calibration;
    size_t calibrationLength;
    PipelineBColour* colour;
    struct DotTable* dots;
};

// The tag reader on one resource: 0, 14 or 18 (grey-diagonal values with a non-zero mode flag) or a
// pool code. Table mode 0 reads the mono tags.
int32_t PipelineBReadTags(PipelineBColour* colour, ColourSlot* slot, int32_t tableMode, const uint8_t* data,
                          size_t length, EnginePool* pool);
// Loads the resource and reads it (allocating the control record when the slot's control mode is 2).
PipelineBColour* PipelineBColourLoad(ColourSlot* slot, int32_t number, int32_t tableMode, EnginePool* pool,
                                     EngineResource* reader, int32_t* err);
int32_t PipelineBColourAdjust(PipelineBColour* colour, ColourSlot* slot, int32_t scale, int32_t value,
                              EnginePool* pool);

// The adjustment primitives.
// Adds a_k and the gamma step from e to t to each curve k, clamped to 0-255; no gamma step for t = e
// or a table without gamma.
void ToneBalanceGamma(int32_t curves[3][256], const int32_t balance[3], int32_t target, int32_t tableGamma);
int32_t ToneGammaMap(int32_t percent, int32_t i);
void ColourSaturate(int32_t* x, int32_t* y, int32_t* z, int32_t saturation);
void ColourGreyBalance(int32_t v[3], const uint8_t curve[256]);
void ColourDensity(int32_t v[3], const int32_t density[3]);
void ColourHue(int32_t v[3], const int32_t hue[3]);
int32_t PipelineBColourScale(PipelineBColour* colour, int32_t scale);

}  // namespace familye

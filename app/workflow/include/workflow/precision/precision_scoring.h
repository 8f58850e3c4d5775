#pragma once
// Scoring a measured precision chart: the average Delta E after the paper-white
// correction becomes a score of 0 to 255 in three bands (red, yellow, blue), kept
// in the entry. In operation mode D every step is logged.

#include <cstdint>
#include <functional>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"
#include "workflow/measure/measure_data.h"
#include "workflow/measure/measuring_road.h"

namespace workflow {

inline constexpr int32_t kInstrumentSecondGeneration = 2;

// Appends one text to the log; empty when nothing is logged.
using PrecisionLog = std::function<void(const std::string& text)>;

// The score of an average Delta E against the model's range R (already widened for
// the instrument generation).
int32_t ScorePrecision(double deltaEAverage, double range, const PrecisionLog& log = {});

// The model's range, 1.5 times wider for the second instrument generation.
double PrecisionRange(double confirmRange, int32_t instrumentGeneration);

// "<root>/OTRX Data/OTRX Measure/tresselon.log".
std::filesystem::path PrecisionLogPath(const std::filesystem::path& serviceDataRoot);

// Scores the measured chart of the entry: on success the entry holds the score and
// state 5; otherwise the precision error is shown and the entry is unchanged.
// context.model is the entry's model; state holds what the last measuring left.
Bool16 ConfirmPrecision(const MeasureContext& context, const MeasureState& state, LIST_DATA& entry,
                        int32_t channelCount, const MEASURE_DATA& data);

// Measures the entry's precision chart and scores it; the entry is marked
// modified (the caller writes its information block).
Bool16 MeasurePrecision(const MeasureContext& context, MeasureState& state, LIST_DATA& entry,
                        const std::string& deviceDllName);

}  // namespace workflow

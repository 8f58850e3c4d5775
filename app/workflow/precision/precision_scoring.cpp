/*
 * Turns a precision measurement into a score from 0 to 255 and stores it in the calibration entry.
 * MeasurePrecision measures the chart, stamps the date and hands the data to ConfirmPrecision,
 * which gets the average colour difference from CCalibPaperWhite and maps it to a score with
 * ScorePrecision. In operation mode D the same run also appends its steps to a log file; in other
 * modes the log function stays empty and the text is dropped.
 */
#include "workflow/precision/precision_scoring.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "common/files.h"
#include "common/rounding.h"
#include "models/model_table.h"
#include "platform/clock.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/precision/calib_paper_white.h"

namespace workflow {
namespace {

inline constexpr double kBadDeltaE = 20.0;
inline constexpr double kBestDeltaE = 0.3;
inline constexpr double kRedDeltaE = 3.0;
inline constexpr int32_t kBestScore = 255;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 255 characters is cut off by vsnprintf, so callers keep their lines short.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

struct Band {
    const char* name;
    double baseline;
    double weight;
    double distance;
    double range;
    int32_t limit;
};

// Expects d above 0.3 and at most 20, which ScorePrecision ensures. Red is tested first, so a
// difference above 3.0 is Red even when r is larger than 3.0. In each band, distance is how far d
// lies below the band's upper end, so a smaller difference scores higher.
Band BandOf(double d, double r) {
    if (d > kRedDeltaE) return {"Red", 0.0, 0.125, kBadDeltaE - d, kBadDeltaE - kRedDeltaE, 31};
    if (d <= r) return {"Blue", 0.25, 0.75, r - d, r - kBestDeltaE, 255};
    return {"Yellow", 0.125, 0.125, kRedDeltaE - d, kRedDeltaE - r, 63};
}

}  // namespace

// The second generation instrument gets a band half as wide again: a confirm range of 2.0 becomes
// 3.0.
double PrecisionRange(double confirmRange, int32_t instrumentGeneration) {
    return instrumentGeneration == kInstrumentSecondGeneration ? confirmRange * 1.5 : confirmRange;
}

// Higher is better. With r = 2, d = 1 falls in Blue: (1 * 0.75 / 1.7 + 0.25) * 255 is about 176.
// With the same r, d = 2.5 falls in Yellow: (0.5 * 0.125 / 1 + 0.125) * 255 is about 48.
int32_t ScorePrecision(double d, double r, const PrecisionLog& log) {
    const auto write = [&log](const std::string& text) {
        if (log) log(text);
    };
    if (d > kBadDeltaE) {
        write(Format("  Bad!! Precision = %d\n", 0));
        return 0;
    }
    if (d <= kBestDeltaE) {
        write(Format("  Best!! Precision = %d\n", kBestScore));
        return kBestScore;
    }
    const Band band = BandOf(d, r);
    write(Format("  %s\n", band.name));
    auto score = static_cast<int32_t>(
        RoundDecimal((band.distance * band.weight / band.range + band.baseline) * 255, 0));
    write(Format("    BaseLine = %.3f, Weight = %.3f, DeltaE = %.3f, Range = %.3f, Limit = %d \n",
                 band.baseline, band.weight, band.distance, band.range, band.limit));
    write(Format("  Precision = %d\n", score));
    // Rounding can lift a score just past its band. A d barely above 3.0 gives almost 31.875 in
    // Red, which rounds to 32 and is held at 31, so the bands do not overlap.
    if (score > band.limit) {
        score = band.limit;
        write(Format("  ***\nChange!! limit renge over ... Precision = %d\n***\n", score));
    }
    return score;
}

std::filesystem::path PrecisionLogPath(const std::filesystem::path& serviceDataRoot) {
    return serviceDataRoot / "OTRX Data" / "OTRX Measure" / "tresselon.log";
}

// The entry's score and state change only on success; on an error the code is shown to the
// operator and both stay as they were.
Bool16 ConfirmPrecision(const MeasureContext& context, const MeasureState& state, LIST_DATA& entry,
                        int32_t channelCount, const MEASURE_DATA& data) {
    CCalibPaperWhite paperWhite;
    PrecisionLog log;
    if (context.operationMode == kOperationModeD) {
        const std::filesystem::path path = PrecisionLogPath(context.serviceDataRoot);
        // The error code overload does not throw, so a folder that cannot be created does not stop
        // the scoring here.
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        // The path is captured by value because the function object outlives this block.
        log = [path](const std::string& text) { AppendToFile(path.c_str(), text); };
        paperWhite.SetLogFile(path.string());
        const platform::LocalTime now = platform::CurrentClock().Local();
        log(Format("\n\n%04u/%02u/%02u %02u:%02u:%02u start ConfirmPrecision\n\n", now.year, now.month,
                   now.day, now.hour, now.minute, now.second));
    }
    const auto write = [&log](const std::string& text) {
        if (log) log(text);
    };

    const models::CModelTable& models = *context.models;
    models::CALIB_INDEX index;
    models.GetCalibIndex(context.model, entry.info.calibIndexId, index, true);
    double thresholds[4] = {};
    models.GetCorrectThresholds(context.model, index.mediaId, thresholds);

    double average = 0.0;
    // paperDiffColor serves as the lightness shift limit, where 0 selects the default. The
    // corrected values are not needed here, hence the null last argument.
    const int32_t result =
        paperWhite.Run(entry.info.patchCount, channelCount, data.deviceValues, data.targetValues,
                       data.measuredValues, thresholds, &average, state.paperDiffColor, nullptr);
    if (result != kPaperWhiteOk) {
        context.ui->ShowPrecisionError(result);
        write("\nerror ConfirmPrecision!!\n");
        return kFalse;
    }
    write(Format("\n  DeltaEAve = %.3f\n", average));
    const double range = PrecisionRange(models.GetConfirmRange(context.model), state.instrumentGeneration);
    // The score lies between 0 and 255, so the narrowing loses nothing.
    entry.info.precisionScore = static_cast<uint16_t>(ScorePrecision(average, range, log));
    entry.info.state = kCalibStatePrecisionScored;
    write("\nend ConfirmPrecision\n");
    return kTrue;
}

Bool16 MeasurePrecision(const MeasureContext& context, MeasureState& state, LIST_DATA& entry,
                        const std::string& deviceDllName) {
    int32_t inkCountCode = 0;
    int32_t channelCount = 0;
    MEASURE_DATA* data = nullptr;
    if (!Measure(context, state, entry, deviceDllName, inkCountCode, channelCount, data, kFalse))
        return kFalse;

    const platform::LocalTime now = platform::CurrentClock().Local();
    // The date is set before scoring and stays in the entry even if scoring fails; only a scored
    // entry is marked dirty.
    entry.info.precisionDate = {now.year, now.month, now.day, now.hour, now.minute, now.second};
    const Bool16 scored = ConfirmPrecision(context, state, entry, channelCount, *data);
    // Released before the result is tested, so both outcomes free the measurement.
    FreeMeasureResult(data);
    if (!scored) return kFalse;
    entry.dirty = 1;
    return kTrue;
}

}  // namespace workflow

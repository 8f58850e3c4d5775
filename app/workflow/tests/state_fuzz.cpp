#include "state_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "workflow/state/check_history.h"
#include "workflow/state/env_set.h"

using namespace workflow;

namespace {
volatile int gSink;
}  // namespace

// Whatever the file holds, the loaded block has a drying time of 10 to 120 that
// matches the working copy, and survives a save and a load unchanged.
int FuzzEnvSet(const uint8_t* data, size_t size) {
    ENV_SET env;
    EnvironmentCopies copies;
    LoadEnvironmentBytes(data, size, static_cast<int32_t>(size % 2), env, copies);
    if (env.dryingMinutes < kMinDryingMinutes || env.dryingMinutes > kMaxDryingMinutes) std::abort();
    if (copies.dryingMinutes != std::to_string(env.dryingMinutes)) std::abort();
    if (env.temperatureUnit != static_cast<int32_t>(copies.temperatureUnit)) std::abort();
    uint8_t bytes[kEnvSetSize];
    EncodeEnvSet(env, bytes);
    const ENV_SET again = DecodeEnvSet(bytes);
    if (std::memcmp(&again, &env, sizeof env) != 0) std::abort();
    return 0;
}

// Any stored dates, however far from a calendar date, give an answer for every kind.
int FuzzCheckHistory(const uint8_t* data, size_t size) {
    const PRNSTS_HISTORY history = DecodeCheckHistory(data, size);
    for (int32_t kind : {kCheckReminder, 1, kCheckHeadCleaning, kCheckNozzle})
        gSink = IsCheckDueIn(history, kind);
    return 0;
}

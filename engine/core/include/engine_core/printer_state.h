#pragma once
// The printer state that GetPrinterState answers for a status read; later generations add to the base table.

#include <cstdint>
#include <optional>

#include "common/prn_engine.h"
#include "engine_core/status_reply.h"

namespace engine_cntrl {

struct PrinterStateRules {
    // Status values 13 (ink-type change) and 15 count as busy.
    bool busyOn13And15 = false;
    // Status value 19 (asleep) is passed on to the host.
    bool passAsleep = false;
};

// 0 ready, 2 busy, 3 paper problem, 19 asleep, else 1; an unread status (null) answers
// kPrinterStateUnreadable, and a fault the standard printer objects name its cause's state.
int32_t PrinterStateOf(const CStatusReply* reply, const PrinterStateRules& rules);

// The state of a fault whose cause the standard printer objects name (kPrinterStateCauseBase plus the
// cause); nullopt for any other reply.
std::optional<int32_t> StandardCauseState(const CStatusReply* reply);

}  // namespace engine_cntrl

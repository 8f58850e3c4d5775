/*
 * Turns a status reply into one printer state number. A usable cause in the reply's standard
 * record wins; the private status value is mapped only when there is none, and a null reply has a
 * state of its own.
 */
#include "engine_core/printer_state.h"

#include "common/standard_status_record.h"

namespace engine_cntrl {
namespace {

constexpr int32_t kOther = 1;
constexpr int32_t kReady = 0;
constexpr int32_t kBusy = 2;
constexpr int32_t kPaperProblem = 3;
constexpr int32_t kAsleep = 19;

}  // namespace

std::optional<int32_t> StandardCauseState(const CStatusReply* reply) {
    if (reply == nullptr) return std::nullopt;
    const std::optional<uint8_t> cause = reply->StandardCause();
    // "No cause" and a number past the last known one both count as absent, so PrinterStateOf goes
    // on to the private status.
    if (!cause || *cause == standard_status::kCauseNone || *cause > standard_status::kCauseLast)
        return std::nullopt;
    return kPrinterStateCauseBase + *cause;
}

int32_t PrinterStateOf(const CStatusReply* reply, const PrinterStateRules& rules) {
    if (reply == nullptr) return kPrinterStateUnreadable;
    if (const std::optional<int32_t> cause = StandardCauseState(reply)) return *cause;
    const int32_t status = reply->GetStatusValue();
    switch (status) {
        case 0: {
            int32_t code = 0;
            // The code starts at 0, so a reply that leaves it unset gives kOther.
            reply->GetErrorCode(&code);
            if (code == 1 || code == 7) return kBusy;
            return code == 6 ? kPaperProblem : kOther;
        }
        case 2:
        case 3:
        case 6:
        case 7:
        case 11:
        case 12:
            return kBusy;
        case 4:
            return kReady;
        case 13:
        case 15:
            return rules.busyOn13And15 ? kBusy : kOther;
        case kAsleep:
            return rules.passAsleep ? kAsleep : kOther;
        default:
            return kOther;
    }
}

}  // namespace engine_cntrl

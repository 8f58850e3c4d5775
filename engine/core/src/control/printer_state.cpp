#include "engine_core/printer_state.h"

namespace engine_cntrl {
namespace {

constexpr int32_t kOther = 1;
constexpr int32_t kReady = 0;
constexpr int32_t kBusy = 2;
constexpr int32_t kPaperProblem = 3;
constexpr int32_t kAsleep = 19;

}  // namespace

int32_t PrinterStateOf(const CStatusReply* reply, const PrinterStateRules& rules) {
    if (reply == nullptr) return kPrinterStateUnreadable;
    const int32_t status = reply->GetStatusValue();
    switch (status) {
        case 0: {
            int32_t code = 0;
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

#include "nozzle_check_request.h"

void AppendNozzleCheckRequest(printfile::Bytes& out, int32_t paperCode, int32_t vRes, int feedTenths) {
    using printfile::ESC;
    if (paperCode != 3) {
        // Whole numbers, so that 0.6 inch at 720 dpi is 432 lines and not one short.
        const int64_t lines = static_cast<int64_t>(vRes) * feedTenths / 10;
        printfile::Append(out, {ESC, '(', 'v', 4, 0});
        printfile::AppendU32(out, static_cast<uint32_t>(lines));
    }
    printfile::Append(out, {ESC, '@'});
    printfile::AppendRemoteEnter(out);
    static constexpr uint8_t kRequest[] = {0, 0};
    printfile::AppendRecord(out, "NC", kRequest);
    printfile::AppendRemoteExit(out);
}

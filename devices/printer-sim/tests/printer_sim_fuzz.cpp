#include "printer_sim_fuzz.h"

#include <cstdlib>
#include <vector>

#include "devices/printer_sim/job.h"

namespace printer_sim_test {

using namespace devices::printer_sim;

int FuzzJobParser(const uint8_t* data, size_t size) {
    const ParsedJob job = ParseJob(data, size);
    for (const RemoteCommand& command : job.log.commands) (void)command.Describe();
    if (job.printed) {
        const std::vector<uint8_t> bytes = SerializeSheet(job.sheet);
        Sheet read;
        if (ParseSheet(bytes.data(), bytes.size(), read) != SheetResult::kOk) std::abort();
    }
    return 0;
}

int FuzzSheetReader(const uint8_t* data, size_t size) {
    Sheet sheet;
    if (ParseSheet(data, size, sheet) != SheetResult::kOk) return 0;
    (void)sheet.MeanCoverage(0x02, 0, 0, 10, 10);
    const std::vector<uint8_t> bytes = SerializeSheet(sheet);
    if (bytes != std::vector<uint8_t>(data, data + size)) std::abort();
    return 0;
}

}  // namespace printer_sim_test

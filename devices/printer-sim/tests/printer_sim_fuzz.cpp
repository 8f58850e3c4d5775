/*
 * Feeds raw bytes to the simulated printer's parsers and abort()s when a property of the result
 * does not hold, so a fuzzer sees the failure as a crash. Input that a parser refuses is a normal
 * outcome and returns 0. Printer states and logs are locals, so nothing is carried over in them
 * from one input to the next.
 */
#include "printer_sim_fuzz.h"

#include <cstdlib>
#include <vector>

#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/command_interpreter.h"
#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_model.h"
#include "devices/printer_sim/snmp_agent.h"
#include "devices/snmp.h"

namespace printer_sim_test {

using namespace devices::printer_sim;

int FuzzJobParser(const uint8_t* data, size_t size) {
    const ParsedJob job = ParseJob(data, size);
    // The text is dropped; the call is there to run Describe on arbitrary parameters.
    for (const RemoteCommand& command : job.log.commands) (void)command.Describe();
    if (job.printed) {
        const std::vector<uint8_t> bytes = SerializeSheet(job.sheet);
        Sheet read;
        if (ParseSheet(bytes.data(), bytes.size(), read) != SheetResult::kOk) std::abort();
    }
    return 0;
}

int FuzzMaintenanceDocument(const uint8_t* data, size_t size) {
    const ParsedJob job = ParseJob(data, size);
    PrinterState state;
    React(state, job.log.commands, "job", nullptr);
    if (job.printed) UsePrintedInk(state, job.sheet);
    // Later reads are held to the same bound as the first, since the state has just reacted.
    for (int read = 0; read < 4; ++read)
        if (ReadStatus(state).size() > kMaxStatusAnswer) std::abort();
    return 0;
}

int FuzzSheetReader(const uint8_t* data, size_t size) {
    Sheet sheet;
    if (ParseSheet(data, size, sheet) != SheetResult::kOk) return 0;
    (void)sheet.MeanCoverage(0x02, 0, 0, 10, 10);
    const std::vector<uint8_t> bytes = SerializeSheet(sheet);
    // Holds only while each accepted sheet has a single encoding, so ParseSheet must refuse any
    // variant that SerializeSheet would not write.
    if (bytes != std::vector<uint8_t>(data, data + size)) std::abort();
    return 0;
}

int FuzzCommandInterpreter(const uint8_t* data, size_t size) {
    // The same bytes are decoded from both starting modes, each with a fresh state.
    for (const bool remote : {true, false}) {
        PrinterState state;
        std::string log;
        const std::vector<RemoteCommand> commands = CommandInterpreter::DecodeChannel(data, size, remote);
        const std::string answers = React(state, commands, "fuzz", &log);
        // The bound grows with the commands: three may answer 1536 bytes, and none must answer
        // nothing.
        if (answers.size() > 512 * commands.size()) std::abort();
        for (int read = 0; read < 3; ++read)
            if (ReadStatus(state).size() > kMaxStatusAnswer) std::abort();
    }
    return 0;
}

int FuzzSnmpAgent(const uint8_t* data, size_t size) {
    PrinterState state;
    std::string log;
    const std::optional<std::vector<uint8_t>> reply =
        AnswerDatagram(state, log, {data, size}, snmp_settings::Defaults());
    // Silence is a valid outcome, so only an actual reply is checked.
    if (reply && (reply->size() >= kMaxReplyDatagram || !devices::snmp::Decode(*reply))) std::abort();
    return 0;
}

}  // namespace printer_sim_test

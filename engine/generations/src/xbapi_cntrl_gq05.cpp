/*
 * Creates the GQ05 command, reports the sleeping state and sends the AL command through it.
 */
#include "engine_generations/xbapi_cntrl_gq05.h"

#include <new>

#include "engine_core/printer_state.h"
#include "engine_generations/xbapi_command_gq05.h"

std::unique_ptr<CXbapiCommand> CXbapiCntrlGQ05::CreateCommand() {
    return std::unique_ptr<CXbapiCommand>(new (std::nothrow) CXbapiCommandGQ05);
}

int32_t CXbapiCntrlGQ05::GetPrinterState() {
    if (Command() == nullptr) return 1;
    const auto reply = ReadReply();
    // Status 19 comes back as 19 here; the other generations report it as 1.
    return engine_cntrl::PrinterStateOf(reply.get(), {.passAsleep = true});
}

int32_t CXbapiCntrlGQ05::SendAlCommand(uint16_t checkReady, uint16_t rawJob, int32_t* jobId) {
    auto* command = dynamic_cast<CXbapiCommandGQ05*>(Command());
    // Covers both a missing command and one without SendAl.
    if (command == nullptr) return kEngineFailure;
    return command->SendAl(checkReady, 0, rawJob, jobId);
}

/*
 * Uses one fuzz input as the printer's reply to three queries, three EE reads and the status
 * reads, and aborts when a query reports success but leaves a value outside its range. EE and
 * status results go unchecked: those calls only have to return.
 */
#include "xbapi_command_fuzz.h"

#include <cstdlib>

#include "engine_core/status_reply.h"
#include "xbapi_fake_library.h"

int FuzzCommandAnswer(const uint8_t* data, size_t size) {
    const FakeXbapi::Bytes answer(data, data + size);
    FakeXbapi fake;
    fake.status = answer;
    WiredCommand<CXbapiCommandGQ02> command(fake);
    if (command.Open() != 0) std::abort();

    fake.receives = {answer};
    int32_t sn = -1;
    // -1 passes because an SN answer can succeed and leave the caller's value alone; 0 has no such
    // excuse.
    if (command.QuerySnState(&sn) == 0 && (sn < -1 || sn == 0 || sn > 4)) std::abort();

    fake.receives = {answer};
    int32_t ex = -1;
    if (command.QueryExState(&ex) == 0 && (ex < 0 || ex > 0xFF)) std::abort();

    fake.receives = {answer};
    int16_t ac = -1;
    if (command.QueryAcValue(&ac) == 0 && (ac < 0 || ac > 99)) std::abort();

    fake.receives = {answer, answer, answer};
    uint8_t ee[CXbapiCommand::kEeReadBytes] = {};
    command.ReadEeData(ee, 0, 0x00A0, 0x00A0);

    CStatusReplyGQ02 reply;
    command.GetStatus(&reply);
    reply.GetStatusValue();
    CStatusReplyGQ02 sized;
    command.GetStatusSized(&sized);
    sized.IsInkType1Present();
    return 0;
}

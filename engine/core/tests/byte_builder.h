/*
 * Answers the six printer-facing calls of IPrnCmd with a fixed 7 and leaves their output pointers
 * unwritten, so that an object can be created and its inherited members used.
 */
#pragma once
// The byte builders alone, without a printer behind them.

#include "engine_core/prn_cmd.h"

class ByteBuilder : public IPrnCmd {
public:
    int32_t GetStatus(CStatusReply*) override { return 7; }
    int32_t QuerySnState(int32_t*) override { return 7; }
    int32_t QueryExState(int32_t*) override { return 7; }
    int32_t PrintNozzleCheck(uint16_t, uint16_t, int32_t*, uint16_t) override { return 7; }
    int32_t CleanHead(uint16_t, uint8_t, uint16_t, int32_t*) override { return 7; }
    int32_t CleanHeadPacket(uint16_t, uint8_t, uint16_t, int32_t*) override { return 7; }
};

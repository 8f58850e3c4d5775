#pragma once
// First generation: the status block also carries the ink-mark sensor's verdicts in record type 26.

#include <cstdint>

#include "engine_core/status_reply.h"

class CStatusReplyGQ01 : public CStatusReply {
public:
    // Whether the first type-26 record's first data byte equals the value's low byte. Offline 1; no
    // block, no such record or a record walk that runs past the block: 0.
    virtual Bool16 HasType26Value(uint32_t value) const;
    virtual Bool16 HasType26Value1() const { return HasType26Value(1); }
    virtual Bool16 HasType26Value2() const { return HasType26Value(2); }
    virtual Bool16 HasType26Value5() const { return HasType26Value(5); }
    virtual Bool16 HasType26Value6() const { return HasType26Value(6); }
    virtual Bool16 HasType26Value128() const { return HasType26Value(128); }
};

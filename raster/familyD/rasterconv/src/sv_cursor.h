#pragma once
// A bounded little-endian reader over one SV resource block. A read past the block's end yields 0 and
// marks the cursor failed, so a reader checks `ok` once per stretch of fields instead of per field.

#include <cstdint>

#include "engine/le_fields.h"

struct SvCursor {
    const uint8_t* data;
    uint32_t size;
    uint32_t pos = 0;
    bool ok = true;

    bool Has(uint64_t count) const { return ok && count <= size - pos; }
    bool Take(uint64_t count) {
        if (!Has(count)) {
            ok = false;
            return false;
        }
        return true;
    }
    uint8_t U8() {
        if (!Take(1)) return 0;
        return data[pos++];
    }
    uint16_t U16() {
        if (!Take(2)) return 0;
        const uint16_t value = HtReadLe16(data + pos);
        pos += 2;
        return value;
    }
    uint32_t U32() {
        if (!Take(4)) return 0;
        const uint32_t value = HtReadLe32(data + pos);
        pos += 4;
        return value;
    }
    void Skip(uint64_t count) {
        if (Take(count)) pos += static_cast<uint32_t>(count);
    }
    // Moves to an absolute offset inside the block.
    void Seek(uint32_t offset) {
        if (offset > size)
            ok = false;
        else
            pos = offset;
    }
};
